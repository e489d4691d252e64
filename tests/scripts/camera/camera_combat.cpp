// The combat camera run by the AI pass on a kit-built camera: the camera
// follows the hero in a free camera zone with combat settings, an enemy
// stands near, and the hero draws the sword and starts a fighting move, so
// the control track binds the combat camera.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "platform/crt/CRTrand.h"
#include "scripts/camera/CAMcombat.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/pending/SCRpending.h"
#include "scripts/pending/SCRpendingEncounters.h"
#include "scripts/support/CameraHost.h"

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
                         const Words& zone = CombatZone())
    {
        host.camera.F(offsetof(CameraVars, mf_TurnSpeed), 1.0f)
            .F(offsetof(CameraVars, mf_IdleDelay), 1000.0f)
            .F(offsetof(CameraVars, mf_SightBlend), 1.0f)
            .I(offsetof(CameraVars, mi_RequestedMode), 1)
            .O(offsetof(CameraVars, mo_CurrentZone), kZoneKey);
        host.AddZone(kZoneKey, zone);
        host.AddEnemy(kEnemyKey, enemyAt);
        host.AddObject(kFightManagerKey, 64, Words());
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
        scr::pending::Clear();
    }
    hero::Vars Hero() { return host.world.Vars(); }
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

TEST(CombatCamera, AViewBlockedForThreeQuartersOfASecondHandsOverKindSix)
{
    // A first run finds where the camera settles; in a second, identical
    // world a small box stands on the line from above the focus point to
    // that place, blocking only the hand-over's ray (not the framing's from
    // the focus point itself).
    V settled{}, focus{};
    {
        CombatScene s;
        HoldStill(s);
        settled = cam::PosOf(s.cam), focus = s.Focus();
    }
    const V from{focus.x, focus.y, focus.z + 1.0f};
    const V box{from.x + (settled.x - from.x) * 0.3f, from.y + (settled.y - from.y) * 0.3f,
                from.z + (settled.z - from.z) * 0.3f};
    CombatScene s([&](CameraHost& h) { h.AddWall(box, {0.3f, 0.3f, 0.3f}, 0); });
    ASSERT_TRUE(s.InCombat());
    HoldStill(s);
    auto handedOver = [&] { return s.host.SlotRuns(2, kTransitionKey) && s.C().mi_HandOffReason == 6; };
    int frames = 0;
    while (frames < 120 && !handedOver())
    {
        s.host.Frame();
        ++frames;
    }
    ASSERT_TRUE(handedOver()) << s.C().mf_BlockedSince << " at " << cam::PosOf(s.cam).x << " " << cam::PosOf(s.cam).y
                              << " " << cam::PosOf(s.cam).z << " settled " << settled.x << " " << settled.y << " "
                              << settled.z;
    // Blocked from the entry frame on (3 frames before the count).
    EXPECT_GE((frames + 3) * kFrameTime, 0.75f) << "not before 0.75 s";
    EXPECT_LE(frames * kFrameTime, 0.75f + 2 * kFrameTime);
    EXPECT_EQ(s.C().mb_HandOff, 1);
    EXPECT_EQ(s.C().mv_ReturnPosition.x, s.C().mv_DesiredPosition.x) << "the return placement";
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
    const struct
    {
        const char* what;
        int sub, action;
        std::function<void(ShotScene&)> veto;
        bool refused;
    } cases[] = {
        {"slow motion, kind 1", 1143, 606,
         [](ShotScene&) { scr::pending::Script("Fight_Manager_fnb_IsSlowMotion", 1); }, true},
        {"suspended, kind 2", 1144, 591,
         [](ShotScene&) { scr::pending::Script("Fight_Manager_fnb_IsFightSuspended", 1); }, true},
        {"close status 16, kind 1", 1143, 606,
         [](ShotScene& s) {
             scr::pending::ScriptForActor("Fight_Manager_fni_GetActorCombatStatus", s.host.enemies[0], 16);
         },
         true},
        {"slow motion does not veto kind 6", 2204, 1,
         [](ShotScene& s) {
             scr::pending::Script("Fight_Manager_fnb_IsSlowMotion", 1);
             Camera_fnv_SetSpecialViewSetting(s.cam, 3);
         },
         false},
        {"chance 0, kind 6", 2204, 1, [](ShotScene& s) { Camera_fnv_SetSpecialViewSetting(s.cam, 0); }, true},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        ShotScene s;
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
