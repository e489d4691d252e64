// World lists loaded into the super world: nesting, a world shared by two
// lists, the main-world rule, unloading what a later list lacks, lists that
// reach themselves, and the hand-written list file.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "contentkit/HeroWriter.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "anim/ANIplayer.h"
#include "engine/WORld/WORportal.h"
#include "sdk/MATHs/MATHinit.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "support/EngineFixture.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;

namespace
{
// Stream keys keep only the low 16 bits (and bits 24-27): every key differs there.
constexpr uint32_t W1 = 0x00010011u, W2 = 0x00010012u, W3 = 0x00010013u;
constexpr uint32_t LA = 0x00020021u, LB = 0x00020022u, LC = 0x00020023u, LD = 0x00020024u;
constexpr uint32_t LX = 0x00020025u, LY = 0x00020026u;
constexpr uint32_t O1 = 0x00030031u, O2 = 0x00030032u, O3 = 0x00030033u, O4 = 0x00030034u, O5 = 0x00030035u;

/// LA = {W1, LB, W2} (main W2, shared with LB); LB = {W2, W3}; LC = {W1, W2}
/// lacks W3; LD = {W1, LB} takes its main world (W3) from LB. W1 and W3 share
/// object O2. LX and LY reach each other.
std::string Container(bool withTable)
{
    contentkit::ContainerWriter w;
    std::vector<std::pair<uint32_t, contentkit::Gao>> objects;
    for (uint32_t k : {O1, O2, O3, O4, O5}) objects.push_back({k, SimpleObject(float(k & 0xF))});
    for (auto& [k, g] : objects) w.AddFile(k, contentkit::WriteGao(g, false));
    AddWorld(w, {W1, {O1, O2}, 0x00040041u, "one"}, objects);
    AddWorld(w, {W2, {O3, O4}, 0x00040042u, "two"}, objects);
    AddWorld(w, {W3, {O5, O2}, 0x00040043u, "three"}, objects);
    w.AddFile(LA, contentkit::WriteWol({{W1, false}, {LB, true}, {W2, false}}));
    w.AddFile(LB, contentkit::WriteWol({{W2, false}, {W3, false}, {LB, true}}));
    w.AddFile(LC, contentkit::WriteWol({{W1, false}, {W2, false}}));
    w.AddFile(LD, contentkit::WriteWol({{W1, false}, {LB, true}}));
    w.AddFile(LX, contentkit::WriteWol({{W1, false}, {LY, true}}));
    w.AddFile(LY, contentkit::WriteWol({{LX, true}}));
    if (withTable)
        w.AddFile(WOR_Cul_ListTableKey, contentkit::WriteWorldListTable({{LA, {W1, W3, W2}},
                                                                       {LB, {W2, W3}},
                                                                       {LC, {W1, W2}},
                                                                       {LD, {W1, W2, W3}}}));
    return w.Build();
}

std::set<uint32_t> WorldKeysInTable()
{
    std::set<uint32_t> keys;
    ARR_tdst_PtrValueTable* t = &WOR_gst_AllWorlds.st_Worlds;
    for (ARR_tdst_PtrValueEntry* e = t->p_Base; e < t->p_End; ++e)
        if (!ARR_IsFreeEntry(e->p) && e->p != WOR_gpst_SuperWorld) keys.insert(static_cast<WOR_tdst_World*>(e->p)->ul_OwnKey);
    return keys;
}

std::set<float> SuperObjects()
{
    std::set<float> xs;
    size_t n = 0;
    WOR_ForEachObject(&WOR_gpst_SuperWorld->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        xs.insert(o->pst_Matrices[0].T.x);
        ++n;
    });
    EXPECT_EQ(n, xs.size()) << "an object stands twice in the super world";
    return xs;
}

/// Both roads: list files read and expanded, and the speed mode with the
/// expanded table.
class WorldLists : public ::testing::TestWithParam<bool>
{
};

