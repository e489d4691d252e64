// The companion's layout against the model's variable table
// (data/layouts.tsv), her registry rows against the model's function table
// (data/rows.tsv), a misplaced variable refused by name, her life cycle:
// initialisation, registration and restore, deactivation; and the neighbours
// she asks for and does without, logged once a load.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/encounters/sectors/SectorManagerVars.h"
#include "scripts/support/CompanionWorld.h"
#include "scripts/support/DataTable.h"
#include "support/AIAssembler.h"
#include "support/TestSupport.h"

// Checks the companion from two sides: her static tables against the model's data files, and her
// running life against a simulated world. The table tests walk variable rows and registry rows in
// step with the files, so order counts as well as content. The life tests build a CompanionWorld,
// set content variables and missing objects first, and only then load, because initialisation
// reads them during the load. After that they fire events or restart, and read the result back
// through her variables, her track slots and the captured log.
extern const AI_tdst_CompiledTable kCompanionCompiledTable;

namespace
{
using namespace talwe;
using companiontest::CompanionWorld;
using companiontest::V;

std::vector<std::vector<std::string>> ReadTable(const char* name)
{
    return kootest::ReadDataTable(__FILE__, name);
}

/// The table's words for a row of the layout.
std::string Words(const VarRow& r)
{
    // Indexed by the row's type number, so the order of these words must follow the order of the
    // type's values; a type added in the middle would shift every word after it.
    static const char* const names[] = {"int", "float", "vector", "object", "message", "track"};
    // The move flags are told apart by their offset, since their type alone would give them one of
    // the ordinary words.
    const std::string t = r.offset == ul_MoveFlags.offset ? "flags" : names[int(r.type)];
    // Tested before the count, so a row with one dimension is an "array" whatever its length: an
    // int row with a count of 4 gives "int array, 4".
    if (r.dims == 1) return t + " array, " + std::to_string(r.count);
    // Rows reaching this point are plain arrays when they hold more than one element. The three
    // named by offset are worded that way even at a count of 1, which the count test alone would
    // miss.
    if (r.count > 1 || r.offset == ai_TransEndAction.offset || r.offset == ai_TransStartAction.offset ||
        r.offset == ab_TransScaleAnim.offset)
        return t + " plain array, " + std::to_string(r.count);
    return t;
}

TEST(CompanionLayout, EveryVariableOfTheModelsTableAtItsPositionWithItsType)
{
    const auto table = ReadTable("layouts.tsv");
    // Must stop the test on a mismatch, because the loop uses the file's row number to index
    // kVarTable.
    ASSERT_EQ(table.size(), std::size(kVarTable));
    for (size_t i = 0; i < table.size(); ++i)
    {
        const VarRow& r = kVarTable[i];
        EXPECT_EQ(table[i][0], std::to_string(r.offset)) << r.name;
        EXPECT_EQ(table[i][1], Words(r)) << r.name;
        EXPECT_EQ(table[i][2], r.name);
    }
    // The offsets compared above show where each row starts but not how long the last one is; its
    // end, 1976, pins that down.
    EXPECT_EQ(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]), 1976u);
}

