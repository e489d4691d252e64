// The player-steered behaviours of track slot 2 run by the AI pass on a
// kit-built camera: the first-person look (entered with the look action
// through the control track and the transition), the manual orbit (camera
// mode 2, and the control track's choice without a zone) and the debug fly
// (camera mode 3).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFview.h"
#include "scripts/camera/CAMcombat.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/CameraHost.h"
#include "scripts/support/HeroCompanion.h"

using namespace camtest;
using cam::CameraVars;
using cam::ZoneVars;

namespace
{
// Runs the camera's steered behaviours frame by frame and observes them from outside. A scene
// object builds a host, sets up content, loads it and steps it until the wanted behaviour occupies
// slot 2; the test then moves the hero or the stick, runs further frames and reads the camera's
// variables, position and sight. Content has to be written before Load, live variables after it.
// The scenes put the stick back to rest when they are destroyed.
typedef MATH_tdst_Vector V;
// The zone keys tie the references in the camera's and zones' content to the zones added to the
// host. The other two identify the behaviours that SlotRuns looks for in slot 2.
constexpr uint32_t kFreeZone = 0x3d00f501u, kFocusZone = 0x3d00f502u, kLookKey = 0x5500002du,
                   kDebugFlyKey = 0x08002787u;
constexpr float kDegrees = 0.017453f;

/// The camera in a free camera zone, the hero able to look; the look action
/// starts the look and the transition binds it.
struct LookScene
{
    // zone holds additional zone variables, to which the type and focus object are added. content
    // is called just before Load, the last point at which a test can still change the objects'
    // content.
    explicit LookScene(Words zone = Words(), std::function<void(CameraHost&)> content = {}, bool withScreen = false)
    {
        host = std::make_unique<CameraHost>(withScreen);
        zone.I(offsetof(ZoneVars, mi_ZoneType), 4).O(offsetof(ZoneVars, mo_FocusObject), kFocusZone);
        host->AddZone(kFreeZone, zone);
        host->AddZone(kFocusZone, Words(), {0, 10, 0}, true);
        host->camera.O(offsetof(CameraVars, mo_CurrentZone), kFreeZone);
        host->gameState.I(244, 1);
        if (content) content(*host);
        host->Load();
        Hero().Set(hero::mb_InputEnabled, 1);
        Hero().Set(hero::mi_Action, 1);
        host->Frame();
        // The look action is given for a single frame. The transition then needs some frames to
        // bind the look, so the loop waits for it, with a limit of 200 so that it always ends. It
        // does not report a failure itself, which is why tests assert Looking() first.
        host->Frame({7});
        for (int i = 0; i < 200 && !host->SlotRuns(2, kLookKey); ++i) host->Frame();
        // Taken once the wait is over, so that MoveHero measures from where the hero stood when
        // the look began.
        start = cam::PosOf(host->world.hero);
    }
    ~LookScene() { host->SetCameraStick({0, 0, 0}); }
    CameraVars& C() { return host->C(); }
    hero::Vars Hero() { return host->world.Vars(); }
    bool Looking() const { return host->SlotRuns(2, kLookKey); }
    // Places the hero relative to the start point, not to where he is now: repeated calls do not
    // add up.
    void MoveHero(V by)
    {
        const V to{start.x + by.x, start.y + by.y, start.z + by.z};
        AI_EvalFunc_OBJSetPos_C(host->world.hero, &to);
    }
    // The lookup by id may find no message, hence the test of m before its fields are read.
    bool HeroTold()
    {
        AI_tdst_Message* m = AI_EvalFunc_MSGFindId_C(host->world.hero, 2);
        return m && m->l_Int1 == 234 && m->l_Int2 == 1;
    }
    std::unique_ptr<CameraHost> host;
    V start{};
};

// The angle above the horizontal in radians. The sight need not have length 1, and atan2 copes
// with a vertical one, whose flat length is 0.
float Elevation(const V& s)
{
    return std::atan2(s.z, std::hypot(s.x, s.y));
}

TEST(FirstPersonLook, TheHeroMayMoveOnlyAsItsSubStateAllows)
{
    // In sub-state 1092 only the flat distance counts: 0.2 with a rise of 1.0 stays, 0.3 leaves.
    // In sub-state 0 height counts as well and the limit is tighter: 0.05 in both x and z, about
    // 0.07 in all, stays, while 0.15 along either axis leaves.
    const struct
    {
        int sub;
        V move;
        bool leaves;
    } cases[] = {
        {1092, {0.2f, 0, 0}, false}, {1092, {0, -0.2f, 1.0f}, false}, {1092, {0.3f, 0, 0}, true},
        {0, {0.05f, 0, 0.05f}, false}, {0, {0.15f, 0, 0}, true},     {0, {0, 0, 0.15f}, true},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.sub << " " << k.move.x << " " << k.move.y << " " << k.move.z);
        LookScene s;
        ASSERT_TRUE(s.Looking());
        // Changed only after the look is running, so the sub-state affects whether it goes on and
        // not how it starts.
        s.Hero().Set(hero::mi_BhvSubState, k.sub);
        s.MoveHero(k.move);
        s.host->Frame();
        EXPECT_EQ(!s.Looking(), k.leaves);
        if (!k.leaves) continue;
        EXPECT_TRUE(s.host->SlotRuns(2, kTransitionKey));
        EXPECT_EQ(s.C().mi_HandOffReason, 3);
        EXPECT_EQ(s.C().mi_CameraState, 0);
        EXPECT_TRUE(s.HeroTold());
    }
}

