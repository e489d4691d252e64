// The hang (track key 0xbb000019): the hero hangs by the hands from an edge
// line event. Every frame the hands are kept on the nearest edge (none near:
// the hero drops), the buttons leave the hang (let go, climb up, jump back,
// climb over, attack), the shimmy moves the hero along the edge, and the
// hands' edge points follow for the IK.

#include <bit>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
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
#include "engine/Sound/SNDinterface.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroHang.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace hang
{
using V = MATH_tdst_Vector;
constexpr uint32_t kClimbOverKey = 0x057ccadbu, kAirKey = 0xbb000016u, kHangAttackKey = 0x33000d26u;
constexpr uint32_t kBeamWalkKey = 0x057cca46u, kSwingPoleModel = 0x33000f88u, kHandsMarker = 0xbb0000ddu;
// Masks over a line event's flags. kEdgeFlags limits the nearest-edge searches; kClimbOverEdge is
// compared for equality in places, so an edge with that bit and others is not a pure climb-over
// edge.
constexpr int32_t kEdgeFlags = 0x4ff40f, kTurnedFlags = 0x4c1400, kClimbOverEdge = 0x1000;
constexpr int32_t kTimedLetGo = 0x40000, kNoClimbUp = 0x426000, kFlatGround = 0x480400, kWallSampled = 0x442403;
constexpr float kLatchStep = 0.174533f, kTwoPi = 6.283185f, kPi = 3.141593f;
constexpr V kZ{0, 0, 1}, kNull{0, 0, 0};

// With k at -1 this gives a minus b, which is how differences are written below.
V Add(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

float Dot(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

V Cross(const V& a, const V& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Item(OBJ_tdst_GameObject* hero, int32_t flags)
{
    return AI_EvalFunc_ACTTestItemFlags_C(hero, flags) != 0;
}

void HandTargets(OBJ_tdst_GameObject* hero, int32_t mode, float rate)
{
    Kaelor_fnv_StartHandTargets(hero, mode, rate);
}

void Place(uint32_t markerKey, const V& at)
{
    // A key that gives no object is passed over.
    if (OBJ_tdst_GameObject* marker = ObjectOfKey(markerKey)) AI_EvalFunc_OBJSetPos_C(marker, &at);
}

/// Step 4: the side the stick chose, kept while the camera or the hero
/// turns until the stick itself turns by 10 degrees.
void LatchSide(OBJ_tdst_GameObject* hero, Vars& v)
{
    // During an action item with flag 2 the latched side stays, whatever the stick does.
    if (Item(hero, 2)) return;
    if (!(v.Get(mf_StickMagnitudeRaw) > 0.25f))
    {
        v.Set(mf_LatchedStickAngle, 0.0f);
        // -1000 lies outside the range of angles and means that nothing is latched; the test
        // against -900 below finds it on the next push.
        v.Set(mf_LatchedStickPadAngle, -1000.0f);
        return;
    }
    // Two angles are kept: the pad's own angle, to tell whether the stick has turned, and the
    // relative angle, which is the side chosen. Comparing the relative angle instead would let a
    // camera turn change the side.
    const auto latch = [&v] {
        v.Set(mf_LatchedStickPadAngle, v.Get(mf_StickPadAngle));
        v.Set(mf_LatchedStickAngle, v.Get(mf_StickRelAngle));
    };
    if (v.Get(mf_LatchedStickPadAngle) < -900.0f) latch();
    // Folds an angle into 0 to 360 degrees after adding 190, so -180 and 180 both become 10 and
    // compare as equal. The second fmod is needed because the first keeps a negative sign.
    const auto wrap = [](float a) { return std::fmod(std::fmod(a + kPi + kLatchStep, kTwoPi) + kTwoPi, kTwoPi); };
    if (std::fabs(wrap(v.Get(mf_LatchedStickPadAngle)) - wrap(v.Get(mf_StickPadAngle))) >= kLatchStep) latch();
}

/// Step 5: a ground report lets the hero go once both block times passed.
bool GroundForcesDrop(OBJ_tdst_GameObject* hero, Vars& v, float now)
{
    // Action 372 is exempt, so a ground report during it does not end the hang.
    return AI_EvalFunc_COLReportExists_C(hero, 64) && AI_EvalFunc_ACTGetAction_C(hero) != 372 &&
           now - v.Get(mf_HangBlockTimeA) >= 0.5f && now - v.Get(mf_HangBlockTimeB) >= 0.8f;
}

/// Step 8: the hands kept on the nearest edge; false when the hold is lost.
bool Attach(OBJ_tdst_GameObject* hero, Vars& v, HangFrame& h, int32_t action)
{
    // Reads line event list 0, which Hanging fills just before; an empty list means there is
    // nothing to hold.
    if (AI_EvalFunc_COLGetLineEventCount_C(0) == 0) return false;
    h.e = AI_EvalFunc_COLFindNearestLineEvent_C(0, &h.l, 1, kEdgeFlags);
    if (h.e < 0) return false;
    const int32_t idle = v.Get(mi_HangIdleAction);
    // In the idle action a near edge is not enough: one must also be found within 0.2 of the hands
    // point. The arrays only give the call room for five results; its count alone is used.
    if (action == idle)
    {
        int32_t entries[5];
        V points[5];
        const AI_tdst_IntArray e{reinterpret_cast<uint8_t*>(entries), 5};
        const AI_tdst_VectorArray p{reinterpret_cast<uint8_t*>(points), 5};
        if (AI_EvalFunc_COLIntersectLineEvents_C(0, &h.l, 0.2f, 0, 0, &e, &p, 5) == 0) return false;
    }
    OBJ_tdst_GameObject* owner = AI_EvalFunc_COLGetLineEventObject_C(0, h.e);
    const V c = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, h.e, &h.l), off = Add(h.l, c, -1.0f);
    // On an owner with design flag 32 the hold is lost once the edge is more than 0.2 from the
    // hands; 0.04 is that distance squared.
    if (owner && AI_EvalFunc_OBJTestDesignFlags_C(owner, 32) && Dot(off, off) > 0.04f) return false;
    h.a0 = AI_EvalFunc_COLGetLineEventEnd_C(0, h.e, 0);
    h.a1 = AI_EvalFunc_COLGetLineEventEnd_C(0, h.e, 1);
    h.n = AI_EvalFunc_COLGetLineEventPoint_C(0, h.e);
    h.f = AI_EvalFunc_COLGetLineEventFlags_C(0, h.e);
    v.Set(mi_HangEdgeFlags, h.f);
    // For these edges the normal may point along the hero's sight; it is turned round to face the
    // hero. The flipped mark lets HandEdges turn the normals of the single hands in the same way.
    if ((h.f & kTurnedFlags) && Dot(h.n, SightOf(hero)) > 0.0f) h.n = {-h.n.x, -h.n.y, -h.n.z}, h.flipped = true;
    // From here on the hands point lies on the edge, and the placement, the scans and the buttons
    // use this corrected value.
    h.l = HangPointOnEdge(h.l, h.a0, h.a1, h.n);
    const V offset = v.Get(mv_HangOffset), world = AI_EvalFunc_MATHLocalToWorldVector_C(hero, &offset);
    // Taking the turned offset away from the edge point gives the hero position that puts the
    // hands on the edge.
    const V at = Add(h.l, world, -1.0f);
    Place(kHandsMarker, at);
    SND_SetObjectSoundParam(hero, AI_EvalFunc_COLGetLineEventValue_C(0, h.e));
    // With item flag 8 only the height follows the edge, so the action keeps its sideways
    // movement: an edge at 5 with an offset of 1.5 puts the hero at 3.5. Without the flag, the
    // idle action is not moved at all.
    if (Item(hero, 8))
    {
        V p = PosOf(hero);
        p.z = h.l.z - offset.z;
        AI_EvalFunc_OBJSetPos_C(hero, &p);
    }
    else if (action != idle)
    {
        AI_EvalFunc_OBJSetPos_C(hero, &at);
        const V s = SightOf(hero), to{-h.n.x, -h.n.y, -h.n.z};
        // The sight eases toward the wall, opposite to the normal, at 10 per second instead of
        // snapping round when the edge changes direction.
        const V blended = AI_EvalFunc_MATHBlendDirections_C(&s, &to, AI_EvalFunc_TIMEGetFrameTime_C() * 10.0f);
        AI_EvalFunc_OBJSetSightUp_C(hero, &blended, &kZ);
    }
    V ground = Add(h.l, {0, 0, 0.5f});
    // Unless the edge has one of the kFlatGround bits, the scan point is moved 0.25 along the
    // sight, past the edge as the hero sees it.
    if (!(h.f & kFlatGround)) ground = Add(ground, SightOf(hero), 0.25f);
    Kaelor_fnv_ScanGroundMaterial(hero, &ground, 0);
    if (h.f & kWallSampled)
    {
        const V p = PosOf(hero);
        const V away{-h.n.x, -h.n.y, -h.n.z};
        Kaelor_fnv_UpdateWallMaterial(hero, &p, &away, 0);
    }
    return true;
}

/// The climb-over's start from the hang with the climb button held.
void StartClimbOver(OBJ_tdst_GameObject* hero, Vars& v, const HangFrame& h, int32_t action)
{
    Kaelor_fn_PlayPartAnimation(hero, 2, 0, 2.0f);
    Kaelor_fn_PlayPartPose(hero, 0, 0.5f);
    HandTargets(hero, 0, 10.0f);
    Kaelor_fn_SetActionAndState(hero, FunctionOfKey(kClimbOverKey), action, 7, 1074);
    OBJ_tdst_GameObject* owner = AI_EvalFunc_COLGetLineEventObject_C(0, h.e);
    // An owner without design flag 16 clears the held object, so one from before is not carried
    // into the climb-over.
    v.Set(mo_HeldObject, owner && AI_EvalFunc_OBJTestDesignFlags_C(owner, 16) ? AI_ObjectToValue(owner) : 0u);
    v.Set(mb_HoldAction5, 1);
    v.Set(mb_CanReturnToHang, 1);
    v.Set(mf_WalkBlend, 0.0f);
    v.Set(mi_HangPrevItem, 0);
    v.Set(mb_JumpOffRequest, 0);
    v.Set(mi_ClimbStep, 0);
}

/// Off a wall hang backwards into the air.
void BackJump(OBJ_tdst_GameObject* hero, Vars& v)
{
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000000);
    const V s = SightOf(hero);
    // The step of 0.01 against the sight takes the hero off the wall before the jump starts.
    const V p = Add(PosOf(hero), s, -0.01f);
    AI_EvalFunc_OBJSetPos_C(hero, &p);
    // The sight is levelled first so that it goes together with the upright kZ.
    V flat{s.x, s.y, 0};
    AI_EvalFunc_MATHNormalizeHorizontal_C(&flat);
    AI_EvalFunc_OBJSetSightUp_C(hero, &flat, &kZ);
    v.Set(mb_BackJumpAlt, 0);
    Kaelor_fn_SetActionAndState(hero, FunctionOfKey(kAirKey), 146, 4, 1043);
    // The fall is measured from the shifted position, not from the one held in the hang.
    v.Set(mv_FallStartPos, p);
    v.Set(mf_FallStartZ, p.z);
    v.Set(mb_FallDescending, 0);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 19, 0);
    Kaelor_fnv_StartZoneBlend(hero, &kNull, 0.15f);
    HandTargets(hero, 0, 10.0f);
}

/// 1 when the wall above the hands is free: two rays from beside the hands
/// point, 0.8 above it and 0.2 out, cast 0.6 against the normal.
bool WallFreeAbove(OBJ_tdst_GameObject* hero, const V& point, const V& normal)
{
    // The cross product with the up axis runs level along the wall. With the normal (1, 0, 0) the
    // rays run from 0.2 to -0.4 in x, at 0.48 to either side, and one hit is enough to answer
    // false.
    const V side = Cross(normal, kZ), ray{-0.6f * normal.x, -0.6f * normal.y, -0.6f * normal.z};
    const V from = Add(Add(point, normal, 0.2f), {0, 0, 0.8f});
    for (float k : {0.48f, -0.48f})
    {
        const V o = Add(from, side, k);
        if (AI_EvalFunc_COLRayCast_C(hero, &o, &ray, -1, 0, 0, 1)) return false;
    }
    return true;
}

/// Step 9.4: the jump button (not in a corner): the back jump off a wall
/// hang, the climb up, the timed let-go or the failed climb. Answers 1 when
/// the frame ends, 0 to go on.
bool JumpButton(OBJ_tdst_GameObject* hero, Vars& v, const HangFrame& h)
{
    // 2.094396 is 120 degrees, a stick pulled well away from the wall. With item flag 8 the frame
    // ends here; without a recent press, or with an idle action other than 123, the climb is tried
    // as usual.
    if (std::fabs(v.Get(mf_StickAngle)) > 2.094396f)
    {
        if (Item(hero, 8)) return true;
        if (v.Get(mi_HangIdleAction) == 123 && PressedWithin(hero, v, 0, 0.2f)) return BackJump(hero, v), true;
    }
    int32_t room = 0;
    // The rays are tried only for edges with one of these flags. For other edges, and when a ray
    // hits, Kaelor_fnb_IsSpaceFree decides.
    if (!((h.f & 0x1000a) && WallFreeAbove(hero, h.l, h.n))) Kaelor_fnb_IsSpaceFree(hero, &room, &h.l);
    else room = 1;
    if (room)
    {
        if (h.f & kTimedLetGo)
        {
            // Sub-state 1072 waits in Frame until one second has passed since this time, then goes
            // to the air.
            v.Set(mf_TransStartTime, AI_EvalFunc_TIMEGet_C());
            v.Set(mi_BhvSubState, 1072);
            AI_EvalFunc_ACTSetActionEx_C(hero, 59, 147, 16, 6);
            Kaelor_fnv_StartZoneBlend(hero, &kNull, 0.15f);
            HandTargets(hero, 0, 10.0f);
            return true;
        }
        if (!(h.f & kNoClimbUp) && h.f != kClimbOverEdge)
        {
            Kaelor_fnv_StartZoneBlend(hero, &kNull, 0.5f);
            AI_EvalFunc_ACTSetAction_C(hero, v.Get(mi_HangClimbUpAction));
            // Sub-state 1071 lasts until the action's state bit is set; Frame then calls
            // ClimbUpEnded.
            v.Set(mi_BhvSubState, 1071);
            return true;
        }
        // A pure climb-over edge has its own button in Buttons, so the jump button does nothing
        // here and the frame goes on. An edge barred by kNoClimbUp falls through to the failed
        // climb.
        if (h.f == kClimbOverEdge) return false;
    }
    if (Item(hero, 8)) return false;
    AI_EvalFunc_ACTSetAction_C(hero, v.Get(mi_HangClimbFailAction));
    return true;
}

/// Step 9: the buttons that leave the hang; answers 1 when the frame ends,
/// with drop set when the hero lets go.
bool Buttons(OBJ_tdst_GameObject* hero, Vars& v, const HangFrame& h, int32_t action, bool& drop)
{
    // Button 5 climbs over from action 353, or from a pure climb-over edge while the action item
    // has neither flag 8 nor 16.
    if ((action == 353 || (!Item(hero, 8 | 16) && h.f == kClimbOverEdge)) && Held(hero, v, 5))
        return StartClimbOver(hero, v, h, 349), true;
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(hero);
    if (AI_EvalFunc_COLReportExists_C(hero, 128) && father && AI_EvalFunc_OBJTestDesignFlags_C(father, 1) &&
        father != AI_EvalFunc_COLGetReportOtherObject_C(hero, 128))
    {
        const V moved = Add(v.Get(mv_PrevFatherPos), v.Get(mv_FatherPos), -1.0f);
        const float dt = AI_EvalFunc_TIMEGetFrameTime_C();
        // Carried by a moving father into something else, the hero lets go: 0.003 in a frame of
        // 0.02 s is a speed of 0.15, above the limit of 0.1. A frame time of 0 is left out to
        // avoid the division.
        if (dt > 0.0f && std::hypot(moved.x, moved.y) / dt > 0.1f) return drop = true, true;
    }
    // Holding button 1 is enough on other edges, but a pure climb-over edge needs a fresh press.
    if ((h.f != kClimbOverEdge && Held(hero, v, 1)) || JustPressed(hero, v, 1)) return drop = true, true;
    if (Held(hero, v, 0) && !h.inCorner && JumpButton(hero, v, h)) return true;
    // The attack is reached when the jump button has not ended the frame. It moves the track to
    // another function, so the hang's fields are settled first.
    if (PressedWithin(hero, v, 2, 0.5f) && !Item(hero, 8) && !h.inCorner)
    {
        v.Set(mb_CanReturnToHang, 0);
        v.Set(mb_SwordDrawn, 1);
        v.Set(mb_AttackRequest, 1);
        v.Set(mf_WalkBlend, 0.0f);
        v.Set(mi_HangSideDir, 0);
        AI_EvalFunc_ACTSetAction_C(hero, v.Get(mi_HangAttackAction));
        AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kHangAttackKey));
        return true;
    }
    return false;
}

