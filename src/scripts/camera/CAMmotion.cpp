// Camera motion, sight and focale: the camera object is placed at once or
// through a transition that eases in (its speed grows by the zone's
// acceleration, so the blend factor grows quadratically) and snaps onto the
// end in the frame the factor passes 1; the sight blends from the
// transition's start sight toward the aim point by the same factor.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFview.h"

using namespace cam;

namespace
{
constexpr float kDefaultAccel = 5.0f;
constexpr float kMaxFocale = 999999.0f;

/// The new focale one step from v toward target.
float FocaleStep(float v, float target, float step)
{
    if (v <= target)
    {
        const float n = v + step;
        return n > target ? target : n < 0.0f ? 0.0f : n;
    }
    const float n = v - step;
    return n > kMaxFocale ? kMaxFocale : n < target ? target : n;
}

/// The head-room lift while the hero hangs (states 4 and 5) and the
/// placement eases.
void UpdateHeadroom(CameraVars& c, float dt)
{
    const int32_t state = HeroState(KeyObject(kHeroKey));
    if (c.mb_InstantPlacement != 0 || (state != 4 && state != 5))
    {
        c.mf_HeadroomLift = 0.0f;
        return;
    }
    MATH_tdst_Vector head = c.mv_HeroPosition, screen{0.0f, 0.0f, 0.0f};
    head.z += 1.5f;
    AI_EvalFunc_VIEWPointToScreen_C(0, &head, &screen);
    const float y = screen.y;
    if (y < 0.0f)
        c.mf_HeadroomLift += dt * 50.0f * std::fabs(y);
    else if (c.mf_HeadroomLift > 0.0f)
        c.mf_HeadroomLift -= dt * 50.0f * std::fabs(y);
    else
        c.mf_HeadroomLift = 0.0f;
}
}  // namespace

void Camera_fnv_SetPosition(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector* position)
{
    CameraTarget t{camera, "Camera_fnv_SetPosition"};
    if (!t) return;
    AI_EvalFunc_OBJSetPos_C(camera, position);
    AI_EvalFunc_COLSetZonesOffset_C(camera, position);
    t.C().mv_Position = *position;
    Camera_fnv_ResetRayCache(camera);
}

void Camera_fnv_StartTransition(OBJ_tdst_GameObject* camera, float startFactor)
{
    CameraTarget t{camera, "Camera_fnv_StartTransition"};
    if (!t) return;
    CameraVars& c = t.C();
    if (c.mb_ZoneJustChanged != 0)
    {
        c.mv_TransitionStart = PosOf(camera);
        c.mv_TransitionStartSight = c.mv_Sight;
    }
    if (c.mb_TransitionActive != 0) return;
    c.mb_TransitionActive = 1;
    c.mv_TransitionStart = PosOf(camera);
    c.mv_TransitionStartSight = c.mv_Sight;
    c.mf_TransitionT = startFactor;
    c.mf_TransitionSpeed = startFactor * UnscaledFrameTime();
}

namespace
{
/// One frame of the running transition toward the target: true while the
/// camera is still on its way (the factor has not passed 1). A transition
/// that is done or starts on the target stops.
bool StepTransition(OBJ_tdst_GameObject* camera, CameraVars& c, const MATH_tdst_Vector& target)
{
    if (c.mb_TransitionActive == 0) return false;
    if (!MATH_b_EqVectorWithEpsilon(&c.mv_TransitionStart, &target, 0.0001f))
    {
        const float dt = UnscaledFrameTime();
        ZoneVars* z = ZoneOf(AI2C_RefToObject(c.mo_CurrentZone), "Camera_fnv_UpdateTransition");
        c.mf_TransitionSpeed += (z ? z->mf_TransitionAccel : kDefaultAccel) * dt;
        c.mf_TransitionT += c.mf_TransitionSpeed * dt;
        c.mf_SightBlend = c.mf_TransitionT;
        // The blend is not clamped: the frame the factor passes 1 overshoots,
        // and the caller's snap puts the camera on the target.
        MATH_tdst_Vector p, d;
        MATH_SubVector(&d, &target, &c.mv_TransitionStart);
        MATH_AddScaleVector(&p, &c.mv_TransitionStart, &d, c.mf_TransitionT);
        AI_EvalFunc_OBJSetPos_C(camera, &p);
        if (c.mf_TransitionT <= 1.0f) return true;
    }
    Camera_fnv_StopTransition(camera);
    return false;
}
}  // namespace

