// The tilting post, the paired animator and the world portal on kit
// worlds: the post's lean by quarter (its set-up exchanges the third and
// fourth angles), its straightening and its wobble under a high or a low
// actor; the pair's random actions and its stop; the portal's opening, its
// single trigger and its state across a checkpoint restart.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "contentkit/SmallObjectsWriter.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORportal.h"
#include "engine/WORld/WORworld.h"
#include "scripts/encounters/objects/MechanismTest.h"
#include "scripts/encounters/objects/SmallObjectsVars.h"

namespace posts_pairs_portals_test
{
using namespace mechanismtest;

// ============================================================== tilting post

constexpr uint32_t kLeanTrack = 0x057cca7eu, kWobbleTrack = 0x057cca9fu;

// The angle between the object's up axis and the vertical, in radians and without a direction. The
// clamp matters for an upright post: rounding can put up.z slightly above 1, where acos gives no
// number.
float Tilt(OBJ_tdst_GameObject* o)
{
    V up{};
    AI_EvalFunc_OBJGetUp_C(o, &up);
    return std::acos(std::clamp(up.z, -1.0f, 1.0f));
}

struct PostRoom
{
    /// A post of lean angles 10, 20, 30 and 40 degrees, its origin the
    /// height below the hero's feet.
    explicit PostRoom(float below = 0.0f)
    {
        // Four different angles, so the measured tilt tells which entry the post used.
        const float lean[4] = {10, 20, 30, 40};
        // AddOther answers an index because the object does not exist until Load; the pointer is
        // fetched by that index afterwards.
        index = w.e.AddOther(contentkit::TiltingPostModel(lean), contentkit::kTiltingPostModelKey, {3, 0, -below});
        w.Load();
        post = w.e.others.at(index);
    }
    objects::post::Vars P() const { return objects::post::Vars(AI_InstanceOfObject(post)); }
    /// Frames until the post is still again (at most the count); answers them.
    int UntilStill(int most)
    {
        // A frame runs before each check, so a post that was already still answers 1, not 0. -1
        // means it was still moving after the last frame allowed.
        for (int i = 1; i <= most; ++i)
        {
            w.Frame();
            if (P().Get(objects::post::mi_PostState) == objects::post::kStill) return i;
        }
        return -1;
    }
    EncounterWorld w;
    size_t index = 0;
    OBJ_tdst_GameObject* post = nullptr;
};

TEST(TiltingPost, ItLeansByTheAngleOfItsQuarterWithTheThirdAndFourthExchanged)
{
    // Message 210 turns one quarter on, 211 two and 209 one back, all modulo four: 211 then 210
    // gives 3, and 209 from 0 also gives 3. Quarters 2 and 3 read the exchanged angles, 40 and 30
    // degrees.
    const struct
    {
        std::vector<int32_t> turns;  // quarter-turn messages, one frame each
        int32_t quarter;
        float degrees;
    } cases[] = {
        {{}, 0, 10.0f},
        {{210}, 1, 20.0f},
        {{210, 210}, 2, 40.0f},  // the content's fourth angle
        {{211, 210}, 3, 30.0f},  // and its third
        {{209}, 3, 30.0f},       // a quarter back, turned smoothly
    };
    for (const auto& c : cases)
    {
        PostRoom r;
        for (int32_t id : c.turns)
        {
            // Each turn gets its own frame, since the post handles one of these messages per
            // frame.
            Tell(r.post, id);
            r.w.Frame();
        }
        // A smooth turn ends in the wobble; the lean takes over slot 2.
        for (int i = 0; i < 120 && EncounterWorld::SlotKey(r.post, 2) != 0u &&
                        EncounterWorld::SlotKey(r.post, 2) != kWobbleTrack;
             ++i)
            r.w.Frame();
        ASSERT_EQ(r.P().Get(objects::post::mi_Quarter), c.quarter);
        Tell(r.post, 212);
        r.w.Frame();
        EXPECT_EQ(EncounterWorld::SlotKey(r.post, 2), kLeanTrack) << c.quarter;
        EXPECT_GT(r.UntilStill(600), 0) << c.quarter;
        // 0.017453 is the number of radians in a degree, so 40 degrees are expected as about
        // 0.698.
        EXPECT_NEAR(Tilt(r.post), c.degrees * 0.017453f, 1e-3f) << "quarter " << c.quarter;
        EXPECT_EQ(EncounterWorld::SlotKey(r.post, 2), 0u) << c.quarter;
    }
}

// The two turns have different sizes so that the order shows: taking 211 first gives quarter 2 and
// then 3, whereas taking 210 first would give 1 after the first frame.
TEST(TiltingPost, TwoQuarterTurnsInOneFrameAreHandledOnTwoFrames)
{
    PostRoom r;
    Tell(r.post, 210);
    Tell(r.post, 211);
    r.w.Frame();
    EXPECT_EQ(r.P().Get(objects::post::mi_Quarter), 2) << "the newest first: 211";
    r.w.Frame();
    EXPECT_EQ(r.P().Get(objects::post::mi_Quarter), 3);
}

TEST(TiltingPost, ALandingStraightensALeaningPostStepByStepThenItWobbles)
{
    PostRoom r;
    Tell(r.post, 212);
    ASSERT_GT(r.UntilStill(600), 0);
    ASSERT_NEAR(Tilt(r.post), 10.0f * 0.017453f, 1e-3f);
    // Message 208 is the landing and carries the hero as the actor. A leaning post straightens
    // first; an upright one wobbles at once, as the next test shows.
    Tell(r.post, 208, 0, 0.0f, r.w.Hero());
    float last = Tilt(r.post);
    int frames = 0;
    do
    {
        r.w.Frame();
        ++frames;
        const float t = Tilt(r.post);
        // The frame that leaves the straightening state is not measured, because the wobble may
        // already be moving the post in it.
        if (r.P().Get(objects::post::mi_PostState) == objects::post::kStraightening)
        {
            EXPECT_LT(t, last) << "frame " << frames;
            // The least step is 0.003 radians, with 0.0001 allowed for rounding. From a lean of
            // 0.1745 that takes some 60 frames at most, far below the loop's limit of 600.
            EXPECT_GE(last - t, 0.003f - 1e-4f) << "at least the least step, frame " << frames;
        }
        last = t;
    } while (r.P().Get(objects::post::mi_PostState) == objects::post::kStraightening && frames < 600);
    // More than one frame is required, so a post that snaps upright, or that does not enter the
    // straightening state, fails here.
    EXPECT_GT(frames, 1);
    EXPECT_EQ(r.P().Get(objects::post::mi_PostState), objects::post::kWobbling);
    EXPECT_EQ(EncounterWorld::SlotKey(r.post, 2), kWobbleTrack);
}

TEST(TiltingPost, TheWobbleIsSmallUnderAnActorHighAboveThePost)
{
    // The limits are angles in radians: 0.0261795 is 1.5 degrees and 0.226889 is 13 degrees. An
    // actor 12 or 30 m above the post's origin gets the small wobble, one level with it the wide
    // one.
    const struct
    {
        float below;  // the post's origin below the actor's feet
        float most;   // the widest wobble allowed
        bool wide;    // it goes past the high actor's widest
    } cases[] = {
        {12.0f, 0.0261795f, false},
        {30.0f, 0.0261795f, false},
        {0.0f, 0.226889f, true},
    };
    for (const auto& c : cases)
    {
        PostRoom r(c.below);
        Tell(r.post, 208, 0, 0.0f, r.w.Hero());
        r.w.Frame();
        ASSERT_EQ(r.P().Get(objects::post::mi_PostState), objects::post::kWobbling) << "upright: wobbling at once";
        // The height kept is the actor's above the post's origin, which the room sets by lowering
        // the post.
        EXPECT_NEAR(r.P().Get(objects::post::mf_ActorHeight), c.below, 1e-3f);
        float widest = 0.0f;
        for (int i = 0; i < 240; ++i)
        {
            r.w.Frame();
            // The wobble swings back and forth, so its widest tilt over 240 frames is compared and
            // not the tilt at one moment.
            widest = std::max(widest, Tilt(r.post));
        }
        EXPECT_LE(widest, c.most + 1e-4f) << c.below;
        // Compared both ways: the low actor's wobble must go past 1.5 degrees, otherwise a post
        // that used the small wobble for everyone would pass the upper limits.
        EXPECT_EQ(widest > 0.0261795f + 1e-4f, c.wide) << c.below << " widest " << widest;
        // A post that does not move would satisfy the small limit too; this rules it out.
        EXPECT_GT(widest, 0.0f) << c.below;
    }
}

// ============================================================== paired animator

struct PairRoom
{
    /// A leader and a second object of actions 0 to 4 (two items of 6
    /// frames each, not looping) and the animator.
    explicit PairRoom(bool runFromStart)
    {
        std::vector<contentkit::EnemyAction> actions;
        // Actions 0 to 3 are the ones chosen at random, and 4 is the rest action taken on a stop.
        for (uint16_t n = 0; n <= 4; ++n)
        {
            contentkit::EnemyAction a(n, false, 6);
            // Each action lasts two items of 6 frames, 12 in all. The second item gives the stop
            // test an item change in the middle of an action.
            a.moreItems = {6};
            actions.push_back(a);
        }
        contentkit::EnemyModel plain;
        plain.layout = contentkit::EnemyLayout::Plain;
        leader = w.e.AddOther(plain, 0x3d6b0a31u, {4, 0, 0}, 0.5f, actions);
        second = w.e.AddOther(plain, 0x3d6b0a31u, {5, 0, 0}, 0.5f, actions);
        // Added after the two objects because its content needs their keys, which OtherKey can
        // give before the world is loaded.
        animator = w.e.AddOther(
            contentkit::PairedAnimatorModel(w.e.OtherKey(leader), w.e.OtherKey(second), runFromStart),
            contentkit::kPairedAnimatorModelKey, {3, 0, 0});
        w.Load();
    }
    OBJ_tdst_GameObject* L() const { return w.e.others.at(leader); }
    OBJ_tdst_GameObject* S() const { return w.e.others.at(second); }
    OBJ_tdst_GameObject* A() const { return w.e.others.at(animator); }
    objects::paired::Vars P() const { return objects::paired::Vars(AI_InstanceOfObject(A())); }
    EncounterWorld w;
    size_t leader = 0, second = 0, animator = 0;
};

TEST(PairedAnimator, BothPlayTheSameRandomActionsAndNeverOneTwiceInARow)
{
    PairRoom r(true);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(r.L()), 0);
    std::vector<int32_t> played{0};
    // 600 frames of 12-frame actions give room for about 50 choices, enough to expect more than 20
    // changes and to see all four actions.
    for (int i = 0; i < 60 * 10; ++i)
    {
        r.w.Frame();
        const int32_t now = r.P().Get(objects::paired::mi_Action);
        if (now != played.back()) played.push_back(now);
        // Checked in every frame, the changing ones included, so the second object may not lag
        // behind the leader by a frame.
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(r.L()), now) << i;
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(r.S()), now) << i;
    }
    ASSERT_GT(played.size(), 20u) << "a new action each time the leader's ends";
    std::vector<int> seen(4, 0);
    for (size_t i = 0; i < played.size(); ++i)
    {
        // The range is asserted before the value is used as an index into the four counters. It
        // also shows that the rest action, 4, is not among the random ones.
        ASSERT_GE(played[i], 0);
        ASSERT_LT(played[i], 4);
        ++seen[size_t(played[i])];
        if (i > 0)
        {
            EXPECT_NE(played[i], played[i - 1]) << "at change " << i;
        }
    }
    for (int k = 0; k < 4; ++k) EXPECT_GT(seen[size_t(k)], 0) << "action " << k;
}

