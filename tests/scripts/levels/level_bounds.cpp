// The level controllers' protocol at its edges, row by row on kit worlds:
// requests whose sub-ids lie far outside a controller's block (negative,
// the extremes, one that wraps onto a held bit) change no word of it, and
// the save broadcast keeps the bits that a reload then gives back. And the voice bank registrar, which looks at
// the elements its array holds only.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsound.h"
#include "contentkit/LevelWriter.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/support/LevelVoiceRoad.h"
#include "scripts/support/LevelWorld.h"
#include "sound/SoundRoadFixture.h"

namespace level_bounds_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;

constexpr uint32_t kKitModel = 0x3d730000u, kSaveKey = 0x3d730100u, kRegistrarKey = 0x3d730200u;
constexpr uint32_t kRegister = 0x640008b7u, kUnregister = 0x640008b8u;
/// The plain controller's variables: 64 words.
constexpr uint32_t kWords = 64;

void Send(OBJ_tdst_GameObject* o, int32_t id, int32_t value3, int32_t value4)
{
    AI_tdst_Message m{};
    m.l_Id = id;
    m.l_Int1 = value3;
    m.l_Int2 = value4;
    AI_EvalFunc_MSGSend_C(o, &m);
}

std::vector<uint32_t> Words(const LevelWorld& w, size_t m)
{
    std::vector<uint32_t> out;
    for (uint32_t k = 0; k < kWords; ++k) out.push_back(w.Word(m, 4 * k));
    return out;
}

int32_t Count(const lvl::ControllerDesc& row, int32_t request)
{
    return request == lvl::kRequestComplete ? row.count352 : row.count350;
}

/// Sub-ids no row takes: negative ones other than -1, the extremes, and
/// those one and two blocks of 32 past a row's last index (whose low five
/// bits name a bit the row holds).
TEST(LevelBounds, SubIdsFarOutsideTheBlockChangeNoWordOfAnyRow)
{
    for (const lvl::ControllerDesc& row : lvl::kControllers)
    {
        LevelWorld w;
        const size_t m = w.AddModel(LevelLayout::PlainController, kKitModel, {});
        w.Load();
        OBJ_tdst_GameObject* o = w.Model(m);
        if (row.gateBit >= 0) Actor_Manager_fnv_SetFlag(w.c.Object(enemytest::kActorManagerKey), row.gateBit, 1);
        const lvl::ControllerBodies none{};
        // A run without messages first: the rows that refresh their main
        // actors write them now.
        lvl::RunMain(row, none, o);
        const std::vector<uint32_t> before = Words(w, m);
        const int32_t base = row.base < 0 ? 0 : row.base;
        for (int32_t request : {lvl::kRequestActivate, lvl::kRequestDeactivate, lvl::kRequestComplete})
        {
            const int32_t count = std::max(Count(row, request), 1);
            for (int64_t s : {int64_t(-2), int64_t(-33), int64_t(INT_MIN), int64_t(INT_MAX), int64_t(base) - 32,
                              int64_t(base) + count + 32, int64_t(base) + 64})
            {
                if (s == -1 || (s >= base && s < base + Count(row, request))) continue;
                Send(o, 2, request, int32_t(s));
                lvl::RunMain(row, none, o);
                EXPECT_EQ(Words(w, m), before) << row.name << ": request " << request << " with sub-id " << s;
            }
        }
    }
}

