// The hang's side movement: the stick chooses a side, the hero moves along
// the edge toward the next edge joined at its end and stops before the
// junction, turns round an outer or inner corner, or moves onto the next
// edge; the shimmy and pull-up animations are blended by the stick.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroHang.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace shimmy
{
using V = MATH_tdst_Vector;
constexpr uint32_t kHangKey = 0xbb000019u, kClimbOverKey = 0x057ccadbu;
// kEdgeFlags filters the edges searched for at the end of the current one. kMaxCrossings sizes
// both local buffers of that search and is also passed as its limit, so the three must stay equal.
constexpr int32_t kEdgeFlags = 0x4ff40f, kTurnedFlags = 0x4c1400, kMaxCrossings = 10;
// A junction is classified within kFar and acted on within kNear, both measured horizontally from
// the hands point.
constexpr float kStickRest = 0.25f, kTwoPi = 6.283185f, kNear = 0.52f, kFar = 1.2f;
// Angles in radians: about 30, 90.6, 45.6 and 45 degrees. The 0.01 added to the quarter and the
// right angle keeps an exact 45-degree turn in the small kind and an exact 90-degree one in the
// corner kind despite rounding.
constexpr float kSteep = 0.52369905f, kTurnsBack = 1.580796f, kSmallTurn = 0.795398f, kQuarter = 0.785398f;
constexpr V kZ{0, 0, 1};

V Add(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

float Dot(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

V Flat(const V& a)
{
    return {a.x, a.y, 0};
}

V Unit(const V& a)
{
    // A zero-length input gives the zero vector instead of a division by zero, so a caller
    // stepping along the result simply stays where it is.
    const float n = std::sqrt(Dot(a, a));
    return n > 0.0f ? V{a.x / n, a.y / n, a.z / n} : V{0, 0, 0};
}

bool Finite(const V& a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

bool Item(OBJ_tdst_GameObject* hero, int32_t flags)
{
    return AI_EvalFunc_ACTTestItemFlags_C(hero, flags) != 0;
}

void Place(uint32_t markerKey, const V& at)
{
    if (OBJ_tdst_GameObject* marker = ObjectOfKey(markerKey)) AI_EvalFunc_OBJSetPos_C(marker, &at);
}

void HandTargets(OBJ_tdst_GameObject* hero, int32_t mode, float rate)
{
    Kaelor_fnv_StartHandTargets(hero, mode, rate);
}

/// The side of a stick angle: the sign, 0 counting as 1.
int32_t SideOfAngle(float a)
{
    return a < 0.0f ? -1 : 1;
}

/// The hands offset for a hang on an edge of these flags.
V OffsetFor(int32_t flags)
{
    // The order matters: the masks match when one of their bits is set, while 0x80000 and 0x1000
    // must be the whole value. Negative y is the distance out from the wall and z the drop below
    // the edge, so {0, -0.5, 1.4} hangs the hero 0.5 out and 1.4 down.
    if (flags & 0x400400) return {0, -0.65f, 1.4f};
    if (flags == 0x80000) return {0, -0.15f, 2.4f};
    if (flags == 0x1000) return {0, -0.05f, 2.4f};
    if (flags & 0x42003) return {0, -0.5f, 1.4f};
    return {0, 0, 2.4f};
}

/// How far before the next edge the hero stops.
float InsetFor(int32_t f, int32_t fn)
{
    if (fn & 0x400000) return 0.15f;
    // Going between a 0x400 edge and a 0x80000 edge, in either direction, needs no inset; other
    // edges with one of these bits get 0.15.
    if (fn & 0x80400) return ((f & 0x400) && (fn & 0x80000)) || ((f & 0x80000) && (fn & 0x400)) ? 0.0f : 0.15f;
    return fn == 0x1000 ? 0.05f : 0.0f;
}

/// A step of the pull-up sequence ended: the next step, or with the climb
/// button held the climb-over; true when the frame ends.
bool PullUpStep(OBJ_tdst_GameObject* hero, Vars& v, const HangFrame& h)
{
    const int32_t a = AI_EvalFunc_ACTGetAction_C(hero);
    if (!v.Get(mb_HoldAction5))
    {
        // Without the button the sequence runs 351, 352, 353, idle, one step per call, and the
        // frame goes on so that the blend still runs.
        if (a == 351) AI_EvalFunc_ACTSetAction_C(hero, 352);
        else if (a == 352) AI_EvalFunc_ACTSetAction_C(hero, 353);
        else if (a == 353) AI_EvalFunc_ACTSetAction_C(hero, v.Get(mi_HangIdleAction));
        return false;
    }
    // The climb-over action depends on how far the sequence got: 352 or 353 lead to 349, 351 to
    // 350 and 350 to 348. Other actions give -1 and leave everything untouched.
    const int32_t next = (a == 352 || a == 353) ? 349 : a == 351 ? 350 : a == 350 ? 348 : -1;
    if (next < 0) return false;
    HandTargets(hero, 0, 10.0f);
    Kaelor_fn_SetActionAndState(hero, FunctionOfKey(kClimbOverKey), next, 7, 1074);
    // The edge's owner becomes the held object for the climb-over; with no edge or no owner the
    // variable is cleared to 0.
    OBJ_tdst_GameObject* owner = h.e >= 0 ? AI_EvalFunc_COLGetLineEventObject_C(0, h.e) : nullptr;
    v.Set(mo_HeldObject, owner ? AI_ObjectToValue(owner) : 0u);
    v.Set(mb_HoldAction5, 1);
    v.Set(mi_HangPrevItem, 0);
    v.Set(mb_JumpOffRequest, 0);
    v.Set(mi_ClimbStep, 0);
    return true;
}

/// Steps 1 and 2: the side from the latched stick angle, the pull-up steps
/// and the forward moves of the top-hang edges; true when the frame ends.
bool ChooseSide(OBJ_tdst_GameObject* hero, Vars& v, HangFrame& h)
{
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero), idle = v.Get(mi_HangIdleAction);
    const bool ended = AI_EvalFunc_ACTGetStateBit_C(hero) != 0;
    // The side is chosen again only when the action ended, is idle, or the item flags permit it.
    // In other frames the earlier side stays latched, so a moving stick can't reverse a step
    // halfway.
    if (ended || !Item(hero, 1) || action == idle || Item(hero, 16))
    {
        v.Set(mi_HangSideDir, 0);
        // Sideways means 0.5 to 2.6 radians on either side: 1.2 gives side 1, -1.2 gives -1, and
        // 2.8 or 0.3 leaves 0. The cones left out, ahead and behind, serve the forward moves
        // below.
        const float a = v.Get(mf_LatchedStickAngle);
        if (a > 0.5f && a < 2.6f) v.Set(mi_HangSideDir, 1), h.next = v.Get(mi_HangShimmyRightAction);
        else if (a < -0.5f && a > -2.6f) v.Set(mi_HangSideDir, -1), h.next = v.Get(mi_HangShimmyLeftAction);
        if (Item(hero, 16) && ended && PullUpStep(hero, v, h)) return true;
    }
    if (h.e < 0)
    {
        h.next = idle;
        v.Set(mi_HangSideDir, 0);
        v.Set(mf_WalkBlend, 0.0f);
        return false;
    }
    if (v.Get(mi_HangSideDir) != 0) return false;
    const float a = std::fabs(v.Get(mf_LatchedStickAngle));
    const bool pushed = v.Get(mf_StickMagnitudeRaw) > kStickRest && (a < 0.5f || a > 2.6f);
    // Read again because PullUpStep may have just changed the action.
    const int32_t now = AI_EvalFunc_ACTGetAction_C(hero);
    if (h.f == 0x1000 && now != 351 && now != 352 && pushed) return AI_EvalFunc_ACTSetAction_C(hero, 354), true;
    if (h.f == 0x80000 && pushed) return AI_EvalFunc_ACTSetAction_C(hero, 345), true;
    // During a pull-up (flag 16) the blend is kept, so that PullUpBlend can ease it out instead of
    // having it snap to zero.
    if (!Item(hero, 16))
    {
        h.next = idle;
        v.Set(mf_WalkBlend, 0.0f);
    }
    return false;
}

/// The next edge's values the corner steps read.
struct Next
{
    int32_t i = -1, flags = 0;
    V b0{}, b1{}, nn{};
    float turn = 0.0f;  ///< signed horizontal turn from the current edge
};

/// The point kept margin from both ends of a segment, nearest to a's end at
/// that margin (the middle of a shorter one).
V KeptFromStart(const V& a, const V& b, float margin)
{
    const V d = Add(b, a, -1.0f);
    const float length = std::sqrt(Dot(d, d));
    // Written as a negated test so that a zero-length edge also takes this branch and never
    // reaches the division. With margin 0.5, an edge 3 long gives the point 0.5 from a, and one
    // 0.8 long gives its middle.
    if (!(length > 2.0f * margin)) return Add(a, d, 0.5f);
    return Add(a, d, margin / length);
}

/// Step 5's corner check: the side ray clear and room for the body.
bool CornerFree(OBJ_tdst_GameObject* hero, Vars& v, const Next& n)
{
    const int32_t side = v.Get(mi_HangSideDir);
    const V s = SightOf(hero), from = Add(PosOf(hero), s, -0.5f);
    // The ray gets longer the further the body hangs from the wall: an offset y of -0.65 gives a
    // factor of 1.65. The sign turns it toward the side of movement, which is against SideOf for
    // side 1.
    const float reach = (1.0f - v.Get(mv_HangOffset).y) * float(-side);
    const V ray = Add({0, 0, 0}, SideOf(hero), reach);
    OBJ_tdst_GameObject* caster = ObjectOfKey(kCasterKey);
    if (AI_EvalFunc_COLRayCastEx_C(caster ? caster : hero, &from, &ray, -1, 0, 0, 1, AI_EvalFunc_COLGetFilterMask_C(hero),
                                   ObjectOfKey(kHeroObjectKey)))
        return false;
    const V c = KeptFromStart(n.b0, n.b1, 0.5f);
    // Starts at 0, so a check that writes nothing counts as no room.
    int32_t room = 0;
    Kaelor_fnb_HasRoomForBody(hero, &room, &c, &n.nn, 1.5f);
    return room != 0;
}

/// Step 5: the corner kind of the junction.
int32_t CornerKind(OBJ_tdst_GameObject* hero, Vars& v, const HangFrame& h, Next& n)
{
    // Kinds 0 and 1 stop the hero, 2 plays a corner turn and 3 lets the movement continue. With no
    // next edge the result is 0, so a free end stops the hero as well.
    if (n.i < 0 || h.d >= kFar) return 0;
    const V d = Add(n.b1, n.b0, -1.0f), dh = Flat(d);
    if (AI_EvalFunc_MATHAngle_C(&d, &dh) > kSteep) return 1;
    // A next edge with almost no horizontal length has no usable direction to measure a turn from.
    if (!(std::fabs(dh.x) > 0.0001f || std::fabs(dh.y) > 0.0001f)) return 3;
    const V cur = Flat(Add(h.a1, h.a0, -1.0f));
    n.turn = AI_EvalFunc_MATHSignedAngle_C(&cur, &dh, &kZ);
    const float t = std::fabs(n.turn);
    // For example, a turn of 0.6 gives kind 3, 1.2 gives 2 and 2.0 gives 1.
    int32_t k = t > kTurnsBack ? 1 : t <= kSmallTurn ? 3 : 2;
    const int32_t side = v.Get(mi_HangSideDir);
    // Only the turns that would play mi_HangCornerActL1 or mi_HangCornerActR1 need the space
    // check; if it fails, the kind drops to 0 and the hero stops instead.
    if (k == 2 && ((side == -1 && n.turn < 0.0f) || (side == 1 && n.turn > 0.0f)) && !CornerFree(hero, v, n)) k = 0;
    return k;
}

/// Step 6/7: the hero at the stop before the junction.
void PlaceAtJunction(OBJ_tdst_GameObject* hero, Vars& v, const HangFrame& h, const V& j)
{
    const V offset = v.Get(mv_HangOffset), world = AI_EvalFunc_MATHLocalToWorldVector_C(hero, &offset);
    // Puts the hands point 0.5 back from the junction, then subtracts the rotated hands offset to
    // get the hero's position. As 0.5 is just under kNear, a hero waiting on a level edge still
    // counts as being at the junction next frame.
    const V p = Add(Add(j, Unit(Add(h.a0, h.a1, -1.0f)), 0.5f), world, -1.0f);
    AI_EvalFunc_OBJSetPos_C(hero, &p);
}

bool StickTowardSide(Vars& v)
{
    // Side 0 can't match, since SideOfAngle returns only -1 or 1.
    return v.Get(mf_StickMagnitudeRaw) > kStickRest && SideOfAngle(v.Get(mf_LatchedStickAngle)) == v.Get(mi_HangSideDir);
}

/// Step 6's move onto a next edge that continues at a small angle.
void OntoNextEdge(OBJ_tdst_GameObject* hero, Vars& v, const Next& n)
{
    const V d = Add(n.b1, n.b0, -1.0f);
    V s = Add(n.b0, Unit(Flat(d)), 0.15f);
    // m is the normal of the plane through the edge and its wall normal. Solving that plane for z
    // puts the point at the edge's height after the horizontal 0.15 step: an edge rising 0.2 per
    // unit lifts it by 0.03. With m.z near zero, the height of b0 is kept.
    const V m{d.y * n.nn.z - d.z * n.nn.y, d.z * n.nn.x - d.x * n.nn.z, d.x * n.nn.y - d.y * n.nn.x};
    if (std::fabs(m.z) > 1e-6f) s.z += Dot(Add(n.b0, s, -1.0f), m) / m.z;
    const V offset = v.Get(mv_HangOffset);
    // Turns the edge point into a hero position: out along the normal by the negated y, then down
    // by z. This needs nn to face the hero, as NextEdge arranges.
    s = Add(s, n.nn, -offset.y);
    s.z -= offset.z;
    const V sight{-n.nn.x, -n.nn.y, -n.nn.z};
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &s, &sight, &kZ, 0.15f, -2, 0, AI_ResolveKey('\'', kHangKey), -2);
    Kaelor_fn_StartBhv_OrientToObject(hero, 0, 1);
}

/// Steps 6 and 7 at a junction under 0.52 m away; true when the frame ends.
bool AtJunction(OBJ_tdst_GameObject* hero, Vars& v, const HangFrame& h, const Next& n, const V& j)
{
    const int32_t side = v.Get(mi_HangSideDir);
    if (h.k == 3)
    {
        // The two masks split edges into two families, and crossing between them needs a hang type
        // change with its own action. Until the stick points to the side, the hero is just held at
        // the stop and the frame goes on.
        const bool toInner = (h.f & 0xbc00c) && (n.flags & 0x2403), toOuter = (h.f & 0x2403) && (n.flags & 0xbc00c);
        if (toInner || toOuter)
        {
            PlaceAtJunction(hero, v, h, j);
            if (!StickTowardSide(v)) return false;
            if (toInner) Kaelor_fn_SetupHangType(hero, (n.flags & 0x400400) ? 4 : 1);
            else Kaelor_fn_SetupHangType(hero, n.flags == 0x80000 ? 8 : 2);
            AI_EvalFunc_ACTSetAction_C(hero, toInner ? (side < 0 ? 155 : 156) : (side < 0 ? 126 : 127));
            return true;
        }
        const V cur = Flat(Add(h.a1, h.a0, -1.0f)), nxt = Flat(Add(n.b1, n.b0, -1.0f));
        // Edges within 5 degrees (0.087266) of each other need no reorientation, so the shimmy
        // simply carries on.
        if ((((n.flags & 0x80400) && h.d < 0.2f) || h.d < 0.1f) && AI_EvalFunc_MATHAngle_C(&cur, &nxt) > 0.087266f)
            return OntoNextEdge(hero, v, n), true;
        return false;
    }
    if (h.k == 2)
    {
        // Must come before mv_HangOffset is replaced below, because the position is worked out
        // with the current edge's offset.
        PlaceAtJunction(hero, v, h, j);
        if (!StickTowardSide(v)) return false;
        v.Set(mv_HangOffset, OffsetFor(n.flags));
        const int32_t turn = side < 0 ? v.Get(n.turn > 0.0f ? mi_HangCornerActL2 : mi_HangCornerActL1)
                                      : v.Get(n.turn < 0.0f ? mi_HangCornerActR2 : mi_HangCornerActR1);
        AI_EvalFunc_ACTSetAction_C(hero, turn);
        AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 19);
        v.Set(mi_HangSideDir, 0);
        AI_EvalFunc_ANIResetChannels_C(hero);
        // The cap is needed because kind 2 accepts turns slightly over a right angle, which would
        // push the weight past 1. A 60-degree turn (1.0472) gives about 0.33 and a 90-degree one
        // gives 1.
        const float t = std::min(std::fabs(n.turn), 1.570796f);
        AI_EvalFunc_ANISetChannelWeight_C(hero, 1, (t - kQuarter) / kQuarter);
        return true;
    }
    // Kinds 0 and 1 end up here: a pull-up carries on, while a shimmy is stopped in the idle
    // action.
    if (Item(hero, 16)) return false;
    AI_EvalFunc_ACTSetAction_C(hero, v.Get(mi_HangIdleAction));
    return true;
}

/// Steps 3 to 7: the next edge, the junction and the corner; true when the
/// frame ends.
bool NextEdge(OBJ_tdst_GameObject* hero, Vars& v, HangFrame& h)
{
    h.k = 3;
    const int32_t side = v.Get(mi_HangSideDir);
    const V along = Add({0, 0, 0}, SideOf(hero), float(-side));
    // Orienting comes first: end 1 is then the end the hero moves toward, and both the search for
    // the next edge and the turn angles rely on that.
    AI_EvalFunc_COLOrientLineEvent_C(0, h.e, &along);
    h.a0 = AI_EvalFunc_COLGetLineEventEnd_C(0, h.e, 0);
    h.a1 = AI_EvalFunc_COLGetLineEventEnd_C(0, h.e, 1);
    Next n;
    Kaelor_fni_FindNextEdge(hero, &n.i, 0, h.e);
    // Set after the search, which moves these same two markers to each candidate it examines.
    Place(0xbb0000d9u, h.a0);
    Place(0xbb0000dau, h.a1);
    // With no next edge, the junction is the end of the current one.
    V j = h.a1;
    if (n.i >= 0)
    {
        n.flags = AI_EvalFunc_COLGetLineEventFlags_C(0, n.i);
        n.b0 = AI_EvalFunc_COLGetLineEventEnd_C(0, n.i, 0);
        n.b1 = AI_EvalFunc_COLGetLineEventEnd_C(0, n.i, 1);
        n.nn = AI_EvalFunc_COLGetLineEventPoint_C(0, n.i);
        // Edges with these flags may report a normal pointing away from the hero; it is turned
        // against the hero's sight, because the corner and placement steps use it as the outward
        // direction.
        if ((n.flags & kTurnedFlags) && Dot(n.nn, SightOf(hero)) > 0.0f) n.nn = {-n.nn.x, -n.nn.y, -n.nn.z};
        Place(0xbb0000dbu, n.b0);
        Place(0xbb0000dcu, n.b1);
        Kaelor_fn_GetEdgeJunctionPoint(hero, &j, &h.a0, &h.a1, &n.b0, &n.b1, &h.l, &h.n, InsetFor(h.f, n.flags));
    }
    Place(0xbb0000ddu, j);
    h.d = std::hypot(h.l.x - j.x, h.l.y - j.y);
    h.k = CornerKind(hero, v, h, n);
    return h.d < kNear && AtJunction(hero, v, h, n, j);
}

/// Step 11: the shimmy's blend by the stick, slowing before a junction.
bool ShimmyBlend(OBJ_tdst_GameObject* hero, Vars& v, const HangFrame& h)
{
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    if (action != v.Get(mi_HangShimmyLeftAction) && action != v.Get(mi_HangShimmyRightAction)) return false;
    if (SideOfAngle(v.Get(mf_LatchedStickAngle)) != v.Get(mi_HangSideDir)) return false;
    const float w = std::fabs(v.Get(mf_WalkBlend)), dt = AI_EvalFunc_TIMEGetFrameTime_C(), m = v.Get(mf_StickMagnitude);
    // Stick travel above the rest zone maps to 0..1, so 0.625 gives 0.5. The blend falls much
    // faster on release than it builds up.
    float target = (m - kStickRest) / 0.75f, rate = dt * (m <= kStickRest ? 10.0f : 1.5f);
    // Close to a junction that can't simply be passed, a fast shimmy is braked to 0.2 whatever the
    // stick says. At 0.2 or less the stick target applies again, so the hero can still creep up to
    // the stop.
    if (h.k != 3 && h.d < kFar && w > 0.2f) target = 0.2f, rate = dt * 10.0f;
    const float blend = AI_EvalFunc_MATHLerp_C(w, target, rate);
    v.Set(mf_WalkBlend, blend);
    AI_EvalFunc_ANIResetChannels_C(hero);
    AI_EvalFunc_ANISetMainChannelFlag_C(hero, 1);
    AI_EvalFunc_ANISetChannelWeight_C(hero, 1, std::clamp(blend, 0.0f, 1.0f));
    if (blend != w) AI_EvalFunc_ANIUpdateNow_C(hero);
    return true;
}

/// Step 12: the pull-up sequence's blend toward the side.
void PullUpBlend(OBJ_tdst_GameObject* hero, Vars& v, const HangFrame& h)
{
    const float dt = AI_EvalFunc_TIMEGetFrameTime_C(), m = v.Get(mf_StickMagnitude);
    const float side = float(v.Get(mi_HangSideDir)), before = v.Get(mf_WalkBlend);
    float target = 0.0f, rate = dt * 10.0f;
    // Unlike in ShimmyBlend, the blend here carries the side in its sign. The stick drives it on a
    // continuing edge, far from the junction, or once already slow; between 0.5 and 1.2 a faster
    // blend is braked to 0.2, and nearer than that it goes to 0.
    if (h.k == 3 || (h.d > 0.5f && (h.d >= kFar || std::fabs(before) <= 0.2f)))
    {
        if (m > kStickRest) target = (m - kStickRest) / 0.75f * side, rate = dt * 3.0f;
    }
    else if (h.d > 0.5f)
        target = side * 0.2f;
    const float blend = AI_EvalFunc_MATHLerp_C(before, target, rate);
    v.Set(mf_WalkBlend, blend);
    const float w = std::clamp(blend, -1.0f, 1.0f);
    AI_EvalFunc_ANISetFrequency_C(hero, 0, std::fabs(w) * 10.0f + 30.0f);
    AI_EvalFunc_ANIResetChannels_C(hero);
    // Channel 1 takes the negative side and channel 2 the positive one, so at most one has weight.
    // A blend of -0.5 gives channel 1 weight 0.5 and a frequency of 35.
    AI_EvalFunc_ANISetChannelWeight_C(hero, 1, w < 0.0f ? -w : 0.0f);
    AI_EvalFunc_ANISetChannelWeight_C(hero, 2, w > 0.0f ? w : 0.0f);
    AI_EvalFunc_ANISetMainChannelFlag_C(hero, 1);
    const int32_t item = AI_EvalFunc_ACTGetActionItem_C(hero), action = AI_EvalFunc_ACTGetAction_C(hero);
    // An immediate update is forced only when the item or action has changed since the values last
    // stored.
    if (item != v.Get(mi_HangPrevItem) || action != v.Get(mi_PrevAction)) AI_EvalFunc_ANIUpdateNow_C(hero);
    v.Set(mi_HangPrevItem, item);
}

/// Step 9: a wall reported across the way stops the shimmy.
bool Blocked(OBJ_tdst_GameObject* hero, Vars& v)
{
    const int32_t side = v.Get(mi_HangSideDir);
    if (side == 0 || !AI_EvalFunc_COLReportExists_C(hero, 128)) return false;
    const V along = Flat(Add({0, 0, 0}, SideOf(hero), float(-side)));
    V n;
    AI_EvalFunc_COLGetReportNormal_C(hero, 128, &n);
    n = Flat(n);
    // A surface facing the movement has its normal at about 180 degrees to it and blocks; one
    // whose normal lies within 45 degrees of the movement doesn't.
    return AI_EvalFunc_MATHAngle_C(&along, &n) > kQuarter;
}
}  // namespace shimmy
}  // namespace

