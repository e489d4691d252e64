// The camera's start-up and its message handler, run by the AI pass on the
// kit-built camera that starts itself (init on slot 0, start on event 5):
// what start-up sets, what each message does, and the requests it drops.

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;
using cam::CameraVars;
using cam::ZoneVars;

namespace
{
typedef MATH_tdst_Vector V;
// The first key is a zone of type 4, the second a zone of type 2, and the third a plain object
// that is no zone, used for requests that must be dropped.
constexpr uint32_t kMessageZoneKey = 0x3d00f001u, kMessageOtherZoneKey = 0x3d00f002u, kMessagePlainKey = 0x3d00f0a0u;

// A loaded world whose camera runs its own scripts and has already had its first frame, so the
// message handler is bound when a test sends its first message.
struct MessageScene
{
    // The defaults suit most tests: manager state 1 lets shakes through, and setting 2, stored in
    // the GameState at offset 284, gives both shot chances 0.5.
    explicit MessageScene(int32_t managerState = 1, int32_t setting = 2)
    {
        host = std::make_unique<CameraHost>();
        host->cameraScripts = true;
        host->controlTrack = false;
        host->camera.F(offsetof(CameraVars, mf_DefaultFocale), 1.3f);
        host->gameState.I(284, setting);
        host->manager.I(offsetof(cam::ManagerVars, mi_State), managerState);
        host->AddZone(kMessageZoneKey, Words().I(offsetof(ZoneVars, mi_ZoneType), 4));
        host->AddZone(kMessageOtherZoneKey, Words().I(offsetof(ZoneVars, mi_ZoneType), 2));
        host->AddObject(kMessagePlainKey, 64, Words());
        host->AddFightManager();
        host->Load();
        cam = host->cameraObject;
        // This frame runs the camera's init, which binds the handler to slot 0. Without it the
        // first message of a test would meet the init instead.
        host->Frame();
    }
    // The time scale and the camera of view 0 are set through global calls and not held by the
    // host. They are put back here, while the camera object still exists, as members are destroyed
    // only after this body.
    ~MessageScene()
    {
        AI_EvalFunc_TIMESetScale_C(1.0f);
        AI_EvalFunc_VIEWSetCamera_C(nullptr, 0);
    }
    CameraVars& C() { return host->C(); }
    /// A message to the camera, handled in the next frame.
    void Send(int32_t id, int32_t v3 = 0, int32_t v4 = 0, V v1 = {0, 0, 0}, V v2 = {0, 0, 0}, float f1 = 0,
              float f2 = 0, OBJ_tdst_GameObject* second = nullptr)
    {
        // Nothing is handled until the next Frame. Messages sent before the same frame are handled
        // newest first, so the one sent first has the last word.
        AI_EvalFunc_MSGSendFull_C(cam, id, host->managerObject, second, &v1, &v2, f1, f2, v3, v4);
    }
    std::unique_ptr<CameraHost> host;
    OBJ_tdst_GameObject* cam = nullptr;
};

// Exact comparison is right here, because the handler is expected to store the vectors as sent,
// without arithmetic.
bool Eq(const V& a, const V& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
}  // namespace

TEST(CameraStart, TheCameraBecomesViewZerosAndTakesItsMessagesOnSlotZero)
{
    // The host is built by hand because MessageScene already runs a frame, and this test has to
    // see the camera between its start and its init.
    CameraHost host;
    host.cameraScripts = true;
    host.controlTrack = false;
    host.camera.F(offsetof(CameraVars, mf_DefaultFocale), 1.3f);
    host.gameState.I(284, 2);
    host.Load();
    // The start ran on event 5: view 0, its focale and the message to itself.
    EXPECT_EQ(AI_EvalFunc_VIEWGetCamera_C(0), host.cameraObject);
    EXPECT_FLOAT_EQ(AI_EvalFunc_VIEWGetFocale_C(0), 1.3f);
    AI_tdst_Message* own = AI_EvalFunc_MSGFindId_C(host.cameraObject, 110);
    ASSERT_EQ(own->l_Id, 110);
    EXPECT_EQ(AI_ValueToObject(own->ul_Sender), host.cameraObject);
    // The first frame runs the init, which binds the handler; the handler
    // takes message 110 and drops it.
    host.Frame();
    EXPECT_TRUE(host.SlotRuns(0, 0xb60024e0u));
    EXPECT_EQ(host.C().mb_InstantPlacement, 1);
    // Message 110 is still waiting after the init frame's binding can be relied on, so a second
    // frame is run before the queue is expected to be empty.
    host.Frame();
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(host.cameraObject), 0);
    // The GameState's setting 2 gave the shot chances.
    EXPECT_EQ(host.C().mf_SpecialViewChanceA, 0.5f);
    EXPECT_EQ(host.C().mf_SpecialViewChanceB, 0.5f);
    // There is no MessageScene to do this, so view 0 lets go of the camera before the host is
    // destroyed.
    AI_EvalFunc_VIEWSetCamera_C(nullptr, 0);
}

