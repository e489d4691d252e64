// The combat camera run by the AI pass on a kit-built camera: the camera
// follows the hero in a free camera zone with combat settings, an enemy
// stands near, and the hero draws the sword and starts a fighting move, so
// the control track binds the combat camera.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "platform/crt/CRTrand.h"
#include "scripts/camera/CAMcombat.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/support/CameraHost.h"
#include "scripts/support/HeroWorldSoldier.h"

using namespace camtest;
using cam::CameraVars;
using cam::ZoneVars;

namespace
{
typedef MATH_tdst_Vector V;
constexpr uint32_t kZoneKey = 0x3d00f401u, kEnemyKey = 0x3d00f402u, kFightManagerKey = 0x08002717u,
                   kCutKey = 0xb60025bdu,
                   kOtherZoneKey = 0x3d00f403u;
constexpr float kMin = -4.0f, kMax = 2.2f, kTop = kMax - 0.2f;

Words CombatZone()
{
    return Words()
        .I(offsetof(ZoneVars, mi_ZoneType), 4)
        .F(offsetof(ZoneVars, mf_TrajMin), -4.0f)
        .F(offsetof(ZoneVars, mf_TrajMax), 2.2f)
        .I(offsetof(ZoneVars, mi_DefaultRelation), 3)
        .I(offsetof(ZoneVars, mb_CombatOn), 1)
        .I(offsetof(ZoneVars, mb_CombatUsable), 1)
        .F(offsetof(ZoneVars, mf_Combat_TrajMin), kMin)
        .F(offsetof(ZoneVars, mf_Combat_TrajMax), kMax)
        .F(offsetof(ZoneVars, mf_CombatAimLiftNear), 1.0f)
        .F(offsetof(ZoneVars, mf_CombatAimLiftFar), 2.0f)
        .V(offsetof(ZoneVars, mv_CombatTargetOffset), {0, 0, 2});
}

/// The camera cut into the combat zone, then the hero draws the sword and
/// starts a fighting move with an enemy 3 m away: the control track binds
/// the combat camera, whose first frame runs in the same pass.
struct CombatScene
{
    explicit CombatScene(std::function<void(CameraHost&)> content = {}, V enemyAt = {3, 0, 0},
                         const Words& zone = CombatZone(), bool screen = false)
        : host(screen)
    {
        host.camera.F(offsetof(CameraVars, mf_TurnSpeed), 1.0f)
            .F(offsetof(CameraVars, mf_IdleDelay), 1000.0f)
            .F(offsetof(CameraVars, mf_SightBlend), 1.0f)
            .I(offsetof(CameraVars, mi_RequestedMode), 1)
            .O(offsetof(CameraVars, mo_CurrentZone), kZoneKey);
        host.AddZone(kZoneKey, zone);
        host.AddEnemy(kEnemyKey, enemyAt);
        host.AddFightManager();
        if (content) content(host);
        host.Load();
        cam = host.cameraObject;
        host.OnCamera([] { AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(AI_ResolveKey('\'', kCutKey))); });
        host.Frame();
        before = cam::PosOf(cam);
        Hero().Set(hero::mb_SwordDrawn, 1);
        Hero().Set(hero::mi_BhvSubState, 1101);
        host.Frame();
    }
    ~CombatScene()
    {
        host.SetCameraStick({0, 0, 0});
        host.SetMoveStick({0, 0, 0});
    }
    hero::Vars Hero() { return host.world.Vars(); }
    OBJ_tdst_GameObject* Fights() { return host.world.Other(kFightManagerKey); }
    CameraVars& C() { return host.C(); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) host.Frame();
    }
    V Focus() const
    {
        V h = cam::PosOf(host.world.hero);
        h.z += 2.0f;
        return h;
    }
    /// Horizontal distance of a point from the focus point.
    float Flat(const V& p) const
    {
        const V f = Focus();
        return std::hypot(p.x - f.x, p.y - f.y);
    }
    bool InCombat() const { return host.SlotRuns(2, kCombatKey); }
    CameraHost host;
    OBJ_tdst_GameObject* cam = nullptr;
    V before{};
};

TEST(CombatCamera, TheControlTrackBindsItAndTheEntryKeepsTheBearing)
{
    CombatScene s;
    ASSERT_TRUE(s.InCombat());
    EXPECT_EQ(s.C().mb_CombatRunning, 1);
    EXPECT_EQ(s.C().mb_CombatEntry, 0);
    EXPECT_EQ(s.C().mf_CombatTrajMin, kMin) << "the zone's combat copies";
    // The copies were taken this frame: t is kept, clamped into the range.
    EXPECT_GE(s.C().mf_TrajPos, kMin);
    EXPECT_LE(s.C().mf_TrajPos, kTop);
    const V d = s.C().mv_DesiredPosition, f = s.Focus();
    EXPECT_NEAR(s.Flat(d), 8.0f + s.C().mf_TrajPos, 1e-3f);
    // The free camera's bearing from the focus point is kept; the framing of
    // the single target then turns it by 0.1 in the same frame.
    const float was = std::atan2(s.before.y - f.y, s.before.x - f.x), now = std::atan2(d.y - f.y, d.x - f.x);
    EXPECT_NEAR(std::fabs(now - was), 0.1f, 1e-3f);
}

TEST(CombatCamera, CombatEndsWhenTheFightIsOver)
{
    const struct
    {
        const char* what;
        std::function<void(CombatScene&)> act;
    } cases[] = {
        {"sword sheathed", [](CombatScene& s) { s.Hero().Set(hero::mb_SwordDrawn, 0); }},
        {"hero state 20", [](CombatScene& s) { s.Hero().Set(hero::mi_BhvState, 20); }},
        {"hero state 21", [](CombatScene& s) { s.Hero().Set(hero::mi_BhvState, 21); }},
        {"the enemy walks away",
         [](CombatScene& s) {
             const V far{20, 0, 0};
             AI_EvalFunc_OBJSetPos_C(s.host.enemies[0], &far);
         }},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        CombatScene s;
        ASSERT_TRUE(s.InCombat());
        s.Frames(3);
        ASSERT_TRUE(s.InCombat());
        k.act(s);
        s.host.Frame();
        EXPECT_FALSE(s.InCombat());
        EXPECT_TRUE(s.host.SlotRuns(2, kFreeCamKey)) << "the free zone's mode is bound again";
        EXPECT_EQ(s.C().mb_ManualControl, 0);
        EXPECT_EQ(s.C().mb_CombatEntry, 0);
        EXPECT_EQ(s.C().mb_FromCombat, 1) << "the free camera is told where it comes from";
        EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 1.0f);
    }
}

