// The soldier's message track, combat-order queue and ally scan, on kit
// soldiers whose messages go through their message boxes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/support/EnemyWorld.h"
#include "SoldierScene.h"

namespace soldier_messages_test
{
using namespace enemy::soldier;
using enemytest::EnemyWorld;

void SendEvent(OBJ_tdst_GameObject* to, int32_t sub, int32_t value4 = 0, OBJ_tdst_GameObject* second = nullptr)
{
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = sub;
    m.l_Int2 = value4;
    m.ul_Object2 = second ? AI_ObjectToValue(second) : 0u;
    AI_EvalFunc_MSGSend_C(to, &m);
}

AI_tdst_Message Order(int32_t kind, float time)
{
    AI_tdst_Message m{};
    m.l_Id = 2048;
    m.l_Int1 = kind;
    m.f_Float1 = time;
    return m;
}

struct Soldiers
{
    explicit Soldiers(std::vector<MATH_tdst_Vector> at = {{0, 0, 0}})
    {
        for (const MATH_tdst_Vector& p : at) w.AddSoldier(contentkit::SoldierModel(), p);
        w.Load();
        w.Start();
    }
    OBJ_tdst_GameObject* O(size_t i = 0) const { return w.Soldier(i); }
    EnemyWorld w;
};

TEST(VeshManMessages, AWeaponOnAndOffOfOneFrameAreHandledOnThenOffTheNextFrame)
{
    // Both messages start a new attack (the hit list cleared); the off
    // message of the on message's frame waits for the next frame.
    for (bool onFirst : {true, false})
    {
        EnemyWorld w;
        w.AddSoldier(contentkit::SoldierModel(), {0, 0, 0});
        w.AddActor({1, 0, 0});
        w.Load();
        w.Start();
        OBJ_tdst_GameObject* s = w.Soldier(0);
        const auto hit = [&] {
            VeshMan_fnv_ProcessWeaponHit(s, w.actors[0]);
            ASSERT_EQ(uint32_t(w.S(0).Get(enemy::soldier::a_HitList, 0)), AI_ObjectToValue(w.actors[0]));
        };
        hit();
        SendEvent(s, onFirst ? 213 : 214);
        SendEvent(s, onFirst ? 214 : 213);
        w.Frame();
        EXPECT_EQ(w.S(0).Get(enemy::soldier::a_HitList, 0), 0) << onFirst;
        EXPECT_GE(AI_EvalFunc_MSGFind_C(s, 2, 214), 0) << onFirst;
        hit();
        w.Frame();
        EXPECT_EQ(w.S(0).Get(enemy::soldier::a_HitList, 0), 0) << onFirst;
        EXPECT_LT(AI_EvalFunc_MSGFind_C(s, 2, 214), 0) << onFirst;
    }
}

TEST(VeshManMessages, MessagesAreHandledNewestFirst)
{
    Soldiers s;
    // The recall of the soldier's key (0 without a spawn message), a
    // cinematic message, a start message.
    SendEvent(s.O(), 527, s.w.S(0).Get(i_RecallKey));
    AI_tdst_Message cinematic{};
    cinematic.l_Id = 7;
    cinematic.l_Int1 = 9;
    cinematic.f_Float1 = 2.5f;
    cinematic.f_Float2 = 45.0f;
    cinematic.l_Int2 = 77;
    cinematic.af_Vector1[0] = 12.5f;
    cinematic.af_Vector2[0] = 1.0f;
    cinematic.af_Vector2[1] = -2.0f;
    cinematic.af_Vector2[2] = 3.0f;
    AI_EvalFunc_MSGSend_C(s.O(), &cinematic);
    AI_EvalFunc_MSGSendId_C(s.O(), 111, 0);
    s.w.Frame();
    const Vars v = s.w.S(0);
    EXPECT_EQ(v.Get(b_CinematicMessage), 1);
    EXPECT_FLOAT_EQ(v.Get(f_CinematicStartTime), 2.5f);
    EXPECT_FLOAT_EQ(v.Get(f_CinematicFreq), 45.0f);
    EXPECT_EQ(v.Get(i_CinematicAction), 77);
    EXPECT_EQ(v.Get(i_CinematicStartAction), 12) << "x rounded, halves to the even neighbour";
    EXPECT_FLOAT_EQ(v.Get(v_CinematicPos).y, -2.0f);
    EXPECT_EQ(s.w.S(0).Get(b_Recalled), 1);
    EXPECT_EQ(s.w.S(0).Get(b_Message111), 1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(s.O()), 0) << "the box is emptied";
}

TEST(VeshManMessages, TheSpawnerLinkLifeAndTurnTimeMessages)
{
    Soldiers s;
    SendEvent(s.O(), 236, 0, s.w.world.caster);
    AI_tdst_Message life{};
    life.l_Id = 2;
    life.l_Int1 = 556;
    life.f_Float1 = 42.5f;
    AI_EvalFunc_MSGSend_C(s.O(), &life);
    AI_tdst_Message turn = life;
    turn.l_Int1 = 552;
    turn.f_Float1 = 0.0f;
    AI_EvalFunc_MSGSend_C(s.O(), &turn);
    s.w.Frame();
    const Vars v = s.w.S(0);
    EXPECT_EQ(AI2C_RefToObject(v.Get(o_Spawner)), s.w.world.caster);
    EXPECT_EQ(v.Get(i_Life), 42) << "rounded to the even neighbour";
    EXPECT_EQ(v.Get(i_LifeMax), 42);
    EXPECT_EQ(v.Get(f_TurnTime), 0.0f) << "no turn time from a value of 0";
    turn.f_Float1 = 3.0f;
    AI_EvalFunc_MSGSend_C(s.O(), &turn);
    s.w.Frame();
    EXPECT_FLOAT_EQ(v.Get(f_TurnTime), 2.0f) << "value 1 / f_AnimMaxRatio (1.5)";
}

TEST(VeshManOrders, AKind1OrderIsNeverReplacedAndAFullQueueKeepsItsCount)
{
    Soldiers s;
    const Vars v = s.w.S(0);
    AI_tdst_Message o = Order(2, 1.0f);
    VeshMan_fnv_PostCombatOrder(s.O(), &o);
    o = Order(3, 2.0f);
    VeshMan_fnv_PostCombatOrder(s.O(), &o);
    EXPECT_EQ(v.Get(i_OrderCount), 1) << "kind 2 replaced";
    EXPECT_EQ(v.Message(a_CombatOrders, 0)->l_Int1, 3);
    // A kind-1 order replaces the kind 3 and is never replaced: the later
    // ones fill the queue.
    for (int32_t k = 0; k < 5; ++k)
    {
        o = Order(1, 3.0f + float(k));
        VeshMan_fnv_PostCombatOrder(s.O(), &o);
    }
    EXPECT_EQ(v.Get(i_OrderCount), 5);
    for (int32_t k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(v.Message(a_CombatOrders, k)->f_Float1, 3.0f + float(k)) << k;
    o = Order(1, 9.0f);
    VeshMan_fnv_PostCombatOrder(s.O(), &o);
    EXPECT_EQ(v.Get(i_OrderCount), 5) << "a full queue keeps its count";
    for (int32_t k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(v.Message(a_CombatOrders, k)->f_Float1, 3.0f + float(k)) << k;
    EXPECT_EQ(v.Get(i_NewOrder), 1);
}

TEST(VeshManOrders, AnOrderMessageWithoutActiveOrderPutsTheHoldTrackOnSlot2)
{
    Soldiers s;
    soldiertest::PastWakeOffGround(s.w, 0);
    const AI_tdst_Message o = Order(1, 0.0f);
    AI_tdst_Message copy = o;
    AI_EvalFunc_MSGSend_C(s.O(), &copy);
    s.w.Frame();
    // Processed at once: it waits as the next order, none is active.
    EXPECT_EQ(s.w.S(0).Get(i_OrderCount), 0);
    EXPECT_EQ(s.w.S(0).Message(msg_NextOrder)->l_Int1, 1);
    EXPECT_EQ(s.w.S(0).Message(msg_ActiveOrder)->l_Id, 0);
    const AI_tdst_Function* slot2 = AI_ValueToFunction(AI_InstanceOfObject(s.O())->aul_TrackFunctions[2]);
    ASSERT_NE(slot2, nullptr);
    EXPECT_EQ(slot2->ul_Key, 0x320007ceu);
}

TEST(VeshManAllies, AnAllyExactlyOnTheSoldiersPositionSetsTheOverlap)
{
    // Engaged soldiers scan their allies one frame in five; the start
    // switches zone 2 off and the end of a cinematic switches every zone on.
    // Bodies would push two soldiers on one spot apart: these have none.
    constexpr uint32_t kEngage = 0x3d17f001u;
    EnemyWorld w;
    w.soldierBodies = false;
    w.soldierModel.OnEvent(10, kEngage, {contentkit::Assign(b_Engaged, 1)});
    for (const MATH_tdst_Vector& p : std::vector<MATH_tdst_Vector>{{2, 2, 0}, {2, 2, 0}, {2.6f, 2, 0}, {6, 2, 0}})
        w.AddSoldier(contentkit::SoldierModel(), p);
    w.Load();
    w.Start();
    for (size_t i = 0; i < 4; ++i)
    {
        AI_EvalFunc_MSGSendId_C(w.Soldier(i), 7, 3);
        AI_TriggerEvent(w.Soldier(i), 10);
    }
    // Two scan periods: the pass counter that picks the scan frames runs on
    // from whatever ran before, so one period may end before the engagement.
    w.Run(10 * herotest::kFrame);
    const int32_t counts[4] = {2, 2, 2, 0}, overlaps[4] = {1, 1, 0, 0};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(w.S(i).Get(i_AllyCount), counts[i]) << i;
        EXPECT_EQ(w.S(i).Get(b_AllyOverlap), overlaps[i]) << i;
    }
    EXPECT_EQ(w.S(0).Get(a_AllyFlags, 1), 1);
    EXPECT_EQ(w.S(0).Get(a_AllyFlags, 2), 0);
}
}  // namespace soldier_messages_test
