// The companion's commands, messages and hurts, and her orders: the release
// protocol, whether the hero sees her, her combat entry with a full fight
// manager, the hero's hits and the hits of others by their angle, evasions,
// death, freezes, the order choice, regeneration and her distance from the
// hero.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "platform/crt/CRTrand.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/support/CompanionWorld.h"
#include "scripts/support/CompanionVoiceRoad.h"

namespace
{
using namespace talwe;
using companiontest::CompanionWorld;
using companiontest::V;

/// A hurt of the class and kind (message 1) from the sender.
void Hurt(CompanionWorld& w, OBJ_tdst_GameObject* sender, int32_t kind = 4, int32_t detail = 1)
{
    w.Send(1, kind | (detail << 4), sender);
    w.Frame();
}

void Put(OBJ_tdst_GameObject* o, V at)
{
    AI_EvalFunc_OBJSetPos_C(o, &at);
}

/// Words of an order object: kind, priority and target.
std::map<uint32_t, uint32_t> OrderWords(int32_t kind, int32_t priority, uint32_t targetKey = 0)
{
    std::map<uint32_t, uint32_t> words{{order::i_OrderKind.offset, uint32_t(kind)},
                                       {order::i_CombatBlock.offset, uint32_t(priority)}};
    float none = -1.0f;
    uint32_t bits;
    std::memcpy(&bits, &none, 4);
    words[order::f_WaitTime.offset] = bits;
    if (targetKey) words[order::o_OrderTarget.offset] = targetKey;
    return words;
}

TEST(CompanionCommands, ReleasingTheObjectsDropsTheCurrentOrderAndClearsTheirWords)
{
    CompanionWorld w;
    uint32_t keys[4];
    for (int32_t k = 0; k < 4; ++k) keys[k] = w.AddOrder({1, 0, 0}, OrderWords(0, k == 3 ? 50 : 10));
    for (uint32_t k = 0; k < 4; ++k) w.companion.SetKey(At(ao_InitialOrders, k), keys[k]);
    w.Load();
    w.Frame();
    const Vars v = w.Vars();
    ASSERT_EQ(v.Get(i_CurrentOrder), 3);
    Talwe_fnv_ReleaseObjects(w.c);
    EXPECT_EQ(v.Get(i_CurrentOrder), -1);
    EXPECT_EQ(v.Get(b_OrderReleased), 1);
    for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(v.Get(At(ao_Orders, k)), 0u) << k;
    for (uint32_t key : keys) EXPECT_EQ(OrderInt(w.Object(key), order::b_Released), 0);
    // The next frame's choice finds nothing: she goes to the hero.
    w.Frame();
    EXPECT_TRUE(v.Has(move::kFollowHero));
    EXPECT_EQ(v.Object(o_MoveTarget), w.hero());
}

TEST(CompanionCommands, TheHeroSeesHerAtExactlyTheRange)
{
    CompanionWorld w;
    w.Load();
    ASSERT_EQ(Length(Sub(PosOf(w.hero()), PosOf(w.c))), 2.0f);
    const struct
    {
        float range;
        int32_t seen;
    } cases[] = {{2.0f, 1}, {2.02f, 1}, {1.98f, 0}};
    for (const auto& k : cases)
    {
        int32_t out = -1;
        Talwe_fnb_HeroCanSeeMe(w.c, &out, k.range, 0, 1.5f);
        EXPECT_EQ(out, k.seen) << k.range;
    }
}

TEST(CompanionCommands, JoiningAFullFightStillFights)
{
    CompanionWorld w;
    w.e.gameStateWords[gamestate::kFightManager] = 1;
    std::vector<uint32_t> marks;
    for (int i = 0; i < 5; ++i) marks.push_back(w.AddMark({float(i), 5.0f, 0.0f}));
    w.Load();
    // Five targets fill the fight manager's list.
    for (uint32_t key : marks)
    {
        int32_t taken = 0;
        Fight_Manager_fnb_AddActor(w.e.fightManager, &taken, 2, w.Object(key));
    }
    Talwe_fnv_JoinCombat(w.c, 79);
    int32_t listed = 0;
    for (int32_t i = 0; i < encounters::fight::kTargets; ++i)
        listed += AI2C_RefToObject(w.e.Fight().Get(encounters::fight::ao_Targets, i)) == w.c;
    EXPECT_EQ(listed, 0) << "refused";
    EXPECT_EQ(SlotKey(w.c, 2), track::kCombat);
    const Vars v = w.Vars();
    EXPECT_EQ(v.Get(i_State), 5);
    EXPECT_EQ(v.Get(i_BehaviourState), 5005);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), 79);
}

