// Small geometry, timing and world-query procedures the hero's behaviours and
// other models' scripts call. Answers that find nothing are values, not
// failures: the point (100000, 100000, 100000), material -1, the null
// direction.

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/encounters/objects/ObjectAliases.h"
#include "scripts/encounters/EncounterAliases.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
// Answers questions about geometry, timing and surroundings for the hero, and carries out a few
// small actions such as attaching him to a carrier. Procedures with an output write a neutral
// answer first, then look the hero up through Target and leave that answer standing if this fails.
// Those that need the camera, the ray caster or the pushable model refresh the shared g_Refs
// before using it. The two material probes store their result in the hero's variables and are
// limited in how often they cast a ray.
constexpr uint32_t kPushableModelKey = 0xb6002471u;

// References resolved from keys and kept between calls. RayHits and the other users read them as
// they are, so a procedure must call Refresh before it relies on them.
struct Refs
{
    AI2C_KeyCache cache;
    uint32_t camera = 0, caster = 0, self = 0, pushable = 0;
    /// AI time of the last wall material probe (one hero; a new world
    /// forgets it).
    float wallProbeTime = -1000.0f;
    void Refresh()
    {
        // While the cache is still valid nothing is resolved again and the probe time is kept.
        if (!cache.Refresh()) return;
        // Far enough in the past that the first wall probe is not held back by the time limit.
        wallProbeTime = -1000.0f;
        // The type character goes with the later use: '(' for keys read back as objects, '*' for
        // the one read back as a model.
        camera = AI_ResolveKey('(', kCameraKey);
        caster = AI_ResolveKey('(', kCasterKey);
        self = AI_ResolveKey('(', kHeroObjectKey);
        pushable = AI_ResolveKey('*', kPushableModelKey);
    }
};
Refs g_Refs;

// Returns a + k * b, so a k of -1 gives the difference a - b, as most of the geometry below uses
// it.
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// A collision ray of the ray caster with the hero's filter mask, skipping
/// the hero's own object.
bool RayHits(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray)
{
    // The ray is an offset from the start point, not an end point; its length is the reach of the
    // probe.
    return AI_EvalFunc_COLRayCastEx_C(AI2C_RefToObject(g_Refs.caster), &from, &ray, -1, 0, 0, 1,
                                      AI_EvalFunc_COLGetFilterMask_C(hero), AI2C_RefToObject(g_Refs.self)) != nullptr;
}

bool AnyProbeHits(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector (&origins)[4], const MATH_tdst_Vector& dir)
{
    for (const MATH_tdst_Vector& o : origins)
        if (RayHits(hero, o, dir)) return true;
    return false;
}
}  // namespace

void Kaelor_fnv_SetFocusPoint(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* point)
{
    Target t(obj, "Kaelor_fnv_SetFocusPoint");
    if (!t || !point) return;
    g_Refs.Refresh();
    // A null vector switches the hero's focus point off in the camera. It is stored all the same,
    // so GetFocusPoint then returns null too.
    Camera_fnv_SetUseHeroFocusPoint(AI2C_RefToObject(g_Refs.camera), AI_EvalFunc_MATHIsNullVector_C(point) ? 0 : 1);
    t.V().Set(v_FocusPoint, *point);
}

void Kaelor_fnv_GetFocusPoint(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out)
{
    *out = {0, 0, 0};
    Target t(obj, "Kaelor_fnv_GetFocusPoint");
    if (t) *out = t.V().Get(v_FocusPoint);
}

void Kaelor_fn_vSegmentPlaneIntersection(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, const MATH_tdst_Vector* p,
                                         const MATH_tdst_Vector* n, const MATH_tdst_Vector* a,
                                         const MATH_tdst_Vector* b)
{
    *out = kNoPoint;
    Target t(obj, "Kaelor_fn_vSegmentPlaneIntersection");
    if (!t) return;
    const float d = Dot(Add(*b, *a, -1.0f), *n);
    // The segment runs parallel to the plane or has no length. The answer is kNoPoint even if it
    // lies in the plane, and the division below is avoided.
    if (AI_EvalFunc_MATHIsNearlyZero_C(d)) return;
    // The crossing as a fraction of the way from a to b. For a segment from height 0 to 4 and a
    // level plane at height 1, k is 1 / 4 = 0.25. Both end points count as hits.
    const float k = Dot(Add(*p, *a, -1.0f), *n) / d;
    if (k < 0.0f || k > 1.0f) return;
    *out = {(1.0f - k) * a->x + k * b->x, (1.0f - k) * a->y + k * b->y, (1.0f - k) * a->z + k * b->z};
}

