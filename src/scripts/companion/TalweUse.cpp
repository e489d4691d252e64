// The companion's ladders and object use: where she must stand and face to
// take a ladder, pull a lever or grip a push block, the one-step transition
// toward that pose and the track that performs the use.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"

using namespace talwe;

namespace
{
// The facing and second-kind masks are both subsets of kGripFlags, so an edge that passes the grip
// test may carry either, both or neither.
constexpr int32_t kLadderFlag = 0x10, kGripFlags = 0x4ff40f, kFacingFlags = 0x4c1400, kGripKind2Flags = 0x3d00c;
// In radians: 60 degrees for the largest grip angle and 90 degrees for the limit between ahead and
// behind.
constexpr float kMaxGripAngle = 1.047198f, kHalfPi = 1.5707964f;

bool IsBlock(OBJ_tdst_GameObject* object)
{
    return RunsModel(object, kBlockModelKey) || RunsModel(object, kBlockModel2Key);
}

/// The ladder's pose: where she stands, which way she faces, its direction
/// and her end action; false when she is near neither end.
struct LadderPose
{
    // sight is level and points at the ladder. dir runs from end 0 to end 1 and is handed to the
    // transition as her up vector, so she leans with the ladder.
    MATH_tdst_Vector target, sight, dir;
    int32_t endAction;
};

// Chooses the end by how far along the ladder her closest point lies from end 0. On a ladder of
// length 6, less than 0.75 selects the foot, 4.25 or more selects the top, and anything between
// returns false.
bool LadderTarget(Vars& v, int32_t e, LadderPose* pose)
{
    const MATH_tdst_Vector pos = v.Get(v_Pos), upward{0, 0, 1};
    // The ends are read after this call because the code below relies on end 0 being the foot and
    // end 1 the top.
    AI_EvalFunc_COLOrientLineEvent_C(0, e, &upward);
    const MATH_tdst_Vector F = AI_EvalFunc_COLGetLineEventEnd_C(0, e, 0), H = AI_EvalFunc_COLGetLineEventEnd_C(0, e, 1);
    const MATH_tdst_Vector C = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, e, &pos);
    const float length = Length(Sub(H, F));
    // Stored before either end is tested, so it changes even when the result is false.
    v.Set(f_LadderLength, length);
    // Rounds to the nearest half: 0.74 becomes 0.5 and still counts as the foot, while 0.75
    // becomes 1.0 and does not.
    const float b = std::round(Length(Sub(F, C)) * 2.0f) * 0.5f;
    MATH_tdst_Vector u = Flat(AI_EvalFunc_COLGetLineEventPoint_C(0, e));
    // C - pos points from her to the ladder. If u points the same way it is reversed, so that u
    // leads from the ladder to her side and -u faces the ladder.
    if (Dot(u, Flat(Sub(C, pos))) > 0.0f) u = Scale(u, -1.0f);
    pose->dir = Normalised(Sub(H, F));
    pose->sight = Scale(u, -1.0f);
    // Tested first, so on a ladder short enough to satisfy both conditions the foot wins.
    if (b <= 0.5f)
    {
        v.SetBits(move::kLadderUp);
        pose->target = Add(F, Scale(u, 0.5f));
        pose->endAction = 40;
        return true;
    }
    if (length - 2.0f < b)
    {
        v.ClearBits(move::kLadderUp);
        OBJ_tdst_GameObject* ladder = v.Object(o_Ladder);
        // Half a unit out on her side and half a unit down along the ladder's own up, or along (0,
        // 0, 1) when there is no ladder object.
        pose->target = Sub(Add(H, Scale(u, 0.5f)), Scale(ladder ? UpOf(ladder) : upward, 0.5f));
        pose->endAction = 42;
        return true;
    }
    return false;
}

/// One transition step toward the pose, started as the Part's callers do.
void OneStep(OBJ_tdst_GameObject* c, const MATH_tdst_Vector& position, const MATH_tdst_Vector& sight,
             const MATH_tdst_Vector& up, float time, int32_t startAction, int32_t stretch, uint32_t nextTrack,
             int32_t endAction)
{
    // The count call resets the step index, so it comes first. Nothing moves until the caller runs
    // Talwe_fnv_StartOrientToObject.
    Talwe_fn_SetNbBhv_OrientToObjectTransitions(c, 1);
    Talwe_fn_TransitionToBhv_OrientToObject(c, 0, &position, &sight, &up, time, startAction, stretch, nextTrack,
                                            endAction);
}

