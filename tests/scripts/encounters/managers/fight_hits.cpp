// Hit bookkeeping, the teleport permission, order messages as their
// receivers read them, the attack timers and the crowding of a layout, on a
// kit world whose hero is layout target 0.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/hero/HeroFightManager.h"
#include "scripts/support/CompanionWorld.h"
#include "scripts/support/EnemyWorld.h"

namespace fight_hits_test
{
using namespace encounters::fight;
using enemytest::EnemyWorld;
using V = MATH_tdst_Vector;

// Callers compare this clock with stored stamps for exact equality. That holds as long as no frame
// runs between the stamping call and the check.
float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

// Walks one hit series from nothing counted, through two hits and a reset, to a declared
// engagement. The kit actor is the counterexample throughout: it is no layout target, so calls
// about it must leave the hero's state alone.
TEST(FightHits, AHitSeriesCountsHitsOnLayoutTargetsOnlyAndEngagesThem)
{
    EnemyWorld w;
    w.AddActor({4, 0, 0});
    w.Load();
    // The actor is the fight's fighter, as a spawner announces its child:
    // without one the update ends every hit series at once.
    Fight_Manager_fnv_AddFighters(w.fightManager, 1);
    w.Frame();
    OBJ_tdst_GameObject *fm = w.fightManager, *hero = w.world.hero, *other = w.actors[0];
    int32_t engaged = -1;
    Fight_Manager_fnb_IsTargetEngaged(fm, &engaged, hero);
    EXPECT_EQ(engaged, 0);
    Fight_Manager_fnv_CountHit(fm, other);
    EXPECT_EQ(w.Fight().Get(f_HitSeriesStart), 0.0f) << "no layout target: nothing counted";
    // Moves the clock off zero, so a series start stored now can be told from the 0.0 that stands
    // for no series.
    w.Run(0.5f);
    const float first = Now();
    Fight_Manager_fnv_CountHit(fm, hero);
    // Half a second between the two hits keeps the start of the series and the last hit time
    // apart. Otherwise a start wrongly moved by the second hit would go unnoticed.
    w.Run(0.5f);
    Fight_Manager_fnv_CountHit(fm, hero);
    EXPECT_EQ(w.Fight().Get(ai_TargetHits, 0), 2);
    EXPECT_EQ(w.Fight().Get(f_HitSeriesStart), first) << "the series starts with its first hit";
    EXPECT_EQ(w.Fight().Get(f_LastHitTime), Now());
    Fight_Manager_fnb_IsTargetEngaged(fm, &engaged, hero);
    EXPECT_EQ(engaged, 1);
    // The reset ends the engagement as well as the series: the hero answers 0 again and the start
    // time returns to 0.0.
    Fight_Manager_fnv_ResetHitSeries(fm);
    Fight_Manager_fnb_IsTargetEngaged(fm, &engaged, hero);
    EXPECT_EQ(engaged, 0);
    EXPECT_EQ(w.Fight().Get(f_HitSeriesStart), 0.0f);
    int32_t zero = -1;
    Fight_Manager_fnv_SetEngageDeclared(fm, &zero, other, 1);
    Fight_Manager_fnb_IsTargetEngaged(fm, &engaged, hero);
    EXPECT_EQ(engaged, 0) << "declared only for a layout target";
    // A declaration engages the hero with no hit counted, since the reset above left no series
    // running.
    Fight_Manager_fnv_SetEngageDeclared(fm, &zero, hero, 1);
    Fight_Manager_fnb_IsTargetEngaged(fm, &engaged, hero);
    EXPECT_EQ(engaged, 1);
    EXPECT_EQ(zero, 0);

    // A hit stamp gets old after 2 s.
    int32_t old = -1;
    Fight_Manager_fnv_StampTargetHit(fm, hero);
    const float stamp = Now();
    Fight_Manager_fnb_IsTargetHitOld(fm, &old, hero);
    EXPECT_EQ(old, 0);
    // Asks on every frame with a stamp age below 2 s and expects 0. The loop ends on the first
    // frame at or past 2 s, where the answer must have turned to 1.
    while (Now() - stamp < 2.0f)
    {
        Fight_Manager_fnb_IsTargetHitOld(fm, &old, hero);
        ASSERT_EQ(old, 0) << Now() - stamp;
        w.Frame();
    }
    Fight_Manager_fnb_IsTargetHitOld(fm, &old, hero);
    EXPECT_EQ(old, 1);
    // The kit actor was never stamped, yet it is not reported as old: a target without a layout
    // answers 0, not 1.
    Fight_Manager_fnb_IsTargetHitOld(fm, &old, other);
    EXPECT_EQ(old, 0) << "no layout target";
}

TEST(FightHits, OnlyTheHeroMayEverMakeATeleportAttack)
{
    EnemyWorld w;
    w.AddActor({4, 0, 0});
    w.Load();
    w.Frame();
    int32_t listed = 0;
    // The actor is listed with 2, the value the Layout fixture uses to register the hero as a
    // fight target, so being listed that way is not enough to get the permission.
    Fight_Manager_fnb_AddActor(w.fightManager, &listed, 2, w.actors[0]);
    w.Run(20.0f);  // every wait over
    // The null actor and the manager itself must get a written 0 too; out starts at -1 so that an
    // answer left unwritten would fail.
    for (OBJ_tdst_GameObject* actor : {w.actors[0], static_cast<OBJ_tdst_GameObject*>(nullptr), w.fightManager})
    {
        int32_t out = -1;
        Fight_Manager_fnb_MayTeleportAttack(w.fightManager, &out, actor, nullptr);
        EXPECT_EQ(out, 0);
    }
    int32_t out = -1;
    Fight_Manager_fnb_MayTeleportAttack(w.fightManager, &out, w.world.hero, nullptr);
    EXPECT_EQ(out, 0) << "the hero on the floor, with no hit series and nobody near him";
}

// Builds each order kind, sends it to one actor and reads what arrives, then does the same for the
// two-position message and the attacker notices.
TEST(FightOrders, OrdersAndThePositionMessageReachTheirReceiverAsBuilt)
{
    EnemyWorld w;
    w.AddActor({4, 0, 0});
    w.AddActor({-4, 0, 0});
    w.Load();
    w.Frame();
    OBJ_tdst_GameObject *fm = w.fightManager, *a = w.actors[0], *b = w.actors[1];
    AI_EvalFunc_MSGEnable_C(a);
    AI_EvalFunc_MSGEnable_C(b);
    // All six components differ, so a swapped vector or a shifted component shows up in the checks
    // below.
    const V p{1, 2, 3}, q{4, 5, 6};
    AI_tdst_Message kinds[4];
    // Only kind 1 takes positions, and it names b as its sender. Kinds 2 and 3 carry b as the
    // second object instead, and kind 7 carries neither.
    Fight_Manager_fnv_MakeOrderKind1(fm, &kinds[0], p, q, b);
    Fight_Manager_fnv_MakeOrderKind2(fm, &kinds[1], b);
    Fight_Manager_fnv_MakeOrderKind3(fm, &kinds[2], b);
    Fight_Manager_fnv_MakeOrderKind7(fm, &kinds[3]);
    // What the receiver should read for one order. A sender of fm marks the kinds built without a
    // sender, which is filled in when the message is sent.
    struct Expected
    {
        int32_t kind;
        OBJ_tdst_GameObject *sender, *second;
        V v1, v2;
    };
    const Expected expected[] = {
        {1, b, nullptr, p, q},
        {2, fm, b, {0, 0, 0}, {0, 0, 0}},
        {3, fm, b, {0, 0, 0}, {0, 0, 0}},
        {7, fm, nullptr, {0, 0, 0}, {0, 0, 0}},
    };
    companiontest::MessageProbe probe(a);
    for (size_t i = 0; i < 4; ++i)
    {
        probe.Clear();
        {
            // Sent by the manager: a message without sender takes the sending object.
            AI2C_ScopedTarget scope(fm);
            Fight_Manager_fnv_GiveOrder(fm, a, &kinds[i]);
        }
        // Orders travel under message id 2048, and the kind is in l_Int1. The probe is cleared
        // before each send, so this is the order just given.
        const AI_tdst_Message* m = probe.Last(2048);
        ASSERT_NE(m, nullptr) << i;
        const Expected& e = expected[i];
        EXPECT_EQ(m->l_Int1, e.kind);
        // No frame has run since the four orders were built, so their build time still equals the
        // present time.
        EXPECT_EQ(m->f_Float1, Now()) << "built now";
        EXPECT_EQ(AI2C_RefToObject(m->ul_Sender), e.sender) << e.kind;
        EXPECT_EQ(AI2C_RefToObject(m->ul_Object2), e.second) << e.kind;
        EXPECT_EQ(m->af_Vector1[0], e.v1.x);
        EXPECT_EQ(m->af_Vector1[2], e.v1.z);
        EXPECT_EQ(m->af_Vector2[1], e.v2.y);
        EXPECT_EQ(m->f_Float2, 0.0f);
        EXPECT_EQ(m->l_Int2, 0);
    }
    probe.Clear();
    AI_tdst_Message notAnOrder{};
    notAnOrder.l_Id = 77;
    Fight_Manager_fnv_GiveOrder(fm, a, &notAnOrder);
    EXPECT_EQ(probe.Count(77), 1) << "another id is reported and sent all the same";
    // An order to no receiver has only to return; nothing is checked after it.
    Fight_Manager_fnv_GiveOrder(fm, nullptr, &kinds[0]);

    Fight_Manager_fnv_SendTwoPositions(fm, a, p, q);
    const AI_tdst_Message* m = probe.Last(9345);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->l_Int1, 6235);
    EXPECT_EQ(AI2C_RefToObject(m->ul_Sender), fm) << "the sending object: the manager runs the procedure";
    EXPECT_EQ(m->af_Vector1[1], 2.0f);
    EXPECT_EQ(m->af_Vector2[2], 6.0f);
    EXPECT_EQ(m->ul_Object2, 0u);
    EXPECT_EQ(m->f_Float1, 0.0f);