TEST(CombatCamera, ASnapFrameCannotEndCombat)
{
    // The camera starts in combat with its instant placement asked for and
    // the hero's sword sheathed: the snap frame places, the next one ends.
    CameraHost host;
    host.controlTrack = false;
    host.camera.I(offsetof(CameraVars, mb_InstantPlacement), 1)
        .I(offsetof(CameraVars, mi_RequestedMode), 1)
        .I(offsetof(CameraVars, mb_CombatEntry), 1)
        .F(offsetof(CameraVars, mf_CombatTrajMin), kMin)
        .F(offsetof(CameraVars, mf_CombatTrajMax), kMax)
        .V(offsetof(CameraVars, mv_CombatTargetOffset), {0, 0, 2})
        .O(offsetof(CameraVars, mo_CurrentZone), kZoneKey);
    host.AddZone(kZoneKey, CombatZone());
    host.Load();
    host.OnCamera([] { AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(AI_ResolveKey('\'', kCombatKey))); });
    host.Frame();
    EXPECT_TRUE(host.SlotRuns(2, kCombatKey));
    EXPECT_EQ(host.C().mb_InstantPlacement, 0);
    EXPECT_EQ(host.C().mb_CombatEntry, 0);
    EXPECT_EQ(host.C().mf_TrajPos, kMin) << "the first placement direction's trajectory position";
    const V at = cam::PosOf(host.cameraObject), hero = cam::PosOf(host.world.hero);
    EXPECT_NEAR(std::hypot(at.x - hero.x, at.y - hero.y), 8.0f + kMin, 1e-3f);
    EXPECT_NEAR(host.C().mf_Distance, 8.0f + kMin, 1e-3f);
    host.Frame();
    EXPECT_FALSE(host.SlotRuns(2, kCombatKey)) << "no targets, sword sheathed";
}

TEST(CombatCamera, BelowTheNearEndTheCameraBacksOffOnlyWhileTheHeroStandsStill)
{
    // The stick takes the camera to the near end (-4); a zone of a nearer
    // combat range (-2) then takes over, leaving t below its near end while
    // the stick's manual control lasts.
    for (bool moving : {false, true})
    {
        SCOPED_TRACE(moving ? "hero moving" : "hero still");
        CombatScene s([](CameraHost& h) {
            h.AddZone(kOtherZoneKey, CombatZone()
                                         .F(offsetof(ZoneVars, mf_Combat_TrajMin), -2.0f)
                                         .I(offsetof(ZoneVars, mi_Priority), 1));
        });
        ASSERT_TRUE(s.InCombat());
        s.host.SetCameraStick({0, -1, 0});
        s.Frames(60);
        s.host.SetCameraStick({0, 0, 0});
        ASSERT_EQ(s.C().mf_TrajPos, kMin);
        int32_t taken = 0;
        Camera_fnb_AddZoneRequest(s.cam, &taken, CameraHost::Ref(s.host.zones[1]));
        ASSERT_EQ(taken, 1);
        s.Frames(2);
        ASSERT_TRUE(s.InCombat());
        ASSERT_EQ(s.C().mo_CurrentZone, CameraHost::Ref(s.host.zones[1]));
        ASSERT_EQ(s.C().mf_CombatTrajMin, -2.0f) << "the new zone's copies";
        ASSERT_EQ(s.C().mb_ManualControl, 1);
        s.host.SetMoveStick({0, moving ? 1.0f : 0.0f, 0});
        // A moving hero's t follows the distance in space, which takes it
        // back into the range at once.
        for (int frame = 0; frame < (moving ? 1 : 4); ++frame)
        {
            SCOPED_TRACE(frame);
            const V p0 = cam::PosOf(s.cam), f = s.Focus();
            const float t0 = s.C().mf_TrajPos, d0 = s.C().mf_Distance;
            ASSERT_LT(t0, -2.0f);
            s.host.Frame();
            if (moving)
                EXPECT_NEAR(s.C().mf_TrajPos, MATH_f_Distance(&f, &p0) - 8.0f, 1e-3f) << "t follows the distance";
            else
            {
                EXPECT_NEAR(s.C().mf_Distance, 8.0f + t0 + 0.15f, 1e-4f) << "0.15 m per frame";
                EXPECT_NEAR(s.C().mf_TrajPos, t0 + 0.15f, 1e-4f);
                (void)d0;
            }
        }
    }
}

/// The first enemy moved 3 m from the hero at 0.7 rad off the camera's
/// sight: a single target there needs no framing turn, so the camera holds.
void HoldStill(CombatScene& s)
{
    const V sight = cam::SightOf(s.cam), h = cam::PosOf(s.host.world.hero);
    const float a = std::atan2(sight.y, sight.x) + 0.7f;
    const V at{h.x + 3.0f * std::cos(a), h.y + 3.0f * std::sin(a), h.z};
    AI_EvalFunc_OBJSetPos_C(s.host.enemies[0], &at);
    s.Frames(2);
}

/// A first run finds where the camera settles; in a second, identical
/// world a small box stands on the line from above the focus point to that
/// place, blocking only the hand-over's ray (not the framing's from the
/// focus point itself). Answers the box's centre.
V BlockingBox()
{
    CombatScene s;
    HoldStill(s);
    const V settled = cam::PosOf(s.cam), focus = s.Focus();
    const V from{focus.x, focus.y, focus.z + 1.0f};
    return {from.x + (settled.x - from.x) * 0.1f, from.y + (settled.y - from.y) * 0.1f,
            from.z + (settled.z - from.z) * 0.1f};
}

/// Frames run until done answers true, at most 120.
int FramesUntil(CombatScene& s, const std::function<bool()>& done)
{
    int frames = 0;
    while (frames < 120 && !done())
    {
        s.host.Frame();
        ++frames;
    }
    return frames;
}