TEST(FirstPersonLook, InATightZoneAnUnchangedLifeKeepsTheLook)
{
    for (bool hurt : {false, true})
    {
        SCOPED_TRACE(hurt);
        LookScene s(Words().I(offsetof(ZoneVars, mb_TightFollow), 1));
        ASSERT_TRUE(s.Looking());
        // mi_LookLife is the life the look compares against, so one less counts as being hurt.
        if (hurt) s.Hero().Set(hero::mi_Life, s.C().mi_LookLife - 1);
        // A full metre, far beyond the distances that end the look in an ordinary zone, so only
        // the tight zone can explain that it goes on.
        s.MoveHero({1, 0, 0});
        s.host->Frame();
        EXPECT_EQ(s.Looking(), !hurt);
        if (hurt) continue;
        // The camera stays at the hero's eyes.
        const V at = cam::PosOf(s.host->cameraObject), h = s.C().mv_HeroPosition;
        EXPECT_NEAR(at.x, h.x, 1e-4f);
        EXPECT_NEAR(at.z, h.z + 1.5f, 1e-4f);
    }
}

TEST(FirstPersonLook, TheStickPitchesWithinTheZoneLimits)
{
    // p for a sight 30 degrees up is acos(0.75) = 0.7227 rad (41.41
    // degrees): the content's limit stops the sight near 30 degrees.
    LookScene s(Words()
                    .F(offsetof(ZoneVars, mf_LookPitchMin), -41.41f)
                    .F(offsetof(ZoneVars, mf_LookPitchMax), 41.41f));
    ASSERT_TRUE(s.Looking());
    s.host->SetCameraStick({0, 1, 0});
    // Long enough for the sight to run into its limit and rest there; the checks are about where
    // it stops, not how fast it gets there.
    for (int i = 0; i < 200; ++i) s.host->Frame();
    const float up = Elevation(cam::SightOf(s.host->cameraObject));
    EXPECT_GT(up, 28.0f * kDegrees);
    EXPECT_LT(up, 32.0f * kDegrees);
    s.host->SetCameraStick({0, -1, 0});
    // Twice as many frames, because the sight now travels from the upper limit through level to
    // the lower one.
    for (int i = 0; i < 400; ++i) s.host->Frame();
    const float down = Elevation(cam::SightOf(s.host->cameraObject));
    EXPECT_LT(down, -28.0f * kDegrees);
    EXPECT_GT(down, -32.0f * kDegrees);
    EXPECT_TRUE(s.Looking());
}