    // Attacker notices go to every attacker in mode 1 only.
    int32_t listed = 0;
    // Both actors are listed with 1, which puts them among the attackers that the notices below go
    // to.
    Fight_Manager_fnb_AddActor(fm, &listed, 1, a);
    Fight_Manager_fnb_AddActor(fm, &listed, 1, b);
    companiontest::MessageProbe other(b);
    probe.Clear();
    other.Clear();
    // The second argument is the mode. Mode 2 must send nothing to either actor, while mode 1
    // gives each of them one message of id 2 with 527, and 41 in l_Int2.
    Fight_Manager_fnv_NotifyAttackers(fm, 41, 2, 527);
    EXPECT_EQ(probe.Count(2) + other.Count(2), 0);
    Fight_Manager_fnv_NotifyAttackers(fm, 41, 1, 527);
    for (const companiontest::MessageProbe* p2 : {&probe, &other})
    {
        ASSERT_EQ(p2->Count(2, 527), 1);
        EXPECT_EQ(p2->Last(2)->l_Int2, 41);
    }
}

/// The hero's layout with kit actors holding its slots (claimed through
/// the layout procedure); the content's capacity and attack limit.
struct Layout
{
    // The capacity and attack limit must be in the model before the load, because the manager
    // takes its limits from there at start-up. The slots can be claimed only after the hero is
    // registered and his ring probed.
    Layout(const std::vector<V>& at, int32_t capacity, int32_t maxAttacks = 2)
    {
        w.Grid(std::vector<std::string>(16, std::string(16, '.')), -8, -8);
        w.fightManagerModel.Set(i_LayoutCapacity, capacity);
        w.fightManagerModel.Set(i_DefaultMaxAttacks, maxAttacks);
        for (const V& p : at) w.AddActor(p);
        // The manager starts as a level starts it (the attack limits from
        // the content) and runs its update every frame.
        w.Load();
        // One fighter, as a spawner announces its child: the update steps the attack timers.
        Fight_Manager_fnv_AddFighters(w.fightManager, 1);
        // The hero registers as a fight target at his start (which this
        // world does not run): his layout is target 0, its ring built.
        int32_t added = 0;
        Fight_Manager_fnb_AddActor(w.fightManager, &added, 2, w.world.hero);
        w.Frame();
        w.Run(1.5f);  // the ring probed
        // Slots are claimed in the order of the positions given, so with more actors than slots
        // the later ones can go without.
        for (OBJ_tdst_GameObject* a : w.actors) MatrixLayout(w.fightManager, w.world.hero, a, 63);
    }
    EnemyWorld w;
};

