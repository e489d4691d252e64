// The flying creature's model on kit birds: the time slow, the knock-down
// and the deaths, the hits after a knock-down, ignored hurts, the wound
// marks by direction, the owner's commands and release, its departure from
// a sector, and what the fight manager reads of it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/encounters/groups/ActorGroupProcs.h"
#include "scripts/encounters/groups/ActorGroupVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/birds/ObjectParam.h"
#include "scripts/enemies/birds/VeshBirdProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "BirdScene.h"

namespace bird_model_test
{
using namespace enemy::bird;
using namespace birdtest;

constexpr V kAt{3, 3, 3};  // in the air above the floor, away from the hero
// The tests compare Slot2 with these words to tell which behaviour the bird runs, so they must
// match the kit content exactly. A result of 0 stands for an empty slot, as in the engage test
// without a node.
constexpr uint32_t kDissolving = 0x6c000220u, kFalling = 0x0a0005aeu, kOnGround = 0x6c0001b6u,
                   kTakeOff = 0x6c0001b3u, kApproach = 0x3300092au,
                   kEngagedFlight = 0x3300091cu;

// Packs a hurt word: the kind in the low byte, the type from bit 8 and the direction from bit 12.
// Word(1, 3, 4) is 1 | 0x300 | 0x4000 = 0x4301. Nothing is masked, so a type above 15 would spill
// into the direction.
int32_t Word(int32_t kind, int32_t type = 0, int32_t direction = 0)
{
    return kind | (type << 8) | (direction << 12);
}

// Engine time in seconds. The waits below compare against it instead of counting frames, because
// the tests step with different frame lengths.
float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

TEST(BirdHurt, ASlowLastsTenSecondsAndASecondSlowRestartsThem)
{
    BirdScene s;
    s.AddBird(kAt);
    s.Load();
    ASSERT_EQ(s.Bv().Get(f_Life), 70.0f) << "set up at its spawn";
    // Kind 2 is the slow. It carries an amount of 5 on purpose, so that the unchanged life of 70
    // shows the amount is not taken as harm.
    s.Hurt(0, Word(2), 5.0f);
    s.w.Frame();
    // Read after the frame that handles the hurt, so the 10 s are counted from the moment the slow
    // takes hold and not from the send.
    const float first = Now();
    EXPECT_TRUE(s.Bv().Get(i_Flags) & kSlowed);
    EXPECT_EQ(s.Bv().Get(f_Life), 70.0f) << "a slow does no harm";
    s.w.Run(5.0f);
    EXPECT_FLOAT_EQ(s.Bv().Get(f_TimeFactor), 0.05f) << "down to its floor";
    // The factor is kept twice, in the bird's own variable and in its object's extended data. Both
    // have to follow each other, on the way down here and on the way up at the end.
    EXPECT_FLOAT_EQ(s.B()->pst_Extended->f_TimeFactor, 0.05f);
    // Sent about 5 s into the first slow. At first + 10.2 the first one would have run out, while
    // the second still has nearly 5 s to go, so the flag can only be up there if the timer was
    // restarted.
    s.Hurt(0, Word(2), 5.0f);
    s.w.Frame();
    const float second = Now();
    while (Now() < first + 10.2f) s.w.Frame();
    EXPECT_TRUE(s.Bv().Get(i_Flags) & kSlowed) << "the second slow restarted the 10 s";
    while (Now() < second + 10.1f) s.w.Frame();
    EXPECT_FALSE(s.Bv().Get(i_Flags) & kSlowed);
    // It speeds up by its own frame time: from 0.05 back to 1.0 in about 3 s.
    s.w.Run(3.5f);
    EXPECT_FLOAT_EQ(s.Bv().Get(f_TimeFactor), 1.0f) << "back to normal time";
    EXPECT_FLOAT_EQ(s.B()->pst_Extended->f_TimeFactor, 1.0f) << "its object's time as well";
}

TEST(BirdHurt, DeathsByAttackTypeAndContent)
{
    struct Case
    {
        // The type goes into the hurt word, while the dissolve flag is set in the model before
        // loading. The other two fields are what the bird must show one frame after the hit.
        int32_t type, dissolve;
        uint32_t slot2;
        int32_t subState;
    };
    // Type 3 dissolves with sub-state 64 whatever the flag says. Type 0 follows the flag and
    // leaves the sub-state at 0, so both flag values are needed for each type.
    const Case cases[] = {
        {3, 0, kDissolving, 64},  // a knock-down at 0 always dissolves
        {3, 1, kDissolving, 64},
        {0, 0, kFalling, 0},
        {0, 1, kDissolving, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", dissolve " << c.dissolve);
        BirdScene s;
        s.AddBird(kAt, [&](contentkit::EnemyModel& m) { m.Set(b_DissolveOnDeath, c.dissolve); });
        s.Load();
        // A hit of 100 on a life of 70 must stop at exactly 0, not at -30.
        s.Hurt(0, Word(1, c.type, 4), 100.0f);
        s.w.Frame();
        EXPECT_EQ(s.Bv().Get(f_Life), 0.0f);
        EXPECT_EQ(s.Bv().Get(i_State), kHurt);
        EXPECT_EQ(s.Bv().Get(i_StateCode), 401);
        EXPECT_EQ(s.Bv().Get(i_SubState), c.subState);
        EXPECT_EQ(s.Slot2(), c.slot2);
        // The tolerance is two frames at 60 per second, since the window may already have begun to
        // run down when it is read.
        EXPECT_NEAR(objectstest::VcrOf(s.w.world).Get(encounters::vcr::mf_AvailableTime), 2.0f, 2.0f / 60.0f)
            << "a rewind window of 2 s";
        const float died = Now();
        // Dissolving: gone 10 s after it started; falling: 3 s after its death.
        const float vanish = c.slot2 == kDissolving ? 10.0f : 3.0f;
        while (Now() < died + vanish - 0.1f) s.w.Frame(0.05f);
        // The loop stops 0.1 s early, give or take one 0.05 s frame, and the next 0.2 s cross the
        // limit. For a fall that means a check at about 2.9 s and another at about 3.1 s, which
        // pins the removal to that gap.
        EXPECT_NE(s.Bv().Get(i_State), kRemoved);
        s.w.Run(0.2f, 0.05f);
        EXPECT_EQ(s.Bv().Get(i_State), kRemoved);
        EXPECT_EQ(s.Bv().Get(i_StateCode), 600);
        while (Now() < died + vanish + 15.8f) s.w.Frame(0.1f);
        // Removal and destruction are separate steps: the removed bird's object still exists for
        // another 16 s. This looks just before that limit, and the 0.5 s run below passes it.
        EXPECT_FALSE(AI_EvalFunc_OBJIsDestroyed_C(s.B()));
        s.w.Run(0.5f, 0.1f);
        EXPECT_TRUE(AI_EvalFunc_OBJIsDestroyed_C(s.B())) << "16 s after its removal";
    }
}

TEST(BirdHurt, AfterAKnockDownHitsLowerItsLifeButStartNoReactionUntilItAttacksAgain)
{
    BirdScene s;
    s.AddBird(kAt);
    s.Load();
    // Type 3 with harm that does not kill grounds the bird and leaves 60 of its 70 life. The next
    // hit of 15 then gives the 45 expected below.
    s.Hurt(0, Word(1, 3, 4), 10.0f);
    s.w.Frame();
    ASSERT_EQ(s.Bv().Get(i_SubState), 2) << "grounded";
    ASSERT_EQ(s.Slot2(), kOnGround);
    EXPECT_LT(PosOf(s.B()).z, 0.01f) << "put on the floor below it";
    s.Hurt(0, Word(1, 0, 4), 15.0f);
    s.w.Frame();
    EXPECT_EQ(s.Bv().Get(f_Life), 45.0f);
    EXPECT_EQ(s.Slot2(), kOnGround) << "no reaction";
    // More than enough to kill. Life drops to 0, yet the sub-state stays 2 and the slot does not
    // change, so a grounded bird at zero life must not be taken for a dying one.
    s.Hurt(0, Word(1, 0, 4), 100.0f);
    s.w.Frame();
    EXPECT_EQ(s.Bv().Get(f_Life), 0.0f);
    EXPECT_EQ(s.Bv().Get(i_State), kHurt);
    EXPECT_EQ(s.Bv().Get(i_SubState), 2) << "no death";
    EXPECT_EQ(s.Slot2(), kOnGround);
    // Its ground time over, it takes off with its life restored.
    s.w.Run(3.1f);
    EXPECT_EQ(s.Slot2(), kTakeOff);
    // The take-off ends at no fixed frame here, so the loop waits for the approach. The limit of
    // 200 frames makes a bird that never gets there fail the next check instead of hanging the
    // test.
    for (int f = 0; f < 200 && s.Slot2() != kApproach; ++f) s.w.Frame();
    EXPECT_EQ(s.Slot2(), kApproach);
    EXPECT_EQ(s.Bv().Get(i_SubState), 128);
    EXPECT_EQ(s.Bv().Get(f_Life), 70.0f);
    EXPECT_EQ(s.Bv().Get(i_State), kHurt) << "until an attack sets it";
}

TEST(BirdHurt, AHurtMarkedToBeIgnoredChangesNothing)
{
    BirdScene s;
    s.AddBird(kAt);
    s.Load();
    const uint32_t slot = s.Slot2();
    // The last argument, 64, marks the hurt as one to ignore. Without it this word would knock the
    // bird down, take 30 life and set a wound mark.
    s.Hurt(0, Word(1, 3, 5), 30.0f, 64);
    s.w.Frame();
    EXPECT_EQ(s.Bv().Get(f_Life), 70.0f);
    EXPECT_EQ(s.Bv().Get(i_State), 0);
    EXPECT_EQ(s.Slot2(), slot);
    // These are the marks that direction 5 can set, as the table in the next test lists them, so a
    // mark set by mistake would show among them.
    for (int32_t m : {0, 1, 5}) EXPECT_EQ(s.Bv().Get(ai_WoundMark, m), 0) << "mark " << m;
}

// Each hit takes the first mark still free in its direction's list. Direction 5 sets 0, then 1,
// then 5, and a fourth hit changes nothing. Direction 3 has an empty list and sets no mark at all.
TEST(BirdHurt, WoundMarksFillTheirDirectionsListAndThenStop)
{
    struct Case
    {
        int32_t direction;
        std::vector<int32_t> marks;  // in the order they are taken (mark 4 is on from the set-up)
    };
    const Case cases[] = {
        {1, {0, 1, 2, 3}},
        {2, {5, 0, 1, 2, 3}},
        {5, {0, 1, 5}},
        {6, {2, 3, 5}},
        {3, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction);
        BirdScene s;
        s.AddBird(kAt);
        s.Load();
        ASSERT_EQ(s.Bv().Get(ai_WoundMark, 4), 1);
        std::vector<int32_t> expected(6, 0);
        expected[4] = 1;
        // The <= sends one hit more than the list has marks, which checks that a full list stays
        // as it is. For the empty list it is the only hit.
        for (size_t hit = 0; hit <= c.marks.size(); ++hit)
        {
            // No harm is done, so the bird outlives up to six hits and only the marks change.
            s.Hurt(0, Word(1, 0, c.direction), 0.0f);
            s.w.Frame();
            if (hit < c.marks.size()) expected[size_t(c.marks[hit])] = 1;
            // All six marks are compared after every hit, so a mark set out of turn or from
            // another direction's list fails at the hit that caused it.
            for (int32_t m = 0; m < 6; ++m)
                ASSERT_EQ(s.Bv().Get(ai_WoundMark, m), expected[size_t(m)]) << "after hit " << hit << ", mark " << m;
        }
    }
}

TEST(BirdCommands, EngagingWithAndWithoutANode)
{
    for (const bool node : {false, true})
    {
        SCOPED_TRACE(node ? "with a node" : "without a node");
        BirdScene s;
        s.AddBird(kAt);
        s.w.AddActor({-6, -6, 0});
        const size_t net = s.w.Network({{4, 0, 3}, {0, 4, 3}}, {{0, 1, 0}, {1, 0, 0}});
        s.Load();
        // Command 1 engages the bird. The node is optional: without one the bird is still engaged,
        // owned and listed, but it starts no patrol and its slot stays empty.
        s.Command(0, 1.0f, node ? s.w.Node(net, 0) : nullptr, s.w.actors[0]);
        s.w.Frame();
        EXPECT_EQ(s.Bv().Get(b_Engaged), 1);
        EXPECT_EQ(s.Bv().Object(o_Owner), s.w.actors[0]) << "the first sender commands it";
        const auto listed = enemytest::ListedBy(s.w.actorManagerObject, 1);
        EXPECT_NE(std::find(listed.begin(), listed.end(), s.B()), listed.end());
        // The patrol starts and, the bird engaged, hands over to the engaged flight.
        EXPECT_EQ(s.Slot2(), node ? kEngagedFlight : 0u) << "a patrol only with a network";
    }
}

TEST(BirdCommands, TheOwnersReleaseRemovesItAndNoOtherSendersDoes)
{
    BirdScene s;
    s.AddBird(kAt);
    s.w.AddActor({-6, -6, 0});
    s.w.AddActor({-6, 6, 0});
    s.Load();
    s.Command(0, 3.0f, nullptr, s.w.actors[0]);  // disengage: it takes its owner
    s.w.Frame();
    // One message is sent twice with only the sender changed, so the different outcomes can come
    // from nothing but the comparison with the owner.
    AI_tdst_Message release{};
    release.l_Int1 = 527;
    release.l_Id = 2;
    release.ul_Sender = AI_ObjectToValue(s.w.actors[1]);
    AI_EvalFunc_MSGSend_C(s.B(), &release);
    s.w.Frame();
    EXPECT_NE(s.Bv().Get(i_State), kRemoved) << "not its owner";
    release.ul_Sender = AI_ObjectToValue(s.w.actors[0]);
    AI_EvalFunc_MSGSend_C(s.B(), &release);
    s.w.Frame();
    // The owner's release removes the bird at the next frame, clears its owner reference and hides
    // its object.
    EXPECT_EQ(s.Bv().Get(i_State), kRemoved);
    EXPECT_EQ(s.Bv().Get(o_Owner), 0u);
    EXPECT_TRUE(s.B()->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay);
}

TEST(BirdOwner, LeavingASectorTellsItAndGrantsRewindAgainButAnotherOwnerIsOnlyForgotten)
{
    for (const bool sector : {true, false})
    {
        SCOPED_TRACE(sector ? "a sector owner" : "a kit actor owner");
        BirdScene s;
        s.AddSector({1, 0, 0});
        s.AddBird(kAt);
        s.w.AddActor({-6, -6, 0});
        s.Load();
        OBJ_tdst_GameObject* owner = sector ? s.Sector() : s.w.actors[0];
        s.Command(0, 3.0f, nullptr, owner);
        s.w.Frame();
        ASSERT_EQ(s.Bv().Object(o_Owner), owner);
        V hover{};
        // Asking for a hover point is what claims the slot: the sector writes the bird's reference
        // into its word at byte 196. Without this call there would be nothing for the death to
        // free.
        Sector_fnv_GetHoverPoint(s.Sector(), &hover, s.B());
        ASSERT_EQ(uint32_t(enemy::WordOf(s.Sector(), 196)), enemy::RefOf(s.B())) << "the bird holds the sector's slot 0";
        // Type 0 on a bird that does not dissolve gives the falling death. Dying drops the owner
        // in both cases, but the sector's slot is freed only when the sector is that owner. With
        // the actor as owner the slot still holds the bird.
        s.Hurt(0, Word(1, 0, 4), 100.0f);  // a falling death leaves the owner
        s.w.Frame();
        EXPECT_EQ(s.Bv().Get(o_Owner), 0u);
        EXPECT_EQ(uint32_t(enemy::WordOf(s.Sector(), 196)), sector ? 0u : enemy::RefOf(s.B())) << "only its sector owner frees its slot";
        EXPECT_NEAR(objectstest::VcrOf(s.w.world).Get(encounters::vcr::mf_AvailableTime), 2.0f, 2.0f / 60.0f)
            << "a rewind window of 2 s";
        EXPECT_EQ(s.Slot2(), kFalling) << "a bird that does not dissolve is not changed by its sector";
    }
}

TEST(BirdOwner, ItsReleaseClearsOnlyTheOwnersChildWord)
{
    BirdScene s;
    // The words on both sides of byte 128 get values of their own, so a clear that is too wide or
    // off by one word shows up in 124 or 132.
    s.AddSector({1, 0, 0}, {{124, 7}, {128, 0x1234}, {132, 9}});
    s.AddBird(kAt);
    s.Load();
    // Called first without an owner, when it must leave the sector alone, and again after the
    // command below has made the sector the owner.
    VeshBird_fnv_NotifyOwnerRelease(s.B());
    EXPECT_EQ(enemy::WordOf(s.Sector(), 128), 0x1234) << "no owner yet: nothing is cleared";
    s.Command(0, 3.0f, nullptr, s.Sector());
    s.w.Frame();
    ASSERT_EQ(s.Bv().Object(o_Owner), s.Sector());
    VeshBird_fnv_NotifyOwnerRelease(s.B());
    EXPECT_EQ(enemy::WordOf(s.Sector(), 128), 0);
    EXPECT_EQ(enemy::WordOf(s.Sector(), 124), 7);
    EXPECT_EQ(enemy::WordOf(s.Sector(), 132), 9);
    EXPECT_EQ(s.Bv().Object(o_Owner), s.Sector()) << "the bird keeps its owner";
}

TEST(BirdServices, TheFightManagerReadsItsLifeStatusGuardAndFrozenAnswer)
{
    struct Case
    {
        int32_t subState;  // content
        float hit;
        int32_t life, status, frozen;
    };
    // Life is rounded to the nearest whole number: 70 - 10.4 = 59.6 reads as 60, and 70 - 10.6 =
    // 59.4 reads as 59. Sub-state 8 keeps the full 70 and is itself returned as the status.
    const Case cases[] = {
        {0, 10.4f, 60, 0, 0},   // 59.6 rounds to 60; a hit reaction keeps it flying
        {0, 10.6f, 59, 0, 0},
        {8, 30.0f, 70, 8, 1},   // untouchable: the hit does nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sub-state " << c.subState << ", hit " << c.hit);
        BirdScene s;
        s.AddBird(kAt, [&](contentkit::EnemyModel& m) { m.Set(i_SubState, c.subState); });
        s.Load();
        s.Hurt(0, Word(1, 0, 4), c.hit);
        s.w.Frame();
        OBJ_tdst_GameObject* fight = s.w.fightManager;
        ASSERT_NE(fight, nullptr);
        EXPECT_EQ(Fight_Manager_fni_GetActorLife(fight, s.B()), c.life);
        // The total life answers with the bird's present life, not its maximum: after the first
        // hit both calls give 60.
        EXPECT_EQ(Fight_Manager_fni_GetActorTotalLife(fight, s.B()), c.life);
        EXPECT_EQ(Fight_Manager_fni_GetActorCombatStatus(fight, s.B()), c.status);
        EXPECT_EQ(Fight_Manager_fni_GetActorGuardState(fight, s.B()), 3);
        // Interaction 6 works as a question here. It is answered with 1 only in the sub-state 8
        // case.
        EXPECT_EQ(Fight_Manager_fni_DispatchActionInteraction(fight, s.w.world.hero, s.B(), 6), c.frozen);
    }
}

TEST(BirdServices, InteractionsItTakesAndRefuses)
{
    struct Case
    {
        int32_t id, taken;
        uint32_t slot2;  // 0: unchanged
    };
    const Case cases[] = {
        {2, 1, 0x6c0001cdu}, {3, 1, 0x6c0001b8u}, {4, 1, 0}, {5, 1, 0}, {7, 1, 0x6c0001c7u}, {8, 1, 0}, {9, 0, 0}, {0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "interaction " << c.id);
        BirdScene s;
        s.AddBird(kAt);
        s.Load();
        const uint32_t before = s.Slot2();
        // Starts at a value that is no valid answer, so a call that leaves the result unwritten
        // fails. No frame is run afterwards: the slot, flag and sub-state must change within the
        // call itself.
        int32_t taken = -1;
        VeshBird_fni_Action_ActionInterraction(s.B(), &taken, c.id);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(s.Slot2(), c.slot2 ? c.slot2 : before);
        if (c.id == 4 || c.id == 5)
        {
            EXPECT_EQ(s.Bv().Get(b_KeepGrounded), c.id == 4 ? 1 : 0);
        }
        if (c.id == 3 || c.id == 7)
        {
            EXPECT_EQ(s.Bv().Get(i_SubState), 4);
        }
    }
}
}  // namespace bird_model_test