void Camera_fnv_UpdateTransition(OBJ_tdst_GameObject* camera, int32_t* arrived)
{
    *arrived = 0;
    CameraTarget t{camera, "Camera_fnv_UpdateTransition"};
    if (!t) return;
    CameraVars& c = t.C();
    if (StepTransition(camera, c, c.mv_TransitionEnd)) return;
    const MATH_tdst_Vector at = PosOf(camera);
    if (!MATH_b_EqVectorWithEpsilon(&at, &c.mv_TransitionEnd, 0.000001f))
    {
        c.mf_SightBlend = 1.0f;
        AI_EvalFunc_OBJSetPos_C(camera, &c.mv_TransitionEnd);
        return;
    }
    *arrived = 1;
}

void Camera_fnv_MoveTowards(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* out, const MATH_tdst_Vector* target)
{
    *out = *target;
    CameraTarget t{camera, "Camera_fnv_MoveTowards"};
    if (!t) return;
    if (StepTransition(camera, t.C(), *target))
    {
        *out = PosOf(camera);
        return;
    }
    t.C().mf_SightBlend = 1.0f;
    AI_EvalFunc_OBJSetPos_C(camera, target);
}

void Camera_fnv_StopTransition(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_StopTransition"};
    if (!t) return;
    CameraVars& c = t.C();
    c.mb_TransitionActive = 0;
    c.mf_TransitionSpeed = 0.0f;
    c.mf_TransitionT = 1.0f;
    c.mf_SightBlend = 1.0f;
}

void Camera_fnv_ApplySight(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector* aim)
{
    CameraTarget t{camera, "Camera_fnv_ApplySight"};
    if (!t) return;
    CameraVars& c = t.C();
    MATH_tdst_Vector d;
    MATH_SubVector(&d, aim, &c.mv_TransitionEnd);
    d = AI_EvalFunc_MATHNormalizeVector_C(&d);
    c.mv_Sight = AI_EvalFunc_MATHBlendVector_C(&c.mv_TransitionStartSight, &d, c.mf_SightBlend);
    const MATH_tdst_Vector& s = c.mv_Sight;
    if ((s.x == 0.0f && s.y == 0.0f && s.z == 0.0f) || !std::isfinite(s.x + s.y + s.z)) return;
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSetSightUp_C(camera, &c.mv_Sight, &up);
}

void Camera_fnv_UpdateSight(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_UpdateSight"};
    if (!t) return;
    CameraVars& c = t.C();
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    MATH_tdst_Vector offset, aim, o;
    Camera_fnv_GetTargetOffset(camera, &offset, &c.mv_DefaultTargetOffset);
    MATH_SubVector(&aim, &c.mv_PrevFollowPoint, &offset);
    CAM_Zone_fnv_GetAimOffset(zone, &o);
    ZoneVars* z = ZoneOf(zone, "Camera_fnv_UpdateSight");
    if (z && z->mb_AimOffsetLocal != 0)
        o = AI_EvalFunc_MATHLocalToWorldVector_C(AI2C_RefToObject(c.mo_TrackedActor), &o);
    MATH_AddVector(&aim, &aim, &o);
    UpdateHeadroom(c, UnscaledFrameTime());
    aim.z += c.mf_HeadroomLift;
    float lift = 0.0f;
    CAM_Zone_fnf_GetAimLift(zone, &lift, -1.0f, 0);
    aim.z += lift;
    Camera_fnv_ApplySight(camera, &aim);
}

void Camera_fnv_UpdateFocale(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_UpdateFocale"};
    if (!t) return;
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(t.C().mo_CurrentZone);
    ZoneVars* z = ZoneOf(zone, "Camera_fnv_UpdateFocale");
    if (!z) return;
    const float v = AI_EvalFunc_VIEWGetFocale_C(0);
    float target = 0.0f;
    if (InCombat())
        CAM_Zone_fnf_GetActiveFocale(zone, &target);
    else
        CAM_Zone_fnf_GetFocale(zone, &target);
    if (target == v) return;
    AI_EvalFunc_VIEWSetFocale_C(0, FocaleStep(v, target, UnscaledFrameTime() * z->mf_FocaleSpeed));
}
