// The companion's navigation: path planning on the grid of her world, the
// questions about the path's segments (gaps, ladders, obstacles), and the
// moves over the relief while she follows a path: the gap jump, the drop
// from an edge and the ledge climb.

#include <algorithm>
#include <cmath>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFraycast.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"

using namespace talwe;

namespace
{
// The jump and the drop look for edges with these flags; the climb gets its mask from its caller.
constexpr int32_t kEdgeFlags = 0x43e00f, kBumpReport = 0x80;

// Points straight into her variable block, so the search writes the path in place, with no copy.
// Readers must stay below av_Path.count.
MATH_tdst_Vector* PathData(OBJ_tdst_GameObject* c)
{
    return reinterpret_cast<MATH_tdst_Vector*>(
        AI_Array_GetElement1D(AI_Cw_RowVector, AI_InstanceOfObject(c)->puc_Variables + av_Path.offset, 0));
}

bool LadderSegment(OBJ_tdst_GameObject* c, const Vars& v, int32_t from, int32_t to)
{
    return LadderPair(CellValue(c, v.Get(av_Path, from)), CellValue(c, v.Get(av_Path, to)));
}

/// Points written by the search, 0 when the start or the destination lies
/// on no grid.
int32_t Search(OBJ_tdst_GameObject* c, const Vars& v)
{
    // Both ends are read from her variables, so StartPath must store them before it calls this.
    const MATH_tdst_Vector from = v.Get(v_Cell), to = v.Get(v_PathPoint);
    if (!GridCovers(from) || !GridCovers(to)) return 0;
    const int32_t n = AI_EvalFunc_GRID_ShortWay_C(c, PathData(c), &from, &to, 0, 2, 99.0f, 99, 99);
    // A negative result becomes 0, no path, and a large one is cut to the array's size, so callers
    // may read up to n - 1.
    return std::clamp(n, 0, int32_t(av_Path.count));
}

/// The nearest kind-1 event of the flags in list 0 to the point; -1 none.
int32_t Nearest(const MATH_tdst_Vector& at, int32_t flags)
{
    // List 0 holds the result of the latest edge query, so one of the COLFindLineEvents calls must
    // come right before this.
    if (AI_EvalFunc_COLGetLineEventCount_C(0) <= 0) return -1;
    return AI_EvalFunc_COLFindNearestLineEvent_C(0, &at, 1, flags);
}

MATH_tdst_Vector EventNormal(int32_t e)
{
    return Normalised(AI_EvalFunc_COLGetLineEventPoint_C(0, e));
}

OBJ_tdst_GameObject* Ray(OBJ_tdst_GameObject* c, const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray, int32_t type)
{
    return AI_EvalFunc_COLRayCast_C(c, &from, &ray, -1, 0, 0, type);
}

/// A ray from 0.75 above her along the horizontal way to the point.
OBJ_tdst_GameObject* RayToward(OBJ_tdst_GameObject* c, const MATH_tdst_Vector& point)
{
    const MATH_tdst_Vector from = Add(PosOf(c), {0, 0, 0.75f});
    // The height is dropped but the length kept, so the ray stays level and ends above or below
    // the point. A point straight over or under her gives no direction and counts as unobstructed.
    MATH_tdst_Vector d = Sub(point, PosOf(c));
    d.z = 0.0f;
    if (IsNull(d)) return nullptr;
    return Ray(c, from, d, 1);
}

/// The drop's checks from step 3 on; true with the target position and
/// edge normal when she may drop.
bool DropChecks(OBJ_tdst_GameObject* c, const Vars& v, int32_t e, MATH_tdst_Vector* target, MATH_tdst_Vector* n)
{
    const MATH_tdst_Vector pos = v.Get(v_Pos);
    const MATH_tdst_Vector C = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, e, &pos), N = EventNormal(e);
    const MATH_tdst_Vector u = Normalised(Sub(C, pos));
    // The edge must face away from her, and lie within 60 degrees of where she looks (a cosine of
    // 0.5).
    if (Dot(N, u) < 0.0f || Dot(u, SightOf(c)) < 0.5f) return false;
    // Nothing may block her for 0.8 units towards the edge, at 1 unit above her feet.
    if (Ray(c, Add(PosOf(c), {0, 0, 1}), Scale(u, 0.8f), 2)) return false;
    // Both depth tests start 0.3 beyond the edge. The first runs from 0.5 above it to 3.2 below
    // and must be clear; the second must find ground within 10 units below it.
    const MATH_tdst_Vector out = Add(C, Scale(N, 0.3f));
    if (Ray(c, Add(out, {0, 0, 0.5f}), {0, 0, -3.7f}, 2)) return false;
    if (!Ray(c, out, {0, 0, -10.0f}, 2)) return false;
    if (AI_EvalFunc_COLGetReportMaterialFilter_C(c, 64) & 0x100) return false;
    MATH_tdst_Vector hit{0, 0, 0}, hitNormal{0, 0, 1};
    // These calls name no ray, so they read the latest one, and no other ray may be cast in
    // between.
    AI_EvalFunc_COLGetRayHitPoint_C(c, &hit);
    AI_EvalFunc_COLGetRayHitNormal_C(c, &hitNormal);
    // Ground steeper than about 30 degrees, with a normal z under cos 30, is given a depth of 10
    // and not measured.
    const float h = hitNormal.z < 0.866025f ? 10.0f : C.z - hit.z;
    if (h < (AI_EvalFunc_ACTGetAction_C(c) == 5 ? 0.5f : 1.5f)) return false;
    const MATH_tdst_Vector a = AI_EvalFunc_COLGetLineEventEnd_C(0, e, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(0, e, 1);
    // The point is taken with an inset of 0.4 from the ends of the edge, and the target lies 0.5
    // behind it, on her side. Point (2, 0, 3) and normal (0, 1, 0) give (2, -0.5, 3).
    const MATH_tdst_Vector P = AI_EvalFunc_MATHClosestPointOnSegmentInset_C(&C, &a, &b, 0.4f);
    *target = Sub(P, Scale(N, 0.5f));
    *n = N;
    return true;
}

/// The climb's action and blend for a ledge h above her feet; 0 none.
int32_t ClimbAction(float h, float* blend)
{
    // Three height bands, each with a blend from 0 to 1 that fits the animation to the ledge. 0.6
    // gives action 84 with 0.6, 1.4 gives 85 with 0.5, and 2.4 gives 86 with 0.5, which stays at 1
    // from height 3.0. Below 0.1 and above 3.1 there is no climb.
    if (h < 0.1f) return 0;
    if (h < 1.0f)
    {
        *blend = h;
        return 84;
    }
    if (h < 1.8f)
    {
        *blend = (h - 1.0f) / 0.8f;
        return 85;
    }
    if (h <= 3.1f)
    {
        *blend = std::min(1.0f, (h - 1.8f) / 1.2f);
        return 86;
    }
    return 0;
}

void BlendChannel1(OBJ_tdst_GameObject* c, float weight)
{
    // The channels are reset before the weight is set, as a later reset could undo it. The update
    // applies the weight at once.
    AI_EvalFunc_ANIResetChannels_C(c);
    AI_EvalFunc_ANISetChannelWeight_C(c, 1, weight);
    AI_EvalFunc_ANIUpdateNow_C(c);
}
}  // namespace

