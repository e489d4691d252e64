// The soldier's start, registration, death on removal and per-frame track,
// on soldiers written with the content kit, started by their initial tracks
// and content's registration, and run by the world's AI pass.

#include <gtest/gtest.h>

#include "scripts/flow/FLWprocs.h"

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
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/support/EnemyWorld.h"

namespace soldier_start_test
{
using namespace enemy::soldier;
using enemytest::EnemyWorld;

constexpr uint32_t kEngage = 0x3d17f001u;
constexpr int32_t kEngageEvent = 10;

uint32_t SlotKey(OBJ_tdst_GameObject* o, int32_t slot)
{
    const AI_tdst_Function* f = AI_ValueToFunction(AI_InstanceOfObject(o)->aul_TrackFunctions[slot]);
    return f ? f->ul_Key : 0u;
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
        if (c.fightOn) Fight_Manager_fnv_StartFight(w.fightManager);
        w.Start();
        OBJ_tdst_GameObject* s = w.Soldier(0);
        EXPECT_EQ(AI_EvalFunc_COLGetZoneTag_C(s, 2), c.tag) << c.actorType;
        EXPECT_EQ(AI2C_RefToObject(w.Fight().Get(encounters::fight::ao_Attackers, 0)), s) << "registered as an attacker";
        EXPECT_EQ(w.Listed(1), std::vector<OBJ_tdst_GameObject*>{s}) << "the actor manager lists it";
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s), c.action) << c.fightOn;
        AI_TriggerEvent(s, 6);
        EXPECT_EQ(w.S(0).Get(b_Dead), 1);
        EXPECT_LE(w.S(0).Get(f_DeathTime), AI_EvalFunc_TIMEGet_C() - 15.0f) << "immediate";
    }
}

// ---------------------------------------------------------------- per-frame track

TEST(VeshManFrame, TheCombatStepsRunOnlyOnceTheWeaponsWereDrawn)
{
    EnemyWorld w;
    w.soldierModel.OnEvent(kEngageEvent, kEngage, {contentkit::Assign(b_Engaged, 1)});
    w.AddSoldier(contentkit::SoldierModel(), {0, 0, 0});
    w.Load();
    w.Start();
    // The common steps run every frame: a time-factor step and a push of
    // 0.2 s are over after 0.5 s.
    const MATH_tdst_Vector away{1, 0, 0};
    VeshMan_fnv_PushTimePulse(w.Soldier(0), 0.2f, 0.5f);
    VeshMan_fnv_RequestPush(w.Soldier(0), &away, 0.2f, 1.0f);
    w.Run(0.1f);
    EXPECT_EQ(w.S(0).Get(i_TimePulseCount), 1);
    EXPECT_EQ(w.S(0).Get(b_PushPending), 1);
    w.Run(0.4f);
    EXPECT_EQ(w.S(0).Get(i_TimePulseCount), 0);
    EXPECT_EQ(w.S(0).Get(b_PushPending), 0);
    // The guard timeout stamps the guard time each frame once engaged.
    EXPECT_LT(w.S(0).Get(f_GuardStateTime), AI_EvalFunc_TIMEGet_C() - 0.4f);
    AI_TriggerEvent(w.Soldier(0), kEngageEvent);
    w.Run(0.5f);
    EXPECT_FLOAT_EQ(w.S(0).Get(f_GuardStateTime), AI_EvalFunc_TIMEGet_C());
    EXPECT_FLOAT_EQ(w.S(0).Get(f_SpeedRatio), 1.0f);
}

