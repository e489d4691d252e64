// The walling entry: whether the running hero starts a wall run against the
// wall ahead, straight up it (a wall within 30 degrees of head-on) or along
// it, where the run starts, and the orient steps that bring the hero there
// and start the wall-run behaviour.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAir.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
// Decides in one call whether a wall run may start, through a chain of tests that leaves *out at 0
// as soon as one fails. A ray probe finds the wall, WallOfHit reads that hit back and checks its
// slope and facing, and the angle of approach then picks the climb or the run along the wall, each
// with its own start point. Only when the space above also passes does StartWalling queue the
// orient steps and hand over to the wall-run behaviour. g_Refs has to be refreshed before the
// helpers use it.
constexpr float kStickNeeded = 0.9f, kWallAngle = 1.22171f, kFacing = 0.866025f, kWallOffset = 0.49f;
constexpr float kWallingSpeed = 7.0f;
constexpr uint32_t kMarkerKey = 0xbb0000ddu;
constexpr MATH_tdst_Vector kZ{0, 0, 1};

struct WallRefs
{
    AI2C_KeyCache cache;
    uint32_t caster = 0, self = 0, marker = 0, wallRun = 0;
    bool warned = false;
    void Refresh()
    {
        // The keys are resolved again only when the cache asks for it; otherwise the stored
        // references are reused.
        if (!cache.Refresh()) return;
        caster = AI_ResolveKey('(', kCasterKey);
        self = AI_ResolveKey('(', kHeroObjectKey);
        marker = AI_ResolveKey('(', kMarkerKey);
        wallRun = AI_ResolveKey('\'', kBhvWallRunKey);
    }
};
WallRefs g_Refs;

// Gives a + k * b, so k = -1 subtracts b.
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

/// A ray through the ray caster (from the hero, with one log line, when the
/// world has none) that skips the hero.
bool CasterRay(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray)
{
    OBJ_tdst_GameObject* caster = AI2C_RefToObject(g_Refs.caster);
    if (!caster && !g_Refs.warned)
    {
        ERR_LogPrintf("Kaelor->fn_GotoWallingEntry : no ray caster, the probes cast from the hero\n");
        g_Refs.warned = true;
    }
    return AI_EvalFunc_COLRayCastEx_C(caster ? caster : hero, &from, &ray, -1, 0, 0, 1,
                                      AI_EvalFunc_COLGetFilterMask_C(hero), AI2C_RefToObject(g_Refs.self)) != nullptr;
}

/// Step 2: the three probes, stopping at the first hit.
bool ProbeWall(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& sight)
{
    // c lies 1 m above the hero's position and e 2 m further along the sight. The first ray goes
    // from c to e; the other two run from e back to points on either side of the hero, and so meet
    // walls the straight ray passes by.
    const MATH_tdst_Vector c = Add(PosOf(hero), kZ), e = Add(c, sight, 2.0f);
    const MATH_tdst_Vector l1{1.2f, -1.3f, 0}, l2{-1.2f, -1.3f, 0};
    const MATH_tdst_Vector s1 = Add(c, AI_EvalFunc_MATHLocalToWorldVector_C(hero, &l1));
    const MATH_tdst_Vector s2 = Add(c, AI_EvalFunc_MATHLocalToWorldVector_C(hero, &l2));
    // The || stops at the first hit, so the last ray cast is the one that hit, and that is the hit
    // WallOfHit reads.
    return CasterRay(hero, c, {2 * sight.x, 2 * sight.y, 2 * sight.z}) || CasterRay(hero, e, Add(s1, e, -1.0f)) ||
           CasterRay(hero, e, Add(s2, e, -1.0f));
}

struct Wall
{
    MATH_tdst_Vector p, v;  ///< hit point, horizontal unit normal
    int32_t mat;
};

/// Step 3: a wall facing the hero (not a slope or a floor).
bool WallOfHit(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& sight, Wall* w)
{
    w->mat = AI_EvalFunc_COLGetReportMaterialFilter_C(hero, 0xffff);
    MATH_tdst_Vector n;
    AI_EvalFunc_COLGetRayHitNormal_C(hero, &n);
    // 1.22171 rad is 70 degrees from straight up: a 45 degree slope is refused, an upright wall at
    // 90 passes.
    if (AI_EvalFunc_MATHAngle_C(&n, &kZ) < kWallAngle) return false;
    w->v = n;
    AI_EvalFunc_MATHNormalizeHorizontal_C(&w->v);
    // Head-on, normal and sight are 180 degrees apart; running parallel they are 90 apart and
    // still pass. Below 70 the surface faces away from the hero.
    if (AI_EvalFunc_MATHAngle_C(&w->v, &sight) < kWallAngle) return false;
    AI_EvalFunc_COLGetRayHitPoint_C(hero, &w->p);
    return true;
}