TEST(CompanionLayout, RegistryRowsAreTheModelsFunctions)
{
    // A second, hand-written pairing of key and function. A row added to the registry needs an
    // entry here as well as in rows.tsv, or the lookup below stops the test.
    const std::map<uint32_t, AI_tdpfn_Compiled> built = {
        {0x0a000557u, &Talwe_evt_ForgetCurrentObject}, {0x33000689u, &Talwe_evt_Init},
        {0x3300068au, &Talwe_evt_Deactivate},          {0x3300068bu, &Talwe_evt_Register},
        {0x3300068cu, &Talwe_trk_Main},                {0x33000695u, &Talwe_trk_Frame},
        {0x0a0004e9u, &Talwe_trk_ProcessMessages},     {0x6400052du, &Talwe_trk_OrderAction},
        {0x0a0004d9u, &Talwe_trk_LeverUse},            {0x0a0004e2u, &Talwe_trk_LeverEnd},
        {0x0a000503u, &Talwe_trk_OrientToObject},      {0x0a00050au, &Talwe_trk_LeverWait},
        {0x6400744bu, &Talwe_trk_PushBlock},           {0x0a000511u, &Talwe_trk_ClimbLedge},
        {0x3300074eu, &Talwe_trk_TakeOff},             {0x33000750u, &Talwe_trk_Flight},
        {0x33000756u, &Talwe_trk_Hang},                {0x3300096du, &Talwe_trk_LadderClimb},
        {0x33000979u, &Talwe_trk_LadderExit},          {0x0a000546u, &Talwe_trk_Look},
        {0x640009d5u, &Talwe_evt_RequestComment},      {0x0a00051cu, &Talwe_trk_Dead},
        {0x33000764u, &Talwe_trk_Combat}};
    const auto table = ReadTable("rows.tsv");
    // Guards the loop's indexing of pst_Rows, which has no bound of its own.
    ASSERT_EQ(table.size(), kCompanionCompiledTable.ul_NbRows);
    for (size_t i = 0; i < table.size(); ++i)
    {
        const CompiledEntry& row = kCompanionCompiledTable.pst_Rows[i];
        // The file's key column is read as hexadecimal and compared as a number, so its letter
        // case and leading zeros do not matter.
        EXPECT_EQ(std::stoul(table[i][1], nullptr, 16), row.ul_Key) << "row " << table[i][0];
        auto b = built.find(row.ul_Key);
        ASSERT_NE(b, built.end()) << table[i][2];
        EXPECT_EQ(row.pfn_Function, b->second) << table[i][2];
    }
    // Named once in the program's list.
    int named = 0;
    // The list ends at a null pointer. Each comparison adds 0 or 1, so a table left out gives 0
    // and one named twice gives 2; both fail.
    for (const AI_tdst_CompiledTable* const* t = AI_gapst_CompiledTables; *t; ++t) named += *t == &kCompanionCompiledTable;
    EXPECT_EQ(named, 1);
}

TEST(CompanionLayout, AMovedVariableIsRefusedByName)
{
    CompanionWorld w;
    w.model.moved["i_Life"] = 4;
    try
    {
        // The load itself has to throw; the line after it is reached only if the displaced
        // variable was accepted.
        w.Load();
        ADD_FAILURE() << "no fatal report";
    }
    catch (const kootest::AIFatal& e)
    {
        // Searches for the text inside the message, so the report may carry more around it.
        EXPECT_NE(e.message.find("Talwe variables: i_Life has moved"), std::string::npos) << e.message;
    }
}
}  // namespace

namespace
{
bool Listed(const CompanionWorld& w)
{
    // Compares object pointers, so only this world's own companion counts as listed.
    for (OBJ_tdst_GameObject* o : w.e.Listed(0))
        if (o == w.c) return true;
    return false;
}

TEST(CompanionLife, InitMakesHerMainActorOnTheMainTrackAndRegistersHer)
{
    CompanionWorld w;
    w.Load();
    EXPECT_EQ(AI_EvalFunc_AIGetMainActor_C(1), w.c);
    const Vars v = w.Vars();
    EXPECT_EQ(SlotKey(w.c, 2), track::kMain);
    EXPECT_EQ(SlotKey(w.c, 3), track::kLook);
    EXPECT_EQ(v.Get(i_Life), 5);
    EXPECT_EQ(v.Get(i_State), 1);
    EXPECT_NE(v.Get(ul_MoveFlags) & move::kDebugDisplay, 0);
    EXPECT_TRUE(Listed(w));
    // The test runs no frame after the load, so the clock can be compared directly with the time
    // she stored.
    EXPECT_FLOAT_EQ(v.Get(f_ActivationTime), AI_EvalFunc_TIMEGet_C());
}

// Her initialisation and her registration both put her in the sector
// manager's tracked actors: she is listed once, and the manager is not
// asked a second time (it would log her as a duplicate).
TEST(CompanionLife, TheSectorManagerTracksHerOnce)
{
    CompanionWorld w;
    const contentkit::EnemyModel sectors = contentkit::SectorManagerModel();
    herotest::HeroWorld::WordObject manager{kSectorManagerKey, 0x3d6c0c01u, {}};
    manager.vars = contentkit::EnemyVariables(sectors);
    manager.functionKeys = sectors.functionKeys;
    manager.identity = OBJ_C_IdentityFlag_Msg;
    // The manager has to be in the world before the load, because her initialisation and
    // registration both run there.
    w.e.world.wordObjects.push_back(manager);
    // Opened before the load, so that a duplicate report made during it is caught.
    enemytest::LogCapture log;
    w.Load();
    namespace sm = encounters::sectormanager;
    const sm::Vars v(AI_InstanceOfObject(w.Object(kSectorManagerKey)));
    ASSERT_TRUE(v.Valid());
    EXPECT_EQ(v.Get(sm::i_ActorCount), 1);
    EXPECT_EQ(AI2C_RefToObject(v.Get(sm::ao_TrackedActors, 0)), w.c);
    EXPECT_EQ(log.Count("already exist"), 0u) << log.Text();
}

TEST(CompanionLife, DeactivationSuspendsHerTracksOnlyWhenReleaseIsAllowed)
{
    // The same deactivation is played with the flag at 0 and at 1. Both leave her unlisted and no
    // longer main actor; only 1 empties her two track slots and saves her track and action.
    for (int32_t allowed : {0, 1})
    {
        CompanionWorld w;
        w.companion.Set(b_ReleaseAllowed, allowed);
        w.Load();
        w.Frame();
        ASSERT_TRUE(Listed(w));
        // Read before the event, because a permitted release puts her in action 1 and the saved
        // action must be the earlier one.
        const int32_t action = AI_EvalFunc_ACTGetAction_C(w.c);
        AI_TriggerEvent(w.c, 8);
        const Vars v = w.Vars();
        EXPECT_FALSE(Listed(w)) << allowed;
        EXPECT_EQ(AI_EvalFunc_AIGetMainActor_C(1), nullptr);
        EXPECT_EQ(SlotKey(w.c, 2), allowed ? 0u : track::kMain) << allowed;
        EXPECT_EQ(SlotKey(w.c, 3), allowed ? 0u : track::kLook) << allowed;
        // The flag reads 0 afterwards in both cases, so a permission of 1 does not outlast the
        // deactivation that used it.
        EXPECT_EQ(v.Get(b_ReleaseAllowed), 0);
        if (allowed)
        {
            EXPECT_EQ(AI_ValueToFunction(v.Get(t_SavedTrack))->ul_Key, track::kMain);
            EXPECT_EQ(v.Get(i_SavedAction), action);
            EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), 1);
        }
    }
}

