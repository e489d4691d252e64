// The camera's effects track and rewind behaviour run by the AI pass on the
// kit-built camera: the shake's fades, the head guards, the view request of
// pad action 12 through the camera manager back to the camera's mode, and
// the focale and hero visibility while time is rewound.

#include <gtest/gtest.h>

#include <memory>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFview.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;
using cam::CameraVars;

namespace
{
typedef MATH_tdst_Vector V;
constexpr uint32_t kRewindKey = 0x5500004eu;

// The control track is off, so its hand-overs and bindings do not disturb slot 2 or the camera's
// pose. The content values go in before Load, and one frame has already run when a test gets the
// scene.
struct EffectsScene
{
    explicit EffectsScene(bool managerScripts = false)
    {
        host = std::make_unique<CameraHost>();
        host->cameraScripts = true;
        host->controlTrack = false;
        host->startScripts = managerScripts;
        host->gameState.I(216, 1);  // the alternative camera keys
        host->manager.I(offsetof(cam::ManagerVars, mi_State), 1);
        host->Load();
        cam = host->cameraObject;
        host->Frame();
    }
    // Takes the camera off view 0 while it still exists: a destructor's body runs before the host
    // member is destroyed.
    ~EffectsScene() { AI_EvalFunc_VIEWSetCamera_C(nullptr, 0); }
    CameraVars& C() { return host->C(); }
    void Place(V at, V sight = {0, 1, 0})
    {
        const V up{0, 0, 1};
        AI_EvalFunc_OBJSetPos_C(cam, &at);
        AI_EvalFunc_OBJSetSightUp_C(cam, &sight, &up);
    }
    std::unique_ptr<CameraHost> host;
    OBJ_tdst_GameObject* cam = nullptr;
};
}  // namespace

