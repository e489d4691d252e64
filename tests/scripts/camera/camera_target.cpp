// The target camera run by the AI pass on a kit-built camera: the current
// zone names a focus zone, which holds the camera (when tight) and names
// the object to look at; the camera stick's y zooms within the focus
// zone's focale.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFview.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;
using cam::CameraVars;
using cam::ZoneVars;

namespace
{
typedef MATH_tdst_Vector V;
constexpr uint32_t kTargetCameraKey = 0x55000048u;
constexpr uint32_t kCurrentZoneKey = 0x3d00f301u, kFocusKey = 0x3d00f302u, kLookKey = 0x3d00f303u;
constexpr float kMostFocale = 1.2f;

/// The camera in a zone whose focus zone stands at (0, -6, 2) and looks at
/// an object at (0, 10, 2).
struct TargetScene
{
    explicit TargetScene(bool tight, std::function<void(CameraHost&)> content = {})
    {
        host.controlTrack = false;
        host.AddZone(kLookKey, Words(), {0, 10, 2});
        host.AddZone(kFocusKey,
                     Words()
                         .F(offsetof(ZoneVars, mf_Focale), kMostFocale)
                         .I(offsetof(ZoneVars, mb_TightFollow), tight ? 1 : 0)
                         .O(offsetof(ZoneVars, mo_LookAtObject), kLookKey),
                     {0, -6, 2}, true);
        host.AddZone(kCurrentZoneKey, Words().I(offsetof(ZoneVars, mi_ZoneType), 2).O(offsetof(ZoneVars, mo_FocusObject), kFocusKey));
        if (content) content(host);
        host.Load();
        Camera_fnv_SetCurrentZone(host.cameraObject, host.zones[2]);
        AI_EvalFunc_VIEWSetFocale_C(0, 0.8f);
        host.OnCamera(
            [] { AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(AI_ResolveKey('\'', kTargetCameraKey))); });
    }
    ~TargetScene() { host.SetCameraStick({0, 0, 0}); }
    CameraVars& C() { return host.C(); }
    V Sight() const { return cam::SightOf(host.cameraObject); }
    CameraHost host;
};