// None means no point was found, High one at 2.5 m or more above the hero, and Refused one nearer
// than that. A climb after None still needs WallGoesOnAbove; after High it does not.
enum class Hang
{
    None,
    High,
    Refused,
};

/// Step 7: a hang point above within reach refuses (it is climbed).
Hang HangPointAbove(OBJ_tdst_GameObject* hero, const Wall& w)
{
    // Starts half a metre out from the wall, so that the search looks back into it.
    const MATH_tdst_Vector from = Add(w.p, w.v, 0.5f);
    MATH_tdst_Vector dir{-w.v.x, -w.v.y, -w.v.z}, h;
    Kaelor_fn_vFindHangPoint(hero, &h, &from, &dir, 5.0f);
    if (h.x == kNoPoint.x && h.y == kNoPoint.y && h.z == kNoPoint.z) return Hang::None;
    const MATH_tdst_Vector p = PosOf(hero);
    const float above = h.z - p.z;
    // This branch only logs. A point below the hero also fails the 2.5 test that follows and is
    // refused.
    if (above <= 0.0f)
    {
        ERR_LogPrintf("Kaelor->fn_GotoWallingEntry : HangPoint found is lower than current position. Bad detection\n");
        ERR_LogPrintf("Kaelor->fn_GotoWallingEntry : HangPoint found is lower than current position. Bad detection. "
                      "Position : %f %f %f\n",
                      double(p.x), double(p.y), double(p.z));
    }
    return above < 2.5f ? Hang::Refused : Hang::High;
}

/// Step 8: straight up, the wall must go on 1.5 above the probe start.
bool WallGoesOnAbove(OBJ_tdst_GameObject* hero, const Wall& w)
{
    MATH_tdst_Vector y = Add(w.p, w.v, 0.5f);
    for (int i = 0; i < 3; ++i)
    {
        y.z += 0.5f;
        // The rays start 0.5, 1.0 and 1.5 m above the hit and are 1.0, 1.3 and 1.6 m long. They
        // begin 0.5 m off the wall, so they reach 0.5, 0.8 and 1.1 m past its face, and a wall
        // leaning slightly away still counts.
        const float len = 1.0f + 0.3f * float(i);
        const MATH_tdst_Vector ray{-w.v.x * len, -w.v.y * len, -w.v.z * len};
        const bool hit = i < 2 ? CasterRay(hero, y, ray) : AI_EvalFunc_COLRayCast_C(hero, &y, &ray, -1, 0, 0, 1) != nullptr;
        if (!hit) return false;
    }
    return true;
}

/// Steps 9 to 11: the orient steps to the run's start and the walling state.
void StartWalling(OBJ_tdst_GameObject* hero, const Wall& w, const MATH_tdst_Vector& u, const MATH_tdst_Vector& l,
                  const MATH_tdst_Vector& wanted, int32_t action)
{
    const MATH_tdst_Vector d = Add(u, l, -1.0f);
    float time = 0.0f;
    Kaelor_fn_fGetTimeToTravelAtSpeed(hero, &time, MATH_f_NormVector(&d), kWallingSpeed);
    if (OBJ_tdst_GameObject* marker = AI2C_RefToObject(g_Refs.marker)) AI_EvalFunc_OBJSetPos_C(marker, &u);
    const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(hero);
    int32_t step = 0;
    // Below 2 m/s across the ground, an extra orient step with action 47 and no target point comes
    // first. The number of transitions and the index in step must agree: two transitions with the
    // run at 1, or one with the run at 0.
    if (std::hypot(speed.x, speed.y) < 2.0f)
    {
        Kaelor_fnv_SetFootIK(hero, 0, 10.0, 0);
        Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 2);
        Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &kNoPoint, &kNoPoint, &kZ, 0.1f, 47, 1, g_Refs.wallRun, -2);
        step = 1;
    }
    else
    {
        Kaelor_fnv_SetFootIK(hero, 0, -1.0, 0);
        Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    }
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, step, &u, &wanted, &kZ, time, action, 1, g_Refs.wallRun, -2);
    // Sets the flag that holds the hero to the wall, with a vector pointing into it. It stays set
    // until Free in HeroWallRunTrack.cpp clears it.
    AI_EvalFunc_DYNChangeFlags_C(hero, 0x40000000, 0);
    const MATH_tdst_Vector back{-w.v.x, -w.v.y, -w.v.z};
    AI_EvalFunc_DYNSetVector_C(hero, &back);
    AI_EvalFunc_DYNSetFactor_C(hero, 0.1f);
    // Starts the steps registered above, so it has to stay last.
    Kaelor_fnv_StartBhv_OrientToObject(hero, 0, 0);
}
}  // namespace