/// Step 12: each hand's edge point and normal for the IK.
void HandEdges(OBJ_tdst_GameObject* hero, Vars& v, const HangFrame& h)
{
    if (v.Get(mi_HandIKMode) == 0) return;
    v.Set(mf_HandEdgeHeight, 0.0f);
    const struct
    {
        Var<VarType::Obj> bone;
        Var<VarType::Vec> point, normal;
    } hands[] = {{mo_Bone10, mv_Bone10EdgePoint, mv_Bone10EdgeNormal}, {mo_Bone20, mv_Bone20EdgePoint, mv_Bone20EdgeNormal}};
    bool found = true;
    for (const auto& hand : hands)
    {
        OBJ_tdst_GameObject* bone = v.Object(hand.bone);
        // Without the bone, the search starts from the hands point that both share.
        const V goal = bone ? PosOf(bone) : h.l;
        const int32_t i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &goal, 1, kEdgeFlags);
        if (i < 0)
        {
            // The other hand is still worked out, but one hand without an edge is enough to mark
            // the height below as missing.
            found = false;
            continue;
        }
        V n = AI_EvalFunc_COLGetLineEventPoint_C(0, i);
        if (h.flipped) n = {-n.x, -n.y, -n.z};
        v.Set(hand.normal, n);
        v.Set(hand.point, AI_EvalFunc_COLGetLineEventClosestPoint_C(0, i, &goal));
    }
    // The height is the edge's above the hero's position; -100000 is far outside real heights and
    // marks that a hand found no edge.
    v.Set(mf_HandEdgeHeight, found ? h.l.z - PosOf(hero).z : -100000.0f);
}