TEST(VeshManFrame, AStillSoldierKeepsItsOrderUntilTheFallOutWithoutGround)
{
    // A soldier without its weight (no gravity until a cinematic's end or its
    // engage tracks give it) rests on the floor and gets no ground report:
    // the fall-out at 10 s comes before the 20 s stuck watch, and the dead
    // soldier's tracks stop. (Weighed, it starts its wait, which the stuck
    // watch leaves alone.)
    EnemyWorld w;
    w.AddSoldier(contentkit::SoldierModel(), {2, 1, 0});
    w.Load();
    w.Start();
    // A go-to-position order it never reaches holds its look-at mode.
    AI_tdst_Message m{};
    m.l_Id = 9345;
    m.l_Int1 = 6235;
    m.af_Vector1[0] = 9.0f;
    AI_EvalFunc_MSGSend_C(w.Soldier(0), &m);
    const float start = w.S(0).Get(f_StillSince);
    w.Run(9.9f, 0.1f);
    EXPECT_EQ(w.S(0).Get(i_LookAtMode), 1);
    EXPECT_FLOAT_EQ(w.S(0).Get(f_StillSince), start) << "not moving";
    EXPECT_EQ(w.S(0).Get(b_Dead), 0);
    w.Run(10.2f, 0.1f);
    EXPECT_EQ(w.S(0).Get(b_Dead), 1);
    EXPECT_EQ(w.S(0).Get(i_LookAtMode), 1) << "no watch after death";
}

TEST(VeshManFrame, TenSecondsWithoutGroundIsAFallOutUnlessACinematicRuns)
{
    for (double cinematic : {0.0, 1.0})
    {
        // Three metres above the floor.
        EnemyWorld w;
        w.AddSoldier(contentkit::SoldierModel(), {0, 0, 3});
        w.Load();
        w.Start();
        if (cinematic != 0.0) Global_fnv_CinematicBegin(w.global);
        w.Run(9.9f, 0.1f);
        EXPECT_EQ(w.S(0).Get(b_Dead), 0);
        w.Run(0.2f, 0.1f);
        EXPECT_EQ(w.S(0).Get(b_Dead), cinematic ? 0 : 1) << cinematic;
        if (cinematic)
        {
            EXPECT_NEAR(w.S(0).Get(f_AirTime), 0.1f, 1e-4f) << "ground time follows the clock";
        }
    }
}

TEST(VeshManFrame, ASoldierStillFor20SecondsOnTheGroundDropsItsMoveUnlessItWaits)
{
    struct Case
    {
        int32_t behaviour;  ///< 30 blocks (class 512); 16 is an idle (class 8192, a wait)
        bool watched;
    } cases[] = {{30, true}, {16, false}};
    for (const Case& c : cases)
    {
        // Its weight (the cinematic's end) keeps it on the floor, where it stands still.
        EnemyWorld w;
        contentkit::EnemyModel content = contentkit::SoldierModel();
        content.Set(ai_IdleActions, 0, 16);
        w.AddSoldier(content, {2, 1, 0});
        w.Load();
        w.Start();
        AI_EvalFunc_MSGSendId_C(w.Soldier(0), 7, 3);
        w.Run(1.0f);
        VeshMan_fnv_StartRegisteredAction(w.Soldier(0), c.behaviour, 0, 1);
        // A go-to-position order holds its look-at mode while it goes on.
        AI_tdst_Message m{};
        m.l_Id = 9345;
        m.l_Int1 = 6235;
        m.af_Vector1[0] = 9.0f;
        AI_EvalFunc_MSGSend_C(w.Soldier(0), &m);
        w.Frame();
        const float since = w.S(0).Get(f_StillSince);
        ASSERT_EQ(w.S(0).Get(i_LookAtMode), 1) << c.behaviour;
        w.Run(19.5f, 0.1f);
        EXPECT_EQ(w.S(0).Get(i_LookAtMode), 1) << c.behaviour;
        w.Run(1.0f, 0.1f);
        EXPECT_EQ(w.S(0).Get(b_Dead), 0) << "on the ground, no fall-out";
        EXPECT_EQ(w.S(0).Get(i_LookAtMode), c.watched ? 0 : 1) << c.behaviour;
        if (c.watched)
        {
            EXPECT_GT(w.S(0).Get(f_StillSince), since + 19.9f) << "the watch starts again";
            EXPECT_EQ(w.S(0).Get(i_PathIndex), -1);
        }
    }
}
}  // namespace soldier_start_test
