// The soldier's start, registration, death on removal and per-frame track,
// on soldiers written with the content kit, started by their initial tracks
// and content's registration, and run by the world's AI pass.

#include <gtest/gtest.h>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/pending/SCRpending.h"
#include "scripts/support/EnemyWorld.h"

namespace soldier_start_test
{
using namespace enemy::soldier;
using enemytest::EnemyWorld;
namespace pending = scr::pending;

constexpr uint32_t kEngage = 0x3d17f001u, kRelease = 0x3d17f002u;
constexpr int32_t kEngageEvent = 10, kReleaseEvent = 11;

uint32_t SlotKey(OBJ_tdst_GameObject* o, int32_t slot)
{
    const AI_tdst_Function* f = AI_ValueToFunction(AI_InstanceOfObject(o)->aul_TrackFunctions[slot]);
    return f ? f->ul_Key : 0u;
}

/// The spawner link (message 2, value 3 236) from the object, taken in a frame.
void LinkSpawner(EnemyWorld& w, OBJ_tdst_GameObject* spawner)
{
    AI_tdst_Message link{};
    link.l_Id = 2;
    link.l_Int1 = 236;
    link.ul_Object2 = AI_ObjectToValue(spawner);
    AI_EvalFunc_MSGSend_C(w.Soldier(0), &link);
    w.Frame();
}

double LastArg(const char* name, size_t i)
{
    const pending::Call* c = pending::LastOf(name);
    return c && i < c->args.size() ? c->args[i] : -1.0;
}

TEST(VeshManStart, TheStartMarksItsCellRegistersItsActionsAndHandsSlot1ToTheMessageTrack)
{
    EnemyWorld w;
    w.Grid({"....", "....", "....", "...."}, -2, -2);
    w.AddSoldier(contentkit::SoldierModel(), {0.5f, 0.5f, 0});
    w.Load();
    const MATH_tdst_Vector cell{0.5f, 0.5f, 0};
    ASSERT_EQ(AI_EvalFunc_GRIDGetCellValue_C(nullptr, &cell), 0);
    w.Start();
    OBJ_tdst_GameObject* s = w.Soldier(0);
    const Vars v = w.S(0);
    EXPECT_EQ(s->pst_Extended->uc_Byte44, 128) << "AI order";
    EXPECT_EQ(AI_EvalFunc_GRIDGetCellValue_C(nullptr, &cell), 32) << "its own cell";
    EXPECT_EQ(v.Get(b_GridMarked), 1);
    EXPECT_EQ(v.Get(i_GridRestoreValue), 0) << "the value the cell held";
    EXPECT_EQ(v.Get(i_SpawnExtraFlags), 0x110b);
    EXPECT_EQ(SlotKey(s, 1), 0x320007bdu) << "the message track";
    EXPECT_EQ(SlotKey(s, 0), 0x32000875u) << "the per-frame track";
    EXPECT_EQ(v.Get(i_RegisteredActionCount), 54 + 3) << "fixed entries and three attacks";
    EXPECT_EQ(v.Get(i_ActivityState), 2);
    EXPECT_EQ(AI2C_RefToObject(v.Get(o_Self)), s);
    EXPECT_FLOAT_EQ(v.Get(f_MaxAttackRange), 2.5f) << "the longest attack less 0.5";
    EXPECT_EQ(v.Get(i_Life), 100);
}

TEST(VeshManStart, AnActorType2IsTaggedOneAndRegistersAsAttackerAndItsRemovalRunsItsDeath)
{
    struct Case
    {
        int32_t actorType;
        double fightOn;
        int32_t tag, action;
    } cases[] = {{1, 0, 2, 0}, {2, 0, 1, 0}, {1, 1, 2, 16}};
    for (const Case& c : cases)
    {
        EnemyWorld w;
        contentkit::EnemyModel content = contentkit::SoldierModel();
        content.Set(i_ActorType, c.actorType);
        w.AddSoldier(content, {0, 0, 0});
        w.Load();
        pending::Clear();
        pending::Script("Fight_Manager_fnb_AddActor", 1);
        pending::Script("Fight_Manager_fnb_IsFightOn", c.fightOn);
        w.Start();
        OBJ_tdst_GameObject* s = w.Soldier(0);
        EXPECT_EQ(AI_EvalFunc_COLGetZoneTag_C(s, 2), c.tag) << c.actorType;
        EXPECT_EQ(LastArg("Fight_Manager_fnb_AddActor", 1), 1.0) << "registered as an attacker";
        EXPECT_EQ(w.Listed(1), std::vector<OBJ_tdst_GameObject*>{s}) << "the actor manager lists it";
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s), c.action) << c.fightOn;
        LinkSpawner(w, w.world.caster);
        AI_TriggerEvent(s, 6);
        EXPECT_EQ(LastArg("VeshMan_fnv_StartDeath", 1), 1.0) << "immediate";
        EXPECT_EQ(pending::CountOf("Spawner_fnv_DropActor"), 1u) << "it leaves its spawner's list";
        EXPECT_EQ(LastArg("Spawner_fnv_DropActor", 0), double(AI_ObjectToValue(w.world.caster)));
        EXPECT_EQ(LastArg("Spawner_fnv_DropActor", 1), double(AI_ObjectToValue(s)));
    }
}