/// Step 13: the climb-up ended; the ground reached decides what follows.
void ClimbUpEnded(OBJ_tdst_GameObject* hero, Vars& v)
{
    // Ground movement's UTurn reads both values, and ones left from before the hang could start a
    // turn or pass for a run.
    v.Set(mv_Facing, SightOf(hero));
    v.Set(mf_SmoothSpeed, 0.0f);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0x40000000, 0);
    const V down{0, 0, -1};
    AI_EvalFunc_DYNSetVector_C(hero, &down);
    Kaelor_fnv_SetFootIK(hero, 1, -1.0, 0.5);
    const V p = PosOf(hero);
    // List 0 still holds the edges around the hands, so it is filled again around the place where
    // the hero now stands.
    AI_EvalFunc_COLFindLineEventsSphere_C(hero, 0, &p, 1.0f);
    const int32_t i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &p, 1, kEdgeFlags);
    // Used both when no edge is near and when the wall edge does not start; the null direction
    // keeps an old move direction out of the fall.
    const auto fall = [&] {
        v.Set(mv_MoveDir, kNull);
        Kaelor_fn_TransitionToAirborne(hero, 59, 0, 0, 59, 16, 10, 0);
    };
    if (i < 0) return fall();
    const int32_t s = AI_EvalFunc_COLGetLineEventFlags_C(0, i);
    // The tests are in order of precedence: an event with bits of several kinds takes the first
    // branch that fits.
    if (s & 0x80400)
    {
        AI_EvalFunc_ACTSetAction_C(hero, v.Get(mf_StickRelAngle) < 0.0f ? 117 : 118);
        v.Set(mi_Gait, 0);
        v.Set(mf_Balance, 0.0f);
        HandTargets(hero, 0, 3.0f);
        Kaelor_fn_PlayPartAnimation(hero, 3, 1, 3.0f);
        v.Set(mi_BhvState, 15);
        v.Set(mi_BhvSubState, 1501);
        AI_EvalFunc_COLChangeFilterMask_C(hero, 32, 0);
        AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kBeamWalkKey));
    }
    else if (s & 0xa)
    {
        int32_t started = 0;
        Kaelor_fn_TryStartWallEdge(hero, &started);
        // The wall edge can decline to start, and the hero then falls instead of staying in an
        // ended climb.
        if (!started) fall();
    }
    else if (s & kTimedLetGo)
    {
        // The same one-second wait as the jump button's timed let-go, ended by Frame in sub-state
        // 1072.
        v.Set(mf_TransStartTime, AI_EvalFunc_TIMEGet_C());
        v.Set(mi_BhvSubState, 1072);
        AI_EvalFunc_ACTSetActionEx_C(hero, 59, 371, 24, 4);
    }
    else
    {
        AI_EvalFunc_COLChangeActiveZones_C(hero, 19, 0);
        Kaelor_fn_TransitionToMovement(hero, -1, -2, 0, 0);
    }
}