bool hero::HangShimmy(OBJ_tdst_GameObject* hero, Vars& v, HangFrame& h)
{
    using namespace shimmy;
    // The steps run in a fixed order: side, junction, bar grab, wall, action, blend. Each of the
    // first four can end the frame, and then neither h.next nor a blend is applied after it.
    if (ChooseSide(hero, v, h)) return true;
    const int32_t side = v.Get(mi_HangSideDir);
    if (!Item(hero, 4 | 8) && side != 0 && h.e >= 0 && NextEdge(hero, v, h)) return true;
    int32_t grabbed = 0;
    // The comma expression calls the grab check only once the stick and side tests have passed.
    if (v.Get(mf_StickMagnitudeRaw) > kStickRest && side != 0 &&
        (Kaelor_fn_CheckBarGrabFromHang(hero, &grabbed), grabbed != 0))
    {
        HandTargets(hero, 0, 10.0f);
        const V null{0, 0, 0};
        Kaelor_fnv_StartZoneBlend(hero, &null, 0.2f);
        return true;
    }
    if (Blocked(hero, v)) return AI_EvalFunc_ACTSetAction_C(hero, v.Get(mi_HangIdleAction)), true;
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    // These are the conditions under which a new step may begin; comparing with h.next avoids
    // setting the action that is already playing.
    if ((AI_EvalFunc_ACTGetStateBit_C(hero) || !Item(hero, 1) || action == v.Get(mi_HangIdleAction)) && action != h.next)
        AI_EvalFunc_ACTSetAction_C(hero, h.next);
    if (!ShimmyBlend(hero, v, h) && Item(hero, 16)) PullUpBlend(hero, v, h);
    return false;
}

