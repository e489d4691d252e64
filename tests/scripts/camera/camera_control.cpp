// The Camera's control track run by the AI pass on the kit-built camera:
// the camera state and the transition kinds it hands to slot 2, by input,
// hero state and zone, and what it does without its neighbours.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/WORld/WORworld.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/CameraHost.h"
#include "sdk/ERRors/ERRlog.h"

using namespace camtest;
using cam::CameraVars;
using cam::ZoneVars;

namespace
{
typedef MATH_tdst_Vector V;

/// A camera in a free camera zone whose focus object is a focus zone, the
/// hero able to look (input on, an ordinary action).
constexpr uint32_t kFreeZone = 0x3d00f001u, kFocusZone = 0x3d00f002u;

/// The content names the free zone's focus object (0: none) and the
/// camera's current zone (0: none) by key.
struct Scene
{
    explicit Scene(std::function<void(CameraHost&)> content = {}, uint32_t focusKey = kFocusZone,
                   uint32_t currentZoneKey = kFreeZone)
    {
        host = std::make_unique<CameraHost>();
        Words free = Words().I(offsetof(ZoneVars, mi_ZoneType), 4);
        if (focusKey) free.O(offsetof(ZoneVars, mo_FocusObject), focusKey);
        host->AddZone(kFreeZone, free);
        host->AddZone(kFocusZone, Words(), {0, 10, 0}, true);
        if (currentZoneKey) host->camera.O(offsetof(CameraVars, mo_CurrentZone), currentZoneKey);
        if (content) content(*host);
        host->Load();
        Hero().Set(hero::mb_InputEnabled, 1);
        Hero().Set(hero::mi_Action, 1);
        host->Frame();
    }
    CameraVars& C() { return host->C(); }
    hero::Vars Hero() { return host->world.Vars(); }
    /// Runs frames until the transition behaviour has finished its kind.
    void EndTransition()
    {
        for (int f = 0; f < 200 && C().mi_HandOffReason != -1; ++f) host->Frame();
        ASSERT_EQ(C().mi_HandOffReason, -1);
    }
    /// The camera's state and kind after a frame with these actions.
    void Press(std::initializer_list<int32_t> actions) { host->Frame(actions); }
    bool HeroTold()
    {
        AI_tdst_Message* m = AI_EvalFunc_MSGFindId_C(host->world.hero, 2);
        return m && m->l_Int1 == 234 && m->l_Int2 == 1;
    }
    std::unique_ptr<CameraHost> host;
};
}  // namespace

TEST(CameraControl, LookIsEnteredFromFollowAndTargetAndLeftByAnyInput)
{
    Scene s;
    s.Press({7});
    EXPECT_EQ(s.C().mi_CameraState, 1);
    EXPECT_EQ(s.C().mi_HandOffReason, 0);
    // The transition behaviour on slot 2 ran its first frame in the same pass.
    EXPECT_EQ(s.C().mb_HandOff, 0);
    EXPECT_GT(s.C().mf_TransitionProgress, 0.0f);
    EXPECT_TRUE(s.host->SlotRuns(2, kTransitionKey));

    // Leaving the look: the stick, actions 0, 4, 5 or 7 again.
    const std::function<void(Scene&)> leave[] = {
        [](Scene& t) { t.host->SetMoveStick({0, 0.5f, 0}); t.Press({}); },
        [](Scene& t) { t.Press({0}); },
        [](Scene& t) { t.Press({4}); },
        [](Scene& t) { t.Press({5}); },
        [](Scene& t) { t.Press({7}); },
    };
    for (size_t i = 0; i < std::size(leave); ++i)
    {
        Scene t;
        t.Press({7});
        t.EndTransition();
        leave[i](t);
        EXPECT_EQ(t.C().mi_CameraState, 0) << "case " << i;
        EXPECT_EQ(t.C().mi_HandOffReason, 3) << "case " << i;
        EXPECT_TRUE(t.HeroTold()) << "case " << i;
    }

    // From the target camera: kind 4.
    Scene u;
    u.Press({6});
    ASSERT_EQ(u.C().mi_CameraState, 2);
    u.EndTransition();
    u.Press({7});
    EXPECT_EQ(u.C().mi_CameraState, 1);
    EXPECT_EQ(u.C().mi_HandOffReason, 4);
}

