// The edge check of the ground state: at an edge under the hero's feet it
// lowers the hero to hang, drops it to hang from a run or jump, stops it at
// a drop, or steps it onto a beam or a narrow ledge, each through one orient
// step into the behaviour that follows.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroEdge.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace edgecheck
{
using V = MATH_tdst_Vector;
// HeroDropCatch and HeroEdgeWalk hold the hang and narrow-ledge keys under their own names, so a
// changed key must be changed there too.
constexpr uint32_t kHangTrack = 0xbb000019u, kBeamTrack = 0x057cca46u, kNarrowTrack = 0x4e000910u;
// The masks share bits 2 and 8, so an edge that AtDrop passes over can still be stepped onto.
constexpr int32_t kDropFlags = 0x43e00f, kStepFlags = 0x8040a;
// kBigDrop and kNoDrop both exceed kRunDrop, so either one passes every height limit in AtDrop.
constexpr float kBigDrop = 10.0f, kNoDrop = 100.0f, kHangDrop = 3.1f, kRunDrop = 8.75f;
constexpr V kZ{0, 0, 1}, kOrigin{0, 0, 0};

V Add(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

float Dot(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// The edge under the feet: its entry, nearest point, flags and the
/// horizontal normal toward the drop.
struct Edge
{
    // An index into line event list 0, which must not be refilled while an Edge is in use; -1
    // stands for none.
    int32_t i = -1, flags = 0;
    V c{}, n{};
};

/// The height of the drop beyond the edge (10 for a steep or marked
/// landing, 100 for none); a negative answer: a wall before the lip.
float DropHeight(OBJ_tdst_GameObject* hero, const Edge& e, bool narrow)
{
    // The landing is probed 0.3 beyond the edge.
    const V p = PosOf(hero), out = Add(e.c, e.n, 0.3f);
    if (!narrow)
    {
        // A level ray at 0.5 above the hero's position, reaching to the probe point. It is left
        // out for a hero already on a narrow ledge.
        const V from{p.x, p.y, p.z + 0.5f}, ray{out.x - p.x, out.y - p.y, 0};
        if (AI_EvalFunc_COLRayCast_C(hero, &from, &ray, -1, 0, 0, 1)) return -1.0f;
    }
    // Starting 0.5 above the edge and running 10.5 down, the ray finds ground to a depth of 10.
    const V top{out.x, out.y, out.z + 0.5f}, down{0, 0, -10.5f};
    if (!AI_EvalFunc_COLRayCast_C(hero, &top, &down, -1, 0, 0, 1)) return kNoDrop;
    V normal, hit;
    AI_EvalFunc_COLGetRayHitNormal_C(hero, &normal);
    // A landing steeper than 45 degrees (cosine 0.707107) counts as a big drop however near it is.
    if (Dot(kZ, normal) < 0.707107f || (AI_EvalFunc_COLGetReportMaterialFilter_C(hero, 0xffff) & 0x100))
        return kBigDrop;
    AI_EvalFunc_COLGetRayHitPoint_C(hero, &hit);
    const float h = e.c.z - hit.z;
    if (h <= 2.5f) return h;
    // Heights are relative to the hero: with the hero at 5 and the landing at 1, the box spans
    // -4.5 to -3.5.
    const V lo{-0.4f, -1.0f, hit.z - p.z - 0.5f}, hi{0.4f, 0.0f, hit.z - p.z + 0.5f};
    // Uses list 1, since list 0 still holds the edge that StartHang reads afterwards.
    AI_EvalFunc_COLFindLineEventsBox_C(hero, 1, &lo, &hi);
    // A ledge at the landing turns the height into a big drop: a real 2.8 would fail kHangDrop,
    // but the returned 10 passes it.
    const int32_t count = AI_EvalFunc_COLGetLineEventCount_C(1);
    for (int32_t k = 0; k < count; ++k)
        if (AI_EvalFunc_COLGetLineEventKind_C(1, k) == 1 && (AI_EvalFunc_COLGetLineEventFlags_C(1, k) & 0x1000a))
            return kBigDrop;
    return h;
}

/// Standing at a drop with room below the lip: the hero stops facing it.
void StopAtDrop(OBJ_tdst_GameObject* hero, Vars& v, const V& n)
{
    Kaelor_fn_TellCompanion(hero, 353, nullptr);
    v.Set(mi_Gait, 0);
    v.Set(mi_PrevGait, -2);
    v.Set(mv_Facing, n);
    v.Set(mv_MoveDir, n);
    AI_EvalFunc_ACTSetAction_C(hero, 20);
    // Without this the hero could keep its speed and slide over the edge.
    AI_EvalFunc_DYNSetSpeed_C(hero, &kOrigin);
    AI_EvalFunc_OBJSetSightUp_C(hero, &n, &kZ);
}

// The sphere sits 0.3 back from the edge on the hero's side and spans 0.2 to 1.0 above it. The
// answer is true when the query reports no object there.
bool RoomBelowLip(OBJ_tdst_GameObject* hero, const Edge& e)
{
    const V c = Add(Add(e.c, e.n, -0.3f), {0, 0, 0.6f});
    // Storage for the query's result, needed only during the call; just the count is used.
    uint32_t words[3] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), 3};
    return AI_EvalFunc_COLGetObjectsInSphere_C(hero, &found, &c, 0.4f, -1, 0, 0, 2, 3) == 0;
}

/// The hang's start: the hero leaves the ground for the hang behaviour
/// through one orient step playing the action.
void StartHang(OBJ_tdst_GameObject* hero, Vars& v, const Edge& e, int32_t action, bool narrow)
{
    v.Set(mb_SwordDrawn, 0);
    AI_EvalFunc_ANIStopSecondaryAction_C(hero);
    Kaelor_fn_SnapSword(hero, 0, 3);
    Kaelor_fnv_SetFootIK(hero, 0, 0, 0);
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(hero);
    // Only a father with this design flag is let go; the hero stays attached to any other.
    if (father && AI_EvalFunc_OBJTestDesignFlags_C(father, 0x20)) AI_EvalFunc_OBJDetachFromFather_C(hero);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0x20, 0);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000000);
    if (!narrow)
    {
        // AtDrop has made sure that the hero looks out over the drop, so it is turned round to
        // face the wall. On a narrow ledge it already looks against the normal and needs no turn.
        const V s = SightOf(hero), back{-s.x, -s.y, -s.z};
        AI_EvalFunc_OBJSetSightUp_C(hero, &back, &kZ);
    }
    Kaelor_fn_SetupHangType(hero, (e.flags & 3) ? 1 : 2);
    const V a = AI_EvalFunc_COLGetLineEventEnd_C(0, e.i, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(0, e.i, 1);
    // The hang point keeps 0.5 from both ends and stands 0.5 out. For an edge from (0, 0, 0) to
    // (4, 0, 0), nearest point (0.2, 0, 0) and normal (0, -1, 0), it is (0.5, -0.5, 0) with sight
    // (0, 1, 0).
    const V g = Add(NearestKept(a, b, e.c, 0.5f), e.n, 0.5f), sight{-e.n.x, -e.n.y, -e.n.z};
    const uint32_t hang = AI_ResolveKey('\'', kHangTrack);
    // The orient step takes three calls in this order, here and in StepOnto: the number of
    // transitions, the transition itself, then the start.
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    if (action == 116)
    {
        Kaelor_fn_TellCompanion(hero, 353, nullptr);
        // Bits 0x38000 are tested first, so they decide the end action even when bit 1 is also
        // set.
        const int32_t end = (e.flags & 0x38000) ? 163 : (e.flags & 1) ? 132 : 162;
        Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &g, &sight, &kZ, 0.266f, 116, 0, hang, end);
    }
    else
        Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &g, &sight, &kZ, AI_EvalFunc_ACTGetActionDuration_C(hero, action),
                                                 action, 0, hang, v.Get(mi_HangIdleAction));
    Kaelor_fn_StartBhv_OrientToObject(hero, 1, 1);
    const V blend{0, 0.3f, 0};
    Kaelor_fnv_StartZoneBlend(hero, &blend, 0.5f);
    v.Set(mf_HangBlockTimeB, AI_EvalFunc_TIMEGet_C());
    v.Set(mi_HangSideDir, 0);
    v.Set(mb_Hanging, 0);
    // The same state pair that HeroDropCatch sets when it catches an edge.
    v.Set(mi_BhvState, 7);
    v.Set(mi_BhvSubState, 1073);
}