TEST(CameraStart, SpecialViewSettingsGiveTheShotChances)
{
    const struct
    {
        int32_t setting;
        float a, b;
    } cases[] = {{0, 0, 0}, {1, 0.25f, 0.175f}, {2, 0.5f, 0.5f}, {3, 0.85f, 0.85f}, {4, 0.85f, 0.85f}};
    // Starting from setting 3 makes the first case meaningful: its zeros must replace 0.85 and
    // cannot be left over from a fresh camera.
    MessageScene s(1, 3);
    for (const auto& k : cases)
    {
        // One call has to update both places, the word in the GameState and the camera's two
        // chances. Settings 3 and 4 give the same chances but are stored as different numbers.
        Camera_fnv_SetSpecialViewSetting(s.cam, k.setting);
        EXPECT_EQ(cam::WordOf(s.host->gameStateObject, 284), k.setting);
        EXPECT_EQ(s.C().mf_SpecialViewChanceA, k.a) << "setting " << k.setting;
        EXPECT_EQ(s.C().mf_SpecialViewChanceB, k.b) << "setting " << k.setting;
    }
}

TEST(CameraMessages, AutoTurnAndHeroMovedInTurn)
{
    MessageScene s;
    // The first integer of message 2 chooses the request: 206 is an auto turn with its direction
    // and centre in the two vectors, and 207 reports that the hero moved.
    s.Send(2, 206, 0, {1, 0, 0}, {0, 0, 2});
    s.host->Frame();
    EXPECT_EQ(s.C().mb_AutoTurnRequest, 1);
    EXPECT_EQ(s.C().mb_HeroMovedInTurn, 0);
    EXPECT_TRUE(Eq(s.C().mv_AutoTurnDir, {1, 0, 0}));
    EXPECT_TRUE(Eq(s.C().mv_AutoTurnCentre, {0, 0, 2}));
    // Both in one frame: the most recent is handled first, so the one sent
    // first decides.
    s.Send(2, 207);
    s.Send(2, 206, 0, {0, 1, 0});
    s.host->Frame();
    EXPECT_EQ(s.C().mb_HeroMovedInTurn, 1);
    // In the opposite order 207 is handled first and sets the flag, then 206 clears it, so it ends
    // at 0 although it was 1 before the frame.
    s.Send(2, 206, 0, {0, 1, 0});
    s.Send(2, 207);
    s.host->Frame();
    EXPECT_EQ(s.C().mb_HeroMovedInTurn, 0);
}