TEST(CameraControl, TargetCameraNeedsAFocusZoneAndReturnsByZoneAndHeroState)
{
    Scene s;
    s.Press({6});
    EXPECT_EQ(s.C().mi_CameraState, 2);
    EXPECT_EQ(s.C().mi_HandOffReason, 5);

    Scene look;
    look.Press({7});
    look.EndTransition();
    look.Press({6});
    EXPECT_EQ(look.C().mi_CameraState, 2);
    EXPECT_EQ(look.C().mi_HandOffReason, 1);

    Scene plain({}, kFreeZone);  // its focus object is not a focus zone
    plain.Press({6});
    EXPECT_EQ(plain.C().mi_CameraState, 0);
    EXPECT_FALSE(plain.host->SlotRuns(2, kTransitionKey));

    // Leaving after more than 10 s idle (the target camera's own time count).
    const struct
    {
        int32_t zoneType, heroState, kind;
    } cases[] = {{4, 0, 2}, {2, 0, 13}, {4, 7, 16}};
    for (const auto& k : cases)
    {
        Scene t;
        t.Press({6});
        t.EndTransition();
        ASSERT_TRUE(t.host->SlotRuns(2, 0x55000048u)) << "the target camera";
        for (int f = 0; f < 600 && t.C().mf_TargetCamTime <= 10.0f; ++f)
        {
            ASSERT_EQ(t.C().mi_CameraState, 2) << "frame " << f;
            t.Press({});
        }
        ASSERT_GT(t.C().mf_TargetCamTime, 10.0f);
        EXPECT_LT(t.C().mf_TargetCamTime, 10.0f + 2 * kFrameTime);
        t.host->Z(0).mi_ZoneType = k.zoneType;
        t.Hero().Set(hero::mi_BhvState, k.heroState);
        t.Press({});
        EXPECT_EQ(t.C().mi_CameraState, 0) << "zone type " << k.zoneType;
        EXPECT_EQ(t.C().mi_HandOffReason, k.kind) << "zone type " << k.zoneType << " hero state " << k.heroState;
        EXPECT_EQ(t.C().mf_TargetCamTime, 0.0f);
    }
}

TEST(CameraControl, ResetBehindInput)
{
    Scene s;
    s.Press({10});
    EXPECT_EQ(s.C().mi_HandOffReason, 16);
    // The sound asked for is played (and the request taken) by the
    // transition's first frame in the same pass.
    EXPECT_EQ(s.C().mb_HandOff, 0);
    EXPECT_EQ(s.C().mb_TransitionSound, 0);

    Scene look;
    look.Press({7});
    look.EndTransition();
    look.Press({10});
    EXPECT_EQ(look.C().mi_CameraState, 0);
    EXPECT_EQ(look.C().mi_HandOffReason, 3);

    Scene follow;  // slot 2 runs the zone follow behaviour: action 10 is left alone
    follow.host->Z(0).mi_ZoneType = 2;
    follow.C().mi_RequestedMode = 1;
    Camera_fnv_ApplyMode(follow.host->cameraObject, 2);
    ASSERT_TRUE(follow.host->SlotRuns(2, kFollowZoneKey));
    follow.Press({10});
    EXPECT_TRUE(follow.host->SlotRuns(2, kFollowZoneKey));
    EXPECT_EQ(follow.C().mb_HandOff, 0);
}