TEST_P(WorldLists, NestedListsLoadSharedWorldOnceAndUnloadWhatTheNextLacks)
{
    bool speed = GetParam();
    OpenWorlds open(Container(speed), speed);
    ENG_gb_DynamicLoading = 1;  // objects of closed worlds are removed
    // A first load and close fills the container's caches (disk cache blocks,
    // stream windows), which live as long as the container is open.
    WOR_LoadWorldList(0, LA, 0);
    WOR_AllWorlds_Close();
    WOR_AllWorlds_Init();
    uint32_t live = SettledLiveBlocks();
    uint32_t generation = WOR_gul_LoadGeneration;
    WOR_tdst_World* super = WOR_LoadWorldList(0, LA, 0);
    ASSERT_EQ(super, WOR_gpst_SuperWorld);
    EXPECT_EQ(WOR_gul_MainWorldKey, W2);
    EXPECT_EQ(WorldKeysInTable(), (std::set<uint32_t>{W1, W2, W3}));
    EXPECT_EQ(SuperObjects(), (std::set<float>{1, 2, 3, 4, 5}));
    EXPECT_EQ(WOR_gpst_LoadedKeys->ul_Count, 3u);
    EXPECT_EQ(WOR_gul_LoadGeneration, generation + 1);
    uint32_t loadedA = SettledLiveBlocks();

    WOR_LoadWorldList(0, LC, 0);
    EXPECT_EQ(WorldKeysInTable(), (std::set<uint32_t>{W1, W2}));
    EXPECT_EQ(SuperObjects(), (std::set<float>{1, 2, 3, 4})) << "O2 stays: W1 still holds it";
    EXPECT_LT(SettledLiveBlocks(), loadedA);

    WOR_LoadWorldList(0, LA, 0);
    EXPECT_EQ(SettledLiveBlocks(), loadedA) << "W3 read again costs what it cost the first time";
    EXPECT_EQ(SuperObjects(), (std::set<float>{1, 2, 3, 4, 5}));
    WOR_AllWorlds_Close();
    WOR_AllWorlds_Init();
    EXPECT_EQ(SettledLiveBlocks(), live);
}

TEST_P(WorldLists, MainWorldComesFromTheLastNestedListWhenItEnds)
{
    bool speed = GetParam();
    OpenWorlds open(Container(speed), speed);
    WOR_LoadWorldList(0, LD, 0);
    EXPECT_EQ(WOR_gul_MainWorldKey, W3);
    EXPECT_EQ(WOR_gpst_ActiveWorld, WOR_gpst_SuperWorld);
}