/// Steps 3 to 12 (sub-state 1073); true when the frame ends before the tail.
bool Hanging(OBJ_tdst_GameObject* hero, Vars& v, HangFrame& h)
{
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    // In these four actions Buttons ignores jump and attack; letting go and climbing over still
    // work.
    h.inCorner = action == 126 || action == 127 || action == 155 || action == 156;
    h.next = v.Get(mi_HangIdleAction);
    LatchSide(hero, v);
    if (GroundForcesDrop(hero, v, AI_EvalFunc_TIMEGet_C())) return HangDrop(hero), true;
    if (action != v.Get(mi_HangIdleAction)) FollowSwingPole(hero, v);
    const float frame = AI_EvalFunc_ANIGetFrame_C(hero, 0);
    // Past these frames the two actions get the edge and the buttons back, although their item
    // flags still hold them off.
    const bool late = (action == 372 && frame > 12.0f) || (action == 132 && frame > 6.0f);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 1, 18);
    const V offset = v.Get(mv_HangOffset);
    // Fills list 0 within 1.3 of the hands offset, given in the hero's own space. Attach and
    // HandEdges both read this list, so the search comes before them.
    AI_EvalFunc_COLFindLineEventsSphereLocal_C(hero, 0, &offset, 1.3f);
    // With item flag 4 and not late, no edge is looked for, so the hold cannot be lost on that
    // frame.
    if ((!Item(hero, 4) || late) && !Attach(hero, v, h, action)) return HangDrop(hero), true;
    bool drop = false;
    if ((!Item(hero, 2) || late) && Buttons(hero, v, h, action, drop))
    {
        // Buttons only reports the drop; it is carried out here. When drop is unset, the button
        // has already started what follows.
        if (drop) HangDrop(hero);
        return true;
    }
    v.Set(mb_Hanging, 1);
    v.Set(mv_PrevStick, v.Get(mv_Stick));
    // Set by a fresh press and cleared on release, so a button already held from before does not
    // set it here.
    if (!Held(hero, v, 5)) v.Set(mb_HoldAction5, 0);
    else if (JustPressed(hero, v, 5)) v.Set(mb_HoldAction5, 1);
    if (HangShimmy(hero, v, h)) return true;
    HandEdges(hero, v, h);
    return false;
}