TEST(CompanionCommands, TeleportingMakesTheNextMainFrameOnlyClearTheSkip)
{
    CompanionWorld w;
    const uint32_t spot = w.AddMark({-2, 1, 0});
    w.Load();
    w.Frame();
    Talwe_fnv_TeleportToObject(w.c, w.Object(spot));
    Vars v = w.Vars();
    EXPECT_EQ(v.Get(b_SkipFrame), 1);
    EXPECT_NEAR(PosOf(w.c).x, -2.0f, 1e-5f);
    v.Set(i_NextAction, 77);
    w.Frame();
    EXPECT_EQ(v.Get(b_SkipFrame), 0);
    EXPECT_EQ(v.Get(i_NextAction), 77);
    w.Frame();
    EXPECT_NE(v.Get(i_NextAction), 77);
}

// ---------------------------------------------------------------- hurts

TEST(CompanionHurts, TheHerosThirdHitMakesHimHerEnemy)
{
    CompanionWorld w;
    w.Load();
    w.Frame();
    const Vars v = w.Vars();
    for (int32_t hit = 1; hit <= 3; ++hit)
    {
        Hurt(w, w.hero());
        EXPECT_EQ(v.Get(i_HeroHits), hit);
        EXPECT_EQ(v.Object(o_Enemy), hit < 3 ? nullptr : w.hero()) << hit;
        EXPECT_EQ(v.Get(i_Life), 5 - hit);
        EXPECT_FLOAT_EQ(v.Get(f_IdleDelay) > 0.0f, 1.0f);
    }
    EXPECT_EQ(SlotKey(w.c, 2), track::kCombat);
    EXPECT_EQ(v.Get(i_State), 5);
}

// Her lines to the hero's hits, with the sound on: each hit two seconds
// after the last (a line at most every two seconds), the sixth at life 0
// (no evasion) her death. Her other lines (the sigh some hits start with,
// the fight's) are not the hits' own.
class CompanionHurtVoices : public companiontest::CompanionVoiceRoad
{
};

TEST_F(CompanionHurtVoices, TheHerosHitsPickTheirLinesInTurn)
{
    CompanionWorld w;
    w.companion.Set(b_EvasiveAllowed, 0);
    w.Load();
    AddHerBank();
    w.Frame();
    std::vector<int32_t> lines;
    for (int hit = 1; hit <= 6; ++hit)
    {
        log.Clear();
        Hurt(w, w.hero());
        w.Run(2.1f);
        for (const leveltest::VoiceLog::Line& l : log.Lines())
            if (l.speaker == w.c && l.line >= 18 && l.line <= 21) lines.push_back(l.line);
    }
    EXPECT_EQ(lines, (std::vector<int32_t>{18, 19, 20, 21, 21, 18}));
    EXPECT_EQ(w.Vars().Get(i_State), 4) << "the sixth hit killed her";
}

TEST(CompanionHurts, AHitPlaysItsActionByTheSideItComesFrom)
{
    // She faces +x at (2, 0, 0); the attacker stands in front, to her left
    // (+y) or to her right.
    const struct
    {
        V from;
        int32_t action;
    } cases[] = {{{4, 0, 0}, 33}, {{0, 0, 0}, 33}, {{2, 2, 0}, 34}, {{2, -2, 0}, 35}};
    for (const auto& k : cases)
    {
        CompanionWorld w;
        const uint32_t attacker = w.AddMark(k.from);
        w.Load();
        const V east{1, 0, 0};
        Orient(w.c, east);
        Hurt(w, w.Object(attacker));
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), k.action) << k.from.x << " " << k.from.y;
        EXPECT_EQ(w.Vars().Get(i_Life), 4);
        EXPECT_EQ(w.Vars().Get(i_BehaviourState), 5006);
    }
}

