// Camera zone queries: a zone's settings as the cameras read them, and the
// values interpolated along the zone's trajectory. The trajectory runs from
// mf_TrajMin (near end) to mf_TrajMax - 0.2 (far end).

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"

using namespace cam;

namespace
{
// Shared by both interpolating queries below, so that aim offset and aim lift reach their far
// values at the same trajectory position. With mf_TrajMin 2 and mf_TrajMax 10.2 the far end is 10
// and the range 8.
constexpr float kFarMargin = 0.2f;


MATH_tdst_Vector ZoneNull()
{
    return {0.0f, 0.0f, 0.0f};
}
}  // namespace

// Like the other plain getters here, it writes the default before OnZone, so the caller's variable
// holds a defined value even when the lambda does not run.
void CAM_Zone_fnf_GetTrajOffset(OBJ_tdst_GameObject* zone, float* out)
{
    *out = 0.0f;
    OnZone(zone, "CAM_Zone_fnf_GetTrajOffset", [&](ZoneVars& z) { *out = z.mf_TrajOffset; });
}

void CAM_Zone_fnf_GetFocale(OBJ_tdst_GameObject* zone, float* out)
{
    *out = 0.0f;
    OnZone(zone, "CAM_Zone_fnf_GetFocale", [&](ZoneVars& z) { *out = z.mf_Focale; });
}

void CAM_Zone_fni_GetZoneType(OBJ_tdst_GameObject* zone, int32_t* out)
{
    *out = 0;
    OnZone(zone, "CAM_Zone_fni_GetZoneType", [&](ZoneVars& z) { *out = z.mi_ZoneType; });
}

void CAM_Zone_fnv_GetTargetOffset(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out)
{
    *out = ZoneNull();
    OnZone(zone, "CAM_Zone_fnv_GetTargetOffset", [&](ZoneVars& z) { *out = z.mv_TargetOffset; });
}

void CAM_Zone_fnf_GetFocaleSpeed(OBJ_tdst_GameObject* zone, float* out)
{
    *out = 0.0f;
    OnZone(zone, "CAM_Zone_fnf_GetFocaleSpeed", [&](ZoneVars& z) { *out = z.mf_FocaleSpeed; });
}

void CAM_Zone_fnf_GetTransitionStart(OBJ_tdst_GameObject* zone, float* out)
{
    *out = 0.0f;
    OnZone(zone, "CAM_Zone_fnf_GetTransitionStart", [&](ZoneVars& z) { *out = z.mf_TransitionStart; });
}

void CAM_Zone_fnf_GetTransitionAccel(OBJ_tdst_GameObject* zone, float* out)
{
    *out = 0.0f;
    OnZone(zone, "CAM_Zone_fnf_GetTransitionAccel", [&](ZoneVars& z) { *out = z.mf_TransitionAccel; });
}

void CAM_Zone_fnv_GetVector152(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out)
{
    *out = ZoneNull();
    OnZone(zone, "CAM_Zone_fnv_GetVector152", [&](ZoneVars& z) { *out = z.mv_AxisSpeedLimits; });
}

void CAM_Zone_fnf_GetTrajExponent(OBJ_tdst_GameObject* zone, float* out)
{
    *out = 0.0f;
    OnZone(zone, "CAM_Zone_fnf_GetTrajExponent", [&](ZoneVars& z) { *out = z.mf_TrajExponent; });
}

void CAM_Zone_fnf_GetActiveFocale(OBJ_tdst_GameObject* zone, float* out)
{
    *out = 0.0f;
    // The combat value wins only when combat is on and the value is above zero; with combat on and
    // mf_CombatFocale 0 the zone keeps its ordinary mf_Focale.
    OnZone(zone, "CAM_Zone_fnf_GetActiveFocale", [&](ZoneVars& z) {
        *out = z.mb_CombatOn != 0 && z.mf_CombatFocale > 0.0f ? z.mf_CombatFocale : z.mf_Focale;
    });
}