TEST(PairedAnimator, AStopTakesTheRestActionAtTheLeadersNextItemAndIsFinal)
{
    PairRoom r(false);
    for (int i = 0; i < 10; ++i) r.w.Frame();
    EXPECT_EQ(EncounterWorld::SlotKey(r.A(), 2), 0u) << "not running before 110";
    Tell(r.A(), 110);
    for (int i = 0; i < 20; ++i) r.w.Frame();
    ASSERT_EQ(r.P().Get(objects::paired::mb_Running), 1);
    Tell(r.A(), 111);
    // The item playing when the stop is sent. The stop is held back until the leader moves on from
    // it, so the loop follows the item frame by frame.
    int32_t item = AI_EvalFunc_ACTGetActionItem_C(r.L());
    int frames = 0;
    bool changed = false;
    while (!changed && frames < 60)
    {
        r.w.Frame();
        ++frames;
        const int32_t now = AI_EvalFunc_ACTGetActionItem_C(r.L());
        // The stop is looked at before the item is compared, because in the frame that stops the
        // pair the item is expected to have changed.
        changed = r.P().Get(objects::paired::mb_Stopped) != 0;
        if (!changed)
        {
            EXPECT_EQ(now, item) << "no stop while the item stays, frame " << frames;
        }
        item = now;
    }
    ASSERT_TRUE(changed);
    // An item lasts 6 frames, so the wait is at most that, with one frame more allowed for
    // noticing the change.
    EXPECT_LE(frames, 7) << "items last 6 frames";
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(r.L()), 4);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(r.S()), 4);
    EXPECT_EQ(r.P().Get(objects::paired::mb_Running), 0);
    // Both slots are empty after the stop, so there is no track left to read a message or to
    // choose another action.
    EXPECT_EQ(EncounterWorld::SlotKey(r.A(), 0), 0u);
    EXPECT_EQ(EncounterWorld::SlotKey(r.A(), 2), 0u);
    // Stopped for good: a new trigger finds no open message box.
    Tell(r.A(), 110);
    for (int i = 0; i < 30; ++i) r.w.Frame();
    EXPECT_EQ(r.P().Get(objects::paired::mb_Running), 0);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(r.L()), 4);
}

