// The camera's transition behaviour run by the AI pass on the kit-built
// camera: how many frames each kind takes at a frame time of 0.02, the
// behaviour each kind hands slot 2 to, and the cases that end it early or
// keep it from running. Transitions are started through the hand-over
// procedures and the control track, as the game starts them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "ai/functions/AIFworld.h"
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
constexpr uint32_t kLookBehaviourKey = 0x5500002du, kTargetCameraKey = 0x55000048u;
constexpr uint32_t kZoneKey = 0x3d00f001u, kFocusKey = 0x3d00f002u, kTargetObjectKey = 0x3d00f0a0u;

/// A camera behind the hero in a zone of the type (mode 1 asked for), the
/// zone's focus object a focus zone 10 m ahead; the hero able to look.
struct TransitionScene
{
    explicit TransitionScene(int32_t zoneType = 4, std::function<void(CameraHost&)> content = {},
                             bool withScreen = false, Words focus = Words().F(offsetof(ZoneVars, mf_Focale), 0.9f),
                             V focusAt = {0, 10, 0}, Words zoneMore = {})
    {
        host = std::make_unique<CameraHost>(withScreen);
        host->camera.I(offsetof(CameraVars, mi_RequestedMode), 1);
        Words zone = Words()
                         .I(offsetof(ZoneVars, mi_ZoneType), zoneType)
                         .F(offsetof(ZoneVars, mf_TrajMin), 0.0f)
                         .F(offsetof(ZoneVars, mf_TrajMax), 4.0f)
                         .F(offsetof(ZoneVars, mf_Focale), 1.2f)
                         .O(offsetof(ZoneVars, mo_FocusObject), kFocusKey);
        for (const auto& [offset, word] : zoneMore.map) zone.map[offset] = word;
        host->AddZone(kZoneKey, zone, {0, -10, 2});
        host->AddZone(kFocusKey, focus, focusAt, true);
        if (content) content(*host);
        host->Load();
        cam = host->cameraObject;
        Camera_fnv_SetCurrentZone(cam, host->zones[0]);
        Hero().Set(hero::mb_InputEnabled, 1);
        Hero().Set(hero::mi_Action, 1);
        Place({0, -8, 2}, {0, 1, 0});
        host->Frame();
    }
    ~TransitionScene()
    {
        AI_EvalFunc_TIMESetScale_C(1.0f);
    }
    CameraVars& C() { return host->C(); }
    hero::Vars Hero() { return host->world.Vars(); }
    void Place(V at, V sight)
    {
        const V up{0, 0, 1};
        AI_EvalFunc_OBJSetPos_C(cam, &at);
        AI_EvalFunc_OBJSetSightUp_C(cam, &sight, &up);
    }
    /// A frame whose frame time is scaled as the engine's clock scales it.
    void Frame()
    {
        host->world.Frame(kFrameTime * AI_EvalFunc_TIMEGetScale_C());
    }
    /// Frames until the transition's kind changes from the one running (at
    /// most limit); answers the count.
    int RunKind(int limit = 200)
    {
        const int32_t kind = C().mi_HandOffReason;
        int frames = 0;
        while (C().mi_HandOffReason == kind && frames < limit)
        {
            Frame();
            ++frames;
        }
        return frames;
    }
    std::unique_ptr<CameraHost> host;
    OBJ_tdst_GameObject* cam = nullptr;
};

/// The bearing of b from a's about the vertical (radians, counter-clockwise).
float FlatAngle(const V& a, const V& b)
{
    return std::remainder(std::atan2(b.y, b.x) - std::atan2(a.y, a.x), 6.2831853f);
}

float Angle(const V& a, const V& b)
{
    const V up{0, 0, 1};
    return AI_EvalFunc_MATHSignedAngle_C(&a, &b, &up);
}
}  // namespace

