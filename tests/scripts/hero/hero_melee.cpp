// Enemy weapons striking the hero: melee hit messages (hurt type 4, weapon
// sub-type 1) sent by kit enemies (and a real soldier, whose own procedures
// answer the fight manager) to a hero in the fight arena, through its
// message hub: the hurt action by strength and side, the damage's land
// fraction, the guard's blocks by block type, the counters, the deaths, and
// the purge of queued weapon-window events.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "ai/AIstruct.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/support/HeroWorld.h"
#include "hero_fight_arena.h"
#include "hero_tone_bank.h"

using namespace hero;
using namespace fighttest;

namespace
{
constexpr uint32_t kCombatKey = 0x057ccb4du, kHitReactionKey = 0x330008c2u, kKnockDownKey = 0x330008d9u;

struct Blow
{
    int32_t strength = 0, direction = 2, block = 0;
    float damage = 10.0f;
};

int32_t Value3(const Blow& b)
{
    return 4 | 1 << 4 | b.strength << 8 | b.direction << 12 | b.block << 20;
}

/// The attacker's hit message in the hero's box and the frame that handles it.
void Strike(Arena& a, OBJ_tdst_GameObject* attacker, const Blow& b)
{
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(attacker);
    m.l_Id = 1;
    m.l_Int1 = Value3(b);
    m.f_Float1 = b.damage;
    AI_EvalFunc_MSGSend_C(a.w->hero, &m);
    a.Frames(1);
}

/// The point at the distance whose direction is the hero's sight (0, -1)
/// turned by the angle (positive toward +x).
MATH_tdst_Vector AtAngle(float degrees, float metres = 2.0f)
{
    const float r = degrees * 3.14159265f / 180.0f;
    return {metres * std::sin(r), -metres * std::cos(r), 0};
}

TEST(HeroMelee, TheHurtActionFollowsTheStrengthAndTheAttackersSide)
{
    struct Case
    {
        const char* name;
        float angle;
        Blow blow;
        int32_t action, subState;
        uint32_t track;
    };
    const Case cases[] = {
        {"from behind, strength 0", 180.0f, {0, 2}, 415, 1801, kHitReactionKey},
        {"front, direction 2", 0.0f, {0, 2}, 411, 1801, kHitReactionKey},
        {"front, direction 1", 0.0f, {0, 1}, 413, 1801, kHitReactionKey},
        {"front, direction 3", 10.0f, {0, 3}, 409, 1801, kHitReactionKey},
        {"positive side", 90.0f, {0, 1}, 411, 1801, kHitReactionKey},
        {"negative side", -100.0f, {0, 1}, 413, 1801, kHitReactionKey},
        {"just behind the negative side", -140.0f, {0, 1}, 415, 1801, kHitReactionKey},
        {"knock-down strength 4", 90.0f, {4, 1}, 418, 1803, kKnockDownKey},
    };
    for (const Case& c : cases)
    {
        Arena a({AtAngle(c.angle)});
        Strike(a, a.enemies[0], c.blow);
        Vars v = a.V();
        EXPECT_EQ(a.Action(), c.action) << c.name;
        EXPECT_EQ(v.Get(mi_BhvState), 18) << c.name;
        EXPECT_EQ(v.Get(mi_BhvSubState), c.subState) << c.name;
        EXPECT_EQ(a.TrackKey(2), c.track) << c.name;
        EXPECT_EQ(v.Get(mi_Life), 90) << c.name;
        if (c.blow.strength != 4) continue;
        // A knock-down turns the hero to the attacker, then forgets it.
        const MATH_tdst_Vector sight = SightOf(a.w->hero);
        EXPECT_NEAR(sight.x, 1.0f, 1e-4f) << c.name;
        EXPECT_EQ(v.Get(mo_NearEnemy), 0u) << c.name;
    }
}

TEST(HeroMelee, TheDamageSetsTheLandFractionBetweenFiveAndTwenty)
{
    const struct
    {
        float damage, fraction;
        int32_t life;
    } cases[] = {{30.0f, 1.0f, 70}, {2.0f, 0.0f, 98}, {12.5f, 0.5f, 88}};
    for (const auto& c : cases)
    {
        Arena a({Ahead(2.0f)});
        Strike(a, a.enemies[0], {0, 2, 0, c.damage});
        EXPECT_FLOAT_EQ(a.V().Get(mf_LandFrameFraction), c.fraction) << c.damage;
        EXPECT_EQ(a.V().Get(mi_Life), c.life) << c.damage << ": 87.5 rounds to the even 88";
    }
}

TEST(HeroMelee, TheLastLifeDiesByTheStrikesKind)
{
    struct Case
    {
        const char* name;
        Blow blow;
        int32_t action, follow, followEnd;
    };
    const Case cases[] = {
        {"a knock-down strike", {4, 1, 0, 200.0f}, 426, 429, 430},
        {"an ordinary strike", {0, 1, 0, 200.0f}, 402, 427, 428},
    };
    for (const Case& c : cases)
    {
        Arena a({Ahead(2.0f)});
        Strike(a, a.enemies[0], c.blow);
        Vars v = a.V();
        EXPECT_EQ(v.Get(mi_Life), 0) << c.name;
        EXPECT_EQ(v.Get(mi_BhvState), 21) << c.name;
        EXPECT_EQ(a.Leading(), c.action) << c.name;
        EXPECT_EQ(v.Get(mi_FollowAction), c.follow) << c.name;
        EXPECT_EQ(v.Get(mi_FollowEndAction), c.followEnd) << c.name;
        EXPECT_EQ(a.TrackKey(2), 0xbb000017u) << c.name;
    }
}

TEST(HeroMelee, AGuardingHeroBlocksByTheBlockType)
{
    struct Case
    {
        const char* name;
        float angle;
        Blow blow;
        int32_t action, state, subState, life;
        bool attackerIsOpponent;
    };
    const Case cases[] = {
        {"block type 0 at 100 degrees", 100.0f, {0, 2, 0}, 447, 10, 1120, 100, true},
        {"block type 0 face on, direction 3", 5.0f, {0, 3, 0}, 446, 10, 1120, 100, true},
        {"block type 0 from behind", 170.0f, {0, 3, 0}, 449, 10, 1120, 100, true},
        {"block type 1: recoil", 100.0f, {0, 2, 1}, 444, 10, 1121, 100, true},
        {"block type 2 goes through", 100.0f, {0, 2, 2}, 411, 18, 1801, 90, false},
        {"block type 3 is invalid", 100.0f, {0, 2, 3}, 451, 10, 1107, 100, false},
    };
    for (const Case& c : cases)
    {
        // The opponent ahead, the attacker another enemy (no counter).
        Arena a({Ahead(2.0f), AtAngle(c.angle)});
        a.EnterCombat(a.enemies[0]);
        a.w->pad.Button(5, true);
        a.Frames(2);
        ASSERT_EQ(a.V().Get(mi_BhvSubState), 1107) << c.name;
        Strike(a, a.enemies[1], c.blow);
        Vars v = a.V();
        EXPECT_EQ(a.Action(), c.action) << c.name;
        EXPECT_EQ(v.Get(mi_BhvState), c.state) << c.name;
        EXPECT_EQ(v.Get(mi_BhvSubState), c.subState) << c.name;
        EXPECT_EQ(v.Get(mi_Life), c.life) << c.name;
        EXPECT_EQ(a.Opponent(), c.attackerIsOpponent ? a.enemies[1] : a.enemies[0]) << c.name;
        if (c.state == 10)
        {
            EXPECT_EQ(a.TrackKey(2), kCombatKey) << c.name;
        }
    }
}

/// The melee sounds played by the game's sound on a loopback output.
class HeroMeleeSounds : public herotest::ToneRoad
{
};

TEST_F(HeroMeleeSounds, OnlyTheRecoilOfBlockType1PlaysTheBlockedBlowsSound)
{
    constexpr uint32_t kRecoilBlockSound = 0xf00300ebu;
    StartTones({kRecoilBlockSound});
    for (const int32_t block : {0, 1, 2, 3})
    {
        Arena a({Ahead(2.0f), AtAngle(100.0f)});
        a.EnterCombat(a.enemies[0]);
        a.w->pad.Button(5, true);
        a.Frames(2);
        ASSERT_EQ(a.V().Get(mi_BhvSubState), 1107) << block;
        const herotest::Started started;
        Strike(a, a.enemies[1], {0, 2, block});
        EXPECT_EQ(started.Count(), block == 1 ? 1u : 0u) << block;
    }
}

TEST(HeroMelee, TheOpponentsStrikeInACounterWindowIsCountered)
{
    // The first combo attack 598 and the counter stance 580 open the counter window
    // (next item key 1024).
    const std::vector<contentkit::HeroAction> windows{{598, 60, 1 | 32 | 128, 1024}, {580, 60, 0, 1024}};
    struct Case
    {
        const char* name;
        bool stance, byOpponent;
        int32_t kind, direction;
        int32_t action, subState;
        uint32_t track;
    };
    const Case cases[] = {
        {"after an attack", false, true, 1, 1, 591, 1143, 0x0a000529u},
        {"from the counter stance", true, true, 1, 2, 587, 1124, kCombatKey},
        {"another enemy's strike is taken", false, false, 1, 1, 413, 1801, kHitReactionKey},
        {"an attacker of kind 2 is not countered", false, true, 2, 1, 413, 1801, kHitReactionKey},
    };
    for (const Case& c : cases)
    {
        // The opponent a real soldier of the attacker's kind (its class),
        // another fighter beside it.
        Arena a({AtAngle(5.0f)}, {}, nullptr, windows, {}, {},
                Arena::RealSoldier{Ahead(2.0f), [&](contentkit::EnemyModel& m) {
                                       m.Set(enemy::soldier::i_SoldierClass, c.kind);
                                   }});
        OBJ_tdst_GameObject* soldier = a.Soldier();
        a.EnterCombat(soldier);
        ASSERT_EQ(a.Opponent(), soldier) << c.name;
        if (c.stance)
        {
            a.w->pad.Button(5, true);
            a.Frames(2);
            a.Press(2);
            a.w->pad.Button(5, false);
            ASSERT_EQ(a.Action(), 580) << c.name;
        }
        else a.Press(2);
        OBJ_tdst_GameObject* attacker = c.byOpponent ? soldier : a.enemies[0];
        const enemy::soldier::Vars sv(AI_InstanceOfObject(soldier));
        const int32_t before = sv.Get(enemy::soldier::i_BehaviorId);
        Strike(a, attacker, {0, c.direction, 0});
        Vars v = a.V();
        EXPECT_EQ(a.Leading(), c.action) << c.name;
        EXPECT_EQ(v.Get(mi_BhvSubState), c.subState) << c.name;
        EXPECT_EQ(a.TrackKey(2), c.track) << c.name;
        const bool countered = c.action == 591 || c.action == 587;
        EXPECT_EQ(v.Get(mi_Life), countered ? 100 : 90) << c.name;
        // The counter's interaction 1 reaches the soldier: with no counter
        // of its own in its content it is knocked back (its registered 150).
        EXPECT_EQ(sv.Get(enemy::soldier::i_BehaviorId), countered ? 150 : before) << c.name;
        if (!countered) continue;
        EXPECT_EQ(v.Get(mi_ComboState), 0) << c.name;
    }
}

TEST(HeroMelee, TheStrikePurgesOnlyQueuedWindowOpenEvents)
{
    Arena a({Ahead(2.0f)});
    OBJ_tdst_GameObject* hero = a.w->hero;
    const struct
    {
        int32_t id, value;
    } queued[] = {{2, 213}, {2, 214}, {1, 213}, {2, 213}, {2, 217}};
    for (const auto& q : queued) AI_EvalFunc_MSGSendId_C(hero, q.id, q.value);
    Kaelor_fnv_PurgeWindowOpenEvents(hero);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(hero), 3);
    const int32_t kept[3][2] = {{2, 214}, {1, 213}, {2, 217}};
    for (int32_t i = 0; i < 3; ++i)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(hero, i);
        EXPECT_EQ(m->l_Id, kept[i][0]) << i;
        EXPECT_EQ(m->l_Int1, kept[i][1]) << i;
    }
    AI_EvalFunc_MSGClearAll_C(hero);
}

TEST(HeroMelee, AHeroHangingOrOnAWallFallsHurtInstead)
{
    // Jumping up to a hang: the strike is not taken as a hurt action; the
    // hero is knocked off its hold with the damage taken.
    for (int32_t state : {7, 8})
    {
        Arena a({Ahead(2.0f)});
        a.V().Set(mi_BhvState, state);
        Strike(a, a.enemies[0], {0, 1});
        EXPECT_EQ(a.V().Get(b_KnockedOff), 1) << state;
        EXPECT_EQ(a.V().Get(mi_Life), 90) << state;
        EXPECT_NE(a.V().Get(mi_BhvState), 18) << state;
    }
}
}  // namespace