// ============================================================== world portal

constexpr uint32_t kListKey = 0x3d6b0a50u, kDestKey = 0x3d6b0a51u, kGlobalKey = 0x4e000254u;

/// The object's portal in its world, or null.
WOR_tdst_Portal* PortalOf(OBJ_tdst_GameObject* o)
{
    // A null object or one without a world leaves w null; the loop condition then ends at once and
    // the answer is null.
    WOR_tdst_World* w = o ? o->pst_World : nullptr;
    // The world's table may have empty entries, so each is tested before its object is compared.
    for (uint32_t i = 0; w && i < w->ul_NbPortals; ++i)
        if (w->dpst_Portals[i] && w->dpst_Portals[i]->pst_Object == o) return w->dpst_Portals[i];
    return nullptr;
}

struct PortalRoom
{
    /// A portal object (a sphere of 1.5 m around a point a metre up) of the
    /// owner key, telling the two listeners.
    explicit PortalRoom(int32_t owner)
    {
        // The listeners come first because the portal's content stores their keys.
        listeners[0] = AddPlainObject({6, 0, 0});
        listeners[1] = AddPlainObject({7, 0, 0});
        contentkit::EnemyModel m = contentkit::WorldPortalModel(kListKey, kDestKey, 3, owner);
        // Entries 0 and 3 are filled and the ones between left empty, to show that a listener
        // keeps its position and that gaps are not closed up.
        m.SetKey(objects::portal::mao_Notified, 0, w.e.OtherKey(listeners[0]));
        m.SetKey(objects::portal::mao_Notified, 3, w.e.OtherKey(listeners[1]));
        index = w.e.AddOther(m, contentkit::kWorldPortalModelKey, {3, 0, 0});
        // The portal was the object just added, so it is the last entry. Adding another object
        // before this line would give the sphere to the wrong one.
        float* bv = w.e.world.plainObjects.back().bv;
        // Centre (0, 0, 1), radius 1.5, and in the last place the word that marks the volume as a
        // sphere. That word is an integer kept in a float array, so bit_cast carries its bits
        // over; a numeric conversion would change them.
        const float sphere[6] = {0, 0, 1, 1.5f, 0, std::bit_cast<float>(OBJ_Cul_BVSphereWord)};
        std::copy(sphere, sphere + 6, bv);
        w.Load();
        portal = w.e.others.at(index);
    }
    size_t AddPlainObject(V at)
    {
        contentkit::EnemyModel plain;
        plain.layout = contentkit::EnemyLayout::Plain;
        return w.e.AddOther(plain, 0x3d6b0a32u, at);
    }
    objects::portal::Vars P() const { return objects::portal::Vars(AI_InstanceOfObject(portal)); }
    EncounterWorld w;
    size_t index = 0, listeners[2] = {};
    OBJ_tdst_GameObject* portal = nullptr;
};