/// Every built row with a record: its first index activated and completed
/// by requests, then the save broadcast; after the world's reload the load
/// gives the started and completed bits back.
TEST(LevelBounds, TheSaveBroadcastKeepsTheWordsAReloadGivesBackUnlessTheRowIgnoresIt)
{
    for (const lvl::ControllerDesc& row : lvl::kControllers)
    {
        if (row.saveKeyPos < 0 || !(row.options & lvl::kBodiesBuilt)) continue;
        LevelWorld w;
        const size_t m = w.AddModel(LevelLayout::PlainController, kKitModel, {},
                                    {{uint32_t(row.saveKeyPos), kSaveKey}});
        w.Load();
        OBJ_tdst_GameObject* o = w.Model(m);
        if (row.gateBit >= 0) Actor_Manager_fnv_SetFlag(w.c.Object(enemytest::kActorManagerKey), row.gateBit, 1);
        const lvl::ControllerBodies none{};
        const int32_t base = row.base < 0 ? 0 : row.base;
        const bool activates = row.count350 > 0 && row.started.form != lvl::WordForm::None;
        const bool completes = row.count352 > 0 && row.completed.form != lvl::WordForm::None;
        ASSERT_TRUE(activates || completes) << row.name;
        // A word the row's record does not keep starts afresh after the load.
        auto keeps = [&row](const lvl::WordSpec& w) {
            for (uint8_t i = 0; i < row.keptCount; ++i)
                if (row.kept[i].pos == w.pos) return true;
            return false;
        };
        if (activates) Send(o, 2, lvl::kRequestActivate, base);
        if (completes) Send(o, 2, lvl::kRequestComplete, base);
        lvl::RunMain(row, none, o);
        if (activates)
        {
            ASSERT_TRUE(lvl::TestIndex(o, row.started, 0)) << row.name;
        }
        if (completes)
        {
            ASSERT_TRUE(lvl::TestIndex(o, row.completed, 0)) << row.name;
        }
        Send(o, lvl::kMessageBroadcast, lvl::kBroadcastSave, 0);
        lvl::RunMain(row, none, o);

        w.Reload();
        o = w.Model(m);
        ASSERT_FALSE(activates && lvl::TestIndex(o, row.started, 0)) << row.name << ": the reload starts afresh";
        lvl::LoadState(row, o);
        if (activates)
        {
            EXPECT_EQ(lvl::TestIndex(o, row.started, 0), keeps(row.started)) << row.name << ": the started bit";
        }
        if (completes)
        {
            EXPECT_EQ(lvl::TestIndex(o, row.completed, 0), keeps(row.completed)) << row.name << ": the completed bit";
        }
    }
}

/// The sound on a loopback output with an empty start bank.
class LevelBoundsBanks : public leveltest::LevelVoiceRoad
{
};

/// A registrar whose variables file gives its array fewer elements than
/// 60, a word of the next variable (not an element) non-zero: only the
/// elements the array holds count.
TEST_F(LevelBoundsBanks, TheRegistrarLooksAtTheElementsItsArrayHoldsOnly)
{
    struct Case
    {
        const char* name;
        uint32_t elements;            ///< the array's count word
        std::vector<uint32_t> set;    ///< words from byte 8 that are not 0
        int32_t lastLine;             ///< -1: no bank
    } cases[] = {
        {"3 elements, line 1 set, the word after them too", 3, {1, 5}, 1},
        {"3 elements, only the word after them set", 3, {5}, -1},
        {"60 elements, line 59 set", 60, {59}, 59},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        LevelWorld w;
        constexpr int32_t kBank = 330101;
        // The registrar's layout, then its array cut to the count and the
        // rest of the buffer a variable of its own.
        contentkit::LevelModel model;
        model.layout = LevelLayout::Registrar;
        model.initWords[0] = uint32_t(kBank);
        for (uint32_t k : c.set) model.initWords[8 + 4 * k] = 0x00d0c800u + k;
        model.eventProcs = {0, 0, 0, 0, 0, kRegister, kUnregister};
        contentkit::AiVars vars = contentkit::LevelVariables(model);
        ASSERT_EQ(vars.variables.size(), 2u);
        contentkit::AiVariable& array = vars.variables[1];
        ASSERT_EQ(array.name, "a_VoiceEvents");
        const std::vector<uint32_t> elements(array.words.begin() + 1, array.words.end());
        array.elementWord = c.elements | 1u << 30;
        array.words = {c.elements};
        array.words.insert(array.words.end(), elements.begin(), elements.begin() + c.elements);
        if (c.elements < elements.size())
            vars.variables.push_back({"i_After", 0x21, 0, uint32_t(elements.size() - c.elements),
                                      std::vector<uint32_t>(elements.begin() + c.elements, elements.end())});
        herotest::HeroWorld::WordObject o{kRegistrarKey, kKitModel + 1, {}};
        o.vars = vars;
        o.functionKeys = {kRegister, kUnregister};
        o.identity = OBJ_C_IdentityFlag_Msg;
        w.c.e.world.wordObjects.push_back(o);
        w.c.e.startedWordObjects.push_back(kRegistrarKey);
        w.Load();
        for (int32_t line = 0; line < 60; ++line) AI_EvalFunc_SNDPlayVoice_C(w.Hero(), kBank, line, 0, 0.0f);
        if (c.lastLine < 0)
        {
            EXPECT_TRUE(log.Lines().empty()) << c.name;
            continue;
        }
        std::vector<int32_t> played;
        for (const leveltest::VoiceLog::Line& l : log.Lines()) played.push_back(l.line);
        std::vector<int32_t> expected;
        for (uint32_t k : c.set)
            if (k < c.elements) expected.push_back(int32_t(k));
        EXPECT_EQ(played, expected) << c.name;
    }
}
}  // namespace level_bounds_test
