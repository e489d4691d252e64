// Hurt and trap messages sent to a kit-built hero through its message box:
// the gates that keep hurts away, the damage and its rounding, the trap
// types' actions and facings, the lethal traps, and the death that follows.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;

namespace
{
using herotest::kNoKey;
// The hurt type sits in the low four bits of a message's first integer, and 1 there marks a trap.
// TrapType puts the trap's own type in the bits above.
constexpr int32_t kTrap = 1;

contentkit::HeroModel HurtModel(bool invulnerable = false)
{
    contentkit::HeroModel m;
    // 0x33000c23 and 0xbb000017 are the functions the tests expect on track 2 after a hurt and
    // after a lethal trap. 0x330009f6 is the lever turn that the first test starts itself.
    for (uint32_t key : {0xbb000017u, 0x33000c23u, 0x330008d9u, 0x057ccb4du, 0x330009f6u}) m.functionKeys.push_back(key);
    // Holds the actions the tests set or expect to be playing. 64 and 65 are absent because the
    // type 12 test reads them only as stored follow actions.
    m.actions = {{0}, {1}, {59}, {382}, {385}, {387}, {391}, {393}, {394}, {395}, {403}, {405}, {406}, {407}, {409}, {419}};
    m.freeRoot = true;
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = kNoKey;
    if (invulnerable) m.initWords[mb_Invulnerable.offset] = 1;
    return m;
}

std::unique_ptr<HeroWorld> Hero(bool invulnerable = false)
{
    auto w = std::make_unique<HeroWorld>(HurtModel(invulnerable));
    w->Load();
    w->Frame();
    return w;
}

// The fields stand in the order the cases fill them, so a case can stop early and leave the rest
// at zero; value3 has no default and must be given. A type 5 trap reads its variant from value4.
// For a type 6 trap v1 is the trap's position and v2 its direction, while for type 2 v1 is the
// point the hero drifts to.
struct Hurt
{
    int32_t value3;
    float damage = 0.0f;
    int32_t value4 = 0;
    MATH_tdst_Vector v1{0, 0, 0}, v2{0, 0, 0};
};

/// A hurt message from the ray caster (at the origin) and the frame that
/// handles it.
void Send(HeroWorld& w, const Hurt& h)
{
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(w.caster);
    m.l_Id = 1;
    m.l_Int1 = h.value3;
    m.l_Int2 = h.value4;
    m.f_Float1 = h.damage;
    m.af_Vector1[0] = h.v1.x, m.af_Vector1[1] = h.v1.y, m.af_Vector1[2] = h.v1.z;
    m.af_Vector2[0] = h.v2.x, m.af_Vector2[1] = h.v2.y, m.af_Vector2[2] = h.v2.z;
    AI_EvalFunc_MSGSend_C(w.hero, &m);
    w.Frame();
}

int32_t TrapType(int32_t type)
{
    // The shift binds tighter than the or: type 4 gives 1 | 64 = 65 and type 12 gives 1 | 192 =
    // 193.
    return kTrap | type << 4;
}

TEST(HeroHurt, LeverActionsInputOffAndTheLeverTurnKeepHurtsAway)
{
    const struct
    {
        const char* name;
        void (*arrange)(HeroWorld&);
    } cases[] = {
        {"action 382", [](HeroWorld& w) { AI_EvalFunc_ACTSetAction_C(w.hero, 382); }},
        {"input off", [](HeroWorld& w) { Kaelor_fnv_EnableControls(w.hero, 0); }},
        {"lever turn on slot 2",
         [](HeroWorld& w) {
             // The track change takes no object argument, so the scope makes the hero its target
             // until the lambda returns.
             AI2C_ScopedTarget scope(w.hero);
             AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(0x330009f6u));
         }},
    };
    for (const auto& c : cases)
    {
        auto w = Hero();
        c.arrange(*w);
        w->Frame();
        // Read after the arrangement has had its own frame, so a state change it causes is not
        // mistaken for the hurt's. A hurt that got through would leave 80 life.
        const int32_t state = w->Vars().Get(i_State);
        Send(*w, {TrapType(4), 20.0f});
        EXPECT_EQ(w->Vars().Get(i_Life), 100) << c.name;
        EXPECT_EQ(w->Vars().Get(i_State), state) << c.name;
    }
}