TEST(WorldPortal, OpenedItAddsOnePortalTellingItsObjectsAndTheGlobalAndTakesNoMoreMessages)
{
    PortalRoom r(-1);
    EXPECT_EQ(PortalOf(r.portal), nullptr) << "closed: no portal";
    r.w.Frame();
    // Message 2 with value 206 opens the portal just as 110 does in the restart test.
    Tell(r.portal, 2, 206);
    r.w.Frame();
    const WOR_tdst_Portal* p = PortalOf(r.portal);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ul_ListKey, kListKey);
    EXPECT_EQ(p->ul_WorldKey, kDestKey);
    EXPECT_EQ(p->ul_YieldSwitch, 3u);
    // Nine entries: the content's own come first, and the global object takes the last, index 8.
    ASSERT_EQ(p->ul_NbListeners, 9u);
    EXPECT_EQ(p->dpst_Listeners[0], r.w.e.others.at(r.listeners[0]));
    EXPECT_EQ(p->dpst_Listeners[1], nullptr);
    EXPECT_EQ(p->dpst_Listeners[3], r.w.e.others.at(r.listeners[1]));
    EXPECT_EQ(p->dpst_Listeners[8], r.w.e.world.Other(kGlobalKey));
    // Needed beside the comparison above, which would also hold if the global object were missing
    // from the world and both sides were null.
    EXPECT_NE(p->dpst_Listeners[8], nullptr);
    EXPECT_EQ(r.P().Get(objects::portal::mb_Opened), 1);
    EXPECT_EQ(EncounterWorld::SlotKey(r.portal, 0), 0u);
    EXPECT_FALSE(AI_EvalFunc_OBJTestIdentityFlags_C(r.portal, int32_t(OBJ_C_IdentityFlag_Msg)));
    // A second 110 never arrives.
    Tell(r.portal, 110);
    // The count is read before another frame runs, so 0 means the message was refused on sending,
    // not that it was read and ignored.
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(r.portal), 0);
    r.w.Frame();
    EXPECT_EQ(r.portal->pst_World->ul_NbPortals, 1u);
}