int Frame()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    HangFrame h;
    const V offset = v.Get(mv_HangOffset);
    // The hands point is worked out before the sub-state is looked at; Attach later moves it onto
    // the edge.
    h.l = Add(PosOf(hero), AI_EvalFunc_MATHLocalToWorldVector_C(hero, &offset));
    Place(kHandsMarker, h.l);
    // Read once, so a sub-state changed by Hanging takes effect on the next frame.
    const int32_t sub = v.Get(mi_BhvSubState);
    if (sub == 1073 && Hanging(hero, v, h)) return AI_Cl_CompiledDone;
    if (sub == 1071 && AI_EvalFunc_ACTGetStateBit_C(hero)) return ClimbUpEnded(hero, v), AI_Cl_CompiledDone;
    if (sub == 1072 && AI_EvalFunc_TIMEGet_C() - v.Get(mf_TransStartTime) >= 1.0f)
    {
        // Leaving the hang is a drop from it: the air catch then leaves the
        // edge just let go of alone, as after any other drop.
        v.Set(mf_DropTime, AI_EvalFunc_TIMEGet_C());
        Kaelor_fn_TransitionToAirborne(hero, -2, 0, 0, -2, 0, 0, 0);
        return AI_Cl_CompiledDone;
    }
    OBJ_tdst_GameObject* body = v.Object(mo_Bone3);
    // Reached on hanging frames that run to their end and while a climb-up or let-go is still
    // going on.
    if (body) v.Set(mv_Bone3Pos, PosOf(body));
    return AI_Cl_CompiledDone;
}
}  // namespace hang
}  // namespace