TEST(HeroHurt, DamageIsRoundedToTheNearestEvenAndNeverHealsOrGoesBelowZero)
{
    // Each case first brings life from 100 to 10, then applies the second damage. The 3.5 case is
    // the one that tells ties-to-even from rounding half up, which would give 7 instead of 6. NaN
    // and infinity leave life at 10, like a negative damage.
    const struct
    {
        float first, second;
        int32_t life;
    } cases[] = {
        {90.0f, 2.6f, 7},   // 7.4
        {90.0f, 2.5f, 8},   // 7.5: ties to even
        {90.0f, 3.5f, 6},   // 6.5: ties to even
        {90.0f, -5.0f, 10}, // a negative damage heals nothing
        {90.0f, std::numeric_limits<float>::quiet_NaN(), 10},
        {90.0f, std::numeric_limits<float>::infinity(), 10},
    };
    for (const auto& c : cases)
    {
        auto w = Hero();
        Send(*w, {TrapType(4), c.first});
        // An assert, because the expected lives hold only when the second hurt starts from 10.
        ASSERT_EQ(w->Vars().Get(i_Life), 10);
        Send(*w, {TrapType(4), c.second});
        EXPECT_EQ(w->Vars().Get(i_Life), c.life) << c.second;
        EXPECT_EQ(w->Vars().Get(i_State), 19) << c.second << ": the hurt reaction all the same";
    }
}

TEST(HeroHurt, AnInvulnerableHeroReactsWithoutDamage)
{
    auto w = Hero(true);
    Send(*w, {TrapType(4), 50.0f});
    Vars v = w->Vars();
    // The 50 points would have halved the life. The state, action and track function below still
    // have to be those of a hurt that was taken.
    EXPECT_EQ(v.Get(i_Life), 100);
    EXPECT_EQ(v.Get(i_State), 19);
    EXPECT_EQ(v.Get(i_SubState), 1900);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 391);
    EXPECT_EQ(Slot2(*w), 0x33000c23u);
}

TEST(HeroHurt, TrapTypesChooseTheirReactionAndHurtsOutsideTheTableAreNotTaken)
{
    // A taken hurt costs exactly one point, so life alone tells 99 from 100. The melee case packs
    // its sub-type as TrapType does, 4 | 2 << 4 = 36, with 4 in the low bits instead of kTrap.
    const struct
    {
        const char* name;
        Hurt hurt;
        bool taken;
        int32_t action, kind;
    } cases[] = {
        {"type 4", {TrapType(4), 1.0f}, true, 391, 3},
        {"type 5 variant 2", {TrapType(5), 1.0f, 2}, true, 409, 2},
        {"type 5 variant 3", {TrapType(5), 1.0f, 3}, true, 391, 2},
        {"type 5 variant 4", {TrapType(5), 1.0f, 4}, false, 1, 0},
        {"type 8", {TrapType(8), 1.0f}, true, 394, 2},
        {"type 9: outside the table", {TrapType(9), 1.0f}, false, 1, 0},
        {"melee sub-type 2", {4 | 2 << 4, 1.0f}, false, 1, 0},
        {"hurt type 5", {5, 1.0f}, false, 1, 0},
    };
    for (const auto& c : cases)
    {
        auto w = Hero();
        Send(*w, c.hurt);
        Vars v = w->Vars();
        EXPECT_EQ(v.Get(i_Life), c.taken ? 99 : 100) << c.name;
        EXPECT_EQ(v.Get(i_State) == 19, c.taken) << c.name;
        // For a hurt not taken, the action and kind columns are only fillers and are not compared.
        if (!c.taken) continue;
        EXPECT_EQ(v.Get(mi_HurtKind), c.kind) << c.name;
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), c.action) << c.name;
    }
}

