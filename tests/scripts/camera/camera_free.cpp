// The free camera behaviour run by the AI pass on a kit-built camera in a
// kit-built free camera zone (type 4): the camera enters the zone through
// the cut, which places it at once, then follows the hero under the sticks.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;
using cam::CameraVars;
using cam::ZoneVars;

namespace
{
typedef MATH_tdst_Vector V;
constexpr uint32_t kFreeZoneKey = 0x3d00f201u, kOtherFreeZoneKey = 0x3d00f202u, kCutKey = 0xb60025bdu;

/// A free camera zone of the range min .. max.
Words FreeZone(float min, float max)
{
    return Words()
        .I(offsetof(ZoneVars, mi_ZoneType), 4)
        .F(offsetof(ZoneVars, mf_TrajMin), min)
        .F(offsetof(ZoneVars, mf_TrajMax), max)
        .I(offsetof(ZoneVars, mi_DefaultRelation), 3);
}

/// The camera cut into the zone (the cut runs the free camera in the same
/// frame); the hero stands where the world puts it.
struct FreeScene
{
    explicit FreeScene(Words zone, std::function<void(CameraHost&)> content = {}, bool control = true,
                       bool screen = false)
        : host(screen)
    {
        // The control track refreshes the hero's position the camera follows
        // (without it the camera follows the origin, where the hero stands).
        host.controlTrack = control;
        // On a screen view 0 shows the camera (its start-up makes it so).
        host.cameraStart = screen;
        host.camera.F(offsetof(CameraVars, mf_TurnSpeed), 0.2f).F(offsetof(CameraVars, mf_IdleDelay), 1000.0f);
        host.AddZone(kFreeZoneKey, zone);
        if (content) content(host);
        host.Load();
        cam = host.cameraObject;
        Camera_fnv_SetCurrentZone(cam, host.zones[0]);
        host.OnCamera([] { AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(AI_ResolveKey('\'', kCutKey))); });
        host.Frame();
    }
    ~FreeScene()
    {
        host.SetCameraStick({0, 0, 0});
        host.SetMoveStick({0, 0, 0});
    }
    V Hero() const { return cam::PosOf(host.world.hero); }
    /// The camera's horizontal distance from the followed point (the hero:
    /// the zones give no target offset).
    float Distance() const
    {
        const V at = cam::PosOf(cam), h = Hero();
        return std::hypot(at.x - h.x, at.y - h.y);
    }
    hero::Vars HeroVars() { return host.world.Vars(); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) host.Frame();
    }
    CameraVars& C() { return host.C(); }
    CameraHost host;
    OBJ_tdst_GameObject* cam = nullptr;
};

// ---------------------------------------------------------------- frame start and placements

TEST(FreeCamera, OnlyTheHerosOwnObjectAsTrackedActorRunsTheFrame)
{
    for (bool constant : {false, true})
    {
        SCOPED_TRACE(constant ? "the constant 1" : "the hero's object");
        FreeScene s(FreeZone(-4.0f, 2.2f), [&](CameraHost& h) {
            if (constant) h.camera.I(offsetof(CameraVars, mo_TrackedActor), 1);
        });
        ASSERT_EQ(s.C().mo_TrackedActor == 1u, constant);
        // The constant names main actor 0 too, yet the frame ends before
        // placing: the cut's instant placement is never taken.
        EXPECT_EQ(s.C().mb_InstantPlacement, constant ? 1 : 0);
        EXPECT_NEAR(s.Distance(), constant ? 0.0f : 7.1f, 1e-3f) << "placed by the cut only, or by the free camera";
        EXPECT_TRUE(s.host.SlotRuns(2, kFreeCamKey));
    }
}

