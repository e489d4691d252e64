// The catalogue of the encounter models and the interactive objects
// (data/rows.tsv): every row from 296 to 358 and from 771 to 953 but 925 is
// there once, its key bound once in the program's tables, one body per name;
// the small models' rows bound to their own bodies; and no bridge of stand-in
// answers left in the program or the source tree.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "scripts/encounters/managers/SmallEffectsProcs.h"
#include "scripts/encounters/objects/SmallObjectsProcs.h"
#include "scripts/levels/LVLflags.h"
#include "scripts/objects/RisingPlatformProcs.h"
#include "scripts/support/DataTable.h"

namespace catalogue_test
{
// One line of the table. The tests join it to the program through the key and compare the body
// only as text, so a renamed function has to be renamed in the table as well.
struct Row
{
    int number;
    uint32_t key;
    std::string body;
};

// Parses the table afresh on each call and keeps the file's order and any duplicates, so that the
// tests can find repeated rows themselves.
std::vector<Row> Catalogue()
{
    std::vector<Row> rows;
    for (const auto& cells : kootest::ReadDataTable(__FILE__, "rows.tsv"))
    {
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void. The failure is recorded and the malformed row is then skipped, so cells[2] is
        // never read past the end.
        EXPECT_EQ(cells.size(), 3u);
        if (cells.size() != 3) continue;
        // The number is decimal and the key hexadecimal: "10" reads as 10 in the first column and
        // as 16 in the second. Text that does not start with a number makes the conversion throw.
        rows.push_back({std::stoi(cells[0]), uint32_t(std::stoul(cells[1], nullptr, 16)), cells[2]});
    }
    return rows;
}

/// The functions the program's tables bind to the key, one per binding row.
std::vector<AI_tdpfn_Compiled> Bodies(uint32_t key)
{
    // Duplicates are kept on purpose: an empty result means the key is unbound, and two entries
    // mean it is bound twice, even if both rows name the same function.
    std::vector<AI_tdpfn_Compiled> out;
    // The array of tables ends at a null pointer, while each table carries its own row count.
    for (const AI_tdst_CompiledTable* const* t = AI_gapst_CompiledTables; *t; ++t)
        for (uint32_t r = 0; r < (*t)->ul_NbRows; ++r)
            if ((*t)->pst_Rows[r].ul_Key == key) out.push_back((*t)->pst_Rows[r].pfn_Function);
    return out;
}

TEST(Catalogue, EveryRowIsThereOnceItsKeyBoundOnceAndEachNamedBodyIsOneFunction)
{
    const std::vector<Row> rows = Catalogue();
    // The two ranges give 63 + 182 = 245 numbers, 925 being left out of the second.
    std::set<int> expected;
    for (int n = 296; n <= 358; ++n) expected.insert(n);
    for (int n = 771; n <= 953; ++n)
        if (n != 925) expected.insert(n);
    // A multiset, since a plain set would swallow a row listed twice.
    std::multiset<int> listed;
    for (const Row& r : rows) listed.insert(r.number);
    for (int n : expected) EXPECT_EQ(listed.count(n), 1u) << "row " << n;
    // The loop above finds missing and repeated numbers but not foreign ones. With 245 expected
    // numbers present once each, one extra row makes the size 246 and fails here.
    EXPECT_EQ(listed.size(), expected.size()) << "no row outside the catalogue";

    // A body named by several rows is one function; bodies of other names
    // are other functions.
    std::map<std::string, AI_tdpfn_Compiled> byName;
    std::map<AI_tdpfn_Compiled, std::string> byBody;
    for (const Row& r : rows)
    {
        const std::vector<AI_tdpfn_Compiled> bound = Bodies(r.key);
        // Fatal, because bound[0] below needs at least one entry.
        ASSERT_EQ(bound.size(), 1u) << "row " << r.number << " " << r.body;
        // emplace leaves an existing entry alone, so the first row with a name fixes its function.
        // If a later row of that name is bound to another function, named->second still holds the
        // first and the comparison fails.
        const auto [named, newName] = byName.emplace(r.body, bound[0]);
        EXPECT_EQ(named->second, bound[0]) << "row " << r.number << ": " << r.body << " is another function here";
        // The same check in the other direction: two different names bound to one function fail
        // here, which the map by name alone would let through.
        const auto [body, newBody] = byBody.emplace(bound[0], r.body);
        EXPECT_EQ(body->second, r.body) << "row " << r.number << " runs the body of " << body->second;
    }
}

TEST(Catalogue, TheSmallModelsRowsRunTheirOwnBodies)
{
    // Taking each address ties the name in the table to the function declared under it, which the
    // test above cannot do: it would still pass if two names had their functions swapped
    // consistently.
    const std::map<std::string, AI_tdpfn_Compiled> bodies = {
        {"Screen_Flash_trk_Follow", &Screen_Flash_trk_Follow},
        {"Screen_Flash_trk_Destroy", &Screen_Flash_trk_Destroy},
        {"Screen_Flash_trk_Fade", &Screen_Flash_trk_Fade},
        {"Frame_Counters_trk_Count", &Frame_Counters_trk_Count},
        {"Bone_Attachment_trk_Attach", &Bone_Attachment_trk_Attach},
        {"Actor_Registration_trk_Register", &Actor_Registration_trk_Register},
        {"PingPong_Mover_trk_Start", &PingPong_Mover_trk_Start},
        {"PingPong_Mover_trk_OnFrame", &PingPong_Mover_trk_OnFrame},
        {"Soldier_Watch_trk_Clear", &Soldier_Watch_trk_Clear},
        {"Soldier_Watch_trk_Check", &Soldier_Watch_trk_Check},
        {"Hero_ActionGrant_trk_Merge", &Hero_ActionGrant_trk_Merge},
        {"Hero_ActionGrant_trk_Unmerge", &Hero_ActionGrant_trk_Unmerge},
        {"Hero_WeaponGrant_trk_Equip", &Hero_WeaponGrant_trk_Equip},
        {"Burst_Flash_trk_Wait", &Burst_Flash_trk_Wait},
        {"Burst_Flash_trk_Run", &Burst_Flash_trk_Run},
        {"Shock_Rings_trk_Start", &Shock_Rings_trk_Start},
        {"Shock_Rings_trk_Run", &Shock_Rings_trk_Run},
        {"Shock_Rings_trk_End", &Shock_Rings_trk_End},
        {"IO_ProximityGlow_GlowTrack", &IO_ProximityGlow_GlowTrack},
        {"IO_ProximityGlow_Init", &IO_ProximityGlow_Init},
        {"IO_ProximityGlow_IdleTrack", &IO_ProximityGlow_IdleTrack},
        {"IO_CurvePreview_Start", &IO_CurvePreview_Start},
        {"IO_CurvePreview_DrawTrack", &IO_CurvePreview_DrawTrack},
        {"IO_TiltingPost_LeanTrack", &IO_TiltingPost_LeanTrack},
        {"IO_TiltingPost_StraightenTrack", &IO_TiltingPost_StraightenTrack},
        {"IO_TiltingPost_Init", &IO_TiltingPost_Init},
        {"IO_TiltingPost_TurnTrack", &IO_TiltingPost_TurnTrack},
        {"IO_TiltingPost_MessageTrack", &IO_TiltingPost_MessageTrack},
        {"IO_TiltingPost_WobbleTrack", &IO_TiltingPost_WobbleTrack},
        {"IO_MotionSound_FrameTrack", &IO_MotionSound_FrameTrack},
        {"IO_MotionSound_Setup", &IO_MotionSound_Setup},
        {"IO_GlowFade_MessageTrack", &IO_GlowFade_MessageTrack},
        {"IO_GlowFade_Init", &IO_GlowFade_Init},
        {"IO_PoseFollower_Update", &IO_PoseFollower_Update},
        {"IO_RisingPlatform_MessageTrack", &IO_RisingPlatform_MessageTrack},
        {"IO_RisingPlatform_Init", &IO_RisingPlatform_Init},
        {"IO_RisingPlatform_Run", &IO_RisingPlatform_Run},
        {"IO_RisingPlatform_Stop", &IO_RisingPlatform_Stop},
        {"IO_PairedAnimator_MessageTrack", &IO_PairedAnimator_MessageTrack},
        {"Common_EnableMessages", &Common_EnableMessages},
        {"IO_PairedAnimator_Init", &IO_PairedAnimator_Init},
        {"IO_PairedAnimator_Run", &IO_PairedAnimator_Run},
        {"IO_MessageRelay_MessageTrack", &IO_MessageRelay_MessageTrack},
        {"IO_RecorderQuery", &IO_RecorderQuery},
        {"IO_HoverFollower_MessageTrack", &IO_HoverFollower_MessageTrack},
        {"IO_ChanceSet_Init", &IO_ChanceSet_Init},
        {"IO_HoverFollower_Update", &IO_HoverFollower_Update},
        {"IO_WorldPortal_Init", &IO_WorldPortal_Init},
        {"IO_WorldPortal_MessageTrack", &IO_WorldPortal_MessageTrack},
        {"IO_WorldPortal_SaveTrack", &IO_WorldPortal_SaveTrack},
    };
    // Rows with names outside the map are skipped, so a misspelt name would go unnoticed. The
    // names met are collected to catch that at the end; several rows may share one.
    std::set<std::string> met;
    for (const Row& r : Catalogue())
    {
        const auto b = bodies.find(r.body);
        if (b == bodies.end()) continue;
        met.insert(r.body);
        const std::vector<AI_tdpfn_Compiled> bound = Bodies(r.key);
        ASSERT_EQ(bound.size(), 1u) << "row " << r.number;
        EXPECT_EQ(bound[0], b->second) << "row " << r.number << " " << r.body;
    }
    for (const auto& [name, body] : bodies) EXPECT_EQ(met.count(name), 1u) << name << " names no row";
}

TEST(Catalogue, NoBridgeOfStandInAnswersIsLeft)
{
    for (const AI_tdst_CompiledTable* const* t = AI_gapst_CompiledTables; *t; ++t)
        EXPECT_EQ(std::strstr((*t)->sz_Group, "pending"), nullptr) << (*t)->sz_Group;
    // The source tree: this file is tests/scripts/encounters/catalogue.cpp.
    const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
    // Guards the absence checks below: with a wrong root they would find nothing and pass without
    // having looked anywhere.
    ASSERT_TRUE(std::filesystem::exists(root / "src" / "scripts" / "encounters")) << root;
    EXPECT_FALSE(std::filesystem::exists(root / "src" / "scripts" / "pending"));
    std::vector<std::string> left;
    for (const char* folder : {"src", "tests", "fuzz", "bench"})
    {
        // The directory iterator throws on a folder that does not exist, so an absent one is
        // passed over.
        if (!std::filesystem::exists(root / folder)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / folder))
            if (e.path().filename().string().rfind("SCRpending", 0) == 0) left.push_back(e.path().string());
    }
    // gtest evaluates the streamed message only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(left.empty()) << left.front();
}
}  // namespace catalogue_test