namespace bird_model_test
{
TEST(BirdSector, ItsPointsGoToTheFirstAttackerThatAsksUntilItLeaves)
{
    BirdScene s;
    s.AddSector({1, 0, 0});
    s.AddBird(kAt);
    s.AddBird({-3, 3, 3});
    s.Load();
    OBJ_tdst_GameObject* sector = s.Sector();
    const V hero = PosOf(s.w.world.hero);
    V a{}, b{};
    // The order of asking matters: the first bird to ask takes the sector's single slot, and the
    // second gets a zero vector, which means no point.
    Sector_fnv_GetApproachPoint(sector, &a, s.B(0));
    Sector_fnv_GetApproachPoint(sector, &b, s.B(1));
    EXPECT_NEAR(a.x, hero.x + 4.0f, 1e-4f);
    EXPECT_NEAR(a.z, hero.z + 1.5f, 1e-4f);
    EXPECT_EQ(Len(b), 0.0f) << "its one slot is the first bird's";
    // Approach and hover points share the same slot, so the first bird gets both and the second
    // neither. The hover point lies at 2 m above the hero, the approach point at 1.5 m.
    Sector_fnv_GetHoverPoint(sector, &a, s.B(0));
    Sector_fnv_GetHoverPoint(sector, &b, s.B(1));
    EXPECT_NEAR(a.z, hero.z + 2.0f, 1e-4f);
    EXPECT_EQ(Len(b), 0.0f);
    int32_t found = 0;
    Sector_fnb_RemoveActor(sector, &found, s.B(0), 0);
    EXPECT_EQ(found, 1);
    Sector_fnv_GetApproachPoint(sector, &b, s.B(1));
    EXPECT_NEAR(b.x, hero.x + 4.0f, 1e-4f) << "free again";
    // Without a sector object, or with a null offset, there is no point.
    Sector_fnv_GetHoverPoint(nullptr, &a, s.B(0));
    // The vector still held the hover point from before, so a length of 0 proves that the call
    // writes a zero and does not just return early.
    EXPECT_EQ(Len(a), 0.0f);
}

TEST(BirdSector, ANullOffsetGivesNoPointAndTheBirdFallsBackOnTheHero)
{
    BirdScene s;
    s.AddSector({0, 0, 0});
    s.AddBird(kAt, [&](contentkit::EnemyModel& m) { m.SetKey(o_Sector, kSectorKey); });
    s.Load();
    // Filled with nines so that the zero result must have been written by the call.
    V p{9, 9, 9};
    Sector_fnv_GetApproachPoint(s.Sector(), &p, s.B());
    EXPECT_EQ(Len(p), 0.0f);
    // Its attack point then follows the hero: 4 m out from a point 5 m along
    // its sight, 3.5 m up (no layout slot in this world).
    VeshBird_fnv_GetAttackPoint(s.B(), &p);
    // The offset has no length, so a direction worked out from it could end up as not-a-number.
    // The height check alone would not notice that in x or y.
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_NEAR(p.z, PosOf(s.w.world.hero).z + 3.5f, 0.5f);
}
}  // namespace bird_model_test