/// Her third hit from an attacker in front of her (at life 3) after the
/// generator is seeded; walls of the room stand about her. Answers her
/// action and her life after it.
std::pair<int32_t, int32_t> ThirdHit(unsigned seed, const std::vector<herotest::HeroWorld::RoomBox>& walls)
{
    CompanionWorld w;
    for (const auto& wall : walls) w.e.world.room.push_back(wall);
    const uint32_t attacker = w.AddMark({4, 0, 0});
    w.Load();
    Orient(w.c, {1, 0, 0});
    Hurt(w, w.Object(attacker));
    Hurt(w, w.Object(attacker));
    EXPECT_EQ(w.Vars().Get(i_Life), 3);
    // The generator's first draw grows with the seed: spread them.
    CRT_srand(seed * 4099u);
    Hurt(w, w.Object(attacker));
    EXPECT_EQ(w.Vars().Get(i_BehaviourState), 5006);
    return {AI_EvalFunc_ACTGetAction_C(w.c), w.Vars().Get(i_Life)};
}

TEST(CompanionHurts, AnEvasionKeepsHerLifeAndTakesTheFirstFreeWay)
{
    // At life 3 a hit from another actor is evaded on half the draws: the
    // random sequence is seeded until one is, in an empty room.
    unsigned seed = 0;
    for (unsigned s = 1; s <= 16 && !seed; ++s)
    {
        const auto [action, life] = ThirdHit(s, {});
        EXPECT_EQ(life, action == 71 ? 3 : 2) << s;
        if (action == 71) seed = s;
    }
    ASSERT_NE(seed, 0u) << "no draw evaded";
    // She faces +x at (2, 0, 0): back, then to her left (+y), then her
    // right, each way a 2 m ray from half a metre out, a metre up.
    using Box = herotest::HeroWorld::RoomBox;
    const Box behind{{0, 0, 0}, {0.6f, -0.5f, 0.0f, 0.8f, 0.5f, 2.0f}};
    const Box left{{0, 0, 0}, {1.5f, 1.2f, 0.0f, 2.5f, 1.4f, 2.0f}};
    const Box right{{0, 0, 0}, {1.5f, -1.4f, 0.0f, 2.5f, -1.2f, 2.0f}};
    const struct
    {
        const char* what;
        std::vector<Box> walls;
        int32_t action, life;
    } cases[] = {
        {"a wall behind her", {behind}, 72, 3},
        {"walls behind and to her left", {behind, left}, 73, 3},
        {"a wall to her left only", {left}, 71, 3},
        {"every way walled: the hit", {behind, left, right}, 33, 2},
    };
    for (const auto& k : cases)
    {
        const auto [action, life] = ThirdHit(seed, k.walls);
        EXPECT_EQ(action, k.action) << k.what;
        EXPECT_EQ(life, k.life) << k.what;
    }
}