TEST(CameraMessages, SpecialViewRequestsAreDroppedWhileOneRunsOrTheHoldRuns)
{
    const struct
    {
        // For message 2 with 217 the second integer decides the kind: 0 gives 1 and 5 gives 2.
        // Message 120 gives kind 7.
        int32_t id, v3, v4, kind;
    } cases[] = {{2, 217, 0, 1}, {2, 217, 5, 2}, {120, 1, 0, 7}};
    for (const auto& k : cases)
    {
        // Each case needs its own scene, because the special view started by one would block the
        // request of the next.
        MessageScene s;
        s.Send(k.id, k.v3, k.v4, {1, 2, 3}, {4, 5, 6});
        s.host->Frame();
        EXPECT_EQ(s.C().mb_SpecialViewActive, 1) << k.kind;
        EXPECT_EQ(s.C().mi_SpecialViewRequest, k.kind);
        // Message 120 carries the point first and the direction second, the other way round from
        // 217. With {1, 2, 3} and {4, 5, 6} sent, kind 7 therefore stores {4, 5, 6} as the
        // direction.
        const V dir = k.kind == 7 ? V{4, 5, 6} : V{1, 2, 3}, point = k.kind == 7 ? V{1, 2, 3} : V{4, 5, 6};
        EXPECT_TRUE(Eq(s.C().mv_SpecialViewDir, dir)) << k.kind;
        EXPECT_TRUE(Eq(s.C().mv_SpecialViewPoint, point)) << k.kind;
        if (k.kind == 7)
        {
            EXPECT_EQ(s.C().mb_SpecialViewZoom, 1);
        }

        // A second request while the first runs changes nothing.
        s.Send(2, 217, 0, {9, 9, 9}, {9, 9, 9});
        s.host->Frame();
        EXPECT_EQ(s.C().mi_SpecialViewRequest, k.kind);
        EXPECT_TRUE(Eq(s.C().mv_SpecialViewDir, dir));
    }

    // Mode 4 binds the hold: no special view starts.
    MessageScene hold;
    hold.Send(114, 4);
    hold.host->Frame();
    ASSERT_TRUE(hold.host->SlotRuns(2, kHoldKey));
    // The same message started a special view in the cases above, so only the hold can be what
    // stops it here.
    hold.Send(120, 0, 0, {1, 2, 3}, {4, 5, 6});
    hold.host->Frame();
    EXPECT_EQ(hold.C().mb_SpecialViewActive, 0);
}

TEST(CameraMessages, SpecialViewEightNeedsAReadyHeroAndTakesItsControls)
{
    MessageScene s;
    auto hero = s.host->world.Vars();
    // State and input are made ready but the sword is not, so the first request fails on the sword
    // alone.
    hero.Set(hero::mi_BhvState, 3);
    hero.Set(hero::mb_InputEnabled, 1);
    s.Send(121);
    s.host->Frame();
    EXPECT_EQ(s.C().mb_SpecialViewActive, 0) << "the sword is sheathed";
    hero.Set(hero::mb_SwordDrawn, 1);
    // A dropped request is not kept for later, so it has to be sent again once the hero is ready.
    s.Send(121);
    s.host->Frame();
    EXPECT_EQ(s.C().mb_SpecialViewActive, 1);
    EXPECT_EQ(s.C().mi_SpecialViewRequest, 8);
    EXPECT_EQ(hero.Get(hero::b_ControlsEnabled), 0);
    int32_t none = -1;
    Camera_fnb_NoSpecialView8(s.cam, &none);
    EXPECT_EQ(none, 0);
}

TEST(CameraMessages, ResetLeavesNoZonesNoRequestsAndModeZero)
{
    MessageScene s;
    s.Send(114, 1);
    s.host->Frame();
    s.Send(112, 0, 0, {}, {}, 0, 0, s.host->zones[0]);
    s.host->Frame();
    // Zone and mode must really be set first, or the zeros after the reset would prove nothing.
    ASSERT_EQ(s.C().mo_CurrentZone, CameraHost::Ref(s.host->zones[0]));
    ASSERT_EQ(s.C().mi_CurrentMode, 1);

    // The reset sent first, the zone request after it: the request is
    // handled first and the reset clears it in the same frame.
    s.Send(7, 5);
    // This names the other zone, so a request that outlived the reset would show up as a reference
    // in the checks below.
    s.Send(113, 0, 0, {}, {}, 0, 0, s.host->zones[1]);
    s.host->Frame();
    EXPECT_EQ(s.C().mo_CurrentZone, 0u);
    EXPECT_EQ(s.C().mo_PreviousZone, 0u);
    EXPECT_EQ(s.C().mb_ZoneRequested, 0);
    for (uint32_t r : s.C().mao_ZoneRequests) EXPECT_EQ(r, 0u);
    EXPECT_EQ(s.C().mi_RequestedMode, 0);
    EXPECT_EQ(s.C().mi_CurrentMode, 0);
    EXPECT_FALSE(s.host->SlotRuns(3, kZoneChangeKey));
}