TEST(CombatCamera, AViewBlockedForThreeQuartersOfASecondHandsOverKindSix)
{
    const V box = BlockingBox();
    CombatScene s([&](CameraHost& h) { h.AddWall(box, {0.3f, 0.3f, 0.3f}, 0); });
    ASSERT_TRUE(s.InCombat());
    HoldStill(s);
    auto handedOver = [&] { return s.host.SlotRuns(2, kTransitionKey) && s.C().mi_HandOffReason == 6; };
    const int frames = FramesUntil(s, handedOver);
    ASSERT_TRUE(handedOver()) << s.C().mf_BlockedSince;
    // Blocked from the entry frame on (3 frames before the count).
    EXPECT_GE((frames + 3) * kFrameTime, 0.75f) << "not before 0.75 s";
    EXPECT_LE(frames * kFrameTime, 0.75f + 2 * kFrameTime);
    EXPECT_EQ(s.C().mb_HandOff, 1);
    EXPECT_EQ(s.C().mv_ReturnPosition.x, s.C().mv_DesiredPosition.x) << "the return placement";
}

TEST(CombatCamera, OneClearFrameRestartsTheBlockedCount)
{
    // As above, with the hand-over's ray slot (12) set to cast every frame;
    // after 0.4 s of a blocked view the box is taken away for one frame and
    // put back: the 0.75 s count starts again from there.
    const V box = BlockingBox();
    CombatScene s([&](CameraHost& h) {
        h.AddWall(box, {0.3f, 0.3f, 0.3f}, 0);
        h.camera.F(uint32_t(offsetof(CameraVars, maf_RaySkipLimit)) + 4 + 4 * 12, -1.0f);
    });
    ASSERT_TRUE(s.InCombat());
    HoldStill(s);
    ASSERT_NE(s.C().mf_BlockedSince, 0.0f) << "blocked from the entry on";
    s.Frames(20);
    ASSERT_TRUE(s.InCombat());
    const V away{box.x, box.y, box.z + 50.0f};
    AI_EvalFunc_OBJSetPos_C(s.host.walls[0], &away);
    s.host.Frame();
    EXPECT_EQ(s.C().mf_BlockedSince, 0.0f) << "the clear frame";
    AI_EvalFunc_OBJSetPos_C(s.host.walls[0], &box);
    auto handedOver = [&] { return s.host.SlotRuns(2, kTransitionKey) && s.C().mi_HandOffReason == 6; };
    const int frames = FramesUntil(s, handedOver);
    ASSERT_TRUE(handedOver());
    EXPECT_GE(frames * kFrameTime, 0.75f) << "counted from the frame the box came back";
    EXPECT_LE(frames * kFrameTime, 0.75f + 2 * kFrameTime);
}

TEST(CombatCamera, AStickHeldAtTheRangeEndsSnapsTheDistance)
{
    for (float y : {1.0f, -1.0f})
    {
        SCOPED_TRACE(y);
        CombatScene s;
        s.host.SetCameraStick({0, y, 0});
        s.Frames(80);
        const float end = y > 0 ? kTop : kMin;
        EXPECT_EQ(s.C().mf_TrajPos, end);
        EXPECT_EQ(s.C().mf_Distance, 8.0f + end);
        EXPECT_EQ(s.C().mb_ManualControl, 1);
        EXPECT_NEAR(s.Flat(s.C().mv_DesiredPosition), 8.0f + end, 1e-3f);
    }
}

TEST(CombatCamera, XInversionReversesOnlyTheTurn)
{
    float turned[2] = {0, 0}, moved[2] = {0, 0};
    for (int inverted = 0; inverted < 2; ++inverted)
    {
        CombatScene s([&](CameraHost& h) { h.gameState.I(16, inverted); });
        const V f = s.Focus(), a = cam::PosOf(s.cam);
        const float t0 = s.C().mf_TrajPos;
        s.host.SetCameraStick({1, 1, 0});
        s.Frames(5);
        const V b = cam::PosOf(s.cam);
        turned[inverted] = std::remainder(std::atan2(b.y - f.y, b.x - f.x) - std::atan2(a.y - f.y, a.x - f.x),
                                          6.2831853f);
        moved[inverted] = s.C().mf_TrajPos - t0;
    }
    EXPECT_GT(std::fabs(turned[0]), 0.01f);
    EXPECT_NEAR(turned[1], -turned[0], 0.1f * std::fabs(turned[0])) << "the turn is reversed";
    EXPECT_GT(moved[0], 0.0f);
    EXPECT_NEAR(moved[1], moved[0], 1e-5f) << "the trajectory move is not";
}

// ---------------------------------------------------------------- walls