namespace bird_model_test
{
TEST(BirdOwner, ReleasingItsOwnerClearsTheOwnersRecordOfItsChild)
{
    for (const bool owned : {true, false})
    {
        SCOPED_TRACE(owned ? "owned" : "no owner");
        BirdScene s;
        s.AddSector({1, 0, 0});
        // Set before Load, with the key 128 counted in bytes, the same offset the check below
        // reads.
        s.w.world.wordObjects.back().words[128] = 77;  // the sector's record of its child
        s.AddBird(kAt);
        s.Load();
        if (owned)
        {
            s.Command(0, 3.0f, nullptr, s.Sector());
            s.w.Frame();
        }
        VeshBird_fnv_NotifyOwnerRelease(s.B());
        const uint8_t* words = AI_InstanceOfObject(s.Sector())->puc_Variables;
        uint32_t record = 0;
        std::memcpy(&record, words + 128, 4);
        EXPECT_EQ(record, owned ? 0u : 77u);
    }
}
}  // namespace bird_model_test

namespace bird_model_test
{
/// Word i of the object's AI variables.
uint32_t WordOf(OBJ_tdst_GameObject* o, size_t i)
{
    // Here i counts words, unlike the byte offsets given to enemy::WordOf: i = 1 reads bytes 4 to
    // 7. The block must be at least 4 * (i + 1) bytes long, as nothing checks it.
    uint32_t w = 0;
    std::memcpy(&w, AI_InstanceOfObject(o)->puc_Variables + 4 * i, 4);
    return w;
}

TEST(BirdServices, TheObjectParamIsWordOneOfAnyBlockThatHasIt)
{
    BirdScene s;
    s.AddBird(kAt);
    herotest::HeroWorld::WordObject two{0x3c5a0031u, 0x3c5a0032u, {{0, 11}, {4, 12}}};  // by byte
    two.wordCount = 2;
    herotest::HeroWorld::WordObject one{0x3c5a0033u, 0x3c5a0034u, {{0, 21}}};
    one.wordCount = 1;
    s.w.world.wordObjects.push_back(two);
    s.w.world.wordObjects.push_back(one);
    const size_t net = s.w.Network({{6, 6, 0}}, {});
    s.Load();
    OBJ_tdst_GameObject* a = s.w.world.Other(two.key);
    OBJ_tdst_GameObject* b = s.w.world.Other(one.key);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Makes sure the block really ends before word 1. Otherwise the later check that it is left
    // alone would prove nothing about the size test.
    ASSERT_EQ(AI_InstanceOfObject(b)->ul_VariableSize, 4u);
    fnv_SetObjectParam(a, 42);
    EXPECT_EQ(WordOf(a, 1), 42u);
    EXPECT_EQ(WordOf(a, 0), 11u) << "only word 1";
    fnv_SetObjectParam(b, 42);
    EXPECT_EQ(WordOf(b, 0), 21u) << "a block of one word is left alone";
    fnv_SetObjectParam(s.w.Node(net, 0), 42);  // no AI: nothing, no fault
    fnv_SetObjectParam(nullptr, 42);
    // Whatever the model: the bird's word 1 is the first wound-mark stamp.
    fnv_SetObjectParam(s.B(), 0x40400000);
    EXPECT_EQ(s.Bv().Get(af_WoundMarkTime, 0), 3.0f);
    // The names the hero's interactive and held objects give it.
    IO_fnv_SetState(a, 1);
    EXPECT_EQ(WordOf(a, 1), 1u);
    HeldObject_fnv_SetVar4(a, 0);
    EXPECT_EQ(WordOf(a, 1), 0u);
}
}  // namespace bird_model_test