TEST(CameraMessages, CutAndRequestNameAZoneOrAreDropped)
{
    MessageScene s;
    // A real zone is made current first, so that a bad request which cleared it would be noticed.
    s.Send(112, 0, 0, {}, {}, 0, 0, s.host->zones[1]);
    s.host->Frame();
    EXPECT_EQ(s.C().mo_CurrentZone, CameraHost::Ref(s.host->zones[1]));

    // The cast gives both list entries the same pointer type, without which the type of the list
    // could not be deduced from nullptr.
    for (OBJ_tdst_GameObject* bad : {static_cast<OBJ_tdst_GameObject*>(nullptr), s.host->world.Other(kMessagePlainKey)})
    {
        s.Send(112, 0, 0, {}, {}, 0, 0, bad);
        s.Send(113, 0, 0, {}, {}, 0, 0, bad);
        s.host->Frame();
        EXPECT_EQ(s.C().mo_CurrentZone, CameraHost::Ref(s.host->zones[1]));
        for (uint32_t r : s.C().mao_ZoneRequests) EXPECT_EQ(r, 0u);
    }
}

TEST(CameraMessages, ModeMessageBindsTheModesBehaviour)
{
    const struct
    {
        int32_t mode;
        uint32_t behaviour;
    } cases[] = {{2, kManualOrbitKey}, {3, 0x08002787u}, {4, kHoldKey}};
    for (const auto& k : cases)
    {
        // A fresh scene per mode means the behaviour found in slot 2 was bound from the start-up
        // state and not by the previous mode.
        MessageScene s;
        s.Send(114, k.mode);
        s.host->Frame();
        EXPECT_EQ(s.C().mi_RequestedMode, k.mode);
        EXPECT_EQ(s.C().mi_CurrentMode, k.mode);
        EXPECT_TRUE(s.host->SlotRuns(2, k.behaviour)) << "mode " << k.mode;
    }
}

TEST(CameraMessages, TheHoldRebindsOnceTheModeIsNoLongerFour)
{
    MessageScene s;
    s.Send(114, 4);
    s.host->Frame();
    ASSERT_TRUE(s.host->SlotRuns(2, kHoldKey));
    // A sight set by hand makes the hold visible at work: while mode 4 lasts, its frame must bring
    // this back to zero and leave slot 2 as it is.
    s.C().mv_Sight = {0, 1, 0};
    s.host->Frame();
    EXPECT_TRUE(Eq(s.C().mv_Sight, {0, 0, 0}));
    EXPECT_TRUE(s.host->SlotRuns(2, kHoldKey));
    s.Send(114, 2);
    s.host->Frame();
    EXPECT_TRUE(s.host->SlotRuns(2, kManualOrbitKey));
}

TEST(CameraMessages, ShakeOnlyInManagerStateOneAndWithoutForceOnlyWhenNoneRuns)
{
    MessageScene off(2);
    // The first vector holds duration, roll amplitude and sight amplitude, and the x of the second
    // holds the force. This scene's manager is in state 2, so the shake is dropped.
    off.Send(115, 0, 0, {2, 0.1f, 0.2f}, {0, 0.5f, 0.5f});
    off.host->Frame();
    EXPECT_EQ(off.C().mb_ShakeOn, 0);

    MessageScene s;
    s.Send(115, 0, 0, {2, 0.1f, 0.2f}, {0, 0.5f, 0.5f});
    s.host->Frame();
    ASSERT_EQ(s.C().mb_ShakeOn, 1);
    EXPECT_EQ(s.C().mf_ShakeDuration, 2.0f);
    EXPECT_EQ(s.C().mf_ShakeRollAmp, 0.1f);
    EXPECT_EQ(s.C().mf_ShakeSightAmp, 0.2f);
    // Without force the running shake stays; a force of 0.9 is 0 (truncated).
    s.Send(115, 0, 0, {5, 1, 1}, {0.9f, 0, 0});
    s.host->Frame();
    EXPECT_EQ(s.C().mf_ShakeDuration, 2.0f);
    // 1.5 truncates to 1, which counts as a force, so the new duration 5 replaces the running 2.
    s.Send(115, 0, 0, {5, 1, 1}, {1.5f, 0, 0});
    s.host->Frame();
    EXPECT_EQ(s.C().mf_ShakeDuration, 5.0f);
    EXPECT_LT(s.C().mf_ShakeTime, 0.05f) << "restarted";
    // A force beyond the integers (or no number at all) truncates to the
    // processor's indefinite integer: a force, so the shake restarts.
    const float beyond[] = {3.0e9f, -3.0e9f, std::numeric_limits<float>::quiet_NaN()};
    // The duration grows by one per pass, 6, 7, 8, so each restart is told apart from the one
    // before it.
    float duration = 6.0f;
    for (float force : beyond)
    {
        s.Send(115, 0, 0, {duration, 1, 1}, {force, 0, 0});
        s.host->Frame();
        EXPECT_EQ(s.C().mf_ShakeDuration, duration) << force;
        duration += 1.0f;
    }
}