// Takes her to the lever's own position and sight in 0.5 s and hands over to the lever track.
// Beyond 2 units it returns false before changing anything.
bool UseLever(OBJ_tdst_GameObject* c, Vars& v, OBJ_tdst_GameObject* lever)
{
    if (Length(Sub(PosOf(lever), PosOf(c))) > 2.0f) return false;
    v.Set(i_NextAction, WalkAction(v));
    SetZone0(c, false);
    // BackFromLever undoes these two calls by passing the same masks in the opposite argument, so
    // a changed mask must be changed there too.
    AI_EvalFunc_COLChangeActiveCobs_C(c, 0, 0xff);
    AI_EvalFunc_COLChangeActiveZones_C(c, 0, 0x4);
    // Nothing holds her on the floor while her zones are off: without
    // gravity and at rest she stays at the lever's height until the use
    // gives them back.
    const MATH_tdst_Vector zero{0, 0, 0};
    AI_EvalFunc_DYNSetGravity_C(c, &zero);
    AI_EvalFunc_DYNSetSpeed_C(c, &zero);
    const MATH_tdst_Vector up{0, 0, 1};
    const int32_t start = OrderInt(lever, leverword::i_Variant) ? 25 : 24;
    OneStep(c, PosOf(lever), SightOf(lever), up, 0.5f, start, 0, 0, -1);
    Talwe_fnv_StartOrientToObject(c, 0, 0);
    AI_EvalFunc_AITrackCurChange_C(Function(track::kLeverUse));
    return true;
}

// Without a grip she is only given a direction to face and the result is false. With one, the
// approach step leads to the push-block track in state 7000.
bool UseBlock(OBJ_tdst_GameObject* c, Vars& v, OBJ_tdst_GameObject* block)
{
    MATH_tdst_Vector grip = kUnset;
    Talwe_fnv_FindGripPoint(c, &grip, -0.5f, 1.0f, 1.0f, 3.2f, 1);
    v.Set(v_GripPos, grip);
    // Read after the search because Talwe_fnv_FindGripPoint resets and rewrites v_GripNormal.
    const MATH_tdst_Vector normal = v.Get(v_GripNormal);
    if (IsUnset(grip))
    {
        // A normal can be set although no grip was found; it then gives the direction. Otherwise a
        // horizontal perpendicular to the block's sight is used.
        v.Set(v_WantedDir, IsUnset(normal) ? Cross(SightOf(block), {0, 0, 1}) : normal);
        v.Set(b_HoldFacing, 1);
        return false;
    }
    if (OBJ_tdst_GameObject* marker = ObjectOfKey(kGripMarkerKey))
        AI_EvalFunc_OBJSetPos_C(marker, &grip);
    else
        ReportMissing("Talwe_fnb_TryInteract", kGripMarkerKey);
    v.SetBits(move::kGrip);
    v.Set(f_JumpHeight, 0.0f);
    v.Set(b_HoldFacing, 0);
    v.Set(i_BehaviourState, 7000);
    // Only x and y come from the grip: with a grip at (4, 2, 3) and her z at 0 she goes to (4, 2,
    // 0).
    const MATH_tdst_Vector at{grip.x, grip.y, PosOf(c).z}, up{0, 0, 1};
    OneStep(c, at, normal, up, 0.3f, 114, 1, AI_FunctionToValue(Function(track::kPushBlock)), 115);
    Talwe_fnv_StartOrientToObject(c, 1, 1);
    // Nothing runs here during the approach; EndStep installs the push-block track stored with the
    // step.
    AI_EvalFunc_AITrackCurChange_C(nullptr);
    return true;
}

/// The point of the edge she would grip: her position carried onto the
/// edge's plane, then straight up or down onto the edge, kept 0.4 from its
/// ends.
MATH_tdst_Vector GripCandidate(OBJ_tdst_GameObject* c, const Vars& v, int32_t e)
{
    // Example: from (1, 0, 0), with the edge from (0, 2, 3) to (4, 2, 3) and normal (0, -1, 0), P1
    // is (1, 2, 0) and P2 is (1, 2, 3). Starting at x 0.1, the inset would move the result to x
    // 0.4.
    const MATH_tdst_Vector E0 = AI_EvalFunc_COLGetLineEventEnd_C(0, e, 0), E1 = AI_EvalFunc_COLGetLineEventEnd_C(0, e, 1);
    const MATH_tdst_Vector N = Normalised(AI_EvalFunc_COLGetLineEventPoint_C(0, e)), pos = v.Get(v_Pos);
    const MATH_tdst_Vector M = Cross(Sub(E1, E0), N), vertical{0, 0, 1};
    MATH_tdst_Vector P1 = pos, P2 = pos;
    Talwe_fnv_IntersectLinePlane(c, &P1, &pos, &E0, &N, &N);
    Talwe_fnv_IntersectLinePlane(c, &P2, &P1, &E0, &M, &vertical);
    return AI_EvalFunc_MATHClosestPointOnSegmentInset_C(&P2, &E0, &E1, 0.4f);
}
}  // namespace