void Kaelor_fn_GotoWallingEntry(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_GotoWallingEntry");
    if (!t) return;
    g_Refs.Refresh();
    Vars& v = t.V();
    if (v.Get(f_StickNorm) < kStickNeeded) return;
    // A hero already touching a wall whose material has bit 0x10000 gets no wall run, whatever the
    // approach.
    if (AI_EvalFunc_COLReportExists_C(obj, 128) && (AI_EvalFunc_COLGetReportMaterialFilter_C(obj, 128) & 0x10000))
        return;
    const MATH_tdst_Vector sight = SightOf(obj);
    v.Set(v_WallingSight, sight);
    Wall w{};
    if (!ProbeWall(obj, sight) || !WallOfHit(obj, sight, &w)) return;
    const MATH_tdst_Vector pos = PosOf(obj), l = Add(pos, {0, 0, 0.5f});
    // The later behaviour measures from this start: Climb limits the hang point's height by it,
    // and Run ends 1 m below it.
    v.Set(b_FallStartKnown, 1);
    v.Set(v_FallStartPos, pos);
    v.Set(f_FallStartZ, pos.z);
    v.Set(v_WallingHangPoint, kNoPoint);
    const MATH_tdst_Vector back{-sight.x, -sight.y, -sight.z};
    // 0.866025 is the cosine of 30 degrees. An approach 20 degrees off head-on gives 0.94 and goes
    // up; 45 degrees gives 0.71 and goes along.
    const bool up = MATH_f_DotProduct(&back, &w.v) > kFacing;
    // Bit 0x10000 bars the climb and bit 0x20000 bars the run along the wall.
    if (w.mat & (up ? 0x10000 : 0x20000)) return;
    MATH_tdst_Vector wanted, u;
    int32_t action = 76;
    // Tells Contact how to read the normal later: by the sight for a climb, by the average of the
    // reports for a run.
    v.Set(b_WallNormalBySight, up ? 1 : 0);
    if (up)
    {
        wanted = {-w.v.x, -w.v.y, -w.v.z};
        u = Add(Add(w.p, w.v, kWallOffset), {0, 0, -0.5f});
    }
    else
    {
        action = AI_EvalFunc_MATHSignedAngle_C(&w.v, &back, &kZ) < 0.0f ? 92 : 91;
        // Takes the part along the normal out of the sight, which leaves the direction of travel
        // along the wall.
        wanted = Add(sight, w.v, -MATH_f_DotProduct(&sight, &w.v));
        wanted = AI_EvalFunc_MATHNormalizeVector_C(&wanted);
        const MATH_tdst_Vector q = AI_EvalFunc_MATHProjectPointOnPlane_C(&l, &w.p, &w.v, &w.v);
        // The start lies 0.49 m off the wall and, as wanted has length 1, 1 m further along it
        // than the hero.
        u = Add(Add(q, w.v, kWallOffset), wanted);
        v.Set(f_WallingStartTime, AI_EvalFunc_TIMEGet_C());
    }
    DetachUnlessKept(obj, v);
    const Hang hang = HangPointAbove(obj, w);
    if (hang == Hang::Refused) return;
    if (up && hang == Hang::None && !WallGoesOnAbove(obj, w)) return;
    StartWalling(obj, w, u, l, wanted, action);
    v.Set(i_State, 5);
    v.Set(i_SubState, 1051);
    Kaelor_fnv_RequestReaction(obj, 0, 2.0f);
    *out = 1;
}