TEST(FreeCamera, InstantPlacementTakesTheMiddleOrTheDefaultPosition)
{
    const struct
    {
        float useDefault, trajOnly, defaultPos, angle;
        float trajPos, distance;
    } cases[] = {
        {0, 0, 1.0f, 0, -0.9f, 7.1f},    // (min + max) / 2, with max and not the top
        {1, 1, 5.0f, 0, 2.0f, 10.0f},    // the default clamped to the top (max - 0.2)
        {1, 1, -9.0f, 0, -4.0f, 4.0f},   // the default clamped to min
        {1, 0, -2.0f, 90, -2.0f, 6.0f},  // the default direction
        {0.4f, 0, -2.0f, 0, -0.9f, 7.1f},  // a flag rounding to 0
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.useDefault << " " << k.trajOnly << " " << k.defaultPos);
        FreeScene s(FreeZone(-4.0f, 2.2f)
                        .F(offsetof(ZoneVars, mf_UseDefaultPlacement), k.useDefault)
                        .F(offsetof(ZoneVars, mf_UseDefaultTrajOnly), k.trajOnly)
                        .F(offsetof(ZoneVars, mf_DefaultTrajPos), k.defaultPos)
                        .F(offsetof(ZoneVars, mf_DefaultAngle), k.angle));
        EXPECT_NEAR(s.C().mf_TrajPos, k.trajPos, 1e-5f);
        EXPECT_NEAR(s.Distance(), k.distance, 1e-3f);
        EXPECT_EQ(s.C().mb_InstantPlacement, 0);
        if (k.angle == 90)
        {
            // The zone's x axis turned by 90 degrees: the camera stands on +y.
            const V at = cam::PosOf(s.cam), h = s.Hero();
            EXPECT_NEAR(at.x, h.x, 1e-3f);
            EXPECT_GT(at.y, h.y);
        }
    }
}

TEST(FreeCamera, InstantPlacementStopsBeforeAWallByTheCollisionRadius)
{
    // The default direction (+x) meets a wall whose face stands 2 m from
    // the hero (at the origin).
    FreeScene s(FreeZone(-4.0f, 2.2f)
                    .F(offsetof(ZoneVars, mf_UseDefaultPlacement), 1)
                    .F(offsetof(ZoneVars, mf_DefaultTrajPos), 0.0f),
                [](CameraHost& h) { h.AddWall({2.5f, 0, 0}, {0.5f, 4, 4}, 0); });
    ASSERT_NEAR(s.Hero().x, 0.0f, 1e-4f);
    ASSERT_NEAR(s.Hero().y, 0.0f, 1e-4f);
    // The hit point lies on the box's surface within the collision's margin.
    EXPECT_NEAR(s.Distance(), 2.0f - 0.3f, 1e-2f);
    EXPECT_NEAR(cam::PosOf(s.cam).y, 0.0f, 1e-4f) << "along the chosen direction";
    EXPECT_EQ(s.C().mf_TrajPos, 0.0f) << "the trajectory position stays";
}

TEST(FreeCamera, AZoneChangeClampSurvivesTheForcedPlacement)
{
    // The hero stands in both zones; the second one's higher priority takes it.
    FreeScene s(FreeZone(-4.0f, 2.2f), [](CameraHost& h) {
        h.AddZone(kOtherFreeZoneKey, FreeZone(-2.0f, 2.2f).I(offsetof(ZoneVars, mi_Priority), 1));
    });
    // Down to the near end of the first zone with the camera stick.
    s.host.SetCameraStick({0, -1, 0});
    s.Frames(40);
    s.host.SetCameraStick({0, 0, 0});
    ASSERT_EQ(s.C().mf_TrajPos, -4.0f);
    int32_t taken = 0;
    Camera_fnb_AddZoneRequest(s.cam, &taken, CameraHost::Ref(s.host.zones[1]));
    ASSERT_EQ(taken, 1);
    s.Frames(3);  // the request binds the zone change, which binds the free camera again
    ASSERT_EQ(s.C().mo_CurrentZone, CameraHost::Ref(s.host.zones[1]));
    ASSERT_TRUE(s.host.SlotRuns(2, kFreeCamKey));
    // Clamped to the new minimum, not centred at 0.1.
    EXPECT_EQ(s.C().mf_TrajPos, -2.0f);
    EXPECT_EQ(s.C().mb_ForcePlace, 0);
    EXPECT_NEAR(s.C().mf_Distance, 6.0f, 1e-4f);
}