TEST(CameraEffects, AShakeFadesInAndOutAndStopsAtItsDuration)
{
    EffectsScene s;
    Camera_fnv_StartShake(s.cam, 2.0f, 0.1f, 0.2f, 1, 0.5f, 0.5f);
    ASSERT_EQ(s.C().mb_ShakeOn, 1);
    // Quarter-second frames land on the fade points exactly.
    const struct
    {
        // factor is the share of full amplitude: time / 0.5 while fading in, (2 - time) / 0.5
        // while fading out. At 1.75 s that is 0.25 / 0.5 = 0.5.
        float time, factor;
    } expected[] = {{0.25f, 0.5f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {1.5f, 1.0f}, {1.75f, 0.5f}};
    float t = 0.0f;
    for (const auto& e : expected)
    {
        // t carries over from row to row, so reaching 1.0 takes two frames after 0.5. Steps of
        // 0.25 add up without rounding, which lets the shake time be compared exactly.
        while (t < e.time)
        {
            s.host->world.Frame(0.25f);
            t += 0.25f;
        }
        EXPECT_EQ(s.C().mf_ShakeTime, e.time);
        EXPECT_NEAR(s.C().mf_ShakeSightNow, 0.2f * e.factor, 1e-6f) << "at " << e.time;
        EXPECT_NEAR(s.C().mf_ShakeRollNow, 0.1f * e.factor, 1e-6f) << "at " << e.time;
    }
    s.host->world.Frame(0.25f);
    EXPECT_EQ(s.C().mb_ShakeOn, 0);
    EXPECT_EQ(s.C().mf_ShakeTime, 2.0f);
    const V up = s.C().mv_ShakeUp;
    EXPECT_TRUE(up.x == 0 && up.y == 0 && up.z == 0);
    // The matrix stays finite through the jitter.
    const V sight = cam::SightOf(s.cam);
    EXPECT_TRUE(std::isfinite(sight.x + sight.y + sight.z));
}

TEST(CameraEffects, FadesOfZeroGiveFullAmplitude)
{
    EffectsScene s;
    // A zero fade leaves no ramp to divide by; the factor has to be exactly 1 from the first
    // frame.
    Camera_fnv_StartShake(s.cam, 1.0f, 0.1f, 0.2f, 1, 0.0f, 0.0f);
    s.host->world.Frame(0.25f);
    EXPECT_EQ(s.C().mf_ShakeSightNow, 0.2f);
    s.host->world.Frame(0.5f);
    EXPECT_EQ(s.C().mf_ShakeSightNow, 0.2f);
}

TEST(CameraEffects, TheEffectsTrackPublishesTheFocale)
{
    EffectsScene s;
    AI_EvalFunc_VIEWSetFocale_C(0, 0.8f);
    s.host->Frame();
    EXPECT_EQ(s.C().mf_Focal, 0.8f);
    EXPECT_EQ(s.C().mf_FocalCopy, 0.8f);
    EXPECT_EQ(s.C().mf_FocalBlend, 1.0f);
}

TEST(CameraEffects, TheHeadGuardsActWithinTwoMetresOfTheHead)
{
    // The hero stands at the origin; its head point is 1.5 up.
    const struct
    {
        V at;
        int32_t lifted;
        // The expected heights fit a lift of 2 minus the horizontal distance: 0.5 + (2 - 1.5) =
        // 1.0 and 0.5 + (2 - 0.5) = 2.0. At exactly 2 nothing moves.
        float z;
    } lifts[] = {{{2, 0, 0.5f}, 0, 0.5f}, {{1.5f, 0, 0.5f}, 1, 1.0f}, {{0.5f, 0, 0.5f}, 1, 2.0f}};
    for (const auto& k : lifts)
    {
        EffectsScene s;
        s.Place(k.at);
        int32_t out = -1;
        Camera_fnb_KeepAboveHead(s.cam, &out);
        EXPECT_EQ(out, k.lifted) << k.at.x;
        EXPECT_NEAR(cam::PosOf(s.cam).z, k.z, 1e-6f) << k.at.x;
    }
    const struct
    {
        // The expected sight fits the old one, (0, 1, 0), mixed with the vector to the head by a
        // weight of 2 minus the distance, capped at 1. At 1.5 that is half of (-1.5, 0, 0) plus
        // half of (0, 1, 0), or (-0.75, 0.5, 0); at 0.5 the head direction replaces the old sight.
        // The rows are normalized before comparing.
        V at, sight;
        int32_t turned;
    } turns[] = {{{2, 0, 1.5f}, {0, 1, 0}, 0}, {{1.5f, 0, 1.5f}, {-0.75f, 0.5f, 0}, 1}, {{0.5f, 0, 1.5f}, {-1, 0, 0}, 1}};
    for (const auto& k : turns)
    {
        EffectsScene s;
        s.Place(k.at);
        int32_t out = -1;
        Camera_fnb_LookAtHeadWhenClose(s.cam, &out);
        EXPECT_EQ(out, k.turned) << k.at.x;
        const V want = AI_EvalFunc_MATHNormalizeVector_C(&k.sight), got = cam::SightOf(s.cam);
        EXPECT_NEAR(got.x, want.x, 1e-5f) << k.at.x;
        EXPECT_NEAR(got.y, want.y, 1e-5f) << k.at.x;
    }
}

TEST(CameraEffects, ActionTwelveAsksTheManagerForTheNextViewUnlessActionSevenIsHeld)
{
    EffectsScene s(true);
    const V null{0, 0, 0};
    AI_EvalFunc_MSGSendFull_C(s.host->managerObject, 114, s.host->managerObject, nullptr, &null, &null, 0, 0, 1, 0);
    s.host->Frame();
    ASSERT_EQ(s.host->M().mi_State, 1);

    s.host->Frame({12, 7});
    // The extra frame gives a request time to reach the manager, so an unchanged state means more
    // than a message still waiting.
    s.host->Frame();
    EXPECT_EQ(s.host->M().mi_State, 1) << "action 7 held";

    s.host->Frame({12});
    // The request travels by messages from the camera to the manager and back, so it needs further
    // passes to settle.
    for (int i = 0; i < 3; ++i) s.host->Frame();
    EXPECT_EQ(s.host->M().mi_State, 2);
    AI_tdst_Message* told = AI_EvalFunc_MSGFindId_C(s.host->world.hero, 2);
    ASSERT_EQ(told->l_Id, 2);
    EXPECT_EQ(told->l_Int1, 234);
    EXPECT_EQ(told->l_Int2, 1);
    // The manager told the camera (message 114, value 2); its handler applied mode 2.
    EXPECT_EQ(s.C().mi_RequestedMode, 2);
    // With the control track off, the orbit on slot 2 comes from the mode handler.
    EXPECT_TRUE(s.host->SlotRuns(2, kManualOrbitKey));
}

TEST(CameraEffects, RewindBlendsTheFocaleCopyWithinASecondAndHidesTheHeroAtItsHead)
{
    CameraHost host;
    host.controlTrack = false;
    host.camera.F(offsetof(CameraVars, mf_Focal), 1.0f).F(offsetof(CameraVars, mf_FocalCopy), 2.0f);
    host.Load();
    // The call names a slot but no object; OnCamera makes it act on the camera.
    host.OnCamera([] { AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(AI_ResolveKey('\'', kRewindKey))); });
    const V head{0, 0, 1.45f}, away{0, 0, 2.0f};
    AI_EvalFunc_OBJSetPos_C(host.cameraObject, &head);
    int frames = 0;
    // The loop waits for exact equality, so the blend has to land on 1.0 and not just approach it;
    // the cap of 100 frames ends a run that never gets there.
    while (host.C().mf_FocalCopy != 1.0f && frames < 100)
    {
        host.Frame();
        ++frames;
        EXPECT_LE(host.C().mf_FocalBlend, 1.0f);
    }
    EXPECT_GT(frames, 5) << "blended, not set";
    EXPECT_LE(frames, 50) << "within one second";
    EXPECT_EQ(host.C().mb_AfterRewind, 1);
    EXPECT_EQ(host.world.Vars().Get(hero::b_GlowEnabled), 0) << "0.05 from the head point";
    EXPECT_EQ(AI_EvalFunc_VIEWGetFocale_C(0), 1.0f);
    host.Frame();
    EXPECT_EQ(host.C().mf_FocalBlend, 0.0f) << "equal: the blend starts again";
    // Moves the camera from 0.05 below the head point to 0.5 above it, far enough for the hero to
    // be shown again.
    AI_EvalFunc_OBJSetPos_C(host.cameraObject, &away);
    host.Frame();
    EXPECT_EQ(host.world.Vars().Get(hero::b_GlowEnabled), 1);
}