void CAM_Zone_fnv_GetAimOffset(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out)
{
    *out = ZoneNull();
    CameraVars* c = CameraOf(KeyObject(kCameraObjectKey), "CAM_Zone_fnv_GetAimOffset");
    OnZone(zone, "CAM_Zone_fnv_GetAimOffset", [&](ZoneVars& z) {
        const MATH_tdst_Vector& far = z.mv_AimOffsetFar;
        const MATH_tdst_Vector& near = z.mv_AimOffsetNear;
        MATH_tdst_Vector d;
        MATH_SubVector(&d, &far, &near);
        const float top = z.mf_TrajMax - kFarMargin, range = top - z.mf_TrajMin;
        // Without camera variables the near end stands in for the position, which yields the near
        // offset.
        const float p = c ? c->mf_TrajPos : z.mf_TrajMin;
        // Nearly equal offsets need no blend, and a zero range would make the division below
        // divide by zero; both cases settle on the near offset. Past either end the result is
        // clamped. Between them it steps back from far: with ends 2 and 10 and p 4 the scale is
        // -(10 - 4) / 8 = -0.75, a quarter of the way from near to far.
        if (MATH_b_NulVectorWithEpsilon(&d, 0.00001f) || range == 0.0f)
            *out = near;
        else if (p > top)
            *out = far;
        else if (p >= z.mf_TrajMin)
            MATH_AddScaleVector(out, &far, &d, -(top - p) / range);
        else
            *out = near;
    });
}

void CAM_Zone_fnf_GetAimLift(OBJ_tdst_GameObject* zone, float* out, float position, int32_t useCameraObject)
{
    *out = 0.0f;
    OnZone(zone, "CAM_Zone_fnf_GetAimLift", [&](ZoneVars& z) {
        // Zones of any other type keep the 0 written above.
        if (z.mi_ZoneType != 4) return;
        // Exactly -1 asks for the position to be measured here; any other value is used as passed.
        if (position == -1.0f)
        {
            OBJ_tdst_GameObject* camera = KeyObject(kCameraObjectKey);
            CameraVars* c = CameraOf(camera, "CAM_Zone_fnf_GetAimLift");
            if (!c) return;
            MATH_tdst_Vector h;
            Camera_fnv_GetHeroFocusPoint(camera, &h);
            // The distance runs from the hero focus point either to the camera itself or to the
            // end of its transition. Height is left out, and 8 is subtracted: a horizontal
            // distance of 13 gives position 5.
            const MATH_tdst_Vector r = useCameraObject ? PosOf(camera) : c->mv_TransitionEnd;
            MATH_tdst_Vector d{r.x - h.x, r.y - h.y, 0.0f};
            position = MATH_f_NormVector(&d) - 8.0f;
        }
        const float range = z.mf_TrajMax - kFarMargin - z.mf_TrajMin;
        if (range == 0.0f)
        {
            *out = z.mf_AimLiftNear;
            return;
        }
        // Unlike the aim offset this is not clamped, so positions beyond the ends extrapolate.
        // With ends 2 and 10, near lift 1, far lift 3 and position 4, the result is 3 + (1 - 3) *
        // 0.75 = 1.5. A result that is not finite becomes 0.
        const float lift =
            z.mf_AimLiftFar + (z.mf_AimLiftNear - z.mf_AimLiftFar) * (1.0f - (position - z.mf_TrajMin) / range);
        *out = std::isfinite(lift) ? lift : 0.0f;
    });
}

void CAM_Zone_fnb_IsLinked(OBJ_tdst_GameObject* zone, int32_t* out, OBJ_tdst_GameObject* object)
{
    *out = 0;
    OnZone(zone, "CAM_Zone_fnb_IsLinked", [&](ZoneVars& z) {
        // A null object is turned away first, since a link that resolves to null would otherwise
        // compare equal to it.
        if (!object) return;
        for (uint32_t ref : z.mao_LinkedZones)
            if (AI2C_RefToObject(ref) == object) *out = 1;
    });
}