TEST(HeroHurt, ASideTrapPushesAtLeastFortyFiveDegreesOffItsDirection)
{
    // The trap at (-2, 0): the hero is pushed away along +x at most.
    const struct
    {
        const char* name;
        MATH_tdst_Vector dir, facing;
    } cases[] = {
        {"almost along", {1, 0.01f, 0}, {-0.7141f, 0.7000f, 0}},
        {"at right angles", {0, 1, 0}, {-1, 0, 0}},
        {"opposite", {-1, 0.01f, 0}, {-0.7141f, -0.7000f, 0}},
    };
    for (const auto& c : cases)
    {
        auto w = Hero();
        // The hero faces against the push, which keeps 45 to 135 degrees from the trap's
        // direction. {1, 0.01} points at 0.57 degrees, so the push turns from +x to -44.43
        // degrees, (0.7141, -0.7000), and the sight is its negative. At right angles +x already
        // fits and stays. For the opposite direction, at 179.43 degrees, the push stops 135
        // degrees away, at 44.43.
        Send(*w, {TrapType(6), 1.0f, 0, {-2, 0, 0}, c.dir});
        MATH_tdst_Vector sight;
        AI_EvalFunc_OBJGetSight_C(w->hero, &sight);
        EXPECT_NEAR(sight.x, c.facing.x, 0.01f) << c.name;
        EXPECT_NEAR(sight.y, c.facing.y, 0.01f) << c.name;
        EXPECT_EQ(w->Vars().Get(i_State), 19) << c.name;
    }
}

TEST(HeroHurt, TheLethalTrapKillsEvenDuringAnotherDeathButNotTwice)
{
    auto w = Hero();
    const Hurt lethal{TrapType(2), 1000.0f, 0, {3, 4, 0}};
    Send(*w, lethal);
    // Reads through v see the current variables, so the same object serves after the later
    // messages too.
    Vars v = w->Vars();
    EXPECT_EQ(v.Get(i_Life), 0);
    EXPECT_EQ(v.Get(i_State), 21);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 405);
    EXPECT_EQ(v.Get(mi_FollowAction), 406);
    EXPECT_EQ(v.Get(mi_FollowEndAction), 407);
    EXPECT_EQ(v.Get(mav_TransPos[0]).x, 3.0f) << "the drift goes to the trap's point";
    EXPECT_EQ(Slot2(*w), 0xbb000017u);
    // While 405 plays another lethal trap is not taken.
    AI_EvalFunc_ACTSetAction_C(w->hero, 1);
    // Playing action 1 is enough to let the next lethal trap in, although the hero is already
    // dying. The gate looks at action 405, not at the death itself.
    w->Frame();
    Send(*w, {TrapType(2), 1000.0f, 0, {7, 0, 0}});
    EXPECT_EQ(v.Get(mav_TransPos[0]).x, 7.0f) << "taken again once 405 no longer plays";
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 405);
    // The second trap has started 405 again, so this one is refused and the drift point stays at 7
    // instead of moving to 9.
    Send(*w, {TrapType(2), 1000.0f, 0, {9, 0, 0}});
    EXPECT_EQ(v.Get(mav_TransPos[0]).x, 7.0f);
    // Any other trap is kept away from the dying hero.
    Send(*w, {TrapType(4), 1.0f});
    // Had the type 4 trap been taken, its reaction 391 would have replaced 405.
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 405);
}

TEST(HeroHurt, TheTrapOfType12KillsAtOnceOnlyOnce)
{
    auto w = Hero();
    // The damage is 0, yet life must end at 0: this trap kills by its type, not by the damage it
    // carries.
    Send(*w, {TrapType(12), 0.0f, 0});
    Vars v = w->Vars();
    EXPECT_EQ(v.Get(i_State), 21);
    // Falling to death (2101) with nothing stored to rewind: the death
    // behaviour's pass of the same frame lays the hero dead at once.
    EXPECT_EQ(v.Get(i_SubState), 2104);
    EXPECT_EQ(v.Get(f_GameOverDelay), 1.0f);
    EXPECT_EQ(v.Get(i_Life), 0);
    EXPECT_EQ(v.Get(mi_HurtKind), 1);
    EXPECT_EQ(v.Get(mi_FollowAction), 64);
    EXPECT_EQ(v.Get(mi_FollowEndAction), 65);
    EXPECT_EQ(v.Get(mb_TrapHandled), 1);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 59);
    EXPECT_EQ(Slot2(*w), 0xbb000017u);
    const float deathTime = v.Get(mf_DeathTime);
    Send(*w, {TrapType(12), 0.0f, 0});
    // The clock must have moved past the stored time. Otherwise a second handling would write the
    // same value and the next check could not notice it.
    ASSERT_GT(AI_EvalFunc_TIMEGet_C(), deathTime);
    EXPECT_EQ(v.Get(mf_DeathTime), deathTime) << "handled once";
}
}  // namespace