TEST(FreeCamera, BackFromCombatKeepsTheBearingAndThePositionAndEasesFromRest)
{
    // The camera as the combat camera hands it back: 4 m north of the hero,
    // its trajectory position -3 (a distance of 5), the forced placement
    // asked for.
    CameraHost host;
    host.controlTrack = false;
    host.camera.F(offsetof(CameraVars, mf_IdleDelay), 1000.0f)
        .I(offsetof(CameraVars, mb_FromCombat), 1)
        .I(offsetof(CameraVars, mb_ForcePlace), 1)
        .F(offsetof(CameraVars, mf_TrajPos), -3.0f);
    host.AddZone(kFreeZoneKey, FreeZone(-4.0f, 2.2f)
                                   .F(offsetof(ZoneVars, mf_TransitionStart), 0.5f)
                                   .F(offsetof(ZoneVars, mf_TransitionAccel), 0.0f));
    host.Load();
    Camera_fnv_SetCurrentZone(host.cameraObject, host.zones[0]);
    const V north{0, 4, 0};
    Camera_fnv_SetPosition(host.cameraObject, &north);
    host.OnCamera([] { AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(AI_ResolveKey('\'', kFreeCamKey))); });
    host.Frame();
    EXPECT_EQ(host.C().mf_TrajPos, -3.0f) << "kept, not centred";
    EXPECT_NEAR(host.C().mv_DesiredPosition.x, 0.0f, 1e-4f) << "the bearing is kept";
    EXPECT_NEAR(host.C().mv_DesiredPosition.y, 5.0f, 1e-4f);
    EXPECT_EQ(host.C().mb_FromCombat, 0);
    EXPECT_EQ(host.C().mb_ForcePlace, 0);
    EXPECT_EQ(host.C().mb_TransitionActive, 1);
    EXPECT_EQ(host.C().mf_TransitionT, 0.0f) << "from factor 0, not the zone's 0.5";
}

// ---------------------------------------------------------------- player control

TEST(FreeCamera, AStickAtTheDeadZoneEdgeMovesNothingButStopsTheIdleTimer)
{
    const struct
    {
        float y;
        bool idle;
    } cases[] = {{0.3f, false}, {0.29f, true}, {-0.3f, false}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.y);
        FreeScene s(FreeZone(-4.0f, 2.2f), [](CameraHost& h) { h.camera.I(offsetof(CameraVars, mb_IdleTracking), 1); });
        const float before = s.C().mf_TrajPos;
        s.host.SetCameraStick({0, k.y, 0});
        s.Frames(5);
        EXPECT_EQ(s.C().mf_TrajPos, before);
        EXPECT_EQ(s.C().mf_IdleTime > 0.0f, k.idle);
    }
}

/// At the near end (-7) of a first zone, the camera loses its zone and
/// then enters one whose range starts at -4: it arrives below the range.
struct BelowRangeScene : FreeScene
{
    BelowRangeScene()
        : FreeScene(
              FreeZone(-7.0f, 2.2f), [](CameraHost& h) { h.AddZone(kOtherFreeZoneKey, FreeZone(-4.0f, 2.2f)); },
              false)
    {
    }
    /// True when the camera came below the second zone's range, the hero
    /// moving or not.
    bool Enter(bool heroMoving)
    {
        host.SetCameraStick({0, -1, 0});
        Frames(60);
        host.SetCameraStick({0, 0, 0});
        if (C().mf_TrajPos != -7.0f) return false;
        Camera_fnv_RemoveZoneRequest(cam, host.zones[0], 1);
        host.Frame();
        int32_t taken = 0;
        const uint32_t second = CameraHost::Ref(host.zones[1]);
        Camera_fnb_AddZoneRequest(cam, &taken, second);
        host.SetMoveStick({0, heroMoving ? 1.0f : 0.0f, 0});
        for (int i = 0; i < 5 && C().mo_CurrentZone != second; ++i) host.Frame();
        return taken == 1 && C().mo_CurrentZone == second && host.SlotRuns(2, kFreeCamKey) && C().mf_TrajPos < -4.0f;
    }
};