TEST(CameraTransition, EachKindTakesItsFramesAndHandsSlotTwoOn)
{
    const struct
    {
        int32_t kind, zoneType;
        float speedScale;
        int frames;
        uint32_t then;
    } cases[] = {
        {0, 4, 0, 13, kLookBehaviourKey},  {4, 4, 0, 13, kLookBehaviourKey}, {1, 4, 0, 25, kTargetCameraKey},
        {5, 4, 0, 25, kTargetCameraKey},   {2, 4, 0, 25, kFreeCamKey},       {2, 2, 0, 25, kFollowZoneKey},
        {3, 4, 0, 25, kFreeCamKey},        {3, 2, 0, 25, kFollowZoneKey},    {7, 4, 0, 13, kFreeCamKey},
        {16, 2, 0, 13, kFollowZoneKey},    {6, 4, 0, 25, kCombatKey},        {8, 4, 0, 34, kFreeCamKey},
        {12, 2, 0, 25, kFollowZoneKey},    {13, 2, 0, 25, kFollowZoneKey},   {14, 4, 0, 34, kFreeCamKey},
        {10, 4, 0.5f, 25, kTransitionKey}, {10, 4, 0, 13, kTransitionKey},   {10, 4, 2.0f, 101, kTransitionKey},
        {10, 4, -1, 13, kTransitionKey},   {11, 4, 0.5f, 25, kFreeCamKey},   {11, 2, 0.5f, 25, kFollowZoneKey},
        {15, 4, 0.5f, 25, kFreeCamKey},
    };
    for (const auto& k : cases)
    {
        TransitionScene s(k.zoneType);
        Camera_fnv_StartReturnView(s.cam, k.speedScale, 0, k.kind, 0);
        ASSERT_TRUE(s.host->SlotRuns(2, kTransitionKey));
        const int frames = s.RunKind();
        EXPECT_EQ(frames, k.frames) << "kind " << k.kind << " zone type " << k.zoneType << " scale " << k.speedScale;
        EXPECT_EQ(s.C().mi_HandOffReason, -1) << "kind " << k.kind;
        EXPECT_EQ(s.C().mf_TransitionProgress, 1.0f) << "kind " << k.kind;
        EXPECT_TRUE(s.host->SlotRuns(2, k.then)) << "kind " << k.kind << " zone type " << k.zoneType;
    }
}

TEST(CameraTransition, TheControlTrackLooksAndReturnsThroughIt)
{
    TransitionScene s;
    s.host->Frame({7});
    ASSERT_EQ(s.C().mi_HandOffReason, 0);
    EXPECT_EQ(s.C().mi_CameraState, 1);
    EXPECT_EQ(s.RunKind(), 12) << "the press frame ran the first step";
    EXPECT_TRUE(s.host->SlotRuns(2, kLookBehaviourKey));
    EXPECT_EQ(s.C().mf_HeadFocal, -1.0f);
    EXPECT_EQ(s.C().mi_LookLife, s.Hero().Get(hero::mi_Life));
    // The camera stands behind the hero's eyes, the hero hidden.
    const V at = cam::PosOf(s.cam);
    EXPECT_NEAR(at.z, 1.5f, 1e-4f);
    EXPECT_EQ(s.Hero().Get(hero::b_GlowEnabled), 0);

    s.host->Frame({7});
    EXPECT_EQ(s.C().mi_HandOffReason, 3);
    s.RunKind();
    EXPECT_EQ(s.C().mi_CameraState, 0);
    EXPECT_TRUE(s.host->SlotRuns(2, kFreeCamKey));
    EXPECT_EQ(s.Hero().Get(hero::b_GlowEnabled), 1);
}

TEST(CameraTransition, ABlockedWayEndsItAtOnceOnTheTarget)
{
    TransitionScene s(4, [](CameraHost& h) {
        h.AddObject(kTargetObjectKey, sizeof(cam::PathVars), Words().F(offsetof(cam::PathVars, mf_Focale), 1.1f));
        h.AddWall({0, -4, 2}, {3, 0.2f, 3}, 0);
    });
    OBJ_tdst_GameObject* target = s.host->world.Other(kTargetObjectKey);
    const V there{0, 0, 2};
    AI_EvalFunc_OBJSetPos_C(target, &there);
    // The free camera's first frame placed the camera in front of the wall:
    // back behind it, so the wall stands between the camera and the target.
    s.Place({0, -8, 2}, {0, 1, 0});
    Camera_fnv_StartTargetView(s.cam, target, 0.5f, 0, 0);
    EXPECT_EQ(s.RunKind(), 1);
    const V at = cam::PosOf(s.cam);
    EXPECT_NEAR(at.y, 0.0f, 1e-5f);
    EXPECT_NEAR(AI_EvalFunc_VIEWGetFocale_C(0), 1.1f, 1e-5f);

    TransitionScene open(4, [](CameraHost& h) { h.AddObject(kTargetObjectKey, 64, Words()); });
    target = open.host->world.Other(kTargetObjectKey);
    AI_EvalFunc_OBJSetPos_C(target, &there);
    Camera_fnv_StartTargetView(open.cam, target, 0.5f, 0, 0);
    EXPECT_EQ(open.RunKind(), 25) << "the same way without the wall";
}