TEST(CameraControl, WithoutZoneTheNoZoneCameraIsBoundEveryFrame)
{
    Scene s({}, kFocusZone, 0);
    s.Press({});
    EXPECT_EQ(s.C().mi_CameraState, 3);
    // The orbit ran its entry in the same pass: 3 m from the followed point.
    EXPECT_EQ(s.C().mb_OrbitEntry, 0);
    EXPECT_EQ(s.C().mf_TrajPos, -5.0f);
    EXPECT_TRUE(s.host->SlotRuns(2, kManualOrbitKey));
    // The content empties the behaviour slots.
    s.host->OnCamera([] { Camera_trk_ClearBehaviours(); });
    ASSERT_FALSE(s.host->SlotRuns(2, kManualOrbitKey));
    s.Press({});
    EXPECT_TRUE(s.host->SlotRuns(2, kManualOrbitKey));
}

TEST(CameraControl, ACameraThroughAWallHandsOverByTheHerosAction)
{
    const struct
    {
        int32_t action, kind;
    } cases[] = {{1, 7}, {150, 16}};
    for (const auto& k : cases)
    {
        Scene s([](CameraHost& h) { h.AddWall({3, 0, 0}, {0.5f, 3, 3}, 0); });
        s.Hero().Set(hero::mi_Action, k.action);
        const V beyond{6, 0, 0};
        AI_EvalFunc_OBJSetPos_C(s.host->cameraObject, &beyond);
        int32_t through = 0;
        Camera_fnb_PassedThroughWall(s.host->cameraObject, &through);
        ASSERT_EQ(through, 1);
        s.Press({});
        EXPECT_EQ(s.C().mi_HandOffReason, k.kind) << "action " << k.action;
        EXPECT_EQ(s.C().mb_BlockedTransition, 1);
        EXPECT_TRUE(s.host->SlotRuns(2, kTransitionKey));
    }
}

TEST(CameraControl, RewindClearsTheRequestsAndBindsTheZoneChange)
{
    Scene s;
    s.C().mao_ZoneRequests[2] = CameraHost::Ref(s.host->zones[1]);
    // The content runs the rewind behaviour while time is rewound.
    s.host->OnCamera([] { AI_EvalFunc_AITrackChange_C(2, cam::KeyFunction(0x5500004eu)); });
    s.Press({});
    ASSERT_EQ(s.C().mb_AfterRewind, 1);
    s.Press({7});
    EXPECT_EQ(s.C().mao_ZoneRequests[2], 0u);
    EXPECT_EQ(s.C().mo_CurrentZone, 0u);
    EXPECT_EQ(s.C().mi_CameraState, 0) << "the reset wins over the look input";
    EXPECT_TRUE(s.host->SlotRuns(2, kZoneChangeKey));
}

TEST(CameraControl, DrawnSwordInAFightSubStateBindsTheCombatCamera)
{
    Scene s;
    s.Hero().Set(hero::mb_SwordDrawn, 1);
    s.Hero().Set(hero::mi_BhvSubState, 1100);
    s.Press({});
    EXPECT_FALSE(s.host->SlotRuns(2, kCombatKey));
    s.Hero().Set(hero::mi_BhvSubState, 1101);
    s.Press({});
    // The combat camera ran its entry placement in the same pass.
    EXPECT_EQ(s.C().mb_CombatRunning, 1);
    EXPECT_EQ(s.C().mb_CombatEntry, 0);
    EXPECT_TRUE(s.host->SlotRuns(2, kCombatKey));
}

TEST(CameraControl, CameraSlowMotionEndsAfterItsDuration)
{
    Scene s([](CameraHost& h) { h.cameraScripts = true; });
    // A slow motion of 0.5 s asked for by message, at the default scale.
    const V none{0, 0, 0};
    AI_EvalFunc_MSGSendFull_C(s.host->cameraObject, 117, s.host->managerObject, nullptr, &none, &none, 0.5f, 0.0f,
                              0, 0);
    s.Press({});
    ASSERT_EQ(s.C().mb_SlowMotionStopped, 0);
    ASSERT_EQ(AI_EvalFunc_TIMEGetScale_C(), 0.25f);
    // The duration counts unscaled time (the frame that slowed the world
    // still had its full length).
    int frames = 1;
    for (; frames < 100 && s.C().mb_SlowMotionStopped == 0; ++frames)
    {
        EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 0.25f) << "frame " << frames;
        s.Press({});
    }
    EXPECT_NEAR(frames * kFrameTime, 0.5f, 4 * kFrameTime);
    EXPECT_EQ(s.C().mb_SlowMotionStopped, 1);
    EXPECT_EQ(s.C().mf_SlowMotionDuration, 0.0f);
    // The hero's end of slow motion put the scale and its own factor back.
    EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 1.0f);
    EXPECT_EQ(s.Hero().Get(hero::mf_TimeScale), 1.0f);
}