// Looks for a clear way along dir, then along its reverse, with four parallel rays. The caller's
// dir is changed: it comes back with length 1.2, and reversed if the first way was blocked. If
// both ways are blocked, the answer stays the null vector.
void Kaelor_fn_vFindFreeDirection(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, const MATH_tdst_Vector* pos,
                                  MATH_tdst_Vector* dir, const MATH_tdst_Vector* up)
{
    *out = {0, 0, 0};
    Target t(obj, "Kaelor_fn_vFindFreeDirection");
    if (!t) return;
    g_Refs.Refresh();
    const MATH_tdst_Vector zAxis{0, 0, 1};
    // Taken before dir is stretched to 1.2; afterwards the side offset would grow with it. The
    // offset is 0.35 for a level dir of length 1.
    MATH_tdst_Vector s = AI_EvalFunc_MATHCrossProduct_C(dir, &zAxis);
    s = {s.x * 0.35f, s.y * 0.35f, s.z * 0.35f};
    // One pair of rays near head height and one near the feet, so both low and high obstacles are
    // noticed.
    const MATH_tdst_Vector high = Add(*pos, *up, 1.8f), low = Add(*pos, *up, 0.2f);
    const MATH_tdst_Vector origins[4] = {Add(high, s), Add(high, s, -1.0f), Add(low, s), Add(low, s, -1.0f)};
    AI_EvalFunc_MATHSetVectorNorm_C(dir, 1.2f);
    if (!AnyProbeHits(t.Obj(), origins, *dir))
    {
        *out = AI_EvalFunc_MATHNormalizeVector_C(dir);
        return;
    }
    *dir = {-dir->x, -dir->y, -dir->z};
    // The origins are reused: reversing dir only swaps left and right, and the same four points
    // serve.
    if (!AnyProbeHits(t.Obj(), origins, *dir)) *out = AI_EvalFunc_MATHNormalizeVector_C(dir);
}

// Blends from min to max: a coef of 0.25 between 2 and 6 gives 3. Equal bounds are accepted and
// give that bound. Refused input is logged and answered with 0, which can also be a valid result.
void Kaelor_fn_fGetCoefNormWithBoundary(OBJ_tdst_GameObject* obj, float* out, float coef, float min, float max)
{
    *out = 0.0f;
    Target t(obj, "Kaelor_fn_fGetCoefNormWithBoundary");
    if (!t) return;
    if (coef < 0.0f || coef > 1.0f)
    {
        ERR_LogPrintf("Kaelor->fn_fGetCoefNormWithBoundary : f_NormCoef is not normalised\n");
        return;
    }
    if (min > max)
    {
        ERR_LogPrintf("Kaelor->fn_fGetCoefNormWithBoundary : f_Min > f_Max\n");
        return;
    }
    *out = min + coef * (max - min);
}

void Kaelor_fn_fGetDistanceRatio(OBJ_tdst_GameObject* obj, float* out, OBJ_tdst_GameObject* object)
{
    *out = 0.0f;
    Target t(obj, "Kaelor_fn_fGetDistanceRatio");
    if (!t || !object) return;
    // Held to at least 3, so the lower bound of the second clamp never exceeds its upper one,
    // which std::clamp requires.
    const float m = std::clamp(AI_EvalFunc_MDF20GetLength_C(object), 3.0f, 10.0f);
    MATH_tdst_Vector a, b;
    AI_EvalFunc_OBJGetPos_C(t.Obj(), &a);
    AI_EvalFunc_OBJGetPos_C(object, &b);
    // With a length of 6, a distance of 8 is cut to 6 and gives 0.6, while a distance of 1 is
    // raised to 3 and gives 0.3. A result of 0 therefore means there was no object or no hero.
    const MATH_tdst_Vector d = Add(b, a, -1.0f);
    *out = std::clamp(std::sqrt(Dot(d, d)), 3.0f, m) / 10.0f;
}