TEST(FirstPersonLook, WithoutAZoneTheStickTurnsButDoesNotPitch)
{
    LookScene s(Words()
                    .F(offsetof(ZoneVars, mf_LookPitchMin), -60.0f)
                    .F(offsetof(ZoneVars, mf_LookPitchMax), 60.0f));
    ASSERT_TRUE(s.Looking());
    // The control track stops and the zone goes away under the look.
    s.host->OnCamera([] { AI_EvalFunc_AITrackClear_C(1); });
    // The control track had to be cleared first: running without a zone, it would bind the manual
    // orbit to slot 2 in place of the look.
    Camera_fnv_RemoveZoneRequest(s.host->cameraObject, s.host->zones[0], 1);
    ASSERT_EQ(s.C().mo_CurrentZone, 0u);
    const V before = cam::SightOf(s.host->cameraObject);
    // Both axes are pushed at once, so the same frames show that x still turns while y has no
    // effect, although the zone's limits of 60 degrees would have left room to pitch.
    s.host->SetCameraStick({1, 1, 0});
    for (int i = 0; i < 30; ++i) s.host->Frame();
    ASSERT_TRUE(s.Looking());
    const V after = cam::SightOf(s.host->cameraObject);
    EXPECT_NEAR(Elevation(after), Elevation(before), 1e-4f);
    EXPECT_GT(std::fabs(std::atan2(after.y, after.x) - std::atan2(before.y, before.x)), 0.1f) << "it still turns";
}

// ---------------------------------------------------------------- the companion's questions

constexpr uint32_t kCompanionKey = 0x3d00f503u;

/// The look seen through view 0 (640 x 480): the camera's start makes the
/// camera view 0's camera; a companion (main actor 1) stands in the world.
struct CompanionLook
{
    CompanionLook()
        : s(Words().F(offsetof(ZoneVars, mf_Focale), 1.2f),
            [](CameraHost& h) {
                h.cameraStart = true;
                h.camera.F(offsetof(CameraVars, mf_DefaultFocale), 1.2f);
                h.AddObject(kCompanionKey, 64, Words());
            },
            true),
          companion(s.host->world.Other(kCompanionKey), s.host->world.hero)
    {
    }
    /// Where view 0 shows the companion's head point (1.5 above it).
    V Seen() const
    {
        V head = cam::PosOf(s.host->world.Other(kCompanionKey)), out{};
        head.z += 1.5f;
        AI_EvalFunc_VIEWPointToScreen_C(0, &head, &out);
        return out;
    }
    /// Stands the companion so that view 0 shows its head point at the
    /// screen place (depth 6 m); the head point is then moved by the
    /// smallest steps along the camera's right or up axis until its screen
    /// value on that axis is the wanted one exactly. False when none is.
    bool StandAt(float x, float y, bool exactX, bool exactY)
    {
        OBJ_tdst_GameObject* o = s.host->world.Other(kCompanionKey);
        const V screen{x, y, 6.0f};
        V head{};
        AI_EvalFunc_VIEWScreenToPoint_C(0, &screen, &head);
        // Takes the head point and moves the object 1.5 lower, the reverse of what Seen adds, so
        // both speak of the same point.
        auto place = [&](const V& h) {
            const V feet{h.x, h.y, h.z - 1.5f};
            AI_EvalFunc_OBJSetPos_C(o, &feet);
        };
        place(head);
        // Off the boundaries, the rounding of the conversion to a world point and back does not
        // matter.
        if (!exactX && !exactY) return true;
        // Each coordinate of the head point moves by single float steps,
        // both ways, up to 4096 steps.
        for (int axis = 0; axis < 3; ++axis)
            for (float dir : {1.0f, -1.0f})
            {
                // Every search starts from the converted point again, so just one coordinate
                // differs from it at a time.
                V h = head;
                float* c = axis == 0 ? &h.x : axis == 1 ? &h.y : &h.z;
                // The first pass tries the point unmoved. For a coordinate between 4 and 8 a float
                // step is about 0.0000005, so 4096 steps cover roughly 2 mm, enough to make up for
                // rounding without really moving the companion.
                for (int i = 0; i < 4096; ++i)
                {
                    place(h);
                    const V seen = Seen();
                    // Compared with == on purpose: the case is about a point lying exactly on 0.25
                    // or 0.75, and a tolerance would let one just inside through.
                    if ((!exactX || seen.x == x) && (!exactY || seen.y == y)) return true;
                    *c = std::nextafter(*c, dir * 1e9f);
                }
            }
        // Undoes the trial positions before reporting the failure.
        place(head);
        return false;
    }
    int32_t Centred() const
    {
        // Neither answer is -1, so an output left unwritten cannot pass for a yes or a no.
        int32_t out = -1;
        Camera_fnb_IsCompanionCentred(s.host->cameraObject, &out);
        return out;
    }
    // Must be declared before companion: members are initialised in declaration order, and
    // companion is built from this scene's host.
    LookScene s;
    herotest::Companion companion;
};