constexpr int32_t kRecord = 0x3d2d7777;

bool HasRecord(OBJ_tdst_GameObject* c)
{
    // Makes her the target of the factory calls below. The key is loaded first, and the flags are
    // tested only if that succeeded.
    AI2C_ScopedTarget scope(c);
    return AI_EvalFunc_FACTLoadKey_C(kRecord) && AI_EvalFunc_FACTHasFlags_C(0x20);
}

/// She follows the hero, fights no more, stands at (3, 1, 0); then her
/// deactivation.
void LeaveAt(CompanionWorld& w)
{
    // Mode, combat permission and place are all changed before the event, since the deactivation
    // is what records them.
    Talwe_fnv_GoToHero(w.c);
    Talwe_fnv_SetCombatAllowed(w.c, 0);
    const V at{3, 1, 0};
    AI_EvalFunc_OBJSetPos_C(w.c, &at);
    AI_TriggerEvent(w.c, 8);
}

TEST(CompanionLife, TheRecordKeepsHerModeAndPlaceUnlessTheMapSaysNot)
{
    {
        // The same departure on a map marked as not saving, set before the load: no record may
        // appear, though she has a factory key.
        CompanionWorld w;
        w.companion.Set(k_FactoryKey, kRecord);
        w.e.gameStateWords[gamestate::kFirstMap] = uint32_t(gamestate::kNoSaveMap);
        w.Load();
        LeaveAt(w);
        EXPECT_FALSE(HasRecord(w.c));
    }
    CompanionWorld w;
    w.companion.Set(k_FactoryKey, kRecord);
    w.Load();
    LeaveAt(w);
    // Without a record the checks after the restart would say nothing about restoring, so the test
    // stops here.
    ASSERT_TRUE(HasRecord(w.c));
    // A restart puts her back where the level placed her, with the content's
    // modes; her registration restores the record's.
    w.Restart();
    const V pos = PosOf(w.c);
    EXPECT_NEAR(pos.x, 3.0f, 1e-5f);
    EXPECT_NEAR(pos.y, 1.0f, 1e-5f);
    const Vars v = w.Vars();
    EXPECT_TRUE(v.Has(move::kFollowHero));
    EXPECT_EQ(v.Get(b_CombatAllowed), 0);
    // LeaveAt never touches this permission. It shows that the restore brings back separate values
    // and does not simply clear them all.
    EXPECT_EQ(v.Get(b_EvasiveAllowed), 1);
    EXPECT_EQ(v.Object(o_MoveTarget), w.hero());
}

