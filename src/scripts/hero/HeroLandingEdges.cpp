// Edges around a landing: the ledge edge the hero stops on (not a wall
// top), the sloped edge (flag 0x40000) that kicks the hero off, and the
// object whose edge lies at the hang point an aimed jump reached. Edge
// searches skip line events whose points are not finite or that have no
// length: such an edge has no nearest point nor direction.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFsound.h"
#include "scripts/hero/HeroAir.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
constexpr int32_t kLedgeFlags = 0x4ff40f, kNotWallTopFlags = 0x1000a, kSlopedFlag = 0x40000;
constexpr uint32_t kLedgeSound = 0xf00f0011u;

bool Finite(const MATH_tdst_Vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float LandingEdgesDistance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    const MATH_tdst_Vector d{a.x - b.x, a.y - b.y, a.z - b.z};
    return MATH_f_NormVector(&d);
}

/// The nearest edge (kind 1) of list n with a bit of flags, among those of
/// finite points and some length; on equal distances the first; -1 when none.
int32_t NearestEdge(int32_t n, const MATH_tdst_Vector& at, int32_t flags)
{
    int32_t best = -1;
    float bestDistance = 0;
    const int32_t count = AI_EvalFunc_COLGetLineEventCount_C(n);
    for (int32_t i = 0; i < count; ++i)
    {
        if (AI_EvalFunc_COLGetLineEventKind_C(n, i) != 1 || !(AI_EvalFunc_COLGetLineEventFlags_C(n, i) & flags))
            continue;
        const MATH_tdst_Vector a = AI_EvalFunc_COLGetLineEventEnd_C(n, i, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(n, i, 1);
        if (!Finite(a) || !Finite(b) || !(LandingEdgesDistance(a, b) > 0.0f)) continue;
        const float d = LandingEdgesDistance(AI_EvalFunc_COLGetLineEventClosestPoint_C(n, i, &at), at);
        if (best < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}
}  // namespace

void Kaelor_fn_LandOnLedgeEdge(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_LandOnLedgeEdge");
    if (!t) return;
    Vars& v = t.V();
    const MATH_tdst_Vector p = PosOf(obj);
    if (!AI_EvalFunc_COLFindLineEventsSphere_C(obj, 0, &p, 0.5f)) return;
    const int32_t e = NearestEdge(0, p, kLedgeFlags);
    if (e < 0) return;
    const MATH_tdst_Vector n = AI_EvalFunc_COLGetLineEventPoint_C(0, e);
    MATH_tdst_Vector wall;
    const AI_tdst_VectorRef found{&wall};
    const bool wallTop = AI_EvalFunc_COLFindReportNormal_C(obj, 128, &n, 0.5f, &found) != 0;
    if (wallTop && !(AI_EvalFunc_COLGetLineEventFlags_C(0, e) & kNotWallTopFlags)) return;
    v.Set(mv_MoveDir, MATH_tdst_Vector{0, 0, 0});
    const int32_t a = v.Get(mi_Action);
    const int32_t transition = (a == 394 || a == 391 || !AI_EvalFunc_ACTTestNextItemKey_C(obj, 0x1000)) ? 73 : 74;
    Kaelor_fn_TransitionToAir(obj, int32_t(0x80000000u | 399u), 0, 0, transition, 16, 4, 1);
    AI_EvalFunc_SNDPlay_C(obj, 2, int32_t(kLedgeSound));
    v.Set(mb_MuteTrapDeath, 0);
    const MATH_tdst_Vector none{0, 0, 0}, up{-n.x, -n.y, -n.z}, sight{0, 0, 1};
    AI_EvalFunc_DYNSetSpeed_C(obj, &none);
    AI_EvalFunc_OBJSetUpSight_C(obj, &up, &sight);
    v.Set(mf_ImpactTime, AI_EvalFunc_TIMEGet_C());
    *out = 1;
}

void Kaelor_fn_PushOffSlopedEdge(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_PushOffSlopedEdge");
    if (!t) return;
    const MATH_tdst_Vector origin{0, 0, 0}, p = PosOf(obj);
    if (!AI_EvalFunc_COLFindLineEventsSphereLocal_C(obj, 1, &origin, 0.4f)) return;
    const int32_t e = NearestEdge(1, p, kSlopedFlag);
    if (e < 0) return;
    const MATH_tdst_Vector c = AI_EvalFunc_COLGetLineEventQueryPoint_C(1, e);
    MATH_tdst_Vector s{p.x - c.x, p.y - c.y, 0};
    if (AI_EvalFunc_MATHIsNullVector_C(&s))
    {
        const MATH_tdst_Vector third = AI_EvalFunc_COLGetLineEventPoint_C(1, e);
        s = {-third.x, -third.y, -third.z};
    }
    AI_EvalFunc_MATHSetVectorNorm_C(&s, 2.0f);
    MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(obj);
    speed.x += s.x, speed.y += s.y, speed.z += s.z;
    AI_EvalFunc_DYNSetSpeed_C(obj, &speed);
    *out = 1;
}

void Kaelor_fno_GetHangPointObject(OBJ_tdst_GameObject* obj, OBJ_tdst_GameObject** out)
{
    *out = nullptr;
    Target t(obj, "Kaelor_fno_GetHangPointObject");
    if (!t) return;
    const MATH_tdst_Vector hang = t.V().Get(mv_HangPoint);
    if (!AI_EvalFunc_COLFindLineEventsSphere_C(obj, 0, &hang, 0.2f)) return;
    const int32_t e = NearestEdge(0, hang, kLedgeFlags);
    if (e < 0) return;
    const MATH_tdst_Vector c = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, e, &hang);
    if (AI_EvalFunc_MATHEqualVectorEps_C(&c, &hang, 0.1f)) *out = AI_EvalFunc_COLGetLineEventObject_C(0, e);
}