TEST(FightLayouts, TwoAttacksCloseATargetWithALimitOfTwoUntilTheFirstHasRecovered)
{
    Layout l({}, 4);
    OBJ_tdst_GameObject *fm = l.w.fightManager, *hero = l.w.world.hero;
    ASSERT_EQ(l.w.Fight().Get(ai_MaxAttacks, 0), 2) << "from the content at start-up";
    EXPECT_EQ(l.w.Fight().Get(ab_AttackOpen, 0), 1);
    const float start = Now();
    Fight_Manager_fnv_StartAttack(fm, hero, 1.0f);
    EXPECT_EQ(l.w.Fight().Get(ab_AttackOpen, 0), 1) << "one of two";
    Fight_Manager_fnv_StartAttack(fm, hero, 1.0f);
    EXPECT_EQ(l.w.Fight().Get(ab_AttackOpen, 0), 0) << "two of two";
    // A negative value means not opened yet. If the target stays closed for all 400 frames, the
    // value stays at -1 and the lower bound below fails.
    float opened = -1.0f;
    for (int i = 0; i < 400 && opened < 0; ++i)
    {
        l.w.Frame();
        if (l.w.Fight().Get(ab_AttackOpen, 0)) opened = Now() - start;
    }
    EXPECT_FLOAT_EQ(l.w.Fight().Get(f_AttackRecovery), 1.75f);
    EXPECT_GE(opened, 1.0f + 1.75f - 1e-4f) << "each attack holds its timer for its duration and the recovery";
    EXPECT_LT(opened, 1.0f + 1.75f + 0.1f);
    for (int32_t k = 0; k < kAttackTimers; ++k) EXPECT_EQ(l.w.Fight().Get(af_AttackTimers, k, 0), 0.0f) << k;
}