TEST(CombatCamera, TheWallTurnFollowsTheFlagsAndTheCameraHeading)
{
    // Headings in the middle of each eighth of the circle.
    const float headings[8] = {0.3f, 1.2f, 2.0f, 2.9f, 3.6f, 4.3f, 5.0f, 5.9f};
    // By the wall set P (+x), M (-y), N (-x), Q (+y) = bits 8 4 2 1.
    const int expected[16][8] = {
        {0, 0, 0, 0, 0, 0, 0, 0},         // none
        {1, 1, -1, -1, 0, 0, 0, 0},       // Q
        {0, 0, 1, 1, -1, -1, 0, 0},       // N
        {1, 1, 1, -1, -1, -1, 0, 0},      // N Q
        {0, 0, 0, 0, 1, 1, -1, -1},       // M
        {0, 0, 0, 0, 0, 0, 0, 0},         // M Q
        {0, 0, 1, 1, 1, -1, -1, -1},      // M N
        {0, 1, 1, 1, -1, -1, -1, 0},      // M N Q
        {-1, -1, 0, 0, 0, 0, 1, 1},       // P
        {1, -1, -1, -1, 0, 0, 1, 1},      // P Q
        {-1, 0, 0, 1, -1, 0, 0, 1},       // P N
        {1, 1, -1, -1, -1, 0, 0, 1},      // P N Q
        {-1, -1, 0, 0, 1, 1, 1, -1},      // P M
        {-1, -1, -1, 0, 0, 1, 1, 1},      // P M Q
        {-1, 0, 0, 1, 1, 1, -1, -1},      // P M N
        {0, 0, 0, 0, 0, 0, 0, 0},         // P M N Q
    };
    for (int bits = 1; bits < 16; ++bits)
    {
        SCOPED_TRACE(bits);
        CombatScene s(
            [&](CameraHost& h) {
                // Each wall 3 to 4 m from the hero, within the probes' 4 m.
                if (bits & 8) h.AddWall({3.5f, 0, 2}, {0.5f, 2, 3}, 0);
                if (bits & 4) h.AddWall({0, -3.5f, 2}, {2, 0.5f, 3}, 0);
                if (bits & 2) h.AddWall({-3.5f, 0, 2}, {0.5f, 2, 3}, 0);
                if (bits & 1) h.AddWall({0, 3.5f, 2}, {2, 0.5f, 3}, 0);
            },
            {1.0f, 1.0f, 0});
        Camera_fnv_ProbeWalls(s.cam);
        EXPECT_EQ(s.C().mb_WallPlusX, (bits >> 3) & 1);
        EXPECT_EQ(s.C().mb_WallMinusY, (bits >> 2) & 1);
        EXPECT_EQ(s.C().mb_WallMinusX, (bits >> 1) & 1);
        EXPECT_EQ(s.C().mb_WallPlusY, bits & 1);
        const V h = s.C().mv_HeroPosition;
        for (int i = 0; i < 8; ++i)
        {
            // At the hero's height: the heading is the angle in space.
            const V at{h.x + 2.0f * std::cos(headings[i]), h.y + 2.0f * std::sin(headings[i]), h.z};
            Camera_fnv_SetPosition(s.cam, &at);
            int32_t w = 7;
            Camera_fni_GetWallTurnDirection(s.cam, &w);
            EXPECT_EQ(w, expected[bits][i]) << "heading " << headings[i];
        }
        if (bits == 13)
        {
            // The bound of P M Q lies just above 3 pi / 4.
            for (const auto& k : {std::pair{2.35619f, -1}, std::pair{2.3562f, 0}})
            {
                const V at{h.x + 2.0f * std::cos(k.first), h.y + 2.0f * std::sin(k.first), h.z};
                Camera_fnv_SetPosition(s.cam, &at);
                int32_t w = 7;
                Camera_fni_GetWallTurnDirection(s.cam, &w);
                EXPECT_EQ(w, k.second) << k.first;
            }
        }
    }
}

TEST(CombatCamera, TheAimLiftRunsFromNearToFarAcrossTheUsableRange)
{
    CombatScene s;
    const V h = cam::PosOf(s.host.world.hero);
    const struct
    {
        float distance, lift;
    } cases[] = {{8.0f + kMin, 1.0f}, {8.0f + kTop, 2.0f}, {8.0f + (kMin + kTop) / 2, 1.5f}, {8.0f + kTop + 3.0f, 2.5f}};
    for (const auto& k : cases)
    {
        const V p{h.x + k.distance, h.y, h.z + 5.0f};
        float lift = 0.0f;
        Camera_fnf_GetCombatAimLift(s.cam, &lift, &p);
        EXPECT_NEAR(lift, k.lift, 1e-4f) << k.distance << " m (not clamped)";
    }
    // The null vector measures from the camera.
    const V at = cam::PosOf(s.cam), zero{0, 0, 0};
    const V same{at.x, at.y, at.z};
    float a = 0, b = 0;
    Camera_fnf_GetCombatAimLift(s.cam, &a, &zero);
    Camera_fnf_GetCombatAimLift(s.cam, &b, &same);
    EXPECT_EQ(a, b);
}

TEST(CombatCamera, ARangeOfNoUsableLengthGivesTheNearLift)
{
    // Max - min = 0.2: the divisor is 0.
    CombatScene s({}, {3, 0, 0}, CombatZone().F(offsetof(ZoneVars, mf_Combat_TrajMax), kMin + 0.2f));
    ASSERT_EQ(s.C().mf_CombatTrajMax, kMin + 0.2f);
    float lift = -1.0f;
    Camera_fnf_GetCombatAimLift(s.cam, &lift, nullptr);
    EXPECT_EQ(lift, 1.0f);
}

// ---------------------------------------------------------------- cinematic shots

/// The hero faces its opponent, the enemy 2 m away, in a fighting move.
struct ShotScene : CombatScene
{
    explicit ShotScene(std::function<void(CameraHost&)> content = {}) : CombatScene(content, {2, 0, 0})
    {
        Hero().Set(hero::mo_NearEnemy, CameraHost::Ref(host.enemies[0]));
        CRT_srand(1);
    }
    /// Frames until a shot kind is set (at most 200); answers the frames run.
    int UntilShot()
    {
        int n = 0;
        while (n < 200 && C().mi_ShotType == 0)
        {
            host.Frame();
            ++n;
        }
        return n;
    }
};

TEST(CombatShots, EachKindStartsOnItsMoveAndHoldsWhileItLasts)
{
    const struct
    {
        int kind, sub, action;
        bool force;        ///< Camera_fnv_ForceShot
        int setting;       ///< the special-view setting (chances)
        float focaleGain;  ///< over the shot focale
        int endSub, endAction;
    } cases[] = {
        {1, 1143, 606, true, 0, 0.2f, 1100, 1},
        {2, 1144, 591, true, 0, 0.0f, 1100, 1},
        {4, 1101, 565, true, 0, 0.0f, 1101, 1},
        {6, 2204, 1, false, 3, 0.0f, 1101, 1},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.kind);
        ShotScene s;
        if (k.force) Camera_fnv_ForceShot(s.cam);
        Camera_fnv_SetSpecialViewSetting(s.cam, k.setting);
        s.Hero().Set(hero::mi_BhvSubState, k.sub);
        s.Hero().Set(hero::mi_Action, k.action);
        const int frames = s.UntilShot();
        ASSERT_EQ(s.C().mi_ShotType, k.kind);
        ASSERT_EQ(s.C().mb_ShotRefused, 0);
        // Two seconds since the combat began, plus half a second of the move
        // for kinds 1 and 4.
        EXPECT_GE(frames * kFrameTime, (k.kind == 1 || k.kind == 4 ? 2.5f : 2.0f) - 3 * kFrameTime);
        const V at = cam::PosOf(s.cam);
        EXPECT_NEAR(at.x, s.C().mv_ShotPosition.x, 1e-4f);
        EXPECT_NEAR(at.y, s.C().mv_ShotPosition.y, 1e-4f);
        EXPECT_NEAR(AI_EvalFunc_VIEWGetFocale_C(0), s.C().mf_ShotFocale + k.focaleGain, 1e-5f);
        EXPECT_EQ(s.C().mb_ForceShot, 0);
        // Held while the move lasts.
        s.Frames(10);
        EXPECT_TRUE(s.InCombat());
        EXPECT_EQ(s.C().mi_ShotType, k.kind);
        EXPECT_NEAR(cam::PosOf(s.cam).x, s.C().mv_ShotPosition.x, 1e-4f);
        // The move ends: kind 2 holds half a second more.
        s.Hero().Set(hero::mi_BhvSubState, k.endSub);
        s.Hero().Set(hero::mi_Action, k.endAction);
        int more = 0;
        while (more < 100 && s.C().mi_ShotType != 0)
        {
            s.host.Frame();
            ++more;
        }
        EXPECT_EQ(s.C().mi_ShotType, 0);
        EXPECT_EQ(more > 20, k.kind == 2) << more << " frames";
        EXPECT_TRUE(s.host.SlotRuns(2, kTransitionKey));
        EXPECT_EQ(s.C().mi_HandOffReason, 6);
        EXPECT_EQ(s.C().mb_HandOff, 1);
        EXPECT_EQ(s.C().mf_ShotCooldown, 0.0f);
        // The transition brings the camera back and binds the combat camera.
        for (int i = 0; i < 300 && !s.InCombat(); ++i) s.host.Frame();
        EXPECT_TRUE(s.InCombat());
    }
}