/// Step 2's choice of move at an edge that faces the sight; answers -1 to
/// go on with the beam and ledge steps, 0 or 1 as the check's answer.
int32_t AtDrop(OBJ_tdst_GameObject* hero, Vars& v, Edge& e, bool jump)
{
    const bool narrow = v.Get(mi_BhvState) == 8;
    // In state 8, the narrow ledge, the facing test and the probe use the reversed normal; it is
    // turned back before the hang starts.
    if (narrow) e.n = {-e.n.x, -e.n.y, -e.n.z};
    if (!(Dot(SightOf(hero), e.n) > 0.0f)) return -1;
    const float h = DropHeight(hero, e, narrow);
    // A wall before the lip answers 0, not -1, which also keeps the beam and ledge steps from
    // being tried.
    if (h < 0.0f) return 0;
    if (narrow)
    {
        e.n = {-e.n.x, -e.n.y, -e.n.z};
        return StartHang(hero, v, e, 201, true), 1;
    }
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero), gait = v.Get(mi_Gait);
    // Actions 42 and 60 come before the gait, and gait 2 before the jump. At a height of 5, action
    // 42 gives 116, gait 2 gives no move since 5 is below 8.75, and gait 1 gives 115.
    int32_t move = 115;
    if (action == 42 || action == 60) move = h >= kHangDrop ? 116 : 0;
    else if (gait == 2) move = h < kRunDrop ? 0 : 116;
    else if (gait != 1 && !jump)
    {
        if (h < kHangDrop) return 0;
        // With the sphere clear the hero stops at the edge; otherwise it lowers itself with action
        // 115.
        if (RoomBelowLip(hero, e)) return StopAtDrop(hero, v, e.n), 1;
    }
    else if (h < kHangDrop) move = 0;
    if (!move) return 0;
    StartHang(hero, v, e, move, false);
    return 1;
}