// Plans a path from her cell to the destination's. The points run backwards: index 0 is the end
// and n - 1 her own cell, and she walks the index down. Callers clear kArrived beforehand, since
// it is only set here. The float result is 0 in each case.
void Talwe_fnv_StartPath(OBJ_tdst_GameObject* companion, float* out, const MATH_tdst_Vector* destination)
{
    *out = 0.0f;
    Target t(companion, "Talwe_fnv_StartPath");
    if (!t || !destination) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    AI_EvalFunc_GRIDSetQueryParam0_C(0);
    AI_EvalFunc_GRIDSetQueryParam1_C(0);
    MATH_tdst_Vector cell = PosOf(c), point = *destination;
    SnapToCell(c, cell, &cell);
    SnapToCell(c, point, &point);
    v.Set(v_Cell, cell);
    v.Set(v_PathPoint, point);
    const int32_t n = Search(c, v);
    v.Set(i_PathCount, n);
    float arrival = 0.5f;
    if (v.Has(move::kFollowHero) && n > 0)
    {
        const MATH_tdst_Vector end = v.Get(av_Path, 0);
        const float dx = point.x - end.x, dy = point.y - end.y;
        // When she follows and the path ends within about 1.4 units of the destination (squared
        // distance under 2), she may stop 2.5 away, so she doesn't crowd the one she follows.
        // Otherwise she goes on to 0.5.
        if (dx * dx + dy * dy < 2.0f) arrival = 2.5f;
    }
    v.Set(f_ArrivalDistance, arrival);
    if (n == 0)
    {
        // No path is told apart from arrival by b_NoPath; the index is -1 in both cases.
        v.Set(i_PathIndex, -1);
        v.Set(b_NoPath, 1);
        return;
    }
    v.Set(b_NoPath, 0);
    if (n == 1)
    {
        // She stands in the destination's cell: arrived.
        v.Set(i_PathIndex, -1);
        v.SetBits(move::kArrived);
        return;
    }
    // Just the first segment is tested here, from her own cell to the next point.
    if (LadderSegment(c, v, n - 1, n - 2)) v.Set(b_LadderOnPath, 1);
    // Her own cell is skipped: with 5 points she starts at index 3. v_PathPoint, the destination
    // until now, becomes the next point to walk to.
    v.Set(i_PathIndex, n - 2);
    v.Set(v_PathPoint, v.Get(av_Path, n - 2));
}