void Kaelor_fn_fGetTimeToTravelAtSpeed(OBJ_tdst_GameObject* obj, float* out, float distance, float speed)
{
    *out = 0.0f;
    Target t(obj, "Kaelor_fn_fGetTimeToTravelAtSpeed");
    if (!t) return;
    if (distance < 0.0f)
    {
        ERR_LogPrintf("Kaelor->fn_fGetTimeToTravelAtSpeed : f_Distance is < 0\n");
        return;
    }
    // Also turns away zero and negative speeds, so the division cannot blow up or change sign.
    if (speed < 0.001f)
    {
        ERR_LogPrintf("Kaelor->fn_fGetTimeToTravelAtSpeed : f_Speed is < 0.001\n");
        return;
    }
    *out = distance / speed;
}

void Kaelor_fn_vGetPerpendicularDir(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, MATH_tdst_Vector* a,
                                    MATH_tdst_Vector* b)
{
    *out = {0, 0, 0};
    Target t(obj, "Kaelor_fn_vGetPerpendicularDir");
    if (!t) return;
    // Flattens the caller's own vectors, not copies: both come back with z at 0.
    a->z = 0.0f;
    b->z = 0.0f;
    const MATH_tdst_Vector d = Add(*b, *a, -1.0f), zAxis{0, 0, 1};
    // A quarter turn about the vertical axis, which keeps the result level.
    const MATH_tdst_Vector r = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&d, &zAxis, -1.5707964f);
    *out = AI_EvalFunc_MATHNormalizeVector_C(&r);
}

void Kaelor_fnv_FitActionDuration(OBJ_tdst_GameObject* obj, int32_t channel, float seconds)
{
    Target t(obj, "Kaelor_fnv_FitActionDuration");
    if (!t) return;
    OBJ_tdst_GameObject* h = t.Obj();
    const float duration = AI_EvalFunc_ACTGetActionItemDuration_C(h, AI_EvalFunc_ACTGetAction_C(h),
                                                                 AI_EvalFunc_ACTGetActionItem_C(h));
    // An action of 2 seconds that has to fit into 1 gets twice its present frequency. If duration
    // and seconds are both 0 the result is not a number, and the negated test below catches that
    // as well.
    float f = AI_EvalFunc_ANIGetFrequency_C(h, channel) * duration / seconds;
    // A time of 0 gives an infinite frequency: clamped like any other above 255.
    if (!(f <= 255.0f))
    {
        ERR_LogPrintf("Frequency was too high !!! clamped to 255. Possibly because used in orient behaviour and "
                      "distance was near 0\n");
        f = 255.0f;
    }
    AI_EvalFunc_ANISetFrequency_C(h, channel, f);
}

void Kaelor_fnv_GetTargetPos(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out)
{
    *out = {0, 0, 0};
    Target t(obj, "Kaelor_fnv_GetTargetPos");
    if (!t) return;
    // Without a target the answer stays the null vector.
    if (OBJ_tdst_GameObject* target = t.V().Object(gao_Target)) AI_EvalFunc_OBJGetPos_C(target, out);
}

void Kaelor_fnv_AttachToCarrier(OBJ_tdst_GameObject* obj, OBJ_tdst_GameObject* object)
{
    Target t(obj, "Kaelor_fnv_AttachToCarrier");
    if (!t) return;
    // An object is a carrier when it has design flag 1 and lacks flag 16. Anything else, a null
    // object included, takes the hero off his present father, if he has one.
    if (object && AI_EvalFunc_OBJTestDesignFlags_C(object, 1) && !AI_EvalFunc_OBJTestDesignFlags_C(object, 16))
        AI_EvalFunc_OBJAttachToFather_C(t.Obj(), object);
    else if (AI_EvalFunc_OBJGetFatherOrNull_C(t.Obj()))
        AI_EvalFunc_OBJDetachFromFather_C(t.Obj());
}

void Kaelor_fnb_IsOnCarrier(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_IsOnCarrier");
    if (!t) return;
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(t.Obj());
    *out = father && AI_EvalFunc_OBJTestDesignFlags_C(father, 1) ? 1 : 0;
}