TEST(FirstPersonLook, TheCompanionIsCentredOnlyStrictlyWithinTheMiddleHalfOfTheScreen)
{
    // The edges 0.25 and 0.75 themselves do not count, so these rows need an exact placement. The
    // rows at 0.24, 0.26, 0.74 and 0.76 pin the limits from both sides, and the last one is
    // outside on both axes.
    const struct
    {
        float x, y;
        bool exactX, exactY;
        int32_t centred;
    } cases[] = {
        {0.5f, 0.5f, false, false, 1},   {0.25f, 0.5f, true, false, 0},   {0.75f, 0.5f, true, false, 0},
        {0.5f, 0.25f, false, true, 0},   {0.5f, 0.75f, false, true, 0},   {0.26f, 0.5f, false, false, 1},
        {0.74f, 0.74f, false, false, 1}, {0.24f, 0.5f, false, false, 0},  {0.5f, 0.76f, false, false, 0},
        {0.9f, 0.1f, false, false, 0},
    };
    CompanionLook k;
    ASSERT_TRUE(k.s.Looking());
    ASSERT_EQ(k.s.C().mi_CameraState, 1);
    // StandAt and Seen project through view 0, so the results say something about this camera only
    // if it is that view's camera.
    ASSERT_EQ(AI_EvalFunc_VIEWGetCamera_C(0), k.s.host->cameraObject);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        ASSERT_TRUE(k.StandAt(c.x, c.y, c.exactX, c.exactY));
        const V seen = k.Seen();
        EXPECT_NEAR(seen.x, c.x, 1e-4f);
        EXPECT_NEAR(seen.y, c.y, 1e-4f);
        EXPECT_EQ(k.Centred(), c.centred);
    }
    // Behind the camera the point is not on screen.
    const V at = cam::PosOf(k.s.host->cameraObject), sight = cam::SightOf(k.s.host->cameraObject);
    // Three metres back along the sight, then 1.5 down, so that the head point lies exactly on the
    // axis behind the camera.
    const V behind{at.x - 3 * sight.x, at.y - 3 * sight.y, at.z - 3 * sight.z - 1.5f};
    AI_EvalFunc_OBJSetPos_C(k.s.host->world.Other(kCompanionKey), &behind);
    // For a point that is not on screen the projection returns a huge x, which the strict range
    // check then rejects.
    EXPECT_GE(k.Seen().x, 2147399936.0f);
    EXPECT_EQ(k.Centred(), 0);
    // The look goes on: the questions change nothing.
    k.s.host->Frame();
    EXPECT_TRUE(k.s.Looking());
}