TEST(CameraTransition, SlowMotionDoesNotSlowIt)
{
    TransitionScene s(2);
    Camera_fnv_SetTimeScale(s.cam, 0.25f, 0);
    ASSERT_EQ(AI_EvalFunc_TIMEGetScale_C(), 0.25f);
    Camera_fnv_StartReturnView(s.cam, 0, 0, 13, 0);
    EXPECT_EQ(s.RunKind(), 25);

    // Kind 6 runs at a quarter of its speed while the scale is not 1 and
    // puts the scale back when it ends.
    Camera_fnv_StartReturnView(s.cam, 0, 0, 6, 0);
    EXPECT_EQ(s.RunKind(400), 101);
    EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 1.0f) << "the hero's end of slow motion puts the scale back";
    EXPECT_EQ(s.Hero().Get(hero::mf_TimeScale), 1.0f);
}

TEST(CameraTransition, KindSixEndsAtOnceWhenTheHeroFallsOrDies)
{
    for (int32_t state : {19, 20, 21})
    {
        TransitionScene s;
        s.Hero().Set(hero::mi_BhvState, state);
        Camera_fnv_StartReturnView(s.cam, 0, 0, 6, 0);
        EXPECT_EQ(s.RunKind(), state == 19 ? 25 : 1) << "hero state " << state;
        EXPECT_TRUE(s.host->SlotRuns(2, kCombatKey));
    }
}

TEST(CameraTransition, NothingRunsWhileTheManagerHoldsAScriptedCameraUntilItsFocaleIsBack)
{
    for (int32_t restored : {0, 1})
    {
        TransitionScene s(4, [&](CameraHost& h) {
            h.manager.I(offsetof(cam::ManagerVars, mi_State), 4);
            h.manager.I(offsetof(cam::ManagerVars, mb_ZoneFocaleRestored), restored);
        });
        const V before = cam::PosOf(s.cam);
        s.host->Frame({6});
        s.Frame();
        ASSERT_TRUE(s.host->SlotRuns(2, kTransitionKey));
        EXPECT_EQ(s.C().mi_HandOffReason, 5);
        const V after = cam::PosOf(s.cam);
        if (restored)
        {
            EXPECT_EQ(s.C().mi_CameraState, 2);
            EXPECT_EQ(s.C().mb_HandOff, 0);
            EXPECT_GT(s.C().mf_TransitionProgress, 0.0f);
            continue;
        }
        EXPECT_EQ(s.C().mi_CameraState, 0);
        EXPECT_EQ(s.C().mb_HandOff, 1) << "the first frame has not run";
        EXPECT_EQ(after.y, before.y);
    }
}

TEST(CameraTransition, AnOppositeStartSightIsTurnedAway)
{
    // Kind 13 looks from the zone (10 m behind, facing +y) at the hero; a
    // camera facing -y starts 0.45 rad off its sight, one within 0.45 of
    // opposite too, one facing sideways not.
    const struct
    {
        V sight;
        float turn;
    } cases[] = {{{0, -1, 0}, 0.45f}, {{0.3f, -1, 0}, 0.45f}, {{1, 0, 0}, 0.0f}};
    for (const auto& k : cases)
    {
        TransitionScene s(2);
        s.Place({0, -8, 2}, k.sight);
        Camera_fnv_StartReturnView(s.cam, 0, 0, 13, 0);
        s.Frame();
        const V start = AI_EvalFunc_MATHNormalizeVector_C(&k.sight);
        EXPECT_NEAR(Angle(start, s.C().mv_StartSight), k.turn, 1e-4f) << k.sight.x << ", " << k.sight.y;
    }
}