// True means that the drop step has decided and out holds the answer, which may be 0; false lets
// the caller go on to StepOnto.
bool AtDropEdge(OBJ_tdst_GameObject* hero, Vars& v, int32_t jump, int32_t* out)
{
    const V p = PosOf(hero);
    // Fills list 0 for this step and for StepOnto, which searches the same list without a new
    // query.
    AI_EvalFunc_COLFindLineEventsSphereLocal_C(hero, 0, &kOrigin, 0.7f);
    Edge e;
    e.i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &p, 1, kDropFlags);
    if (e.i < 0) return false;
    e.c = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, e.i, &p);
    const V d = Add(p, e.c, -1.0f);
    // The hero must be within 0.15 of the edge, but a jump accepts any edge the 0.7 search found.
    if (!(std::sqrt(Dot(d, d)) < 0.15f) && !jump) return false;
    e.flags = AI_EvalFunc_COLGetLineEventFlags_C(0, e.i);
    e.n = AI_EvalFunc_COLGetLineEventPoint_C(0, e.i);
    AI_EvalFunc_MATHNormalizeHorizontal_C(&e.n);
    const int32_t r = AtDrop(hero, v, e, jump != 0);
    if (r < 0) return false;
    *out = r;
    return true;
}

/// Step 3: onto a beam or a narrow ledge the stick points along.
bool StepOnto(OBJ_tdst_GameObject* hero, Vars& v)
{
    const V p = PosOf(hero), sight = SightOf(hero);
    const int32_t j = AI_EvalFunc_COLFindNearestLineEvent_C(0, &p, 1, kStepFlags);
    if (j < 0) return false;
    const V toStart = Add(AI_EvalFunc_COLGetLineEventEnd_C(0, j, 0), p, -1.0f);
    // The ends and the third vector are read only after this call, because the direction and the
    // side chosen below depend on them.
    AI_EvalFunc_COLOrientLineEvent_C(0, j, &toStart);
    const V e0 = AI_EvalFunc_COLGetLineEventEnd_C(0, j, 0), e1 = AI_EvalFunc_COLGetLineEventEnd_C(0, j, 1);
    const V along = Add(e1, e0, -1.0f), d = AI_EvalFunc_MATHNormalizeVector_C(&along);
    const V m = AI_EvalFunc_COLGetLineEventPoint_C(0, j);
    // The sight must lie within about 80 degrees of the edge's direction. The clamp keeps a dot
    // product rounded past 1 from making acos return NaN.
    if (!(std::acos(std::clamp(Dot(sight, d), -1.0f, 1.0f)) < 1.39624f)) return false;
    const int32_t flags = AI_EvalFunc_COLGetLineEventFlags_C(0, j);
    const float now = AI_EvalFunc_TIMEGet_C();
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    // Either of these bits makes it a beam; an edge with only bits 2 or 8 goes on as a narrow
    // ledge.
    if (flags & 0x80400)
    {
        v.Set(mf_IdleTime, now);
        v.Set(mi_Gait, 323);
        AI_EvalFunc_COLChangeFilterMask_C(hero, 0x20, 0);
        Kaelor_fn_PutSwordAway(hero, 437);
        // A beam of 1.5 or shorter has no room for both margins, so its middle is taken.
        const V at = NearestKept(e0, e1, p, 0.75f);
        Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &at, &d, &kZ, 0.7f, 328, 0, AI_ResolveKey('\'', kBeamTrack), 323);
        Kaelor_fn_StartBhv_OrientToObject(hero, 1, 1);
        Kaelor_fn_PlayPartAnimation(hero, 3, 1, 3.0f);
        v.Set(mi_BhvState, 15);
        v.Set(mi_BhvSubState, 1501);
        return true;
    }
    // The third vector turned a quarter turn: (1, 0, 0) becomes (0, 1, 0). A sight with positive y
    // then picks 198 and 202, any other 197 and 203.
    const V r{-m.y, m.x, m.z};
    const bool right = Dot(sight, r) > 0.0f;
    v.Set(mi_Gait, right ? 198 : 197);
    v.Set(mf_IdleTime, now);
    v.Set(mi_BhvState, 8);
    v.Set(mi_BhvSubState, 1081);
    Kaelor_fn_PutSwordAway(hero, 437);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &e0, &d, &kZ, 0.6f, right ? 202 : 203, 0,
                                             AI_ResolveKey('\'', kNarrowTrack), -2);
    Kaelor_fn_StartBhv_OrientToObject(hero, 0, 0);
    Kaelor_fn_PlayPartAnimation(hero, 4, 1, 3.0f);
    return true;
}
}  // namespace edgecheck
}  // namespace

// Answers 1 when a move has begun and 0 otherwise. The drop step must come first, as it fills the
// list that StepOnto reads.
void Kaelor_fn_CheckEdge(OBJ_tdst_GameObject* obj, int32_t* out, int32_t jump)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_CheckEdge");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    if (edgecheck::AtDropEdge(hero, v, jump, out)) return;
    // A hero already on a narrow ledge, or with the stick pushed less than 0.25, isn't stepped
    // onto anything.
    if (v.Get(mi_BhvState) == 8 || v.Get(mf_StickMagnitudeRaw) < 0.25f) return;
    *out = edgecheck::StepOnto(hero, v) ? 1 : 0;
}