INSTANTIATE_TEST_SUITE_P(Roads, WorldLists, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SpeedMode" : "ListFiles"; });

TEST(WorldListExpand, MainWorldRule)
{
    struct Case
    {
        uint32_t list;
        uint32_t main;
        std::vector<uint32_t> worlds;
    };
    const Case cases[] = {{LA, W2, {W1, W2, W3}}, {LB, W3, {W2, W3}}, {LD, W3, {W1, W2, W3}}, {LC, W2, {W1, W2}}};
    OpenWorlds open(Container(false), false);
    for (const Case& c : cases)
    {
        std::vector<uint32_t> set;
        uint32_t main = WOR_ExpandWorldList(c.list, &set, 0);
        EXPECT_EQ(main, c.main) << std::hex << "list " << c.list;
        EXPECT_EQ(set, c.worlds) << std::hex << "list " << c.list;
    }
}

TEST(WorldListExpand, ListReachingItselfEndsInTheFatalReport)
{
    std::string bytes = Container(false);
    kootest::ChildResult child = kootest::RunInChild([&] {
        OpenWorlds open(bytes, false);
        std::vector<uint32_t> set;
        WOR_ExpandWorldList(LX, &set, 0);
    });
    EXPECT_EQ(child.exitCode, 255) << child.output;
    EXPECT_NE(child.output.find("World list reaches itself"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("00020025"), std::string::npos) << child.output;
}

TEST(WorldListExpand, MissingListKeyEndsInTheFatalReport)
{
    std::string bytes = Container(false);
    kootest::ChildResult child = kootest::RunInChild([&] {
        OpenWorlds open(bytes, false);
        std::vector<uint32_t> set;
        WOR_ExpandWorldList(0x00020099u, &set, 0);
    });
    EXPECT_EQ(child.exitCode, 255) << child.output;
    EXPECT_NE(child.output.find("Invalid key (00020099) found WOR_ExpandWorldList"), std::string::npos)
        << child.output;
}

// {W1 world, a tag that is neither, W2 world, a self reference, 5 stray bytes}.
const uint8_t kWol[] = {
    0x11, 0x00, 0x01, 0x00, '.', 'w', 'o', 'w',  //
    0x13, 0x00, 0x01, 0x00, '.', 'g', 'a', 'o',  //
    0x12, 0x00, 0x01, 0x00, '.', 'w', 'o', 'w',  //
    0x27, 0x00, 0x02, 0x00, '.', 'w', 'o', 'l',  //
    0x09, 0x09, 0x09, 0x09, 0x09,
};

TEST(WorldListBytes, HandWrittenListFile)
{
    contentkit::ContainerWriter w;
    w.AddFile(0x00020027u, std::string(reinterpret_cast<const char*>(kWol), sizeof kWol));
    OpenWorlds open(w.Build(), false);
    std::vector<uint32_t> set;
    EXPECT_EQ(WOR_ExpandWorldList(0x00020027u, &set, 0), W2);
    EXPECT_EQ(set, (std::vector<uint32_t>{W1, W2}));
}
namespace
{
/// A world as a file alone (no stream: a world's stream holds only what it
/// lists) and its object list.
void AddWorldFile(contentkit::ContainerWriter& w, uint32_t world, uint32_t objectList, const std::vector<uint32_t>& keys)
{
    contentkit::Wow wow;
    wow.objectListKey = objectList;
    wow.capacity = uint32_t(keys.size());
    w.AddFile(world, contentkit::WriteWow(wow, false));
    w.AddFile(objectList, contentkit::WriteObjectList(keys, false));
}

/// The positions of the live loaded objects made since it was made (other
/// tests of the process may have left objects of their own).
class NewLoadedObjects
{
public:
    std::set<uint32_t> Positions() const
    {
        std::set<uint32_t> positions;
        for (OBJ_tdst_GameObject* o : OBJ_LiveLoadedObjects())
            if (std::find(m_Before.begin(), m_Before.end(), o) == m_Before.end()) positions.insert(LOA_FindPosOfAddress(o));
        return positions;
    }

private:
    std::vector<OBJ_tdst_GameObject*> m_Before = OBJ_LiveLoadedObjects();
};
}  // namespace

/// A world lists an owner H and an object X hanging from O, which hangs from
/// H but is listed nowhere: X's father reference alone brings O in. Another
/// list without that world, then the first again: O goes with the world that
/// brought it (it would stay, linked to the H that went, and the reload would
/// find it by key and reset it through that H), and the reload builds the
/// chain anew.
TEST(WorldListChange, AnObjectBroughtInOnlyAsAFatherGoesWithTheWorldThatBroughtIt)
{
    constexpr uint32_t WH = 0x00010014u, WO = 0x00010015u, LH = 0x00020028u, LO = 0x00020029u;
    constexpr uint32_t H = 0x00030036u, O = 0x00030037u, X = 0x00030038u, Other = 0x00030039u;
    contentkit::Gao hanging = SimpleObject(2);
    hanging.identity = 0x1000 | 0x400000;
    hanging.fatherKey = H;
    contentkit::Gao child = hanging;
    child.fatherKey = O;
    const std::vector<std::pair<uint32_t, contentkit::Gao>> objects = {
        {H, SimpleObject(1)}, {O, hanging}, {X, child}, {Other, SimpleObject(9)}};
    contentkit::ContainerWriter w;
    for (const auto& [k, g] : objects) w.AddFile(k, contentkit::WriteGao(g, false));
    AddWorldFile(w, WH, 0x00040044u, {H, X});
    AddWorldFile(w, WO, 0x00040045u, {Other});
    w.AddFile(LH, contentkit::WriteWol({{WH, false}}));
    w.AddFile(LO, contentkit::WriteWol({{WO, false}}));
    OpenWorlds open(w.Build(), false);
    ENG_gb_DynamicLoading = 1;  // objects of closed worlds are removed

    // The positions of the live objects this test's loads made.
    const NewLoadedObjects made;
    const auto live = [&] { return made.Positions(); };
    const auto at = [](uint32_t key) { return LOA_FindAddressOfPos(BIG_FindPositionOfKey(key)); };
    const auto chainHolds = [&] {
        auto* x = static_cast<OBJ_tdst_GameObject*>(at(X));
        auto* o = OBJ_GetFather(x);
        ASSERT_EQ(o, at(O));
        EXPECT_EQ(OBJ_GetSkeletonLink(o), at(H));
        EXPECT_EQ(OBJ_GetFather(o), at(H));
    };
    WOR_LoadWorldList(0, LH, 0);
    EXPECT_EQ(live(), (std::set<uint32_t>{BIG_FindPositionOfKey(H), BIG_FindPositionOfKey(O), BIG_FindPositionOfKey(X)}));
    chainHolds();

    WOR_LoadWorldList(0, LO, 0);
    EXPECT_EQ(live(), (std::set<uint32_t>{BIG_FindPositionOfKey(Other)})) << "O went with its world";

    WOR_LoadWorldList(0, LH, 0);
    EXPECT_EQ(live(), (std::set<uint32_t>{BIG_FindPositionOfKey(H), BIG_FindPositionOfKey(O), BIG_FindPositionOfKey(X)}));
    chainHolds();
}

/// A world lists an animated owner A whose animation names the kit skeleton:
/// the skeleton's group brings its template bones in, listed in no world.
/// Another list without that world: the template bones go with the world
/// whether the root bone hangs from A (written with A's key) or from nothing,
/// when only the group ties them to A. The first list again builds A's
/// skeleton anew from freshly loaded template bones.
TEST(WorldListChange, ASkeletonsTemplateBonesGoWithTheWorldOfTheirOwner)
{
    constexpr uint32_t WA = 0x00010016u, WO = 0x00010017u, LAo = 0x0002002au, LO = 0x0002002bu;
    constexpr uint32_t A = 0x0003003au, Other = 0x0003003bu;
    constexpr uint32_t kAnimated = 0x2, kBoneMatrices = 0x200000;
    for (const uint32_t rootFather : {0xFFFFFFFFu, A})
    {
        SCOPED_TRACE(rootFather == A ? "the root bone hangs from its owner" : "the root bone has no father");
        contentkit::Gao owner = contentkit::PlacedGao(kAnimated | kBoneMatrices);
        owner.animWords[2] = contentkit::kHeroSkeletonKey;
        owner.addMatrices.assign(size_t(contentkit::herobone::Count), contentkit::Matrix{});
        contentkit::ContainerWriter w;
        w.AddFile(A, contentkit::WriteGao(owner, false));
        w.AddFile(Other, contentkit::WriteGao(SimpleObject(9), false));
        for (const auto& [key, bytes] : contentkit::HeroSkeletonFiles(nullptr, rootFather)) w.AddFile(key, bytes);
        AddWorldFile(w, WA, 0x00040046u, {A});
        AddWorldFile(w, WO, 0x00040047u, {Other});
        w.AddFile(LAo, contentkit::WriteWol({{WA, false}}));
        w.AddFile(LO, contentkit::WriteWol({{WO, false}}));
        OpenWorlds open(w.Build(), false);
        ENG_gb_DynamicLoading = 1;  // objects of closed worlds are removed

        const NewLoadedObjects made;
        const auto live = [&] { return made.Positions(); };
        // A's skeleton, copied from template bones that are live loaded objects.
        const auto ownerHasItsSkeleton = [&] {
            auto* a = static_cast<OBJ_tdst_GameObject*>(LOA_FindAddressOfPos(BIG_FindPositionOfKey(A)));
            ASSERT_NE(a, nullptr);
            const ANI_tdst_Anim* anim = ANI_GetAnim(a);
            ASSERT_NE(anim, nullptr);
            ASSERT_NE(anim->pst_Skeleton, nullptr);
            ASSERT_NE(anim->pst_TemplateSkeleton, nullptr);
            EXPECT_EQ(anim->pst_Skeleton->l_Count, contentkit::herobone::Count);
            const std::vector<OBJ_tdst_GameObject*> loaded = OBJ_LiveLoadedObjects();
            int templateBones = 0;
            for (int32_t i = 0; i < anim->pst_TemplateSkeleton->l_Count; ++i)
                if (OBJ_tdst_GameObject* bone = anim->pst_TemplateSkeleton->ppst_Objects[i])
                {
                    ++templateBones;
                    EXPECT_NE(std::find(loaded.begin(), loaded.end(), bone), loaded.end()) << "template bone " << i;
                }
            EXPECT_GT(templateBones, 1);
        };
        WOR_LoadWorldList(0, LAo, 0);
        // The post-load pass attaches the skeleton: A holds its template.
        ENG_NotifyWorldsLoaded();
        ENG_gb_PostLoad = 0;
        ASSERT_GT(live().size(), size_t(2)) << "A and its template bones";
        ownerHasItsSkeleton();

        WOR_LoadWorldList(0, LO, 0);
        ENG_NotifyWorldsLoaded();
        ENG_gb_PostLoad = 0;
        EXPECT_EQ(live(), (std::set<uint32_t>{BIG_FindPositionOfKey(Other)})) << "the bones went with A's world";

        WOR_LoadWorldList(0, LAo, 0);
        ENG_NotifyWorldsLoaded();
        ENG_gb_PostLoad = 0;
        ownerHasItsSkeleton();
    }
}

/// A game frame's portal step with the services as they start and dynamic
/// loading off: the hero passes through the portal's box within one frame
/// (neither position lies in the box); the step follows his motion from the
/// position it kept in the frame before, and the crossing loads the portal's
/// list at once and moves him into the portal's world.
TEST(PortalCrossing, PassThroughInOneGameFrameLoadsTheListWithoutTheLoader)
{
    MATH_Init();
    OpenWorlds open(Container(false), false);
    WOR_gst_PortalServices = WOR_PortalServices_Default();
    WOR_gpst_CurrentPortal = nullptr;
    WOR_LoadWorldList(0, LC, 0);
    ASSERT_EQ(WorldKeysInTable(), (std::set<uint32_t>{W1, W2}));

    WOR_tdst_World* world = NewTestWorld();
    OBJ_tdst_GameObject* door = OBJ_GameObject_Create(OBJ_C_IdentityFlag_OBBox);
    OBJ_tdst_GameObject* hero = OBJ_GameObject_Create(0);
    door->pst_World = hero->pst_World = world;
    *OBJ_pst_GetAbsoluteMatrix(door) = Translation(0, 0, 0);
    OBJ_tdst_BV* bv = door->pst_BV;
    MATH_InitVector(&bv->st_GMin, 0, 0, 0);
    bv->st_GMax.x = 3.0f;
    OBJ_BV_SetTypeWord(bv, OBJ_Cul_BVSphereWord);
    MATH_InitVector(&bv->st_BoxMin, -0.25f, 0, -1);
    MATH_InitVector(&bv->st_BoxMax, 0.25f, 1, 1);
    ASSERT_NE(WOR_AddPortal(door, W1, LA, nullptr, 0, 0), nullptr);

    *OBJ_pst_GetAbsoluteMatrix(hero) = Translation(0, -2, 0);  // in the sphere, before the plane
    WOR_UpdatePortals(hero, 1);
    EXPECT_NE(WOR_gpst_CurrentPortal, nullptr);
    EXPECT_EQ(WorldKeysInTable(), (std::set<uint32_t>{W1, W2})) << "not crossed yet";
    *OBJ_pst_GetAbsoluteMatrix(hero) = Translation(0, 5, 0);  // past the sphere and the box
    WOR_UpdatePortals(hero, 1);

    EXPECT_EQ(WOR_gpst_CurrentPortal, nullptr);
    EXPECT_EQ(WorldKeysInTable(), (std::set<uint32_t>{W1, W2, W3})) << "the portal's list was loaded";
    EXPECT_EQ(WOR_gul_MainWorldKey, W2);
    ASSERT_NE(hero->pst_World, world) << "the hero moves into the portal's world";
    EXPECT_EQ(hero->pst_World->ul_OwnKey, W1);

    WOR_FreePortals(world);
    OBJ_GameObject_Remove(hero, false);
    OBJ_GameObject_Remove(door, false);
    FreeTestWorld(world);
}

}  // namespace