TEST(CombatShots, ASlowMotionRequestForcesTheJumpShotAtAQuarterSpeed)
{
    ShotScene s([](CameraHost& h) { h.gameState.I(20, 1); });
    s.Hero().Set(hero::mi_BhvSubState, 1601);
    s.UntilShot();
    ASSERT_EQ(s.C().mi_ShotType, 3);
    EXPECT_EQ(s.C().mb_ShotRefused, 0);
    EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 0.25f);
    EXPECT_EQ(cam::WordOf(s.host.gameStateObject, 20), 0) << "the request is taken";
    EXPECT_NEAR(AI_EvalFunc_VIEWGetFocale_C(0), s.C().mf_ShotFocale + 0.4f, 1e-5f);
    // Not the overhead candidate: the request was set when it was built.
    const V e = cam::PosOf(s.host.enemies[0]);
    EXPECT_LT(s.C().mv_ShotPosition.z, e.z + 5.0f);
    s.Hero().Set(hero::mi_BhvSubState, 1042);
    s.Frames(5);
    EXPECT_EQ(s.C().mi_ShotType, 3) << "held in 1042";
    s.Hero().Set(hero::mi_BhvSubState, 1101);
    s.host.Frame();
    EXPECT_EQ(s.C().mi_ShotType, 0);
    EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 1.0f) << "every end sets the scale back";
}

TEST(CombatShots, VetoesRefuseTheMoveUntilItEnds)
{
    // A soldier of its own 1.5 m from the hero, listed by its registration.
    std::unique_ptr<enemytest::HeroWorldSoldier> soldier;
    const struct
    {
        const char* what;
        int sub, action;
        std::function<void(ShotScene&)> veto;
        bool refused;
        bool withSoldier = false;
    } cases[] = {
        {"slow motion, kind 1", 1143, 606,
         [](ShotScene& s) { Fight_Manager_fnv_SetSlowMotion(s.Fights(), s.host.enemies[0], 1); }, true},
        {"suspended, kind 2", 1144, 591,
         [](ShotScene& s) { Fight_Manager_fnv_SetPowerActive(s.Fights(), 1); }, true},
        {"an attacking soldier close by, kind 1", 1143, 606,
         [&soldier](ShotScene&) { ASSERT_EQ(soldier->Plays(140), 16) << "attacking"; }, true, true},
        {"slow motion does not veto kind 6", 2204, 1,
         [](ShotScene& s) {
             Fight_Manager_fnv_SetSlowMotion(s.Fights(), s.host.enemies[0], 1);
             Camera_fnv_SetSpecialViewSetting(s.cam, 3);
         },
         false},
        {"chance 0, kind 6", 2204, 1, [](ShotScene& s) { Camera_fnv_SetSpecialViewSetting(s.cam, 0); }, true},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        soldier.reset();
        ShotScene s([&](CameraHost& h) {
            if (k.withSoldier) soldier = std::make_unique<enemytest::HeroWorldSoldier>(h.world, V{1.5f, 0.5f, 0});
        });
        if (soldier) soldier->Start([&] { s.host.Frame(); });
        Camera_fnv_ForceShot(s.cam);
        k.veto(s);
        s.Hero().Set(hero::mi_BhvSubState, k.sub);
        s.Hero().Set(hero::mi_Action, k.action);
        s.UntilShot();
        EXPECT_EQ(s.C().mb_ShotRefused, k.refused ? 1 : 0);
        if (!k.refused) continue;
        const float cooldown = s.C().mf_ShotCooldown;
        s.Frames(10);
        EXPECT_EQ(s.C().mb_ShotRefused, 1) << "the same move is not tried again";
        EXPECT_NEAR(s.C().mf_ShotCooldown, cooldown + 10 * kFrameTime, 1e-4f);
        s.Hero().Set(hero::mi_BhvSubState, 1101);
        s.Hero().Set(hero::mi_Action, 1);
        // Kind 2 ends half a second after its move.
        for (int i = 0; i < 40 && s.C().mi_ShotType != 0; ++i) s.host.Frame();
        EXPECT_EQ(s.C().mi_ShotType, 0);
        EXPECT_EQ(s.C().mb_ShotRefused, 0);
        EXPECT_TRUE(s.InCombat()) << "a refused shot hands nothing over";
        EXPECT_GE(s.C().mf_ShotCooldown, 2.0f) << "a refused attempt keeps the cooldown";
    }
}