// With a limit of four and no attack running, only the block can keep the target closed. An
// opening on an early frame would fail the lower bound, and the upper bound shows that no 1.75 s
// recovery is added to the 3 s.
TEST(FightLayouts, BlockedAttacksOpenAfterTheBlockAndNotBefore)
{
    Layout l({}, 4, 4);
    OBJ_tdst_GameObject *fm = l.w.fightManager, *hero = l.w.world.hero;
    const float start = Now();
    Fight_Manager_fnv_BlockAttacks(fm, hero, 3.0f);
    float opened = -1.0f;
    for (int i = 0; i < 400 && opened < 0; ++i)
    {
        l.w.Frame();
        if (l.w.Fight().Get(ab_AttackOpen, 0)) opened = Now() - start;
    }
    EXPECT_GE(opened, 3.0f - 1e-4f);
    EXPECT_LT(opened, 3.1f);
}

// Three near of capacity 3 give 1.0, and codes 220 and 230 take off a half, leaving 0.5. Two near
// of capacity 3 give 0, not two thirds, and the half does not push that below 0. A capacity of 0
// gives 0 as well.
TEST(FightLayouts, CrowdingIsNearOccupantsByCapacityLessAHalfForTheHerosWaveMoves)
{
    struct Case
    {
        std::vector<V> at;
        int32_t capacity, code;
        float crowding;
    };
    // The near ones stand within 4 m but past the ring's 2.5 m probes, which
    // would otherwise hit them and block the slots they are to take.
    const V n1{3, 0, 0}, n2{0, 3, 0}, n3{-3, 0, 0}, farAway{0, -6, 0};
    const Case cases[] = {
        {{n1, n2, n3}, 3, 0, 1.0f},      {{n1, n2, n3}, 3, 220, 0.5f}, {{n1, n2, n3}, 3, 230, 0.5f},
        {{n1, n2, farAway}, 3, 0, 0.0f}, {{n1, n2, farAway}, 3, 220, 0.0f}, {{n1, n2, n3}, 0, 0, 0.0f},
        // A ring has as many slots as the capacity: two of two near.
        {{n1, n2, n3}, 2, 0, 1.0f},      {{n1, n2}, 2, 230, 0.5f},
    };
    for (const Case& c : cases)
    {
        Layout l(c.at, c.capacity);
        float out = -1.0f;
        Fight_Manager_fnf_GetCrowding(l.w.fightManager, &out, l.w.world.hero, c.code);
        EXPECT_FLOAT_EQ(out, c.crowding) << c.capacity << " " << c.code << " " << c.at.size();
        // A target without a layout must overwrite out with 0, even where the hero's answer just
        // left 1.0 or 0.5 in it.
        Fight_Manager_fnf_GetCrowding(l.w.fightManager, &out, l.w.actors[0], c.code);
        EXPECT_EQ(out, 0.0f) << "no layout target";
    }
}

