// A camera zone's constraints and follow settings: the box that keeps the
// camera's point inside the zone, the tie to the zone's reference object
// (an axes mode frees some of the reference's axes), the point to look at,
// and the speeds and rates the follow behaviours read. None changes the
// zone.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include <algorithm>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmath.h"

using namespace cam;

namespace
{
// GetLookAtPoint writes this before it reads the zone, so it is what a caller gets when the zone's
// type or its objects give no point. "No point" is therefore (1, 1, 1), not the zero vector.
constexpr MATH_tdst_Vector kNoLookPoint{1.0f, 1.0f, 1.0f};


// Gates both the box and the tie to the reference: for other zone types ClampToBox and
// ConstrainToReference hand the position back as given.
bool UsesReference(const ZoneVars& z)
{
    return InRange(z.mi_ZoneType, 2, 4);
}

// Exact comparison, so one non-zero component is enough to count as set: (0, 0, 2) is not null.
bool IsNull(const MATH_tdst_Vector& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

/// Components (x, y, z) of the reference position the axes mode keeps.
void LockedAxes(int32_t mode, bool lock[3])
{
    // The row is the mode, the columns are x, y, z in the reference's local space. Mode 0 locks
    // all three axes, 1 to 3 free x, y or z in turn, and 4 to 6 lock just one: z, x, y.
    static constexpr bool kTable[7][3] = {{true, true, true},  {false, true, true}, {true, false, true},
                                          {true, true, false}, {false, false, true}, {true, false, false},
                                          {false, true, false}};
    // The range test must stay ahead of the table access, which it guards. A mode outside the
    // table locks nothing.
    for (int a = 0; a < 3; ++a) lock[a] = InRange(mode, 0, 6) && kTable[mode][a];
}
}  // namespace

void CAM_Zone_fnv_ClampToBox(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out, const MATH_tdst_Vector* position)
{
    *out = *position;
    OnZone(zone, "CAM_Zone_fnv_ClampToBox", [&](ZoneVars& z) {
        if (!UsesReference(z) || z.mb_BoxOn == 0) return;
        // The margin widens the box on both sides: with min 10, max 20 and margin 2 the limits are
        // 8 and 22, so 25 becomes 22 and 5 becomes 8. A negative margin narrows it.
        const float lo[3] = {z.mv_BoxMin.x - z.mv_BoxMargin.x, z.mv_BoxMin.y - z.mv_BoxMargin.y,
                             z.mv_BoxMin.z - z.mv_BoxMargin.z};
        const float hi[3] = {z.mv_BoxMax.x + z.mv_BoxMargin.x, z.mv_BoxMax.y + z.mv_BoxMargin.y,
                             z.mv_BoxMax.z + z.mv_BoxMargin.z};
        float* p[3] = {&out->x, &out->y, &out->z};
        for (int a = 0; a < 3; ++a)
        {
            // The lower limit is tested last, so it wins if a negative margin makes the limits
            // cross.
            if (*p[a] > hi[a]) *p[a] = hi[a];
            if (*p[a] < lo[a]) *p[a] = lo[a];
        }
    });
}

// Works in the reference's local space, so the locked axes turn with the reference: both points
// are converted, the locked components are copied over, and the result goes back to world space.
void CAM_Zone_fnv_ProjectOnReference(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out,
                                     OBJ_tdst_GameObject* reference, const MATH_tdst_Vector* position,
                                     MATH_tdst_Vector* referencePosition, int32_t mode)
{
    *out = *position;
    LayoutTarget<ZoneVars> t(zone, ZoneOf(zone, "CAM_Zone_fnv_ProjectOnReference"));
    // Without a reference there are no axes to project on: the position stays.
    if (!t || !reference) return;
    MATH_tdst_Vector p = AI_EvalFunc_MATHWorldToLocalVector_C(reference, position);
    // referencePosition is input and output: it arrives in world space and leaves in local space.
    // Refill it before another call, or it would be converted twice.
    const MATH_tdst_Vector r = AI_EvalFunc_MATHWorldToLocalVector_C(reference, referencePosition);
    *referencePosition = r;
    bool lock[3];
    LockedAxes(mode, lock);
    // With mode 1, a local position (5, 2, 3) and a local reference (0, 0, 0) give (5, 0, 0): the
    // point slides along the reference's x axis.
    if (lock[0]) p.x = r.x;
    if (lock[1]) p.y = r.y;
    if (lock[2]) p.z = r.z;
    *out = AI_EvalFunc_MATHLocalToWorldVector_C(reference, &p);
}

void CAM_Zone_fnv_ConstrainToReference(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out,
                                       const MATH_tdst_Vector* position)
{
    *out = *position;
    OnZone(zone, "CAM_Zone_fnv_ConstrainToReference", [&](ZoneVars& z) {
        OBJ_tdst_GameObject* reference = AI2C_RefToObject(z.mo_Reference);
        if (!UsesReference(z) || !reference) return;
        // A local copy, because ProjectOnReference overwrites the reference position it is given.
        MATH_tdst_Vector r = PosOf(reference);
        CAM_Zone_fnv_ProjectOnReference(zone, out, reference, position, &r, z.mi_RefAxes);
    });
}

void CAM_Zone_fnv_GetLookAtPoint(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out)
{
    *out = kNoLookPoint;
    OnZone(zone, "CAM_Zone_fnv_GetLookAtPoint", [&](ZoneVars& z) {
        OBJ_tdst_GameObject* look = AI2C_RefToObject(z.mo_LookAtObject);
        OBJ_tdst_GameObject* reference = AI2C_RefToObject(z.mo_Reference);
        // Types 2 and 4 add the target offset to the look-at object, and fall back to the bare
        // reference position without one. Type 3 takes the look-at object without offset and has
        // no fallback.
        if (z.mi_ZoneType == 2 || z.mi_ZoneType == 4)
        {
            if (look)
            {
                const MATH_tdst_Vector at = PosOf(look);
                *out = {at.x + z.mv_TargetOffset.x, at.y + z.mv_TargetOffset.y, at.z + z.mv_TargetOffset.z};
            }
            else if (reference)
                *out = PosOf(reference);
        }
        else if (z.mi_ZoneType == 3 && look)
            *out = PosOf(look);
    });
}

void CAM_Zone_fnv_GetAimPointOffset(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out)
{
    *out = {0.0f, 0.0f, 0.0f};
    OnZone(zone, "CAM_Zone_fnv_GetAimPointOffset", [&](ZoneVars& z) { *out = z.mv_AimPointOffset; });
}

// Hands out the stored reference word, not a resolved object, so the caller still has to resolve
// it and check the result.
void CAM_Zone_fno_GetReference(OBJ_tdst_GameObject* zone, uint32_t* out)
{
    *out = 0;
    OnZone(zone, "CAM_Zone_fno_GetReference", [&](ZoneVars& z) { *out = z.mo_Reference; });
}

void CAM_Zone_fnv_GetMoveSpeed(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out)
{
    *out = {0.0f, 0.0f, 0.0f};
    OnZone(zone, "CAM_Zone_fnv_GetMoveSpeed", [&](ZoneVars& z) { *out = z.mv_MoveSpeed; });
}

void CAM_Zone_fnf_GetMoveAccel(OBJ_tdst_GameObject* zone, float* out)
{
    *out = 0.0f;
    OnZone(zone, "CAM_Zone_fnf_GetMoveAccel", [&](ZoneVars& z) { *out = z.mf_MoveAccel; });
}

void CAM_Zone_fnv_GetStillSpeed(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out)
{
    *out = {0.0f, 0.0f, 0.0f};
    // A zero vector means no speed per axis was set, and mf_Speed then serves all three: 3 gives
    // (3, 3, 3). A partly filled vector such as (0, 0, 2) is returned with its zeros.
    OnZone(zone, "CAM_Zone_fnv_GetStillSpeed", [&](ZoneVars& z) {
        *out = IsNull(z.mv_StillSpeed) ? MATH_tdst_Vector{z.mf_Speed, z.mf_Speed, z.mf_Speed} : z.mv_StillSpeed;
    });
}

void CAM_Zone_fnf_GetStillAccel(OBJ_tdst_GameObject* zone, float* out)
{
    *out = 0.0f;
    OnZone(zone, "CAM_Zone_fnf_GetStillAccel", [&](ZoneVars& z) { *out = z.mf_StillAccel; });
}

void CAM_Zone_fnf_GetOffsetBlendTime(OBJ_tdst_GameObject* zone, float* out, float fallback)
{
    *out = fallback;
    OnZone(zone, "CAM_Zone_fnf_GetOffsetBlendTime", [&](ZoneVars& z) {
        // Zero stands for "not set" and keeps the fallback; a negative time is passed on.
        if (z.mf_OffsetBlendTime != 0.0f) *out = z.mf_OffsetBlendTime;
    });
}

void CAM_Zone_fnf_GetLookFraction(OBJ_tdst_GameObject* zone, float* out, float fallback)
{
    *out = fallback;
    OnZone(zone, "CAM_Zone_fnf_GetLookFraction", [&](ZoneVars& z) {
        // Reads the same mf_Speed that GetStillSpeed spreads over the axes, so changing the field
        // on a zone affects both results.
        if (z.mf_Speed != 0.0f) *out = z.mf_Speed;
    });
}

void CAM_Zone_fnf_GetTurnRate(OBJ_tdst_GameObject* zone, float* out)
{
    *out = 0.0f;
    OnZone(zone, "CAM_Zone_fnf_GetTurnRate", [&](ZoneVars& z) { *out = z.mf_TurnRate; });
}

void CAM_Zone_fnf_GetSightBlendRate(OBJ_tdst_GameObject* zone, float* out, float fallback)
{
    *out = fallback;
    OnZone(zone, "CAM_Zone_fnf_GetSightBlendRate", [&](ZoneVars& z) {
        // Stricter than the blend time above: a negative rate also yields the fallback.
        if (z.mf_SightBlendRate > 0.0f) *out = z.mf_SightBlendRate;
    });
}

void CAM_Zone_fnb_LooksAtHero(OBJ_tdst_GameObject* zone, int32_t* out)
{
    *out = 0;
    OnZone(zone, "CAM_Zone_fnb_LooksAtHero", [&](ZoneVars& z) { *out = z.mb_LookAtHero != 0 ? 1 : 0; });
}