TEST(CompanionLife, TheRestartCheckpointTeleportsHerDespiteHerRecord)
{
    CompanionWorld w;
    w.companion.Set(k_FactoryKey, kRecord);
    w.AddMark({-2, 3, 0}, 0, gamestate::kRestartSpotKey);
    w.Load();
    LeaveAt(w);
    ASSERT_TRUE(HasRecord(w.c));
    // Set after she has left and before the restart, so her record is written normally and only
    // the restart meets the checkpoint.
    enemy::SetWordOf(w.e.gameState, gamestate::kCheckpoint, gamestate::kRestartCheckpoint);
    w.Restart();
    // She must stand at the mark, (-2, 3), and not at the recorded (3, 1).
    const V pos = PosOf(w.c);
    EXPECT_NEAR(pos.x, -2.0f, 1e-5f);
    EXPECT_NEAR(pos.y, 3.0f, 1e-5f);
    const Vars v = w.Vars();
    EXPECT_EQ(v.Get(b_SkipFrame), 1);
    // The record is not ignored altogether: combat stays forbidden as she left it, while following
    // the hero is dropped.
    EXPECT_EQ(v.Get(b_CombatAllowed), 0);
    EXPECT_EQ(v.Get(b_EvasiveAllowed), 1);
    EXPECT_FALSE(v.Has(move::kFollowHero));
}
}  // namespace

namespace
{
using namespace talwe;
using companiontest::CompanionWorld;

// A neighbour her procedures ask for and the world lacks is skipped: she goes
// on, and the lack is logged once in a load generation (a second load logs
// it again).
TEST(CompanionLife, AMissingNeighbourIsSkippedAndLoggedOnceALoad)
{
    const struct
    {
        const char* what;
        std::function<void(CompanionWorld&)> content;
        std::function<void(CompanionWorld&)> ask;  ///< after 1 s of play, twice
        const char* line;
    } cases[] = {
        {"the hero", [](CompanionWorld& w) { w.e.world.heroKey = 0x3d2d0fffu; },
         [](CompanionWorld& w) { Talwe_fnv_GoToHero(w.c); }, "Talwe_fnv_GoToHero: no object of key 0xcc000431"},
        {"the game state", [](CompanionWorld& w) { w.e.leaveOut.insert(kGameStateKey); },
         [](CompanionWorld& w) { Talwe_fnv_StopCombat(w.c, 2); }, "Talwe_fnv_StopCombat: no object of key 0xcc00008e"},
        {"the actor manager", [](CompanionWorld& w) { w.e.leaveOut.insert(kActorManagerKey); },
         [](CompanionWorld& w) { w.Frame(); }, "Talwe_trk_Frame: no object of key 0x080003b6"},
        {"the fight manager",
         [](CompanionWorld& w) {
             // This case calls the same procedure as the game state one but needs the word at 1
             // and the fight manager left out; the key in the logged line tells the two apart.
             w.e.gameStateWords[gamestate::kFightManager] = 1;
             w.e.leaveOut.insert(kFightManagerKey);
         },
         [](CompanionWorld& w) { Talwe_fnv_StopCombat(w.c, 2); }, "Talwe_fnv_StopCombat: no object of key 0x08002717"},
        // The kit world has no sector manager and no registry (IO manager).
        {"the sector manager", [](CompanionWorld&) {}, [](CompanionWorld& w) { Talwe_fnv_Reset(w.c); },
         "Talwe_fnv_Reset: no object of key 0x080003e2"},
        {"the registry", [](CompanionWorld&) {}, [](CompanionWorld& w) { Talwe_fnv_RestoreFromFactory(w.c); },
         "Talwe_fnv_RestoreFromFactory: no object of key 0xb60024a9"},
        {"the Global", [](CompanionWorld& w) { w.e.leaveOut.insert(kGlobalKey); },
         [](CompanionWorld& w) { w.Frame(); }, "Talwe_trk_Look: no object of key 0x4e000254"},
    };
    for (const auto& k : cases)
    {
        // Outlives both loads, so one count covers them: two loads with one line each make 2.
        // Logging at every request would give at least 4, and logging once per program run would
        // give 1.
        enemytest::LogCapture log;
        for (int load = 0; load < 2; ++load)
        {
            // A new world for each pass, with the content change applied before its load.
            CompanionWorld w;
            k.content(w);
            w.Load();
            w.Run(1.0f);
            k.ask(w);
            k.ask(w);
            // Her main track must still be in its slot after both requests, so the lack has not
            // stopped her.
            EXPECT_EQ(SlotKey(w.c, 2), track::kMain) << k.what << ": she goes on";
        }
        const std::string text = log.Text();
        EXPECT_EQ(log.Count(k.line), 2u) << k.what << "\n" << text;
    }
}
}  // namespace