TEST(CombatShots, ThePlacementSearch)
{
    ShotScene s;
    int32_t found = 7;
    // No kind 5.
    Camera_fnb_FindShotPlacement(s.cam, &found, 5);
    EXPECT_EQ(found, 0);
    // Kind 3's overhead candidate, the nearest to a camera put above it,
    // sets the focale 1.6.
    const V e = cam::PosOf(s.host.enemies[0]);
    const V above{e.x + 0.1f, e.y + 0.1f, e.z + 6.0f};
    Camera_fnv_SetPosition(s.cam, &above);
    Camera_fnb_FindShotPlacement(s.cam, &found, 3);
    ASSERT_EQ(found, 1);
    EXPECT_NEAR(s.C().mv_ShotPosition.z, e.z + 5.5f, 1e-4f);
    EXPECT_EQ(AI_EvalFunc_VIEWGetFocale_C(0), 1.6f);
    EXPECT_NEAR(s.C().mv_ShotSight.z, -1.0f, 1e-2f) << "looking down at the enemy";
    // Without an opponent nothing is found.
    s.Hero().Set(hero::mo_NearEnemy, 0);
    for (int kind : {1, 2, 3, 4, 6})
    {
        Camera_fnb_FindShotPlacement(s.cam, &found, kind);
        EXPECT_EQ(found, 0) << kind;
    }
}

TEST(CombatShots, OfTwoCandidatesAtTheSameDistanceTheLowerIndexIsTaken)
{
    // The hero and the enemy on the x axis: kind 3's side candidates are
    // mirror images across it, as far from a camera on the axis.
    ShotScene s;
    const V e = cam::PosOf(s.host.enemies[0]), h = cam::PosOf(s.host.world.hero);
    ASSERT_EQ(e.y, h.y);
    const V onAxis{e.x + 5.0f, e.y, e.z + 0.5f};
    Camera_fnv_SetPosition(s.cam, &onAxis);
    int32_t found = 0;
    Camera_fnb_FindShotPlacement(s.cam, &found, 3);
    ASSERT_EQ(found, 1);
    const V c0 = s.C().mav_ShotCandidatePos.a[0], c1 = s.C().mav_ShotCandidatePos.a[1];
    ASSERT_NE(c0.y, c1.y);
    ASSERT_EQ(MATH_f_Distance(&onAxis, &c0), MATH_f_Distance(&onAxis, &c1));
    EXPECT_EQ(s.C().mv_ShotPosition.y, c0.y);
    EXPECT_EQ(s.C().mv_ShotPosition.x, c0.x);
}

TEST(CombatShots, ABlockedCandidateIsDropped)
{
    // A slab over the enemy cuts the overhead candidate's view.
    ShotScene s([](CameraHost& h) { h.AddWall({2, 0, 4}, {1, 1, 0.1f}, 0); });
    const V e = cam::PosOf(s.host.enemies[0]);
    const V above{e.x + 0.1f, e.y + 0.1f, e.z + 6.0f};
    Camera_fnv_SetPosition(s.cam, &above);
    int32_t found = 0;
    Camera_fnb_FindShotPlacement(s.cam, &found, 3);
    ASSERT_EQ(found, 1);
    EXPECT_LT(s.C().mv_ShotPosition.z, e.z + 5.0f);
    EXPECT_EQ(s.C().mav_ShotCandidatePos.a[2].z, 0.0f) << "cleared";
}
}  // namespace

// ---------------------------------------------------------------- screen framing

namespace
{
constexpr float kScreenFocale = 0.6f;

/// The combat scene with a screen and the camera's start function, so that
/// view 0 shows the camera object at a focale of 1 rad; enemies are listed as
/// targets in the order they were added.
struct ScreenScene : CombatScene
{
    explicit ScreenScene(int enemies = 1, std::function<void(CameraHost&)> more = {})
        : CombatScene(
              [&](CameraHost& h) {
                  h.cameraStart = true;
                  h.camera.F(offsetof(CameraVars, mf_DefaultFocale), kScreenFocale);
                  for (int i = 1; i < enemies; ++i) h.AddEnemy(kEnemyKey + 0x10u + uint32_t(i), {3, 0.5f * float(i), 0});
                  if (more) more(h);
              },
              {3, 0, 0}, CombatZone().F(offsetof(ZoneVars, mf_Focale), kScreenFocale).F(offsetof(ZoneVars, mf_FocaleSpeed), 1.0f),
              true)
    {
    }
    static V OnScreen(const V& p)
    {
        V s{};
        AI_EvalFunc_VIEWPointToScreen_C(0, &p, &s);
        return s;
    }
    /// The world point seen at screen (x, y) this far ahead of the camera,
    /// by the view as the last frame left it: the screen moves linearly with
    /// a point moved across the view plane, so probes of one metre across
    /// and up give the way there.
    V AtScreen(float x, float y, float depth) const
    {
        const V at = cam::PosOf(cam), f = cam::SightOf(cam);
        const V ahead{at.x + depth * f.x, at.y + depth * f.y, at.z + depth * f.z};
        const V flat{f.y, -f.x, 0.0f};
        const V across = AI_EvalFunc_MATHNormalizeVector_C(&flat);
        V up;
        MATH_CrossProduct(&up, &across, &f);
        const V c = OnScreen(ahead);
        const V a = OnScreen({ahead.x + across.x, ahead.y + across.y, ahead.z + across.z}),
                u = OnScreen({ahead.x + up.x, ahead.y + up.y, ahead.z + up.z});
        // The two probes' screen steps, solved for the offsets.
        const float det = (a.x - c.x) * (u.y - c.y) - (u.x - c.x) * (a.y - c.y);
        const float dx = x - c.x, dy = y - c.y;
        const float m = (dx * (u.y - c.y) - (u.x - c.x) * dy) / det, n = ((a.x - c.x) * dy - dx * (a.y - c.y)) / det;
        return {ahead.x + m * across.x + n * up.x, ahead.y + m * across.y + n * up.y, ahead.z + m * across.z + n * up.z};
    }
    /// Puts the enemy where the view sees that screen point at the hero's depth.
    void Place(size_t enemy, float x, float y)
    {
        const V at = cam::PosOf(cam), h = cam::PosOf(host.world.hero);
        const V p = AtScreen(x, y, std::hypot(h.x - at.x, h.y - at.y));
        AI_EvalFunc_OBJSetPos_C(host.enemies.at(enemy), &p);
    }
    /// The bearing of the desired position from the focus point.
    float Bearing()
    {
        const V d = C().mv_DesiredPosition, f = Focus();
        return std::atan2(d.y - f.y, d.x - f.x);
    }
};

const V kLeftward{-1.0f, 0.0f, 0.0f};

float Turned(float from, float to)
{
    return std::remainder(to - from, 6.2831853f);
}
}  // namespace