void Talwe_fnv_StartPath(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector* destination)
{
    float unused = 0.0f;
    Talwe_fnv_StartPath(companion, &unused, destination);
}

// Finds the landing point: the first point after n, towards the path's end, whose cell is not 16.
// With n = 4, cells 3 and 2 at 16 and cell 1 at 0, the result is 1. The result is also 0 when each
// point down to the end is 16.
void Talwe_fni_SkipGapPoints(OBJ_tdst_GameObject* companion, int32_t* out, int32_t n)
{
    *out = 0;
    Target t(companion, "Talwe_fni_SkipGapPoints");
    if (!t) return;
    const int32_t top = std::min(n, int32_t(av_Path.count));
    for (int32_t i = top - 1; i >= 0; --i)
        if (CellValue(t.Obj(), t.V().Get(av_Path, i)) != 16)
        {
            *out = i;
            return;
        }
}

void Talwe_fnb_IsGapSegment(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_IsGapSegment");
    if (!t) return;
    // A segment runs from the current point to the next lower index, so index 0 has none, and
    // neither has -1. One end with the gap bit is enough.
    const int32_t i = t.V().Get(i_PathIndex);
    if (i <= 0 || i >= int32_t(av_Path.count)) return;
    *out = ((CellValue(t.Obj(), t.V().Get(av_Path, i)) | CellValue(t.Obj(), t.V().Get(av_Path, i - 1))) & 0x10) != 0;
}

void Talwe_fnb_IsLadderSegment(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_IsLadderSegment");
    if (!t) return;
    const int32_t i = t.V().Get(i_PathIndex);
    if (i <= 0 || i >= int32_t(av_Path.count)) return;
    *out = LadderSegment(t.Obj(), t.V(), i, i - 1);
}

void Talwe_fno_RayToPathPoint(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out)
{
    *out = nullptr;
    Target t(companion, "Talwe_fno_RayToPathPoint");
    if (!t) return;
    // Index 0 is allowed here, unlike in the segment questions, because one point is all that is
    // needed.
    const int32_t i = t.V().Get(i_PathIndex);
    if (i < 0 || i >= int32_t(av_Path.count)) return;
    *out = RayToward(t.Obj(), t.V().Get(av_Path, i));
}

void Talwe_fno_RayToMoveTarget(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out)
{
    *out = nullptr;
    Target t(companion, "Talwe_fno_RayToMoveTarget");
    if (!t || t.V().Get(i_PathIndex) == -1) return;
    if (OBJ_tdst_GameObject* target = t.V().Object(o_MoveTarget)) *out = RayToward(t.Obj(), PosOf(target));
}

void Talwe_fnb_TryJumpGap(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_TryJumpGap");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    const MATH_tdst_Vector pos = v.Get(v_Pos);
    MATH_tdst_Vector cell = v.Get(v_Cell);
    // Her cell, path target and wanted direction are refreshed before the jump is decided, so they
    // change even when the answer is no.
    if (SnapToCell(c, pos, &cell)) v.Set(v_Cell, cell);
    v.Set(v_PathTarget, v.Get(v_PathPoint));
    v.Set(v_WantedDir, Flat(Sub(v.Get(v_PathPoint), pos)));
    const int32_t i = v.Get(i_PathIndex);
    // She jumps only when the point she is heading for is itself a gap cell.
    if (i < 0 || i >= int32_t(av_Path.count) || CellValue(c, v.Get(av_Path, i)) != 16) return;
    int32_t l = 0;
    Talwe_fni_SkipGapPoints(c, &l, i);
    const MATH_tdst_Vector landing = v.Get(av_Path, l);
    v.Set(f_JumpLength, Length({pos.x - landing.x, pos.y - landing.y, -landing.z}));
    const MATH_tdst_Vector lo{-0.3f, -1.0f, -0.5f}, hi{0.3f, 1.0f, 0.5f};
    if (!AI_EvalFunc_COLFindLineEventsBox_C(c, 0, &lo, &hi)) return;
    const int32_t e = Nearest(pos, kEdgeFlags);
    if (e < 0) return;
    // She must be within 0.75 of the edge; until then the answer is 0 and a later call can try
    // again.
    if (Length(Sub(AI_EvalFunc_COLGetLineEventClosestPoint_C(0, e, &pos), pos)) > 0.75f) return;
    MATH_tdst_Vector snapped = landing;
    SnapToCell(c, landing, &snapped);
    MATH_tdst_Vector w = Sub(snapped, PosOf(c));
    w.z = 0.0f;
    // For a jump longer than 5 the smaller part of the direction is dropped, so she leaps along a
    // grid axis: (6, 1) becomes (6, 0).
    if (Length(w) > 5.0f) (std::fabs(w.x) > std::fabs(w.y) ? w.y : w.x) = 0.0f;
    Orient(c, w);
    Talwe_fnv_StartAirborne(c, 18, 0, 0, 17, 0, 2);
    // The jump animation covers lengths of 3 to 5, and the blend runs from 0 to 1 over them: 4
    // gives 0.5, and 7 is cut to 5 and gives 1.
    v.Set(f_JumpLength, std::clamp(v.Get(f_JumpLength), 3.0f, 5.0f));
    v.Set(f_JumpBlend, (v.Get(f_JumpLength) - 3.0f) / 2.0f);
    AI_EvalFunc_ANISetChannelFlags_C(c, 1, 1, 0);
    AI_EvalFunc_ANISetChannelWeight_C(c, 1, v.Get(f_JumpBlend));
    AI_EvalFunc_ANIUpdateNow_C(c);
    *out = 1;
}