TEST(CameraControl, SlowMotionTriggersForwardTheGameStateRequests)
{
    Scene s([](CameraHost& h) { h.gameState.I(24, 1); });
    AI_EvalFunc_MSGEnable_C(s.host->cameraObject);
    Camera_fnv_SetSlowMoTrigger(s.host->cameraObject, 2);
    EXPECT_EQ(s.C().mb_SlowMoTriggerA + s.C().mb_SlowMoTriggerB, 0) << "which 2 does nothing";
    Camera_fnv_SetSlowMoTrigger(s.host->cameraObject, 0);
    s.Press({});
    AI_tdst_Message* m = AI_EvalFunc_MSGFindId_C(s.host->cameraObject, 117);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->f_Float1, 5.0f);
    EXPECT_EQ(s.C().mb_SlowMoTriggerA, 0);
    EXPECT_EQ(cam::WordOf(s.host->gameStateObject, 24), 0);
}

TEST(CameraControl, WithoutGlobalOrGameStateTheTrackDoesNothingAndSaysSoOncePerLoad)
{
    const auto folder = std::filesystem::temp_directory_path() / ("cam57_log_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const struct
    {
        uint32_t missing;
        const char* text;
    } cases[] = {{0, nullptr},
                 {kGlobalKey, "Camera_trk_Control: no object of key 0x4e000254"},
                 {kGameStateKey, "Camera_trk_Control: no object of key 0xcc00008e"}};
    for (const auto& k : cases)
    {
        ERR_InitLog();
        {
            CameraHost host;
            if (k.missing) host.leaveOut.insert(k.missing);
            host.Load();
            const V at{1, 2, 3};
            AI_EvalFunc_OBJSetPos_C(host.cameraObject, &at);
            host.Frame();
            host.Frame();
            ++WOR_gul_LoadGeneration;  // a new load: said again
            // The camera where this frame's track finds it (the orbit, bound
            // without a zone, moves it).
            const V before = cam::PosOf(host.cameraObject);
            ASSERT_NE(before.x, 0.0f);
            host.Frame();
            EXPECT_EQ(host.C().mv_Position.x, k.missing ? 0.0f : before.x) << std::hex << k.missing;
        }
        ERR_CloseLog();
        std::ifstream in("KOO.LOG");
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t count = 0;
        for (size_t at = 0; k.text && (at = log.find(k.text, at)) != std::string::npos; ++at) ++count;
        EXPECT_EQ(count, k.text ? 2u : 0u) << std::hex << k.missing;
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

TEST(CameraControl, ASpecialViewRequestRunsTheScriptedCameraOnSlotTwo)
{
    Scene s;
    Camera_fnv_RequestSpecialView(s.host->cameraObject, 9);
    EXPECT_EQ(s.C().mb_SpecialViewActive, 0) << "only view 10";
    Camera_fnv_RequestSpecialView(s.host->cameraObject, 10);
    EXPECT_EQ(s.C().mb_SpecialViewActive, 1);
    EXPECT_EQ(s.C().mi_SpecialViewRequest, 10);
    s.Press({7});
    EXPECT_EQ(s.C().mi_SpecialViewStep, 2) << "begun in that frame, running";
    EXPECT_EQ(s.C().mi_CameraState, 0) << "the special view holds the frame";
    s.Press({});
    EXPECT_TRUE(s.host->SlotRuns(2, kSpecialViewCamKey));
    EXPECT_EQ(s.C().mb_SpecialViewActive, 1) << "view 10 runs until the request is cleared";
}