TEST(FirstPersonLook, TheCompanionEndsTheLookAndTheCameraHandsOverThroughTheTransition)
{
    CompanionLook k;
    ASSERT_TRUE(k.s.Looking());
    ASSERT_TRUE(k.StandAt(0.5f, 0.5f, false, false));
    ASSERT_EQ(k.Centred(), 1);
    // Messages already waiting are dropped, so HeroTold can only find one sent by the EndLook call
    // below.
    AI_EvalFunc_MSGClearAll_C(k.s.host->world.hero);
    Camera_fnv_ShowHero(k.s.host->cameraObject, 0);  // hidden, as a camera at the eyes hides him
    ASSERT_EQ(k.s.Hero().Get(hero::b_GlowEnabled), 0);
    Camera_fnv_EndLook(k.s.host->cameraObject);
    EXPECT_TRUE(k.s.HeroTold()) << "the hero is sent (2, 234, 1)";
    EXPECT_EQ(k.s.Hero().Get(hero::b_GlowEnabled), 1) << "the hero is shown again";
    EXPECT_EQ(k.s.C().mi_CameraState, 0);
    EXPECT_EQ(k.s.C().mi_HandOffReason, 3);
    EXPECT_EQ(k.s.C().mb_HandOff, 1);
    EXPECT_TRUE(k.s.host->SlotRuns(2, kTransitionKey));
    EXPECT_EQ(k.Centred(), 0) << "no longer in the look";
    // The hand-over is a kind-3 transition: 25 frames at speed 1.0, then it ends.
    int frames = 0;
    // Counts the frames until the hand-over reason changes; the limit of 200 ends the loop should
    // that not happen.
    while (k.s.C().mi_HandOffReason == 3 && frames < 200)
    {
        k.s.host->Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 25);
    EXPECT_EQ(k.s.C().mi_HandOffReason, -1);
    EXPECT_EQ(k.s.C().mf_TransitionProgress, 1.0f);
    EXPECT_FALSE(k.s.Looking());
    EXPECT_EQ(k.s.C().mi_CameraState, 0);
}

// ---------------------------------------------------------------- manual orbit

/// The control track without a zone binds the manual orbit.
struct OrbitScene
{
    // content runs after the defaults and before Load, so it can override them. The frame at the
    // end lets the control track choose the behaviour.
    explicit OrbitScene(std::function<void(CameraHost&)> content = {})
    {
        host.camera.F(offsetof(CameraVars, mf_TurnSpeed), 1.0f);
        host.cameraPosition = {0, -6, 3};
        if (content) content(host);
        host.Load();
        // The stick's y changes the distance in this state; with state 1, walking, it does not.
        host.world.Vars().Set(hero::mi_BhvState, 2);
        host.Frame();
    }
    ~OrbitScene() { host.SetCameraStick({0, 0, 0}); }
    // The point the orbit turns about: the hero's position plus the offset the camera itself would
    // use, with the camera's default offset handed in as the fallback.
    V Followed() const
    {
        V f = cam::PosOf(host.world.hero);
        MATH_tdst_Vector offset;
        Camera_fnv_GetTargetOffset(host.cameraObject, &offset, &host.C().mv_DefaultTargetOffset);
        return {f.x + offset.x, f.y + offset.y, f.z + offset.z};
    }
    float Flat() const
    {
        // Leaves height out, since the orbit's distance is measured in the horizontal plane.
        const V at = cam::PosOf(host.cameraObject), f = Followed();
        return std::hypot(at.x - f.x, at.y - f.y);
    }
    CameraHost host;
};