void Talwe_fnb_TryDropDown(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_TryDropDown");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    int32_t gap = 0;
    // Gap segments are left to TryJumpGap, so she doesn't climb down into a gap she should leap.
    Talwe_fnb_IsGapSegment(c, &gap);
    if (v.Get(i_PathIndex) == -1 || gap) return;
    const MATH_tdst_Vector centre{0, 0, 0}, pos = v.Get(v_Pos);
    if (!AI_EvalFunc_COLFindLineEventsSphereLocal_C(c, 0, &centre, 0.7f)) return;
    const int32_t e = Nearest(pos, kEdgeFlags);
    MATH_tdst_Vector target{0, 0, 0}, n{0, 0, 0};
    if (e < 0 || !DropChecks(c, v, e, &target, &n)) return;
    Talwe_fn_SetNbBhv_OrientToObjectTransitions(c, 1);
    const MATH_tdst_Vector up{0, 0, 1};
    // She is turned to face out along the edge's normal at the target that DropChecks chose. The
    // transition must be described before StartOrientToObject runs it.
    Talwe_fn_TransitionToBhv_OrientToObject(c, 0, &target, &n, &up, 0.05f, -1, 0, 0, 48);
    Talwe_fnv_StartOrientToObject(c, 1, 0);
    v.Set(i_State, 3);
    v.Set(i_BehaviourState, 3006);
    // The hang track takes over from the running one, so the state and behaviour are set before
    // it.
    AI_EvalFunc_AITrackCurChange_C(Function(track::kHang));
    *out = 1;
}

void Talwe_fnb_TryClimbLedge(OBJ_tdst_GameObject* companion, int32_t* out, int32_t mask)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_TryClimbLedge");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    // She climbs only when she has bumped into something while following a path, not whenever a
    // ledge is near.
    if (!AI_EvalFunc_COLReportExists_C(c, kBumpReport) || v.Get(i_PathIndex) == -1) return;
    const MATH_tdst_Vector centre{0, 0, 0}, pos = v.Get(v_Pos);
    // The 3.1 here matches the highest ledge ClimbAction accepts; change them together.
    if (!AI_EvalFunc_COLFindLineEventsRect_C(c, 0, &centre, 1.5f, 3.1f)) return;
    const int32_t e = Nearest(pos, mask);
    if (e < 0 || RunsModel(AI_EvalFunc_COLGetLineEventObject_C(0, e), kObstacleModelKey)) return;
    const MATH_tdst_Vector N = EventNormal(e);
    // The ledge must be within 45 degrees of square to her sight. The absolute value accepts a
    // normal pointing either way.
    if (std::fabs(Dot(N, v.Get(v_Sight))) < 0.707107f) return;
    v.Set(f_ClimbBlend, 0.0f);
    const MATH_tdst_Vector C = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, e, &pos);
    v.Set(i_GripKind, 1);
    v.Set(v_LedgeNormal, N);
    float blend = 0.0f;
    // The height is measured from her position to the nearest point of the ledge. The grip kind
    // and ledge normal are already stored by now and stay so even if the height is refused.
    const int32_t action = ClimbAction(C.z - pos.z, &blend);
    if (!action) return;
    v.Set(f_ClimbBlend, blend);
    // Action 85 plays without a channel weight, though its blend is still stored in f_ClimbBlend.
    if (action == 85)
    {
        AI_EvalFunc_ACTSetAction_C(c, action);
    }
    else
    {
        AI_EvalFunc_ACTSetAction_C(c, action);
        BlendChannel1(c, blend);
    }
    // The same flag change as in SwitchOff, which Reset reverses. It is made before the climb
    // track takes over.
    AI_EvalFunc_DYNChangeFlags_C(c, 0, 0x40000000);
    AI_EvalFunc_AITrackCurChange_C(Function(track::kClimbLedge));
    *out = 1;
}