void Kaelor_fnv_ScanGroundMaterial(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* from, int32_t force)
{
    Target t(obj, "Kaelor_fnv_ScanGroundMaterial");
    if (!t) return;
    g_Refs.Refresh();
    const float now = AI_EvalFunc_TIMEGet_C();
    // At most one scan every 3 seconds unless forced; in between, the stored material stands.
    if (!force && now - t.V().Get(f_GroundScanTime) < 3.0f) return;
    const bool hit = RayHits(t.Obj(), *from, {0, 0, -1});
    t.V().Set(i_GroundMaterial, hit ? AI_EvalFunc_COLGetReportMaterialType_C(t.Obj(), 0xffff) : -1);
    // Stamped after a miss too, so material -1 is also kept for the full interval.
    t.V().Set(f_GroundScanTime, now);
}

void Kaelor_fnv_UpdateWallMaterial(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* from,
                                   const MATH_tdst_Vector* direction, int32_t force)
{
    Target t(obj, "Kaelor_fnv_UpdateWallMaterial");
    if (!t) return;
    g_Refs.Refresh();
    const float now = AI_EvalFunc_TIMEGet_C();
    // The last test covers a clock that reads earlier than the stored time: the probe then runs at
    // once instead of waiting for the clock to catch up.
    if (!force && now - g_Refs.wallProbeTime < 3.5f && now >= g_Refs.wallProbeTime) return;
    const bool hit = RayHits(t.Obj(), *from, *direction);
    t.V().Set(mi_WallMaterial, hit ? AI_EvalFunc_COLGetReportMaterialType_C(t.Obj(), 0xffff) : -1);
    g_Refs.wallProbeTime = now;
}

void Kaelor_fnb_PushAwayObjects(OBJ_tdst_GameObject* obj, int32_t* out, int32_t mask)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_PushAwayObjects");
    if (!t) return;
    g_Refs.Refresh();
    uint32_t words[5] = {};
    const AI_tdst_ObjectArray others{reinterpret_cast<uint8_t*>(words), 5};
    // The count is capped at 5 so that the loop cannot read past the array.
    const int32_t n = std::min(AI_EvalFunc_COLGetReportOthers_C(t.Obj(), &others, 5, mask), 5);
    const bool airLong = AI_EvalFunc_TIMEElapsed_C(t.V().Get(f_AirStartTime), 2.0f) != 0;
    // Two or more objects are always handled. A single one is handled only if the keep-interact
    // flag is set or the air start lies more than 2 seconds back.
    if (!(n > 1 || (n > 0 && (t.V().Get(b_KeepInteractOnLand) || airLong)))) return;
    MATH_tdst_Vector heroPos;
    AI_EvalFunc_OBJGetPos_C(t.Obj(), &heroPos);
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* o = AI_ValueToObject(words[i]);
        // The count above includes objects of other models; they are passed over here, so the
        // answer can still be 0 after the loop.
        if (!o || !AI_EvalFunc_AIHasModel_C(o, AI_ValueToModel(g_Refs.pushable))) continue;
        MATH_tdst_Vector pos;
        AI_EvalFunc_OBJGetPos_C(o, &pos);
        // Points level from the hero to the object, so the push leads away from him and never up
        // or down.
        MATH_tdst_Vector v{pos.x - heroPos.x, pos.y - heroPos.y, 0.0f};
        AI_EvalFunc_MATHSetVectorNorm_C(&v, 0.1f);
        IO_fnv_StartPushed(o, v);
        *out = 1;
    }
}

void Kaelor_fnb_IsSpaceFree(OBJ_tdst_GameObject* obj, int32_t* out, const MATH_tdst_Vector* pos)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_IsSpaceFree");
    if (!t) return;
    // The sphere of radius 0.4 around this centre covers heights from 0.2 to 1.0 above the
    // position, and so stays clear of the floor itself.
    const MATH_tdst_Vector c = Add(*pos, {0, 0, 0.6f});
    uint32_t words[3] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), 3};
    // One object found is enough to refuse; which one it is does not matter.
    if (AI_EvalFunc_COLGetObjectsInSphere_C(t.Obj(), &found, &c, 0.4f, -1, 0, 0, 2, 3) > 0) return;
    // Starts at the sphere's centre and reaches 1.8 above the position, testing the headroom the
    // sphere leaves out.
    const MATH_tdst_Vector ray{0, 0, 1.2f};
    *out = AI_EvalFunc_COLRayCast_C(t.Obj(), &c, &ray, -1, 0, 0, 1) ? 0 : 1;
}