TEST(FreeCamera, BelowTheRangeTheStillHeroLetsTheCameraBackOffStepByStep)
{
    BelowRangeScene s;
    ASSERT_TRUE(s.Enter(false));
    float distance = s.C().mf_Distance;
    int steps = 0;
    while (s.C().mf_TrajPos < -4.0f && steps < 30)
    {
        s.host.Frame();
        ++steps;
        EXPECT_NEAR(s.C().mf_Distance - distance, 0.15f, 1e-4f) << "step " << steps;
        distance = s.C().mf_Distance;
        // Below the range no transition runs: the camera stands on the final point.
        const V now = cam::PosOf(s.cam), end = s.C().mv_TransitionEnd;
        EXPECT_NEAR(now.x, end.x, 1e-4f);
        EXPECT_NEAR(now.y, end.y, 1e-4f);
    }
    EXPECT_GT(steps, 5);
    EXPECT_LT(steps, 30);
    s.Frames(3);
    EXPECT_EQ(s.C().mf_Distance, distance) << "no backing off within the range";
}

TEST(FreeCamera, BelowTheRangeTheMovingHeroSetsTheDistance)
{
    BelowRangeScene s;
    ASSERT_TRUE(s.Enter(true));
    // Each frame t = (distance from F to the camera) - 8, F at the origin.
    for (int i = 0; i < 3; ++i)
    {
        const V at = cam::PosOf(s.cam);
        s.host.Frame();
        const float d = std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z);
        EXPECT_NEAR(s.C().mf_Distance, d, 1e-4f) << "frame " << i;
        EXPECT_NEAR(s.C().mf_TrajPos, d - 8.0f, 1e-4f) << "frame " << i;
    }
}

TEST(FreeCamera, HoldingTheStickAtTheNearEndTurnsThroughTheTransition)
{
    FreeScene s(FreeZone(-4.0f, 2.2f));
    s.host.SetCameraStick({0, -1, 0});
    s.Frames(40);
    ASSERT_EQ(s.C().mf_TrajPos, -4.0f);
    EXPECT_EQ(s.C().mb_ZoomGestureArmed, 0) << "arriving with the stick held does not arm";
    s.host.SetCameraStick({0.35f, -0.9f, 0});  // a change of 0.1 at the near end arms
    s.host.Frame();
    ASSERT_EQ(s.C().mb_ZoomGestureArmed, 1);
    const V f = s.Hero();
    V desired = s.C().mv_DesiredPosition;
    int frames = 1;
    while (!s.host.SlotRuns(2, kTransitionKey) && frames < 60)
    {
        desired = s.C().mv_DesiredPosition;  // the stick's x turns it a little each frame
        s.host.Frame();
        ++frames;
    }
    ASSERT_TRUE(s.host.SlotRuns(2, kTransitionKey));
    EXPECT_GE(frames * kFrameTime, 0.75f);
    EXPECT_LT(frames * kFrameTime, 0.75f + 3 * kFrameTime);
    EXPECT_EQ(s.C().mi_HandOffReason, 8);
    EXPECT_EQ(s.C().mb_HandOff, 0) << "the transition takes the hand-off in the same pass";
    EXPECT_EQ(s.C().mb_ZoomGestureArmed, 0);
    // The turn target: F - desired turned by +0.3 rad (the stick's x is
    // positive), from F.
    const V back{f.x - desired.x, f.y - desired.y, 0}, turned{s.C().mv_TurnTarget.x - f.x,
                                                              s.C().mv_TurnTarget.y - f.y, 0};
    const V up{0, 0, 1};
    EXPECT_NEAR(AI_EvalFunc_MATHSignedAngle_C(&back, &turned, &up), 0.3f, 1e-3f);
}