TEST(CameraTransition, TheTargetCameraMeasuresTheHeadFocaleLookingAtTheHero)
{
    // Kind 5 ends on the focus zone looking at its look-at object (or at the
    // hero without one); the head focale is then measured with the camera
    // turned to the hero's eyes, in that frame, through view 0 (640 x 480):
    // the last 0.05 step above the focale that puts the top of the head
    // 0.05 below the screen's top edge.
    const struct
    {
        const char* what;
        V focus;
        bool lookAside;
    } cases[] = {
        {"10 m off, at the hero", {0, 10, 0}, false},
        {"10 m off, looking aside", {0, 10, 0}, true},
        {"4 m off, looking aside", {1, 4, 0.5f}, true},
    };
    constexpr uint32_t kAsideKey = 0x3d00f0a1u;
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        Words focus;
        focus.F(offsetof(ZoneVars, mf_Focale), 0.9f);
        if (k.lookAside) focus.O(offsetof(ZoneVars, mo_LookAtObject), kAsideKey);
        TransitionScene s(
            4,
            [&](CameraHost& h) {
                h.cameraStart = true;
                h.camera.F(offsetof(CameraVars, mf_DefaultFocale), 1.2f);
                h.AddObject(kAsideKey, 64, Words());
            },
            true, focus, k.focus);
        const V aside{6, 2, 1};
        AI_EvalFunc_OBJSetPos_C(s.host->world.Other(kAsideKey), &aside);
        ASSERT_EQ(AI_EvalFunc_VIEWGetCamera_C(0), s.cam);
        Camera_fnv_StartReturnView(s.cam, 0, 0, 5, 0);
        s.RunKind();
        ASSERT_TRUE(s.host->SlotRuns(2, kTargetCameraKey));
        const V at = cam::PosOf(s.cam), hero = s.C().mv_HeroPosition;
        // The measure put the sight and the focale back.
        const V sight = cam::SightOf(s.cam), anchor = s.C().mv_LookAnchorSight;
        EXPECT_NEAR(sight.x, anchor.x, 1e-5f);
        EXPECT_NEAR(sight.y, anchor.y, 1e-5f);
        EXPECT_NEAR(sight.z, anchor.z, 1e-5f);
        EXPECT_EQ(AI_EvalFunc_VIEWGetFocale_C(0), s.C().mf_SavedFocal);
        // The head's top (1.85 up) against the sight to the eyes (1.45 up):
        // its height over depth r in that view; a 4:3 screen of horizontal
        // angle F shows it 0.45 of the height above the centre when
        // tan(F / 2) = r / 0.675.
        const V eye{hero.x - at.x, hero.y - at.y, hero.z + 1.45f - at.z},
            top{hero.x - at.x, hero.y - at.y, hero.z + 1.85f - at.z};
        const V f = AI_EvalFunc_MATHNormalizeVector_C(&eye);
        const V upish{-f.z * f.x, -f.z * f.y, 1.0f - f.z * f.z};
        const V u = AI_EvalFunc_MATHNormalizeVector_C(&upish);
        const float r = (top.x * u.x + top.y * u.y + top.z * u.z) / (top.x * f.x + top.y * f.y + top.z * f.z);
        const float edge = 2.0f * std::atan(r / 0.675f);
        EXPECT_GT(s.C().mf_HeadFocal, edge);
        EXPECT_LE(s.C().mf_HeadFocal, edge + 0.05f + 1e-4f);
    }
}