void Kaelor_fni_FindNextEdge(OBJ_tdst_GameObject* obj, int32_t* out, int32_t list, int32_t e)
{
    using namespace shimmy;
    *out = -1;
    Target t(obj, "Kaelor_fni_FindNextEdge");
    if (!t) return;
    const V e0 = AI_EvalFunc_COLGetLineEventEnd_C(list, e, 0), e1 = AI_EvalFunc_COLGetLineEventEnd_C(list, e, 1);
    if (!Finite(e0) || !Finite(e1)) return;
    int32_t entries[kMaxCrossings];
    V points[kMaxCrossings];
    const AI_tdst_IntArray ea{reinterpret_cast<uint8_t*>(entries), kMaxCrossings};
    const AI_tdst_VectorArray pa{reinterpret_cast<uint8_t*>(points), kMaxCrossings};
    const int32_t count = AI_EvalFunc_COLIntersectLineEvents_C(list, &e1, 0.2f, 1, kEdgeFlags, &ea, &pa, kMaxCrossings);
    // The current edge is expected among the hits, so a single hit means nothing else is joined
    // there.
    if (count < 2) return;
    // r points back along the current edge from its far end, and back points from the wall toward
    // the hero. The sign of b therefore tells on which side of r the hero hangs.
    const V r = Flat(Add(e0, e1, -1.0f)), s = SightOf(t.Obj()), back = Flat({-s.x, -s.y, -s.z});
    const float b = AI_EvalFunc_MATHSignedAngle_C(&r, &back, &kZ);
    float best = kTwoPi;
    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t c = entries[k];
        // An entry can be reported more than once; the current best needn't be measured again.
        if (c == e || c == *out) continue;
        // Chaining comes before the ends are read, as it settles which end of the candidate counts
        // as its start at the junction.
        AI_EvalFunc_COLChainLineEvents_C(list, c, e);
        const V c0 = AI_EvalFunc_COLGetLineEventEnd_C(list, c, 0), c1 = AI_EvalFunc_COLGetLineEventEnd_C(list, c, 1);
        const V dc = Add(c1, c0, -1.0f);
        if (!Finite(c0) || !Finite(c1) || !(Dot(dc, dc) > 1e-8f)) continue;
        Place(0xbb0000d9u, c0);
        Place(0xbb0000dau, c1);
        const V ch = Flat(dc);
        const float a = AI_EvalFunc_MATHSignedAngle_C(&r, &ch, &kZ);
        // Measures the sweep from r through the hero's side, from 0 to a full turn. With b = 1.57,
        // a candidate at 1.57 scores 1.57, one straight on 3.14 and one at -1.57 scores 4.71, so
        // an edge turning toward the hero wins over one leading straight on or away.
        const float turn = (a < 0.0f) == (b < 0.0f) ? std::fabs(a) : kTwoPi - std::fabs(a);
        if (turn < best) best = turn, *out = c;
    }
}

