// The Camera's services to other models: the hero's focus point, the forced
// combat shot, and the companion's questions about the first-person look.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFview.h"
#include "scripts/hero/HeroProcs.h"

using namespace cam;

namespace
{
// The value of mi_CameraState in which the companion query and Camera_fnv_EndLook do their work.
// EndLook puts the state back to 0, so a second call returns at once.
constexpr int32_t kLookState = 1;
/// The screen value of a point that is not on screen.
constexpr float kOffScreen = 2147399936.0f;
}  // namespace

void Camera_fnv_SetUseHeroFocusPoint(OBJ_tdst_GameObject* camera, int32_t flag)
{
    CameraTarget t{camera, "Camera_fnv_SetUseHeroFocusPoint"};
    // An unchanged flag returns here, so repeated calls do not ask for a new transition.
    if (!t || t.C().mb_UseHeroFocusPoint == flag) return;
    t.C().mb_UseHeroFocusPoint = flag;
    // The blend begins at 0.1 of the way; if a transition is already running, its factor is left
    // as it is.
    Camera_fnv_StartTransition(camera, 0.1f);
}

void Camera_fnv_ForceShot(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_ForceShot"};
    if (t) t.C().mb_ForceShot = 1;
}

void Camera_fnb_IsCompanionCentred(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_IsCompanionCentred"};
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1);
    if (!t || !companion || t.C().mi_CameraState != kLookState) return;
    MATH_tdst_Vector p = PosOf(companion), screen{kOffScreen, kOffScreen, 0.0f};
    p.z += 1.5f;
    AI_EvalFunc_VIEWPointToScreen_C(0, &p, &screen);
    // Past this test the point must lie strictly inside the middle half of the screen on both
    // axes: (0.5, 0.3) answers 1, (0.25, 0.5) answers 0.
    if (screen.x >= kOffScreen) return;
    *out = screen.x > 0.25f && screen.x < 0.75f && screen.y > 0.25f && screen.y < 0.75f ? 1 : 0;
}

void Camera_fnv_EndLook(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_EndLook"};
    if (!t || t.C().mi_CameraState != kLookState) return;
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    if (hero) AI_EvalFunc_MSGSendId2_C(hero, 2, 234, 1);
    const MATH_tdst_Vector sight = SightOf(camera);
    int32_t aligned = 0;
    Kaelor_fnv_AlignToCameraSight(hero, &aligned, &sight);
    Camera_fnv_ShowHero(camera, 1);
    CameraVars& c = t.C();
    // The state and the hand-off reason are written before slot 2 gets the transition behaviour.
    c.mi_CameraState = 0;
    c.mi_HandOffReason = 3;
    c.mb_HandOff = 1;
    BindSlot(2, kTransitionKey);
}