void ExpectDirection(const V& got, const V& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

TEST(TargetCamera, TheFocaleStaysBetweenATenthAndTheFocusZonesFocale)
{
    TargetScene s(false);
    s.host.SetCameraStick({0, 1, 0});
    float last = AI_EvalFunc_VIEWGetFocale_C(0);
    for (int i = 0; i < 100; ++i)
    {
        s.host.Frame();
        const float f = AI_EvalFunc_VIEWGetFocale_C(0);
        ASSERT_GE(f, last) << "frame " << i;
        ASSERT_LE(f, kMostFocale) << "frame " << i;
        last = f;
    }
    EXPECT_EQ(last, kMostFocale);
    // Below the tenth: the smallest positive zoom lifts it to 0.1.
    AI_EvalFunc_VIEWSetFocale_C(0, 0.05f);
    s.host.SetCameraStick({0, 0.31f, 0});
    s.host.Frame();
    EXPECT_EQ(AI_EvalFunc_VIEWGetFocale_C(0), 0.1f);
    // A stick at rest leaves it.
    AI_EvalFunc_VIEWSetFocale_C(0, 0.05f);
    s.host.SetCameraStick({0, 0.29f, 0});
    s.host.Frame();
    EXPECT_EQ(AI_EvalFunc_VIEWGetFocale_C(0), 0.05f);
}

TEST(TargetCamera, ANegativeStickZoomsOutOnlyWhileTheHeroHeadIsSeen)
{
    // The world's view has no display: every point projects to screen y 0,
    // below the 0.05 the head must stand above.
    TargetScene s(false);
    s.host.SetCameraStick({0, -1, 0});
    s.host.Frame();
    EXPECT_EQ(AI_EvalFunc_VIEWGetFocale_C(0), 0.8f);
    EXPECT_EQ(s.C().mf_TargetCamTime, 0.0f) << "the stick is input";
    s.host.SetCameraStick({0, 0, 0});
    s.host.Frame();
    s.host.Frame();
    EXPECT_GT(s.C().mf_TargetCamTime, 0.0f) << "time without input";
}

TEST(TargetCamera, ATightFocusZoneHoldsTheCameraLookingAtItsObject)
{
    for (bool tight : {true, false})
    {
        SCOPED_TRACE(tight);
        TargetScene s(tight);
        const V before = cam::PosOf(s.host.cameraObject), sightBefore = s.Sight();
        s.host.Frame();
        if (tight)
        {
            const V at = cam::PosOf(s.host.cameraObject);
            EXPECT_NEAR(at.y, -6.0f, 1e-4f);
            EXPECT_NEAR(at.z, 2.0f, 1e-4f);
            ExpectDirection(s.Sight(), {0, 1, 0}, "toward the look-at object");
            ExpectDirection(s.C().mv_LookAnchorSight, {0, 1, 0}, "kept for the zoom-out turn");
            ExpectDirection(s.C().mv_TargetSight, {0, 1, 0}, "target sight");
        }
        else
        {
            ExpectDirection(cam::PosOf(s.host.cameraObject), before, "the camera does not move");
            ExpectDirection(s.Sight(), sightBefore, "nor turn");
        }
    }
}

TEST(TargetCamera, ZoomingOutBlendsFromTheAnchorSightToTheHero)
{
    // Head focale 0.4, kept focale 1.0; the anchor sight looks along +y from
    // the focus zone; the hero's point stands elsewhere.
    const struct
    {
        float focale, towardHero;  ///< the blend factor expected
    } cases[] = {{1.0f, 0.0f}, {0.7f, 0.5f}, {0.4f, 1.0f}, {0.2f, 1.0f}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.focale);
        TargetScene s(true, [](CameraHost& h) {
            h.camera.F(offsetof(CameraVars, mf_HeadFocal), 0.4f)
                .F(offsetof(CameraVars, mf_SavedFocal), 1.0f)
                .F(offsetof(CameraVars, mf_TransitionProgress), 1.0f)
                .V(offsetof(CameraVars, mv_HeroPosition), {6, -6, 0.55f});
        });
        AI_EvalFunc_VIEWSetFocale_C(0, k.focale);
        s.host.Frame();
        // D: from the camera at (0, -6, 2) to the hero point (6, -6, 2.0) = +x.
        const V anchor{0, 1, 0}, d{1, 0, 0};
        const float w = k.towardHero;
        V want{anchor.x + (d.x - anchor.x) * w, anchor.y + (d.y - anchor.y) * w, 0};
        MATH_NormalizeVectorOrZero(&want, &want);
        ExpectDirection(s.Sight(), want, "blended sight");
        ExpectDirection(s.C().mv_Sight, anchor, "mv_Sight keeps the anchor");
    }
}

TEST(TargetCamera, ANullBlendLeavesTheOrientation)
{
    // The hero point straight behind the camera, half way between the two
    // focales: the anchor sight and the sight to the hero cancel out.
    TargetScene s(true, [](CameraHost& h) {
        h.camera.F(offsetof(CameraVars, mf_HeadFocal), 0.4f)
            .F(offsetof(CameraVars, mf_SavedFocal), 1.0f)
            .F(offsetof(CameraVars, mf_TransitionProgress), 1.0f)
            .V(offsetof(CameraVars, mv_HeroPosition), {0, -12, 0.55f});
    });
    AI_EvalFunc_VIEWSetFocale_C(0, 0.7f);
    s.host.Frame();
    ExpectDirection(s.Sight(), {0, 1, 0}, "the sight the aim gave");
}

TEST(TargetCamera, ManagerStateIsTheWordAtByte12)
{
    CameraHost host;
    host.controlTrack = false;
    host.manager.I(offsetof(cam::ManagerVars, mi_State), 4);
    host.Load();
    int32_t state = -1;
    CAM_Manager_fni_GetState(host.managerObject, &state);
    EXPECT_EQ(state, 4);
    CAM_Manager_fni_GetState(nullptr, &state);
    EXPECT_EQ(state, 0);
}
}  // namespace