TEST(ManualOrbit, WithoutAZoneItStartsThreeMetresAwayAndTheStickKeepsItWithinRange)
{
    OrbitScene s;
    ASSERT_TRUE(s.host.SlotRuns(2, kManualOrbitKey));
    // The distance is 8 plus the trajectory position, so -5 means the 3 m checked after the next
    // frame.
    EXPECT_EQ(s.host.C().mf_TrajPos, -5.0f);
    EXPECT_EQ(s.host.C().mb_OrbitEntry, 0);
    s.host.Frame();
    EXPECT_NEAR(s.Flat(), 3.0f, 1e-3f);
    // 200 frames with the stick held are enough to reach the limit and rest there: 10 m outwards,
    // 0.5 m inwards. The second pass starts from the 10 m left by the first and so crosses the
    // whole range.
    for (const auto& k : {std::pair{1.0f, 10.0f}, std::pair{-1.0f, 0.5f}})
    {
        s.host.SetCameraStick({0, k.first, 0});
        for (int i = 0; i < 200; ++i) s.host.Frame();
        EXPECT_NEAR(s.host.C().mf_Distance, k.second, 1e-4f);
        EXPECT_NEAR(s.Flat(), k.second, 1e-3f);
    }
    // A walking hero's stick y moves nothing.
    s.host.world.Vars().Set(hero::mi_BhvState, 1);
    s.host.SetCameraStick({0, 1, 0});
    s.host.Frame();
    EXPECT_NEAR(s.host.C().mf_Distance, 0.5f, 1e-4f);
}

TEST(ManualOrbit, TheStickXTurnsTheCameraAboutTheFollowedPoint)
{
    OrbitScene s;
    // One frame to settle at 3 m first, so the angle measured next comes from the stick alone.
    s.host.Frame();
    const V f = s.Followed(), a = cam::PosOf(s.host.cameraObject);
    s.host.SetCameraStick({1, 0, 0});
    s.host.Frame();
    const V b = cam::PosOf(s.host.cameraObject);
    // remainder brings the difference into -pi to pi, so a turn across the seam of atan2 does not
    // look like a full circle. The sign is negative: a stick to the right turns the camera
    // clockwise seen from above. The 1.0 in the expected value is the turn speed set by the scene.
    const float turn = std::remainder(std::atan2(b.y - f.y, b.x - f.x) - std::atan2(a.y - f.y, a.x - f.x), 6.2831853f);
    EXPECT_NEAR(turn, -2.0f * kFrameTime * 1.0f, 1e-4f);
    EXPECT_NEAR(s.Flat(), 3.0f, 1e-3f) << "at the same distance";
    // Looking at the followed point.
    const V sight = cam::SightOf(s.host.cameraObject);
    EXPECT_NEAR(std::atan2(sight.y, sight.x), std::atan2(f.y - b.y, f.x - b.x), 1e-3f);
}

TEST(ManualOrbit, ACameraAboveTheFollowedPointStaysOnItsVertical)
{
    OrbitScene s;
    const V f = s.Followed(), above{f.x, f.y, f.z + 4.0f};
    // With the camera straight above, its flat distance to the followed point is 0 and gives no
    // direction to keep. Dividing by that length would yield values that are not finite, which the
    // last check excludes.
    Camera_fnv_SetPosition(s.host.cameraObject, &above);
    s.host.Frame();
    EXPECT_NEAR(s.host.C().mv_DesiredPosition.x, f.x, 1e-5f);
    EXPECT_NEAR(s.host.C().mv_DesiredPosition.y, f.y, 1e-5f);
    const V at = cam::PosOf(s.host.cameraObject);
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
}

TEST(ManualOrbit, ModeTwoInAZoneKeepsTheTrajectoryPosition)
{
    CameraHost host;
    host.cameraPosition = {0, -6, 3};
    // A trajectory position of -2 stands for 8 - 2 = 6 m, the distance expected at the end. It
    // differs from the -5 of an entry without a zone, so the two ways in cannot be confused.
    host.camera.F(offsetof(CameraVars, mf_TrajPos), -2.0f).O(offsetof(CameraVars, mo_CurrentZone), kFreeZone);
    host.AddZone(kFreeZone, Words().I(offsetof(ZoneVars, mi_ZoneType), 4));
    host.Load();
    Camera_fnv_RequestMode(host.cameraObject, 2);
    ASSERT_TRUE(host.SlotRuns(2, kManualOrbitKey));
    // Read before the first frame, while the entry is still pending; an orbit that has run its
    // first frame shows 0 here.
    ASSERT_EQ(host.C().mb_OrbitEntry, 1);
    host.Frame();
    EXPECT_EQ(host.C().mf_TrajPos, -2.0f);
    EXPECT_NEAR(host.C().mf_Distance, 6.0f, 1e-5f);
}