void hero::HangDrop(OBJ_tdst_GameObject* hero)
{
    Kaelor_fn_DropFromHang(hero, -2);
}

void hero::FollowSwingPole(OBJ_tdst_GameObject* hero, Vars& v)
{
    using namespace hang;
    OBJ_tdst_GameObject* pole = v.Object(mo_HeldObject);
    AI_tdst_Model* model = ModelOfKey(kSwingPoleModel);
    // Nothing happens unless the held object has the swing pole model, so the raw words read below
    // are taken from that kind of object alone.
    if (!pole || !model || !AI_EvalFunc_AIHasModel_C(pole, model)) return;
    const V base = PosOf(pole);
    // The words are integers that carry the bits of floats; a plain conversion would change the
    // value, so the bits are taken over as they are.
    const V axis{std::bit_cast<float>(WordOfObject(pole, 24)), std::bit_cast<float>(WordOfObject(pole, 28)),
                 std::bit_cast<float>(WordOfObject(pole, 32))};
    const V p = PosOf(hero), tip = Add(base, axis);
    V focus = AI_EvalFunc_MATHClosestPointOnLine_C(&p, &base, &tip);
    // Lowering the point by the hands offset brings it from hand height to the level of the hero's
    // position.
    focus.z -= v.Get(mv_HangOffset).z;
    Kaelor_fn_SetCameraFocusPoint(hero, &focus);
    OBJ_tdst_GameObject* body = v.Object(mo_Bone3);
    const V b = body ? PosOf(body) : p;
    SwingPole_fn_BendToward(pole, &b);
}

// Moves l along n onto the plane through a0, then straight up or down onto the edge. With a0 (0,
// 0, 2), a1 (4, 0, 2), n (0, -1, 0) and l (1, -0.5, 1.8), the first step gives (1, 0, 1.8) and the
// second (1, 0, 2). The place along the edge is not limited to its ends.
MATH_tdst_Vector hero::HangPointOnEdge(const MATH_tdst_Vector& l, const MATH_tdst_Vector& a0,
                                       const MATH_tdst_Vector& a1, const MATH_tdst_Vector& n)
{
    using namespace hang;
    V q = l;
    const float nn = Dot(n, n);
    // Dividing by nn makes the length of n irrelevant; a zero normal skips the step.
    if (nn > 0.0f) q = Add(q, n, Dot(Add(a0, q, -1.0f), n) / nn);
    const V m = Cross(Add(a1, a0, -1.0f), n);
    // m.z is near 0 for an upright edge or an upright normal; no height can be worked out then,
    // and q keeps its own.
    if (std::fabs(m.z) > 1e-6f) q.z += Dot(Add(a0, q, -1.0f), m) / m.z;
    return q;
}

int Kaelor_Bhv_Hang()
{
    return hang::Frame();
}