TEST(FreeCamera, TheWallingHeroLiftsTheCameraToTheMiddleOfTheRange)
{
    const struct
    {
        float min, max, lifted;
    } cases[] = {{-4.0f, 2.2f, -1.0f}, {-6.0f, -1.0f, -3.0f}, {-7.0f, -3.2f, -3.4f}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.min);
        FreeScene s(FreeZone(k.min, k.max)
                        .F(offsetof(ZoneVars, mf_UseDefaultPlacement), 1)
                        .F(offsetof(ZoneVars, mf_UseDefaultTrajOnly), 1)
                        .F(offsetof(ZoneVars, mf_DefaultTrajPos), -20.0f));
        ASSERT_EQ(s.C().mf_TrajPos, k.min);
        s.HeroVars().Set(hero::mi_BhvState, 5);
        s.HeroVars().Set(hero::mb_WallingInside, 1);
        s.host.Frame();
        EXPECT_NEAR(s.C().mf_TrajPos, k.lifted, 1e-5f);
        EXPECT_NEAR(s.C().mf_Distance, 8.0f + k.lifted, 1e-5f);
        s.HeroVars().Set(hero::mi_BhvState, 1);
        s.HeroVars().Set(hero::mb_WallingInside, 0);
    }
}

// The height catch-up's table, on the 640 x 480 screen the camera host
// offers (without a screen every point projects to (0, 0) and the hero never
// counts as framed), the camera 15 m off so that a hero lifted by 3.8 m
// stays framed. A framed, still hero brings none: the still time grows and
// the camera keeps its height. A rise of more than 3.75 m since the last
// catch-up, the standing action, a zone of tight follow or one that always
// catches up bring one: the camera takes the point's height that frame. On
// the wall or in the air (states 5 and 4) neither the rise nor the zone's
// always counts.
TEST(FreeCamera, TheHeightCatchUpFollowsItsTableOnTheScreen)
{
    const struct
    {
        const char* name;
        float rise;
        int32_t action, state;  // action -1: none set
        bool tight, always, catchUp;
    } cases[] = {
        {"framed and still", 0, -1, 1, false, false, false},
        {"a 3.7 m rise", 3.7f, -1, 1, false, false, false},
        {"a 3.8 m rise", 3.8f, -1, 1, false, false, true},
        {"a 3.8 m rise in the air", 3.8f, -1, 4, false, false, false},
        {"a 3.8 m rise on the wall", 3.8f, -1, 5, false, false, false},
        {"standing action", 0, 1, 1, false, false, true},
        {"tight follow", 0, 0, 1, true, false, true},
        {"always catching up", 0, 0, 1, false, true, true},
        {"always catching up, in the air", 0, 0, 4, false, true, false},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        // A focale to project through (none projects every point to infinity).
        Words zone = FreeZone(4.0f, 10.2f).F(offsetof(ZoneVars, mf_Focale), 1.3f);
        if (k.tight) zone.I(offsetof(ZoneVars, mb_TightFollow), 1);
        if (k.always) zone.I(offsetof(ZoneVars, mb_AlwaysCatchUp), 1);
        FreeScene s(zone, {}, true, true);
        // Off the origin: a followed point at x = 0 reads as none kept yet.
        const V start{1, 0.5f, 0};
        AI_EvalFunc_OBJSetPos_C(s.host.world.hero, &start);
        // An action keeps him where it started: the lifted hero has none.
        if (k.action >= 0) AI_EvalFunc_ACTSetAction_C(s.host.world.hero, k.action);
        s.Frames(3);
        const V point = s.C().mv_PrevFollowPoint;
        ASSERT_NE(point.x, 0.0f) << "the followed point is kept";
        ASSERT_NEAR(s.Distance(), 15.1f, 1e-3f);
        s.HeroVars().Set(hero::mi_BhvState, k.state);
        const V lifted{start.x, start.y, start.z + k.rise};
        AI_EvalFunc_OBJSetPos_C(s.host.world.hero, &lifted);
        const float still = s.C().mf_StillTime, height = s.C().mv_DesiredPosition.z;
        s.Frames(2);
        if (k.catchUp)
        {
            EXPECT_LT(s.C().mf_StillTime, 0.021f) << "caught up";
            EXPECT_NEAR(s.C().mv_PrevFollowPoint.z, s.C().mv_HeroPosition.z, 0.5f) << "the point taken";
            EXPECT_NEAR(s.C().mv_DesiredPosition.z - height, s.C().mv_PrevFollowPoint.z - point.z, 1e-3f)
                << "the camera rises with it";
        }
        else
        {
            EXPECT_GT(s.C().mf_StillTime, still) << "no catch-up: the still time grows";
            EXPECT_NEAR(s.C().mv_PrevFollowPoint.z, point.z, 1e-4f) << "the point's height held";
            EXPECT_NEAR(s.C().mv_DesiredPosition.z, height, 1e-3f) << "the camera keeps its height";
        }
        s.HeroVars().Set(hero::mi_BhvState, 1);
    }
}