// Two occupants fill a ring of capacity 2. The questions that name an actor count its own slot as
// room, so the same ring is full for the hero but not for the actor holding a slot.
TEST(FightLayouts, FullnessQuestionsOutsideTheArraysAnswerFullWithoutReadingThem)
{
    Layout l({{2, 0, 0}, {0, 2, 0}}, 2);
    OBJ_tdst_GameObject *fm = l.w.fightManager, *a = l.w.actors[0];
    enemytest::LogCapture log;
    struct Case
    {
        int32_t t, layout;
        OBJ_tdst_GameObject* actor;
        int32_t full;
        const char* trace;
    };
    // Target indices 2 and -1 and layout index 1 lie outside the arrays. Those and the null actor
    // answer 1 and leave a trace, while a ring that is simply full, as for the hero, expects none.
    const Case cases[] = {
        {0, 0, a, 0, nullptr},
        {0, 0, l.w.world.hero, 1, nullptr},
        {0, 1, a, 1, "Invalid Layout index"},
        {2, 0, a, 1, "Invalid Actor index"},
        {-1, 0, a, 1, "Invalid Actor index"},
        {0, 0, nullptr, 1, "LayoutMatrix_IsFull: Invalid Actor"},
    };
    for (const Case& c : cases)
    {
        int32_t out = -1;
        LayoutMatrix_IsFull(fm, &out, c.t, c.layout, c.actor);
        EXPECT_EQ(out, c.full) << c.t << " " << c.layout;
    }
    const std::string text = log.Text();
    for (const Case& c : cases)
        if (c.trace)
        {
            EXPECT_NE(text.find(c.trace), std::string::npos) << c.trace;
        }
    int32_t out = -1;
    Fight_Manager_fnb_IsLayoutFull(fm, &out, 0, 0);
    EXPECT_EQ(out, 1) << "two occupants, capacity 2";
    // A target index or a layout index the arrays do not hold: full, named
    // (each text once in a load).
    const struct
    {
        int32_t t, layout;
    } outside[] = {{2, 0}, {5, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // A fresh capture for the plain fullness question. Three bad target indices and two bad layout
    // indices are asked, yet each of the two texts is logged only once.
    enemytest::LogCapture asked;
    for (const auto& c : outside)
    {
        Fight_Manager_fnb_IsLayoutFull(fm, &out, c.t, c.layout);
        // An index out of range answers 255, whereas a ring that is really full answers 1. A
        // caller must therefore test for nonzero; comparing with 1 would miss this case.
        EXPECT_EQ(out, 255) << c.t << " " << c.layout;
    }
    EXPECT_EQ(asked.Count("Fight_Manager_fnb_IsLayoutFull: Invalid Actor index"), 1u);
    EXPECT_EQ(asked.Count("Fight_Manager_fnb_IsLayoutFull: Invalid Layout index"), 1u);
    // Starts at 5, so that both the found layout 0 and the -1 for no layout with room must have
    // been written by the call.
    int32_t best = 5;
    GetBestLayoutFromActor(fm, &best, 0, a);
    EXPECT_EQ(best, 0) << "its own slot is room";
    GetBestLayoutFromActor(fm, &best, 0, l.w.world.hero);
    EXPECT_EQ(best, -1);
    int32_t free = -1;
    Fight_Manager_fni_CountFreeSlots(fm, &free, l.w.world.hero, a);
    // Both slots are taken, so the one free slot is the asking actor's own.
    EXPECT_EQ(free, 1);
    Fight_Manager_fnv_ReleaseActorSlots(fm, a);
    // Asked without an actor, so no own slot can be counted: the one free slot is the one just
    // released.
    Fight_Manager_fni_CountFreeSlots(fm, &free, l.w.world.hero, nullptr);
    EXPECT_EQ(free, 1) << "its slot released";
    // One occupant of two is left, so the same question that answered 1 before the release now
    // answers 0.
    Fight_Manager_fnb_IsLayoutFull(fm, &out, 0, 0);
    EXPECT_EQ(out, 0);
}
}  // namespace fight_hits_test