TEST(CombatFraming, TheViewSeesWhatTheCameraSees)
{
    ScreenScene s;
    ASSERT_TRUE(s.InCombat());
    ASSERT_EQ(AI_EvalFunc_VIEWGetCamera_C(0), s.cam);
    ASSERT_EQ(AI_EvalFunc_VIEWGetFocale_C(0), kScreenFocale);
    // A point along the camera's sight is at the screen's centre, a point
    // behind it nowhere on it.
    const V at = cam::PosOf(s.cam), sight = cam::SightOf(s.cam);
    const V ahead{at.x + 5 * sight.x, at.y + 5 * sight.y, at.z + 5 * sight.z},
        behind{at.x - 5 * sight.x, at.y - 5 * sight.y, at.z - 5 * sight.z};
    V p{};
    AI_EvalFunc_VIEWPointToScreen_C(0, &ahead, &p);
    EXPECT_NEAR(p.x, 0.5f, 1e-3f);
    EXPECT_NEAR(p.y, 0.5f, 1e-3f);
    AI_EvalFunc_VIEWPointToScreen_C(0, &behind, &p);
    EXPECT_FALSE(p.x >= 0.0f && p.x <= 1.0f) << p.x;
    // Across the sight to the camera's right (its local -x) is to the right
    // of the screen; y runs down the screen (0 at its top edge).
    const V r = AI_EvalFunc_MATHLocalToWorldVector_C(s.cam, &kLeftward);
    const V toRight{ahead.x + r.x, ahead.y + r.y, ahead.z + r.z}, above{ahead.x, ahead.y, ahead.z + 1.0f};
    EXPECT_GT(ScreenScene::OnScreen(toRight).x, 0.5f);
    EXPECT_LT(ScreenScene::OnScreen(above).y, 0.5f);
    // The placement the tests use lands where it is asked to.
    for (const auto& [x, y] : {std::pair{0.2f, 0.3f}, std::pair{0.8f, 0.7f}, std::pair{-0.2f, 0.5f}})
    {
        p = ScreenScene::OnScreen(s.AtScreen(x, y, 4.0f));
        EXPECT_NEAR(p.x, x, 1e-3f);
        EXPECT_NEAR(p.y, y, 1e-3f);
    }
}

TEST(CombatFraming, TheScreenProceduresReadWhereTheTargetsStand)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<float, float>> at;  ///< screen points of the targets
        int visible, framed, side;
        std::vector<int> sides;  ///< the off-screen side entries after the test
    } cases[] = {
        {"all framed on the left half", {{0.2f, 0.5f}, {0.3f, 0.4f}, {0.45f, 0.6f}}, 1, 1, 0, {0, 0, 0}},
        {"all framed on the right half", {{0.6f, 0.5f}, {0.7f, 0.4f}, {0.85f, 0.6f}}, 1, 1, 1, {0, 0, 0}},
        {"both halves", {{0.3f, 0.5f}, {0.7f, 0.5f}, {0.6f, 0.5f}}, 1, 1, -1, {0, 0, 0}},
        {"one near the edge", {{0.3f, 0.5f}, {0.05f, 0.5f}, {0.4f, 0.5f}}, 1, 0, 0, {0, 0, 0}},
        {"one below the frame", {{0.3f, 0.5f}, {0.4f, 0.95f}, {0.4f, 0.5f}}, 1, 0, 0, {0, 0, 0}},
        {"off to the left counts as the right half", {{-0.2f, 0.5f}, {0.7f, 0.5f}, {0.6f, 0.5f}}, 0, 0, 1, {1, 0, 0}},
        {"off each side and above", {{-0.2f, 0.5f}, {1.3f, 0.5f}, {0.5f, -0.3f}}, 0, 0, 1, {1, 2, 3}},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        ScreenScene s(3);
        ASSERT_EQ(s.C().mi_TargetCount, 3);
        for (size_t i = 0; i < k.at.size(); ++i) s.Place(i, k.at[i].first, k.at[i].second);
        // Entries the last frame's framing wrote.
        const std::vector<int32_t> before(s.C().mai_TargetOffscreenSide, s.C().mai_TargetOffscreenSide + 3);
        int32_t visible = 7, framed = 7, side = 7;
        Camera_fnb_AreTargetsVisible(s.cam, &visible);
        Camera_fnb_AreTargetsFramed(s.cam, &framed);
        Camera_fni_GetTargetsScreenSide(s.cam, &side);
        EXPECT_EQ(visible, k.visible);
        EXPECT_EQ(framed, k.framed);
        EXPECT_EQ(side, k.side);
        for (size_t i = 0; i < k.sides.size(); ++i)
            EXPECT_EQ(s.C().mai_TargetOffscreenSide[i], k.sides[i] ? k.sides[i] : before[i])
                << i << ": an on-screen target leaves its entry";
    }
}

TEST(CombatFraming, EachTargetOffTheScreenMovesTheCameraOnce)
{
    // t moves 0.1 for each target off a side, 0.25 for one above or below
    // (not in a jump); the control track clears the side entries every
    // frame, so a target back on the screen no longer counts.
    const struct
    {
        const char* what;
        std::vector<std::pair<float, float>> at;
        int sub;
        float moved;
    } cases[] = {
        {"one off the left", {{-0.08f, 0.5f}, {0.5f, 0.5f}}, 1101, 0.1f},
        {"off the left and the right", {{-0.08f, 0.5f}, {1.08f, 0.5f}}, 1101, 0.2f},
        {"one above", {{0.5f, -0.1f}, {0.5f, 0.5f}}, 1101, 0.25f},
        {"one above, jumping", {{0.5f, -0.1f}, {0.5f, 0.5f}}, 1601, 0.0f},
        {"one above, jumping, one off the right", {{0.5f, -0.1f}, {1.08f, 0.5f}}, 1601, 0.1f},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        ScreenScene s(2);
        s.Hero().Set(hero::mi_BhvSubState, k.sub);
        for (size_t i = 0; i < k.at.size(); ++i) s.Place(i, k.at[i].first, k.at[i].second);
        const float t0 = s.C().mf_TrajPos;
        ASSERT_LT(t0, kTop - 0.5f);
        s.host.Frame();
        ASSERT_TRUE(s.InCombat());
        ASSERT_EQ(s.C().mi_TargetCount, 2);
        EXPECT_NEAR(s.C().mf_TrajPos, t0 + k.moved, 1e-5f);
    }
    // The left target comes back; the other one then leaves on the right.
    ScreenScene s(2);
    s.Place(0, -0.08f, 0.5f);
    s.Place(1, 0.5f, 0.5f);
    s.host.Frame();
    ASSERT_EQ(s.C().mai_TargetOffscreenSide[0], 1);
    s.Place(0, 0.4f, 0.5f);
    s.Place(1, 1.08f, 0.5f);
    const float t0 = s.C().mf_TrajPos;
    s.host.Frame();
    EXPECT_EQ(s.C().mai_TargetOffscreenSide[0], 0);
    EXPECT_EQ(s.C().mai_TargetOffscreenSide[1], 2);
    EXPECT_NEAR(s.C().mf_TrajPos, t0 + 0.1f, 1e-5f);
}