TEST(VeshManStart, ASoldierReleasedFromItsSpawnerDiesOnRemovalWithoutLeavingItAgain)
{
    EnemyWorld w;
    w.soldierModel.OnEvent(kReleaseEvent, kRelease, {contentkit::Assign(b_ReleasedFromSpawner, 1)});
    w.AddSoldier(contentkit::SoldierModel(), {0, 0, 0});
    w.Load();
    w.Start();
    LinkSpawner(w, w.world.caster);
    AI_TriggerEvent(w.Soldier(0), kReleaseEvent);
    pending::Clear();
    AI_TriggerEvent(w.Soldier(0), 6);
    EXPECT_EQ(pending::CountOf("VeshMan_fnv_StartDeath"), 1u);
    EXPECT_EQ(pending::CountOf("Spawner_fnv_DropActor"), 0u);
}

// ---------------------------------------------------------------- per-frame track

TEST(VeshManFrame, TheCombatStepsRunOnlyOnceTheWeaponsWereDrawn)
{
    EnemyWorld w;
    w.soldierModel.OnEvent(kEngageEvent, kEngage, {contentkit::Assign(b_Engaged, 1)});
    w.AddSoldier(contentkit::SoldierModel(), {0, 0, 0});
    w.Load();
    w.Start();
    pending::Clear();
    w.Run(0.5f);
    for (const char* common : {"VeshMan_fni_GetGroundTag", "VeshMan_fnv_UpdateTimeFactor", "VeshMan_fnv_UpdatePush"})
        EXPECT_EQ(pending::CountOf(common), 30u) << common;
    for (const char* combat : {"VeshMan_fnv_ClearHurt", "VeshMan_fnv_UpdateGuardTimeout"})
        EXPECT_EQ(pending::CountOf(combat), 0u) << combat;
    AI_TriggerEvent(w.Soldier(0), kEngageEvent);
    w.Run(0.5f);
    for (const char* combat : {"VeshMan_fnv_ClearHurt", "VeshMan_fnv_UpdateGuardTimeout"})
        EXPECT_EQ(pending::CountOf(combat), 30u) << combat;
    EXPECT_FLOAT_EQ(w.S(0).Get(f_SpeedRatio), 1.0f);
}

TEST(VeshManFrame, ASoldierStillFor20SecondsIsUnstuckAndWatchedAgain)
{
    EnemyWorld w;
    w.AddSoldier(contentkit::SoldierModel(), {2, 1, 0});
    w.Load();
    w.Start();
    // A go-to-position order it never reaches holds its look-at mode.
    const auto goTo = [&] {
        AI_tdst_Message m{};
        m.l_Id = 9345;
        m.l_Int1 = 6235;
        m.af_Vector1[0] = 9.0f;
        AI_EvalFunc_MSGSend_C(w.Soldier(0), &m);
    };
    goTo();
    const float start = w.S(0).Get(f_StillSince);
    w.Run(19.9f, 0.1f);
    EXPECT_EQ(w.S(0).Get(i_LookAtMode), 1);
    EXPECT_FLOAT_EQ(w.S(0).Get(f_StillSince), start) << "not moving";
    w.Run(0.2f, 0.1f);
    EXPECT_EQ(w.S(0).Get(i_LookAtMode), 0) << "the order is cancelled";
    EXPECT_EQ(w.S(0).Message(msg_TwoPositions)->l_Id, 0);
    EXPECT_EQ(w.S(0).Get(i_PathIndex), -1);
    EXPECT_NEAR(w.S(0).Get(f_StillSince), start + 20.0f, 0.15f) << "the watch restarts";
    goTo();
    w.Run(19.8f, 0.1f);
    EXPECT_EQ(w.S(0).Get(i_LookAtMode), 1);
    w.Run(0.2f, 0.1f);
    EXPECT_EQ(w.S(0).Get(i_LookAtMode), 0) << "watched again";
}

TEST(VeshManFrame, TenSecondsWithoutGroundIsAFallOutUnlessACinematicRuns)
{
    for (double cinematic : {0.0, 1.0})
    {
        EnemyWorld w;
        w.AddSoldier(contentkit::SoldierModel(), {0, 0, 0});
        w.Load();
        w.Start();
        pending::Clear();
        pending::Script("Global_fnb_IsCinematicOn", cinematic);
        w.Run(9.9f, 0.1f);
        EXPECT_EQ(pending::CountOf("VeshMan_fnv_FallOutDeath"), 0u);
        w.Run(0.2f, 0.1f);
        EXPECT_EQ(pending::CountOf("VeshMan_fnv_FallOutDeath"), cinematic ? 0u : 1u) << cinematic;
        if (cinematic)
        {
            EXPECT_NEAR(w.S(0).Get(f_AirTime), 0.1f, 1e-4f) << "ground time follows the clock";
        }
    }
}
}  // namespace soldier_start_test