TEST(CompanionHurts, TheSixthHitKillsHerAndTheDeadIgnoreEverything)
{
    CompanionWorld w;
    const uint32_t attacker = w.AddMark({4, 0, 0});
    w.companion.Set(b_EvasiveAllowed, 0);
    // The fight manager reads her word 252 as her life; her content gives it.
    w.companion.Set(i_DeathFlag, 5);
    w.e.gameStateWords[gamestate::kFightManager] = 1;
    w.Load();
    const Vars v = w.Vars();
    int32_t life = -1;
    Fight_Manager_fni_GetActorLife(w.e.fightManager, &life, w.c);
    ASSERT_EQ(life, 5);
    for (int hit = 1; hit <= 5; ++hit) Hurt(w, w.Object(attacker));
    EXPECT_EQ(v.Get(i_Life), 0);
    EXPECT_EQ(v.Get(i_State), 1);
    w.camera.Clear();
    Hurt(w, w.Object(attacker));
    EXPECT_EQ(v.Get(i_State), 4);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), 75);
    EXPECT_EQ(SlotKey(w.c, 2), track::kDead);
    ASSERT_EQ(w.camera.Count(120), 1);
    EXPECT_EQ(AI_ValueToObject(w.camera.Last(120)->ul_Sender), w.c);
    const float died = v.Get(f_DeathTime);
    // A hurt, the comments 330 and 331, a second death: nothing changes.
    w.Run(0.5f);
    Hurt(w, w.Object(attacker));
    w.Send(2, 330, w.hero());
    w.Send(2, 331, w.hero());
    w.Frame();
    Talwe_fnv_Die(w.c, 75);
    EXPECT_EQ(v.Get(i_Life), 0);
    EXPECT_EQ(v.Get(f_DeathTime), died);
    EXPECT_EQ(v.Get(f_ArrivalDistance), 0.5f);
    EXPECT_EQ(w.camera.Count(120), 1);
    Fight_Manager_fni_GetActorLife(w.e.fightManager, &life, w.c);
    EXPECT_EQ(life, 0) << "dead to the fight manager";
}

TEST(CompanionHurts, AFreezeNeedsItsPartnerMessage)
{
    CompanionWorld w;
    w.Load();
    w.Frame();
    const Vars v = w.Vars();
    w.Send(7, 2);
    w.Frame();
    EXPECT_EQ(v.Get(i_FreezeCount), 1);
    EXPECT_EQ(v.Get(i_State), 1);
    EXPECT_EQ(SlotKey(w.c, 2), track::kMain);
    w.Send(7, 2);
    w.Send(7, 8);
    w.Frame();
    EXPECT_EQ(v.Get(i_State), 6);
    EXPECT_EQ(v.Get(i_BehaviourState), 6000);
    EXPECT_EQ(SlotKey(w.c, 2), 0u);
}

TEST(CompanionMessages, OrdersWithoutASenderMoveNothing)
{
    for (int32_t sub : {300, 303, 304})
    {
        CompanionWorld w;
        w.Load();
        w.Frame();
        const V before = PosOf(w.c);
        const uint32_t target = w.Vars().Get(o_MoveTarget);
        w.Send(2, sub, nullptr);
        w.Frame();
        EXPECT_EQ(PosOf(w.c).x, before.x) << sub;
        EXPECT_EQ(w.Vars().Get(o_MoveTarget), target) << sub;
    }
}

TEST(CompanionMessages, AJumpOrderPutsHerAtTheSenderFollowingIt)
{
    CompanionWorld w;
    const uint32_t spot = w.AddMark({-3, 2, 0});
    w.Load();
    w.Send(2, 303, w.Object(spot));
    w.Frame();
    EXPECT_NEAR(PosOf(w.c).x, -3.0f, 1e-4f);
    EXPECT_NEAR(PosOf(w.c).y, 2.0f, 1e-4f);
    EXPECT_EQ(w.Vars().Object(o_MoveTarget), w.Object(spot));
    EXPECT_TRUE(w.Vars().Has(move::kFollowHero));
}

// ---------------------------------------------------------------- orders

TEST(CompanionOrders, EqualPrioritiesFollowTheLowerSlot)
{
    CompanionWorld w;
    const uint32_t a = w.AddOrder({1, 0, 0}, OrderWords(0, 20)), b = w.AddOrder({1, 0, 0}, OrderWords(0, 20)),
                   low = w.AddOrder({1, 0, 0}, OrderWords(0, 5));
    w.companion.SetKey(At(ao_InitialOrders, 0), low);
    w.companion.SetKey(At(ao_InitialOrders, 2), a);
    w.companion.SetKey(At(ao_InitialOrders, 4), b);
    w.Load();
    int32_t chosen = -1;
    Talwe_fni_ChooseOrder(w.c, &chosen);
    EXPECT_EQ(chosen, 2);
}