// Sets out to 1 once the approach has started; each early return leaves it at 0. It acts only
// while b_LadderOnPath is set.
void Talwe_fnb_TryUseLadder(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_TryUseLadder");
    if (!t || !t.V().Get(b_LadderOnPath)) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    const MATH_tdst_Vector pos = v.Get(v_Pos);
    // Fills line event list 0, from which the calls below read by index, so no other search on
    // that list may come between them.
    if (!AI_EvalFunc_COLFindLineEventsSphere_C(c, 0, &pos, 2.0f)) return;
    const int32_t e = AI_EvalFunc_COLFindNearestLineEvent_C(0, &pos, 1, kLadderFlag);
    if (e < 0) return;
    OBJ_tdst_GameObject* ladder = AI_EvalFunc_COLGetLineEventObject_C(0, e);
    // Must precede LadderTarget, which reads o_Ladder for the up vector at the top.
    v.Set(o_Ladder, RefOf(ladder));
    if (!ladder) Report("Talwe_fnb_TryUseLadder", "a ladder's line event has no object; its up is taken as (0, 0, 1)");
    LadderPose pose{};
    // Near neither end she starts nothing (content is expected to avoid it).
    if (!LadderTarget(v, e, &pose)) return;
    OneStep(c, pose.target, pose.sight, pose.dir, 0.3f, -1, 0, 0, pose.endAction);
    Talwe_fnv_StartOrientToObject(c, 1, 1);
    AI_EvalFunc_DYNChangeFlags_C(c, 0, 0x40000000);
    AI_EvalFunc_COLChangeFilterMask_C(c, 0x8, 0);
    AI_EvalFunc_AITrackCurChange_C(Function(track::kLadderClimb));
    *out = 1;
}

// Returns in out whether a use was started. A lever out of reach or a block without a grip gives
// 0, so the call can be repeated.
void Talwe_fnb_TryInteract(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_TryInteract");
    if (!t) return;
    OBJ_tdst_GameObject* object = t.V().Object(o_InteractObject);
    if (!object) return;
    if (RunsModel(object, kLeverModelKey))
        *out = UseLever(t.Obj(), t.V(), object);
    else if (IsBlock(object))
        *out = UseBlock(t.Obj(), t.V(), object);
    // Any other kind of object: nothing to use.
}

// Among the edges in a box ahead of her, picks the one whose grip point lies at the smallest angle
// from her sight. An accepted edge also sets v_WantedDir and i_GripKind; out stays kUnset when
// none is accepted.
void Talwe_fnv_FindGripPoint(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out, float minDistance,
                             float maxDistance, float minHeight, float maxHeight, int32_t ownObject)
{
    *out = kUnset;
    Target t(companion, "Talwe_fnv_FindGripPoint");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    v.Set(v_GripNormal, kUnset);
    // Her local -y is ahead, so the distances are negated and swapped: -0.5 to 1.0 gives y from
    // -1.0 to 0.5.
    const MATH_tdst_Vector lo{-0.3f, -maxDistance, minHeight}, hi{0.3f, -minDistance, maxHeight};
    if (!AI_EvalFunc_COLFindLineEventsBox_C(c, 0, &lo, &hi)) return;
    OBJ_tdst_GameObject* own = v.Object(o_InteractObject);
    const MATH_tdst_Vector pos = v.Get(v_Pos), sight = SightOf(c);
    // Just above a full turn, so the first valid angle is always smaller.
    float best = 6.28319f;
    MATH_tdst_Vector found = kUnset;
    for (int32_t e = 0; e < AI_EvalFunc_COLGetLineEventCount_C(0); ++e)
    {
        // The return below drops a candidate already found as well, because out is written only
        // after the whole loop.
        OBJ_tdst_GameObject* object = AI_EvalFunc_COLGetLineEventObject_C(0, e);
        // Another object's edge in the box hides the block's: no grip.
        if (ownObject ? object != own : IsBlock(object)) return;
        const int32_t flags = AI_EvalFunc_COLGetLineEventFlags_C(0, e);
        if (AI_EvalFunc_COLGetLineEventKind_C(0, e) != 1 || !(flags & kGripFlags)) continue;
        MATH_tdst_Vector N = Normalised(AI_EvalFunc_COLGetLineEventPoint_C(0, e));
        // Edges with these flags may be taken from either side: the normal is turned against her
        // sight so that inward points the way she looks.
        if ((flags & kFacingFlags) && Dot(N, sight) > 0.0f) N = Scale(N, -1.0f);
        const MATH_tdst_Vector inward = Scale(N, -1.0f);
        // Set before the remaining tests, so after the loop it belongs to the last edge of a
        // usable kind, not necessarily to the chosen one.
        v.Set(v_GripNormal, inward);
        if (!(Angle(sight, inward) < kMaxGripAngle)) continue;
        const MATH_tdst_Vector candidate = GripCandidate(c, v, e);
        if (candidate.z < pos.z + minHeight || candidate.z > pos.z + maxHeight) continue;
        const MATH_tdst_Vector k{candidate.x - pos.x, candidate.y - pos.y, 0.0f};
        float dist = Length(k);
        // Directly above or below her there is no horizontal direction to measure, so a fixed
        // angle of 1 radian stands for it.
        const float angle = IsNull(k) ? 1.0f : Angle(sight, k);
        // A point behind her counts as a negative distance: 0.3 behind is -0.3, which a
        // minDistance of -0.5 still admits.
        if (angle > kHalfPi) dist = -dist;
        // At equal angles the earlier edge stays.
        if (dist < minDistance || dist > maxDistance || !(angle < best)) continue;
        best = angle;
        v.Set(v_WantedDir, inward);
        found = candidate;
        v.Set(i_GripKind, (flags & kGripKind2Flags) ? 2 : 1);
    }
    *out = found;
}