TEST(WorldPortal, AStoredOpenPortalComesBackAfterARestartAndWithoutAKeyItIsClosed)
{
    const struct
    {
        int32_t owner;
        bool reopened;
    } cases[] = {{0x3d6b0a60, true}, {-1, false}};
    // The owner key makes the difference: with one, the save track leaves a record for the reload
    // to find; with -1 there is none, and the object starts closed.
    for (const auto& c : cases)
    {
        PortalRoom r(c.owner);
        r.w.Frame();
        Tell(r.portal, 110);
        r.w.Frame();
        ASSERT_NE(PortalOf(r.portal), nullptr);
        // Opened, it takes no checkpoint message: its state is stored by its
        // save track, which the object's removal (event 6) runs.
        AI_TriggerEvent(r.portal, 6);
        // With the first portal gone, one found after the reload must have been added by the
        // restore.
        EXPECT_EQ(PortalOf(r.portal), nullptr) << "not open at its set-up: its save track removes it";
        AI_EvalFunc_FACTBackupAll_C();
        r.w.Reload(r.portal);
        EXPECT_EQ(PortalOf(r.portal) != nullptr, c.reopened) << std::hex << c.owner;
        EXPECT_EQ(r.P().Get(objects::portal::mb_Opened), c.reopened ? 1 : 0);
        // mb_OpenedAtInit tells a portal restored as open from one opened by a message, and it
        // decides whether the save track removes the portal.
        EXPECT_EQ(r.P().Get(objects::portal::mb_OpenedAtInit), c.reopened ? 1 : 0);
    }
}
}  // namespace posts_pairs_portals_test