// ---------------------------------------------------------------- debug fly

struct FlyScene : OrbitScene
{
    // The base constructor has already loaded the host and run a frame by the time the body
    // starts, so the zone has to come in through the content callback and the mode is requested
    // afterwards.
    FlyScene()
        : OrbitScene([](CameraHost& h) {
              // In a zone: without one the control track binds the orbit.
              h.AddZone(kFreeZone, Words().I(offsetof(ZoneVars, mi_ZoneType), 4));
              h.camera.F(offsetof(CameraVars, mf_FlySpeedScale), 1.0f)
                  .F(offsetof(CameraVars, mf_FlyMoveSpeed), 0.5f)
                  .O(offsetof(CameraVars, mo_CurrentZone), kFreeZone);
          })
    {
        Camera_fnv_RequestMode(host.cameraObject, 3);
        // EXPECT, because a constructor cannot use gtest's ASSERT macros.
        EXPECT_TRUE(host.SlotRuns(2, kDebugFlyKey));
        host.Frame();
    }
    V At() const { return cam::PosOf(host.cameraObject); }
};

TEST(DebugFly, TheSticksAmountsRunFromMinusOnePointThreeToPlusPointSeven)
{
    // The two amounts fit a stick value shifted by -0.3: -1 becomes -1.3 and 1 becomes 0.7. With a
    // move speed of 0.5 that is 0.65 m one way and 0.35 m the other in a frame.
    for (const auto& k : {std::pair{-1.0f, -1.3f}, std::pair{1.0f, 0.7f}})
    {
        SCOPED_TRACE(k.first);
        FlyScene s;
        const V a = s.At();
        s.host.SetCameraStick({0, k.first, 0});
        s.host.Frame();
        const V b = s.At();
        // A distance has no sign, so only the size of the amount is compared.
        EXPECT_NEAR(MATH_f_Distance(&a, &b), std::fabs(k.second) * 0.5f, 1e-4f);
        s.host.SetCameraStick({0, 0, 0});
        s.host.Frame();
        const V c = s.At();
        // The shift must not apply to a stick at rest, or the camera would drift by 0.3 * 0.5 =
        // 0.15 m a frame.
        EXPECT_NEAR(MATH_f_Distance(&b, &c), 0.0f, 1e-6f) << "a stick at rest moves nothing";
    }
}

TEST(DebugFly, ActionSevenHeldIgnoresHeightAndRoll)
{
    FlyScene s;
    const V a = s.At();
    s.host.Frame({12});
    const V b = s.At();
    EXPECT_NEAR(b.z - a.z, 0.5f, 1e-5f) << "action 12 lifts";
    // The same lift action as before, now with 7 held, must leave the height where the previous
    // frame put it.
    s.host.Frame({7, 12});
    const V c = s.At();
    EXPECT_NEAR(c.z, b.z, 1e-6f);
    // Action 1 places the camera at a fixed offset from the hero, (6, 3, 4.5), wherever it had
    // flown before.
    s.host.Frame({1});
    const V actor = cam::PosOf(s.host.world.hero), d = s.At();
    EXPECT_NEAR(d.x, actor.x + 6.0f, 1e-4f);
    EXPECT_NEAR(d.y, actor.y + 3.0f, 1e-4f);
    EXPECT_NEAR(d.z, actor.z + 4.5f, 1e-4f);
}
}  // namespace