// ---------------------------------------------------------------- obstacles and automatic turns

TEST(FreeCamera, AViewBlockedForAWhileHandsOverWithKind7)
{
    // The camera placed 4 m on +x; the hero then steps to x = 8, beyond a
    // wall across x = 6, and the camera keeps its bearing.
    FreeScene s(FreeZone(-4.0f, 2.2f)
                    .F(offsetof(ZoneVars, mf_UseDefaultPlacement), 1)
                    .F(offsetof(ZoneVars, mf_DefaultTrajPos), -4.0f),
                [](CameraHost& h) { h.AddWall({6, 0, 0}, {0.2f, 20, 20}, 0); });
    ASSERT_NEAR(s.Distance(), 4.0f, 1e-3f);
    const V behind{8, 0, 0};
    AI_EvalFunc_OBJSetPos_C(s.host.world.hero, &behind);
    int frames = 0;
    float since = 0.0f;
    while (!s.host.SlotRuns(2, kTransitionKey) && frames < 100)
    {
        since = s.C().mf_BlockedSince;
        s.host.Frame();
        ++frames;
    }
    ASSERT_TRUE(s.host.SlotRuns(2, kTransitionKey));
    EXPECT_EQ(s.C().mi_HandOffReason, 7);
    EXPECT_EQ(s.C().mb_HandOff, 1);
    ASSERT_NE(since, 0.0f);
    EXPECT_GE(AI_EvalFunc_TIMEGet_C() - since, 0.75f) << "not before 0.75 s";
    EXPECT_EQ(s.C().mf_BlockedSince, 0.0f);
    // The frame that handed over still placed the camera.
    EXPECT_EQ(s.C().mv_LastFollowPoint.y, s.Hero().y);
}

TEST(FreeCamera, TheBlockedViewAtTheNearEndTurnsAtFullSpeedWhateverTheInversion)
{
    float angle[2] = {0, 0};
    for (int32_t inverted : {0, 1})
    {
        SCOPED_TRACE(inverted);
        FreeScene s(FreeZone(-4.0f, 2.2f)
                        .F(offsetof(ZoneVars, mf_UseDefaultPlacement), 1)
                        .F(offsetof(ZoneVars, mf_DefaultTrajPos), -4.0f),
                    [&](CameraHost& h) {
                        h.AddWall({6, 0, 0}, {0.2f, 20, 20}, 0);
                        h.gameState.I(16, inverted);
                    });
        const V behind{8, 0, 0};
        AI_EvalFunc_OBJSetPos_C(s.host.world.hero, &behind);
        int frames = 0;
        while (s.C().mf_OrbitAngle == 0.0f && frames++ < 5) s.host.Frame();
        // Full speed: k(1) = 1 of 2 x dt x the turn speed.
        EXPECT_NEAR(std::fabs(s.C().mf_OrbitAngle), 2.0f * kFrameTime * 0.2f, 1e-6f);
        angle[inverted] = s.C().mf_OrbitAngle;
    }
    EXPECT_EQ(angle[0], angle[1]) << "the inversion does not change an automatic turn";
}