void Kaelor_fn_GetEdgeJunctionPoint(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, const MATH_tdst_Vector* a0,
                                    const MATH_tdst_Vector* a1, const MATH_tdst_Vector* b0,
                                    const MATH_tdst_Vector* b1, const MATH_tdst_Vector* p,
                                    const MATH_tdst_Vector* w, float x)
{
    using namespace shimmy;
    *out = *a1;
    Target t(obj, "Kaelor_fn_GetEdgeJunctionPoint");
    if (!t) return;
    const V s = Flat(Add(*a1, *a0, -1.0f)), tt = Flat(Add(*b1, *b0, -1.0f));
    const V tn{-tt.y, tt.x, 0};
    // Equals the two lengths times the sine of the angle between the edges, which is why the test
    // below compares it with the sine of one degree. An edge with no horizontal length gives 0 and
    // also keeps a1.
    const float across = Dot(s, tn);
    // Parallel edges (either way round) meet nowhere: the stop is the end.
    if (!(std::fabs(across) > std::sqrt(Dot(s, s) * Dot(tn, tn)) * std::sin(0.017453f))) return;
    // Crosses the line through p along s with the next edge's line, seen from above. With p at the
    // origin, s = (2, 0), b0 = (3, 0) and tt = (0, 1), across is -2 and the factor 1.5, giving (3,
    // 0).
    V q = Add(*p, s, Dot(Add(*b0, *p, -1.0f), tn) / across);
    // When the next edge turns toward the side w points to, the stop lies x before the crossing,
    // otherwise x beyond it: 2.85 or 3.15 for a crossing at 3 and x = 0.15.
    q = Add(q, Unit(s), Dot(tt, *w) > 0.0f ? -x : x);
    // q still has p's height, so it is brought back onto the edge; a result that isn't finite
    // leaves a1 in place.
    const V c = AI_EvalFunc_MATHClosestPointOnLine_C(&q, a0, a1);
    if (Finite(c)) *out = c;
}