TEST(CompanionOrders, AnEmptyListSendsHerToTheHeroOnce)
{
    CompanionWorld w;
    w.companion.Set(i_CurrentOrder, 0);
    w.Load();
    w.Frame();
    const Vars v = w.Vars();
    EXPECT_EQ(v.Get(i_CurrentOrder), -1);
    EXPECT_EQ(v.Object(o_MoveTarget), w.hero());
    Talwe_fnv_Reset(w.c);
    w.Run(0.5f);
    EXPECT_EQ(v.Object(o_MoveTarget), nullptr);
}

TEST(CompanionOrders, ThirtySecondsWithoutAChangeGiveALifeBackAndForgiveAHit)
{
    CompanionWorld w;
    w.Load();
    Hurt(w, w.hero());
    Hurt(w, w.hero());
    const Vars v = w.Vars();
    ASSERT_EQ(v.Get(i_HeroHits), 2);
    w.Run(29.5f, 0.25f);
    EXPECT_EQ(v.Get(i_Life), 3);
    w.Run(1.0f, 0.25f);
    EXPECT_EQ(v.Get(i_Life), 4);
    EXPECT_EQ(v.Get(i_HeroHits), 1);
}

TEST(CompanionOrders, FarFromTheHeroBeyond15MUntilWithin10M)
{
    CompanionWorld w;
    w.Load();
    Talwe_fnv_GoToHero(w.c);
    const Vars v = w.Vars();
    const struct
    {
        float x;
        int32_t far;
    } steps[] = {{14, 0}, {16, 1}, {12, 1}, {9.5f, 0}, {14, 0}};
    for (const auto& s : steps)
    {
        Put(w.c, {s.x, 0, 0});
        w.Frame();
        EXPECT_EQ(v.Get(b_FarFromHero), s.far) << s.x;
    }
}

TEST(CompanionOrders, ContinuousDamageAtLifeZeroKills)
{
    CompanionWorld w;
    const uint32_t attacker = w.AddMark({4, 0, 0});
    w.companion.Set(b_EvasiveAllowed, 0);
    w.Load();
    for (int hit = 0; hit < 5; ++hit) Hurt(w, w.Object(attacker));
    const Vars v = w.Vars();
    ASSERT_EQ(v.Get(i_Life), 0);
    EXPECT_EQ(Talwe_fnv_SetContinuousDamage(w.c, 1), 1);
    w.Frame();
    EXPECT_EQ(v.Get(i_Life), -1);
    EXPECT_EQ(v.Get(i_State), 4);
    EXPECT_EQ(v.Get(f_DamageTime), -1.0f);
}