namespace bird_model_test
{
TEST(BirdServices, ItIsCloseInWhileItsSectorsAnchorMeetsOneOfItsZonesAndNeverWithoutASector)
{
    struct Case
    {
        const char* name;
        int32_t enabled;
        V zone;
        int32_t close;
    };
    // The third case has the same zone as the first and differs only in the switch, so its 0 comes
    // from the sector being off and not from the position.
    const Case cases[] = {
        {"the hero in a zone", 1, {0, 0, 0}, 1},
        {"a zone away from the hero", 1, {6, 6, 0}, 0},
        {"a sector switched off", 0, {0, 0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The sector is an encounter group of its model, started as content
        // starts it (it then tracks the hero), with a kit actor as its zone 2.
        BirdScene s;
        const size_t zone = s.w.AddActor(c.zone);
        contentkit::EnemyModel g = contentkit::ActorGroupModel();
        g.Set(encounters::groups::b_Enabled, c.enabled);
        g.SetKey(encounters::groups::ao_TriggerZones, 2, s.w.ActorKey(zone));
        s.w.AddOther(g, kSectorModelKey, {0, 8, 0});
        // The group is added before the birds and takes index 0, so the birds are 1 and 2 in this
        // test. Bird 1 is tied to the sector by this key, and bird 2 gets none.
        const uint32_t sectorKey = s.w.OtherKey(0);
        s.AddBird(kAt, [&](contentkit::EnemyModel& m) { m.SetKey(o_Sector, sectorKey); });
        s.AddBird({-3, 3, 3});
        s.Load();
        OBJ_tdst_GameObject* sector = s.w.others.at(0);
        ASSERT_EQ(s.Bv(1).Object(o_Sector), sector);
        int32_t close = -1;
        VeshBird_fnb_IsCloseInOnTarget(s.B(1), &close);
        EXPECT_EQ(close, c.close);
        close = -1;
        VeshBird_fnb_IsCloseInOnTarget(s.B(2), &close);
        EXPECT_EQ(close, 0) << "no sector";
        // Once the bird forgets its sector it is close in on nothing.
        VeshBird_fnv_ForgetObject(s.B(1), sector);
        close = -1;
        VeshBird_fnb_IsCloseInOnTarget(s.B(1), &close);
        EXPECT_EQ(close, 0);
    }
}
}  // namespace bird_model_test