TEST(CameraTransition, AnAutoTurnSweepsTheSightAroundTheHeroAndReturnsWhenTheHeroMoved)
{
    // Message (2, 206) asks the following camera to turn about the hero: the
    // control track starts kind 9 toward a point 0.8 m beside the hero's
    // head. Each frame the sight is the way to the hero's point 0.75 m up,
    // turned about the vertical by 30 degrees times the progress; 17 frames
    // at speed 1.5. Then the camera stays, unless the hero moved during the
    // turn (2, 207): a second transition takes it back to where the turn
    // began, kind 14 in a type-4 zone (speed 0.75), kind 12 (speed 1.0, which
    // takes the saved sight back) in a type-2 zone. The sweep is a turn about
    // the vertical: the sight keeps the slope of the way to the hero's point
    // and its bearing turns. The type-2 zone holds its camera on its own
    // place (its reference is itself, all axes taken from it); without a
    // reference the zone follow stands the camera on the hero's feet, where
    // the way to his point 0.75 m up is vertical and a turn about the
    // vertical does not show.
    const struct
    {
        int32_t zoneType;
        bool heroMoved;
        int32_t then, backFrames;
    } cases[] = {{4, false, 9, 0}, {4, true, 14, 33}, {2, false, 9, 0}, {2, true, 12, 24}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "zone type " << k.zoneType << (k.heroMoved ? ", hero moved" : ""));
        const Words onItsPlace = Words()
                                     .O(offsetof(ZoneVars, mo_Reference), kZoneKey)
                                     .I(offsetof(ZoneVars, mi_RefAxes), 0)
                                     .I(offsetof(ZoneVars, mb_LookAtHero), 1);
        TransitionScene s(
            k.zoneType, [](CameraHost& h) { h.cameraScripts = true; }, false,
            Words().F(offsetof(ZoneVars, mf_Focale), 0.9f), {0, 10, 0}, k.zoneType == 2 ? onItsPlace : Words());
        const V hero = cam::PosOf(s.host->world.hero);
        const V side{1, 0, 0}, kNone{0, 0, 0};
        // The camera's own start-up left it without a zone: the manager's cut
        // into the zone (112) and back to follow (7, 2) make it follow there.
        AI_EvalFunc_MSGSendFull_C(s.cam, 7, nullptr, nullptr, &kNone, &kNone, 0, 0, 2, 0);
        AI_EvalFunc_MSGSendFull_C(s.cam, 112, s.host->zones[0], s.host->zones[0], &kNone, &kNone, 0, 0, 0, 0);
        for (int i = 0; i < 30; ++i) s.Frame();
        const V start = cam::PosOf(s.cam), startSight = cam::SightOf(s.cam);
        AI_EvalFunc_MSGSendFull_C(s.cam, 2, nullptr, nullptr, &side, &hero, 0, 0, 206, 0);
        for (int i = 0; i < 3 && s.C().mi_HandOffReason != 9; ++i) s.Frame();
        ASSERT_EQ(s.C().mi_HandOffReason, 9);
        const float turn = s.C().mv_AutoTurn.z;
        EXPECT_EQ(std::fabs(turn), 30.0f);
        int frames = 1;
        float last = s.C().mf_TransitionProgress;
        while (s.C().mi_HandOffReason == 9 && last < 1.0f && frames < 40)
        {
            const V at = cam::PosOf(s.cam);
            const V aim{hero.x - at.x, hero.y - at.y, hero.z + 0.75f - at.z};
            const V sight = cam::SightOf(s.cam);
            // Turned about the vertical: the same slope, the flat bearing
            // turned by the angle.
            EXPECT_NEAR(sight.z, aim.z / std::sqrt(aim.x * aim.x + aim.y * aim.y + aim.z * aim.z), 1e-4f)
                << "progress " << last;
            EXPECT_NEAR(FlatAngle(aim, sight), turn * 0.017453f * last, 1e-4f) << "progress " << last;
            if (k.heroMoved && frames == 5)
                AI_EvalFunc_MSGSendFull_C(s.cam, 2, nullptr, nullptr, &kNone, &kNone, 0, 0, 207, 0);
            s.Frame();
            ++frames;
            EXPECT_GT(s.C().mf_TransitionProgress, last);
            last = s.C().mf_TransitionProgress;
        }
        s.Frame();
        EXPECT_EQ(frames, 17);
        EXPECT_EQ(s.C().mi_HandOffReason, k.then);
        if (!k.heroMoved)
        {
            const V held = cam::PosOf(s.cam);
            for (int i = 0; i < 5; ++i) s.Frame();
            const V later = cam::PosOf(s.cam);
            EXPECT_EQ(later.x, held.x) << "it stays";
            EXPECT_EQ(s.C().mf_TransitionProgress, 1.0f);
            continue;
        }
        const V sightThen = cam::SightOf(s.cam);
        EXPECT_EQ(s.RunKind(), k.backFrames);
        const V at = cam::PosOf(s.cam), sight = cam::SightOf(s.cam);
        EXPECT_NEAR(at.x, start.x, 1e-3f) << "back where the turn began";
        EXPECT_NEAR(at.y, start.y, 1e-3f);
        EXPECT_NEAR(at.z, start.z, 1e-3f);
        EXPECT_GT(std::fabs(FlatAngle(startSight, sightThen)), 0.2f) << "turned away";
        EXPECT_NEAR(FlatAngle(startSight, sight), 0.0f, 1e-3f) << "looking as before the turn";
    }
}
