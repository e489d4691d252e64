// The hero's collision zone sets: zone 2 takes one of six prepared centre and
// size pairs; zones 0, 1 and 4 blend over a time toward centres around a
// point and back.

#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
// The position in this array, not the zone number, indexes the default centres and the from and to
// variables: zone 4 uses entry 2 of each. Keep the orders in step.
constexpr int32_t kBlendZones[3] = {0, 1, 4};
constexpr MATH_tdst_Vector kDefaultCentres[3] = {{0, 0, 0.5f}, {0, -0.1f, 1.6f}, {0, -0.1f, 1.2f}};

void SetBlendedCentres(Target& t, float f)
{
    for (uint32_t k = 0; k < 3; ++k)
    {
        const MATH_tdst_Vector from = t.V().Get(av_ZoneFrom[k]), to = t.V().Get(av_ZoneTo[k]);
        const MATH_tdst_Vector c = AI_EvalFunc_MATHBlendVector_C(&from, &to, f);
        AI_EvalFunc_COLSetZoneCenter_C(t.Obj(), kBlendZones[k], &c);
    }
}
}  // namespace

// Zone 2 is not among the blended zones, so choosing a set does not disturb a running blend.
void Kaelor_SetupZde(OBJ_tdst_GameObject* obj, int32_t set)
{
    Target t(obj, "Kaelor_SetupZde");
    if (!t) return;
    // Only six sets exist: another index leaves zone 2 and the mode as they are.
    if (set < 0 || set > 5)
    {
        ERR_LogPrintf("Kaelor->SetupZde : invalid mode index.\n");
        return;
    }
    const MATH_tdst_Vector centre = t.V().Get(av_ZdeCenter[uint32_t(set)]);
    const MATH_tdst_Vector size = t.V().Get(av_ZdeSize[uint32_t(set)]);
    AI_EvalFunc_COLSetZoneCenter_C(t.Obj(), 2, &centre);
    AI_EvalFunc_COLSetZoneSize_C(t.Obj(), 2, &size);
    t.V().Set(i_ZdeMode, set);
}

// Only records the start and end centres; Kaelor_fnv_UpdateZoneBlend moves the zones afterwards.
// The start is read from the zones' present centres, so a blend begun halfway through another
// continues from where they are. The point is read without a null check and must be given.
void Kaelor_fnv_StartZoneBlend(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* point, float duration)
{
    Target t(obj, "Kaelor_fnv_StartZoneBlend");
    if (!t) return;
    t.V().Set(f_ZoneBlend, 0.0f);
    t.V().Set(f_ZoneBlendStart, AI_EvalFunc_TIMEGet_C());
    MATH_tdst_Vector pos;
    AI_EvalFunc_OBJGetPos_C(t.Obj(), &pos);
    for (uint32_t k = 0; k < 3; ++k)
    {
        MATH_tdst_Vector c = AI_EvalFunc_COLGetZoneCenter_C(t.Obj(), kBlendZones[k]);
        // Taking off the hero's position and then turning the rest into his axes gives a centre
        // relative to him, the form in which the defaults are written.
        MATH_SubVector(&c, &c, &pos);
        t.V().Set(av_ZoneFrom[k], AI_EvalFunc_MATHWorldToLocalVector_C(t.Obj(), &c));
        // The point is added to the default with no conversion, so it must already be in the
        // hero's own axes. A point of (0, 0, 1) gives zone 1 the target (0, -0.1, 2.6).
        MATH_tdst_Vector to = *point;
        MATH_AddVector(&to, &to, &kDefaultCentres[k]);
        t.V().Set(av_ZoneTo[k], to);
    }
    t.V().Set(f_ZoneBlendTime, duration);
}

// Once the stored factor reaches 1 this returns early, so centres set by other code after the
// blend are not overwritten.
void Kaelor_fnv_UpdateZoneBlend(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_UpdateZoneBlend");
    if (!t || t.V().Get(f_ZoneBlend) >= 1.0f) return;
    const float time = t.V().Get(f_ZoneBlendTime);
    float f = time > 0.0f ? (AI_EvalFunc_TIMEGet_C() - t.V().Get(f_ZoneBlendStart)) / time : 1.0f;
    // With a duration of 2, half a second gives 0.25, and three seconds give 1.5, cut to 1. A
    // duration of zero or less has already become 1 above, which avoids the division.
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    t.V().Set(f_ZoneBlend, f);
    SetBlendedCentres(t, f);
}

// Writes the centres again at the stored factor without advancing it, even when the blend has
// finished.
void Kaelor_fnv_ApplyZoneSet(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_ApplyZoneSet");
    if (t) SetBlendedCentres(t, t.V().Get(f_ZoneBlend));
}

// The blend variables keep their values, so a later Kaelor_fnv_ApplyZoneSet, or an update of an
// unfinished blend, replaces these defaults.
void Kaelor_fnv_SetDefaultZoneCenters(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_SetDefaultZoneCenters");
    if (!t) return;
    AI_EvalFunc_COLSetZoneCenter_C(t.Obj(), 0, &kDefaultCentres[0]);
    AI_EvalFunc_COLSetZoneCenter_C(t.Obj(), 4, &kDefaultCentres[2]);
    AI_EvalFunc_COLSetZoneCenter_C(t.Obj(), 1, &kDefaultCentres[1]);
}