TEST(CombatFraming, AtTheFarEndASideTargetTurnsTheCameraInstead)
{
    for (float x : {-0.08f, 1.08f})
    {
        SCOPED_TRACE(x);
        ScreenScene s(2);
        // The stick takes t to the far end; the manual control then runs out
        // with the targets on the screen but near its edges (no pull-in).
        s.host.SetCameraStick({0, 1, 0});
        s.Frames(80);
        s.host.SetCameraStick({0, 0, 0});
        for (int frame = 0; frame < int(7.5f / kFrameTime); ++frame)
        {
            s.Place(0, 0.05f, 0.5f);
            s.Place(1, 0.95f, 0.5f);
            s.host.Frame();
        }
        ASSERT_EQ(s.C().mb_ManualControl, 0);
        ASSERT_EQ(s.C().mf_TrajPos, kTop);
        s.Place(0, x, 0.5f);
        s.Place(1, 0.5f, 0.5f);
        const float b0 = s.Bearing();
        s.host.Frame();
        EXPECT_EQ(s.C().mf_TrajPos, kTop);
        // Off the left: the orbit angle -0.1, which the orbit applies negatively.
        EXPECT_NEAR(Turned(b0, s.Bearing()), x < 0 ? 0.1f : -0.1f, 1e-3f);
    }
}

TEST(CombatFraming, ASingleTargetIsHeldHalfToNineTenthsOfARadianOffTheAxisWhileTheHeroStandsStill)
{
    // The angle of the target seen from the hero, from the camera's sight;
    // the turn of the desired position's bearing that follows.
    const struct
    {
        float a, turn;
    } cases[] = {{0.2f, -0.1f}, {0.55f, 0.0f}, {0.85f, 0.0f}, {-0.7f, 0.0f}, {-0.2f, 0.1f}, {-1.0f, -0.1f}};
    for (bool moving : {false, true})
        for (const auto& k : cases)
        {
            SCOPED_TRACE(testing::Message() << k.a << (moving ? " moving" : " still"));
            ScreenScene s;
            const V sight = cam::SightOf(s.cam), h = cam::PosOf(s.host.world.hero);
            const float a = std::atan2(sight.y, sight.x) + k.a;
            const V at{h.x + 2.0f * std::cos(a), h.y + 2.0f * std::sin(a), h.z};
            AI_EvalFunc_OBJSetPos_C(s.host.enemies[0], &at);
            if (moving) s.host.SetMoveStick({0, 0.5f, 0});
            const float b0 = s.Bearing();
            s.host.Frame();
            ASSERT_TRUE(s.InCombat());
            int32_t visible = 0;
            Camera_fnb_AreTargetsVisible(s.cam, &visible);
            ASSERT_EQ(visible, 1) << "the target is on the screen";
            EXPECT_NEAR(Turned(b0, s.Bearing()), moving ? 0.0f : k.turn, 2e-3f);
        }
}

TEST(CombatFraming, ThreeTargetsOnOneHalfTurnTheCameraATenthPerFrame)
{
    const struct
    {
        const char* what;
        float x[3];
        float turn;
    } cases[] = {
        {"left half", {0.2f, 0.3f, 0.4f}, 0.1f},
        {"right half", {0.6f, 0.7f, 0.8f}, -0.1f},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        ScreenScene s(3);
        for (int frame = 0; frame < 3; ++frame)
        {
            for (size_t i = 0; i < 3; ++i) s.Place(i, k.x[i], 0.5f);
            const float b0 = s.Bearing(), t0 = s.C().mf_TrajPos;
            s.host.Frame();
            EXPECT_NEAR(Turned(b0, s.Bearing()), k.turn, 1e-3f) << frame;
            EXPECT_EQ(s.C().mf_TrajPos, t0) << "no pull-in in that frame";
        }
    }
}

TEST(CombatFraming, FramedTargetsPullTheCameraInDownToTheNearEnd)
{
    // Three targets on both halves inside the frame: t comes in 0.25 per
    // frame to the near end and stays there; one target near the edge of
    // the screen stops it; so does the stick's manual control.
    ScreenScene s(3);
    const float spread[3] = {0.3f, 0.7f, 0.6f};
    float t = s.C().mf_TrajPos;
    ASSERT_GT(t, kMin + 0.5f);
    for (int frame = 0; frame < 40; ++frame)
    {
        for (size_t i = 0; i < 3; ++i) s.Place(i, spread[i], 0.5f);
        s.host.Frame();
        ASSERT_NEAR(s.C().mf_TrajPos, std::max(kMin, t - 0.25f), 1e-5f) << frame;
        t = s.C().mf_TrajPos;
    }
    EXPECT_EQ(t, kMin);

    ScreenScene edge(3);
    const float wide[3] = {0.3f, 0.95f, 0.6f};
    const float t0 = edge.C().mf_TrajPos;
    for (size_t i = 0; i < 3; ++i) edge.Place(i, wide[i], 0.5f);
    int32_t framed = 7, side = 7;
    Camera_fnb_AreTargetsFramed(edge.cam, &framed);
    Camera_fni_GetTargetsScreenSide(edge.cam, &side);
    ASSERT_EQ(framed, 0);
    ASSERT_EQ(side, -1);
    edge.host.Frame();
    ASSERT_EQ(edge.C().mi_TargetCount, 3);
    EXPECT_EQ(edge.C().mf_TrajPos, t0);
}