TEST(CameraMessages, SlowMotionStartsAndStopsUnlessTheFightRunsItsOwn)
{
    MessageScene s;
    OBJ_tdst_GameObject* fights = s.host->world.Other(0x08002717u);
    // With the fight's own slow motion on, the request for 3 seconds at 0.5 must leave both the
    // duration and the time scale untouched.
    Fight_Manager_fnv_SetSlowMotion(fights, s.host->managerObject, 1);
    s.Send(117, 0, 0, {}, {}, 3.0f, 0.5f);
    s.host->Frame();
    EXPECT_EQ(s.C().mf_SlowMotionDuration, 0.0f);
    EXPECT_EQ(s.C().mb_SlowMotionStopped, 1);
    EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 1.0f);

    Fight_Manager_fnv_SetSlowMotion(fights, s.host->managerObject, 0);
    s.Send(117, 0, 0, {}, {}, 3.0f, 0.0f);
    s.host->Frame();
    EXPECT_EQ(s.C().mf_SlowMotionDuration, 3.0f);
    EXPECT_EQ(s.C().mb_SlowMotionStopped, 0);
    EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 0.25f) << "no scale given: 0.25";

    // Message 118 ends the slow motion early: the duration of 3 goes back to 0 with the stop flag
    // set.
    s.Send(118);
    s.host->Frame();
    EXPECT_EQ(s.C().mb_SlowMotionStopped, 1);
    EXPECT_EQ(s.C().mf_SlowMotionDuration, 0.0f);
    // The hero's end of slow motion puts the scale and its own factor back.
    EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 1.0f);
    EXPECT_EQ(s.host->world.Vars().Get(hero::mf_TimeScale), 1.0f);
}

TEST(CameraMessages, BackToFollowShowsTheHeroAndRebindsTheMode)
{
    MessageScene s;
    s.Send(114, 1);
    s.Send(112, 0, 0, {}, {}, 0, 0, s.host->zones[0]);
    s.host->Frame();
    // The hero is hidden first, so the glow found enabled afterwards shows that the message
    // brought it back.
    Camera_fnv_ShowHero(s.cam, 0);
    // Message 7 chooses by its first integer: 2 returns to the follow camera and keeps the mode,
    // while 5 is the full reset. Mode 1 with a zone of type 4 is why the free camera is expected
    // in slot 2.
    s.Send(7, 2);
    s.host->Frame();
    EXPECT_EQ(s.C().mi_CameraState, 0);
    EXPECT_EQ(s.host->world.Vars().Get(hero::b_GlowEnabled), 1);
    EXPECT_TRUE(s.host->SlotRuns(2, kFreeCamKey)) << "the follow key has no body: the mode's behaviour";
}

TEST(CameraMessages, WatchCompanionOnlyInAFreeCameraZone)
{
    // Zone 0 has type 4, the free camera, and zone 1 has type 2, so the same message must set the
    // flag only in the first pass.
    for (size_t zone : {0u, 1u})
    {
        MessageScene s;
        s.Send(112, 0, 0, {}, {}, 0, 0, s.host->zones[zone]);
        s.host->Frame();
        s.Send(116);
        // The message track alone: in the same frame the free camera's own
        // watch drops the flag again, as no companion is on screen here.
        s.host->OnCamera([] { Camera_trk_ProcessMessages(); });
        EXPECT_EQ(s.C().mb_WatchCompanion, zone == 0 ? 1 : 0);
    }
}