TEST(FreeCamera, TheCameraStickTurnIsInvertedByTheGameState)
{
    float angle[2] = {0, 0};
    for (int32_t inverted : {0, 1})
    {
        SCOPED_TRACE(inverted);
        FreeScene s(FreeZone(-4.0f, 2.2f), [&](CameraHost& h) { h.gameState.I(16, inverted); });
        s.host.SetCameraStick({1, 0, 0});
        s.host.Frame();
        angle[inverted] = s.C().mf_OrbitAngle;
    }
    EXPECT_NEAR(angle[0], 2.0f * kFrameTime * 0.2f, 1e-6f);
    EXPECT_EQ(angle[1], -angle[0]);
}

TEST(FreeCamera, ACompanionTooCloseToTheCameraPushesItBack)
{
    for (float stickY : {0.0f, 0.5f})
    {
        SCOPED_TRACE(stickY);
        constexpr uint32_t kCompanionKey = 0x3d00f2c0u;
        FreeScene s(FreeZone(-4.0f, 2.2f), [](CameraHost& h) { h.AddZone(kCompanionKey, Words(), {50, 50, 0}); });
        OBJ_tdst_GameObject* companion = s.host.world.Other(kCompanionKey);
        AI_EvalFunc_AISetMainActor_C(companion, 1);
        const float before = s.C().mf_TrajPos;
        // The companion's head point (1.8 above it) 0.5 m from the camera.
        const V at = cam::PosOf(s.cam), near{at.x, at.y, at.z - 1.8f + 0.5f};
        AI_EvalFunc_OBJSetPos_C(companion, &near);
        s.host.SetCameraStick({0, stickY, 0});
        s.host.Frame();
        if (stickY == 0.0f)
            EXPECT_NEAR(s.C().mf_TrajPos, before + 0.5f, 1e-5f);
        else
            EXPECT_NEAR(s.C().mf_TrajPos, before + 5.0f * kFrameTime * (0.5f - 0.3f) / 0.7f, 1e-5f)
                << "the stick moves it, no push";
        EXPECT_NEAR(s.C().mf_Distance, 8.0f + s.C().mf_TrajPos, 1e-5f);
        AI_EvalFunc_AISetMainActor_C(nullptr, 1);
    }
}

TEST(FreeCamera, AfterTheIdleDelayTheCameraOrbitsSlowlyAtTheNearEnd)
{
    for (int32_t heroState : {1, 7})
    {
        SCOPED_TRACE(heroState);
        FreeScene s(FreeZone(-4.0f, 2.2f), [](CameraHost& h) {
            h.camera.I(offsetof(CameraVars, mb_IdleTracking), 1).F(offsetof(CameraVars, mf_IdleDelay), 0.1f);
        });
        s.HeroVars().Set(hero::mi_BhvState, heroState);
        int frames = 0;
        while (s.C().mf_OrbitAngle == 0.0f && frames++ < 20) s.host.Frame();
        if (heroState == 7)
        {
            EXPECT_EQ(s.C().mf_OrbitAngle, 0.0f) << "never while hanging";
            EXPECT_LT(s.C().mf_IdleTime, 0.1f);
        }
        else
        {
            EXPECT_NEAR(std::fabs(s.C().mf_OrbitAngle), 2.0f * kFrameTime * 0.2f / 7.0f, 1e-6f);
            EXPECT_NEAR(s.C().mf_IdleTime, 0.1f + 1.0f, 1e-5f);
            EXPECT_EQ(s.C().mf_TrajPos, -4.0f);
        }
        s.HeroVars().Set(hero::mi_BhvState, 1);
    }
}
}  // namespace