uint32_t FloatWord(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

/// An order of kind 7 playing the action with the time-scale ramp of mode 3
/// (peak and end as fractions of the action, the scale in percent).
std::map<uint32_t, uint32_t> PlayActionWords(int32_t action, float peak, float end, int32_t percent)
{
    return {{order::i_OrderKind.offset, 7},
            {order::f_WaitTime.offset, FloatWord(float(action))},
            {order::i_TimeScaleMode.offset, 3},
            {order::f_RampPeak.offset, FloatWord(peak)},
            {order::f_RampEnd.offset, FloatWord(end)},
            {order::i_TimeScalePercent.offset, uint32_t(percent)}};
}

// Mode 3 with peak 0.5 and end 0.8 at 40 %: the game's time scale starts at
// 1, is 0.4 at half the action, 1 again from 80 % on, and 1 once the order
// is done.
TEST(CompanionOrders, AnOrdersActionSlowsTheGameToItsPeakAndBack)
{
    CompanionWorld w;
    const uint32_t played = w.AddOrder({1, 0, 0}, PlayActionWords(18, 0.5f, 0.8f, 40));
    w.companion.SetKey(At(ao_InitialOrders, 0), played);
    w.Load();
    const Vars v = w.Vars();
    w.Frame();
    ASSERT_EQ(SlotKey(w.c, 2), track::kOrderAction);
    float lowest = 1.0f, first = -1.0f;
    int atHalf = 0, late = 0;
    for (int i = 0; i < 240 && SlotKey(w.c, 2) == track::kOrderAction; ++i)
    {
        w.Frame();
        if (SlotKey(w.c, 2) != track::kOrderAction) break;
        const float duration = v.Get(f_OrderActionDuration);
        ASSERT_GT(duration, 0.0f);
        const float u = (AI_EvalFunc_TIMEGet_C() - v.Get(f_OrderActionStartTime)) / duration;
        const float scale = AI_EvalFunc_TIMEGetScale_C();
        if (first < 0.0f) first = scale;
        lowest = std::min(lowest, scale);
        if (std::fabs(u - 0.5f) < 0.02f)
        {
            EXPECT_NEAR(scale, 0.4f, 0.05f) << u;
            ++atHalf;
        }
        if (u >= 0.8f)
        {
            EXPECT_EQ(scale, 1.0f) << u;
            ++late;
        }
    }
    EXPECT_GT(first, 0.9f) << "1 at the start";
    EXPECT_NEAR(lowest, 0.4f, 0.05f);
    EXPECT_GT(atHalf, 0);
    EXPECT_GT(late, 0);
    EXPECT_EQ(SlotKey(w.c, 2), track::kMain) << "the action played, she is back";
    EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 1.0f);
    w.Frame();
    EXPECT_EQ(v.Get(At(ao_Orders, 0)), 0u) << "the order is done";
}

// Mode 3 without a shape: an end at or before the peak, or an action of no
// duration (one her kit lacks), holds the game at the order's scale while
// the action plays.
TEST(CompanionOrders, ARampWithoutShapeHoldsTheOrdersScale)
{
    const struct
    {
        const char* what;
        int32_t action;
        float peak, end;
    } cases[] = {
        {"the end at the peak", 18, 0.5f, 0.5f},
        {"the end before the peak", 18, 0.5f, 0.3f},
        {"no duration", 199, 0.5f, 0.8f},
    };
    for (const auto& k : cases)
    {
        CompanionWorld w;
        const uint32_t played = w.AddOrder({1, 0, 0}, PlayActionWords(k.action, k.peak, k.end, 40));
        w.companion.SetKey(At(ao_InitialOrders, 0), played);
        w.Load();
        w.Frame();
        ASSERT_EQ(SlotKey(w.c, 2), track::kOrderAction) << k.what;
        int frames = 0;
        for (int i = 0; i < 20 && SlotKey(w.c, 2) == track::kOrderAction; ++i, ++frames)
        {
            w.Frame();
            if (SlotKey(w.c, 2) != track::kOrderAction) break;
            EXPECT_FLOAT_EQ(AI_EvalFunc_TIMEGetScale_C(), 0.4f) << k.what << " frame " << i;
        }
        EXPECT_GT(frames, 0) << k.what;
        AI_EvalFunc_TIMESetScale_C(1.0f);
    }
}

// A freeze empties her behaviour slot while the order's action has slowed
// the game: her next frame gives the game its time back.
TEST(CompanionOrders, LeavingTheOrdersActionGivesTheGameItsTimeBack)
{
    CompanionWorld w;
    const uint32_t played = w.AddOrder({1, 0, 0}, PlayActionWords(18, 0.5f, 0.8f, 40));
    w.companion.SetKey(At(ao_InitialOrders, 0), played);
    w.Load();
    for (int i = 0; i < 40 && AI_EvalFunc_TIMEGetScale_C() > 0.6f; ++i) w.Frame();
    ASSERT_LT(AI_EvalFunc_TIMEGetScale_C(), 0.6f);
    ASSERT_EQ(SlotKey(w.c, 2), track::kOrderAction);
    w.Send(7, 2);
    w.Send(7, 8);
    w.Frame();
    ASSERT_EQ(SlotKey(w.c, 2), 0u) << "frozen";
    w.Frame();
    EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 1.0f);
    AI_EvalFunc_TIMESetScale_C(1.0f);
}
}  // namespace
