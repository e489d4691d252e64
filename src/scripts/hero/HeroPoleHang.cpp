// Holding a vertical line (track slot 2, key 0xbb000024): a pole (line-event
// flags 0x20) or a rope (0x40). Each frame the hero is snapped to the
// nearest such line with only its speed along it kept, then climbs, slides,
// turns about it, swings a rope, attacks, jumps off, lets go or lands. The
// actions are the climb slots of the subtype (Kaelor_fnv_SetClimbSubtype).

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFrope.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "engine/Sound/SNDinterface.h"
#include "sdk/ERRors/ERRlog.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace polehang
{
// Runs one frame of holding a pole or rope. Snap searches list 0 and describes the nearest line in
// a Line, Place puts the hero on it, and then the steps are tried in a fixed order until one
// claims the frame. The steps rely on that Line and on list 0, whose entries AtLineEnd and
// TopOrClimb turn again for their own tests. What must last between frames is kept in the hero's
// Vars: the held object, the rope facing, the climb sound, the pole's material and a queued
// attack.
constexpr uint32_t kPole = 0x20u, kRope = 0x40u, kLineFlags = 0x70u;
constexpr uint32_t kMarker = 0xbb0000ddu, kSparks = 0x2e004f22u, kClimbSound = 0xf00300fcu;
constexpr uint32_t kCarrierModel = 0x33000a8du, kRopeSwingTrack = 0x33000641u, kJumpOffTrack = 0x33000bb9u;
constexpr uint32_t kHoldAttackTrack = 0x33000926u;
// The stick counts as released up to and including kStickRest: the hero idles, does not climb, and
// jumps off a pole backward.
constexpr float kStickRest = 0.25f, kPi = 3.141593f;
constexpr MATH_tdst_Vector kZ{0, 0, 1}, kDown{0, 0, -1}, kNull{0, 0, 0};

MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// k scales b only, so a negative k steps back along a direction.
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float k = 1.0f)
{
    return {a.x + b.x * k, a.y + b.y * k, a.z + b.z * k};
}

float Dist(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    const MATH_tdst_Vector d = Sub(a, b);
    return std::sqrt(MATH_f_DotProduct(&d, &d));
}

bool Item(OBJ_tdst_GameObject* hero, int32_t flag)
{
    return AI_EvalFunc_ACTTestItemFlags_C(hero, flag) != 0;
}

bool Ended(OBJ_tdst_GameObject* hero)
{
    return AI_EvalFunc_ACTGetStateBit_C(hero) != 0;
}

/// The action unless it plays already.
void Request(OBJ_tdst_GameObject* hero, int32_t action)
{
    // Idle, climb and slide are requested anew each frame; setting an action that already plays is
    // skipped so that it can run on.
    if (AI_EvalFunc_ACTGetAction_C(hero) != action) AI_EvalFunc_ACTSetAction_C(hero, action);
}

/// The action started over even when it plays.
void Force(OBJ_tdst_GameObject* hero, int32_t action)
{
    AI_EvalFunc_ACTSetActionEx_C(hero, action, action, 0, 0);
}

/// The stick in the camera's frame with forward positive in y.
MATH_tdst_Vector Stick(Vars& v)
{
    const MATH_tdst_Vector s = v.Get(v_StickCam);
    // The stored y is negative for forward, so -1 becomes +1 and the steps read up as positive.
    return {s.x, -s.y, 0};
}

void StopSound(Vars& v, float fade = 0.0f)
{
    SND_Stop(v.Get(i_TrackedSound), fade);
    // A negative value means that no sound is tracked; TopOrClimb starts a new one only then.
    v.Set(i_TrackedSound, -2);
}

/// The held line of this frame: its entry in list 0, flags, ends oriented
/// upward, direction, the point nearest the hands and the sight across it.
struct Line
{
    // Stays -1 when no line was found, which LineGone takes as the end of the hold.
    int32_t i = -1;
    uint32_t flags = 0;
    float size = 0.0f;
    MATH_tdst_Vector q{}, d{}, c{}, w{};
    OBJ_tdst_GameObject* object = nullptr;
    // Rope tests a bit and Pole the whole value, so 0x60 is a rope and not a pole, and 0x10, which
    // Snap also accepts, is neither.
    bool Rope() const { return flags & kRope; }
    bool Pole() const { return flags == kPole; }
};

/// Step 1: the nearest line with any of the flags 0x70 around the hands.
bool Snap(OBJ_tdst_GameObject* hero, Vars& v, Line& l)
{
    // The hands are one unit along the hero's up from its position; Place takes the same unit off
    // again when it sets the position.
    l.q = Add(PosOf(hero), UpOf(hero));
    if (AI_EvalFunc_COLFindLineEventsSphere_C(hero, 0, &l.q, 2.0f))
        l.i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &l.q, 1, int32_t(kLineFlags));
    if (l.i < 0) return false;
    l.flags = uint32_t(AI_EvalFunc_COLGetLineEventFlags_C(0, l.i));
    l.object = AI_EvalFunc_COLGetLineEventObject_C(0, l.i);
    // Makes end 1 the upper one, so that d points up the line.
    AI_EvalFunc_COLOrientLineEvent_C(0, l.i, &kZ);
    const MATH_tdst_Vector a = AI_EvalFunc_COLGetLineEventEnd_C(0, l.i, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(0, l.i, 1);
    const MATH_tdst_Vector span = Sub(b, a);
    l.d = AI_EvalFunc_MATHNormalizeVector_C(&span);
    l.c = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, l.i, &l.q);
    l.size = AI_EvalFunc_COLGetLineEventSize_C(0, l.i);
    v.Set(f_LineSize, l.size);
    // The hero's sight made perpendicular to the line.
    const MATH_tdst_Vector s = SightOf(hero);
    // Removes the part of the sight that runs along the line: with d = (0, 0, 1), a sight of (0.6,
    // 0, 0.8) leaves (0.6, 0, 0), normalized below to (1, 0, 0).
    l.w = Add(s, l.d, -MATH_f_DotProduct(&s, &l.d));
    // A sight parallel to the line leaves nothing; the direction from the hands to the line is
    // used instead.
    l.w = AI_EvalFunc_MATHIsNullVector_C(&l.w) ? Sub(l.c, l.q) : l.w;
    l.w = AI_EvalFunc_MATHNormalizeVector_C(&l.w);
    return true;
}

/// Step 2 on a pole: material 33 to 35 sparks while climbing.
void TestPoleMaterial(OBJ_tdst_GameObject* hero, Vars& v, const MATH_tdst_Vector& hold, const Line& l)
{
    // 0 means not tested yet, 1 a plain pole, 2 one that sparks. The ray is cast until it hits
    // something once; a miss leaves 0 and the next frame tries again.
    if (v.Get(i_PoleMaterialKind) != 0) return;
    const MATH_tdst_Vector ray = Sub(l.c, hold);
    if (!AI_EvalFunc_COLRayCastEx_C(ObjectOfKey(kCasterKey), &hold, &ray, -1, 0, 0, 1,
                                    AI_EvalFunc_COLGetFilterMask_C(hero), ObjectOfKey(kHeroObjectKey)))
        return;
    const int32_t id = AI_EvalFunc_COLGetReportMaterialId_C(hero, 0xffff);
    v.Set(i_PoleMaterialKind, id >= 33 && id <= 35 ? 2 : 1);
}

/// Step 2: the hero at the hold point facing the line, its speed along it.
void Place(OBJ_tdst_GameObject* hero, Vars& v, const Line& l)
{
    // On a rope the hold stays at the hands' own point; only a pole moves it.
    MATH_tdst_Vector hold = l.q;
    if (l.Pole())
    {
        if (l.size < 0.1f || l.size >= 0.4f) ERR_LogPrintf("Kaelor : pole size %g outside 0.1 to 0.4\n", double(l.size));
        // The same distance as in the grab, size plus 0.5 back from the axis, so the hero does not
        // jump when the hold begins. An odd size is only logged, not corrected.
        hold = Add(l.c, l.w, -(l.size + 0.5f));
        TestPoleMaterial(hero, v, hold, l);
    }
    else if (l.size != 0.0f)
        ERR_LogPrintf("Kaelor : line size %g on a rope\n", double(l.size));
    if (OBJ_tdst_GameObject* marker = ObjectOfKey(kMarker)) AI_EvalFunc_OBJSetPos_C(marker, &hold);
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    // TurnAbout stores the new rope facing when the turn starts. Writing it here while the turn
    // still plays would snap the hero to the final facing, so orientation is left alone until the
    // action has ended.
    const bool turning = (action == v.Get(i_ClimbTurnRightAction) || action == v.Get(i_ClimbTurnLeftAction)) && !Ended(hero);
    if (!l.Rope()) AI_EvalFunc_OBJSetUpSight_C(hero, &l.d, &l.w);
    else if (!turning)
    {
        const MATH_tdst_Vector facing = v.Get(v_RopeFacing);
        AI_EvalFunc_OBJSetUpSight_C(hero, &l.d, &facing);
    }
    // Read after the orientation is set, because the up vector may just have changed.
    const MATH_tdst_Vector at = Sub(hold, UpOf(hero));
    AI_EvalFunc_OBJSetPos_C(hero, &at);
    const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(hero);
    // Drops the speed across the line, which would carry the hero off it, and keeps the climbing
    // or sliding part.
    const MATH_tdst_Vector along = AI_EvalFunc_MATHProjectVector_C(&speed, &l.d);
    AI_EvalFunc_DYNSetSpeed_C(hero, &along);
    if (l.Rope())
    {
        const MATH_tdst_Vector facing = v.Get(v_RopeFacing);
        // The first frame on a rope grabs it and stills its swing. Moving on to another rope
        // object grabs that one but leaves its swing, and the same object needs neither.
        if (!v.Object(gao_HangObject))
        {
            AI_EvalFunc_MDF20Grab_C(l.object, &facing);
            AI_EvalFunc_MDF20ResetSwing_C(l.object);
            v.Set(mb_RopeActive, 0);
        }
        else if (v.Object(gao_HangObject) != l.object)
            AI_EvalFunc_MDF20Grab_C(l.object, &facing);
        v.Set(gao_HangObject, AI_ObjectToValue(l.object));
        AI_EvalFunc_OBJDetachFromFather_C(hero);
        AI_EvalFunc_OBJAttachToFather_C(hero, l.object);
        return;
    }
    const MATH_tdst_Vector focus = Sub(l.c, kZ);
    Kaelor_fnv_SetFocusPoint(hero, &focus);
}

/// The words the rope-swing track starts from.
void SwingSetUp(Vars& v, float startSpeed)
{
    v.Set(mb_RopeKicked, 0);
    v.Set(mf_MoveStartTime, -1.0f);
    v.Set(mb_RopeActive, 1);
    v.Set(Var<VarType::I32>{0x3bc}, 0);
    v.Set(mf_RopeBackTime, -1.0f);
    v.Set(mf_RopeGrabTime, AI_EvalFunc_TIMEGet_C());
    // 2.0 after a jump onto the rope, 1.0 when the swing is started from the hold.
    v.Set(mf_RopeGrabDelay, startSpeed);
}

void ToRopeSwing(OBJ_tdst_GameObject* hero, Vars& v, float startSpeed, int32_t action)
{
    SwingSetUp(v, startSpeed);
    AI_EvalFunc_ACTSetAction_C(hero, action);
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kRopeSwingTrack));
}

/// Step 3: a rope reached by a jump swings by how far the jump came.
bool RopeCaught(OBJ_tdst_GameObject* hero, Vars& v, const Line& l)
{
    // Runs after Place, whose first frame resets the swing and would wipe out the one set here.
    if (!l.Rope() || !v.Get(b_RopeCaught)) return false;
    const float a = AI_EvalFunc_MDF20GetMaxAngle_C(l.object);
    float r = 0.0f;
    Kaelor_fn_fGetDistanceRatio(hero, &r, v.Object(gao_InteractObject));
    // A ratio of 1 gives 0.75, and 0.2 gives 0.15, raised to 0.4, so a catch from close by still
    // swings.
    r = std::clamp(r * 0.75f, 0.4f, 0.75f);
    // The swing grows with the rope's largest angle: at 0.785398 r is used as it is, at half that
    // angle r = 0.6 becomes 0.3.
    AI_EvalFunc_MDF20SetSwing_C(l.object, 1, 0.0f, 0.0f, r * a / 0.785398f);
    // Cleared so that one catch starts one swing.
    v.Set(b_RopeCaught, 0);
    ToRopeSwing(hero, v, 2.0f, 264);
    return true;
}

/// Step 4: feet on the ground end the hold, unless the ground is a carrier
/// the hero may stand on while holding.
bool Landing(OBJ_tdst_GameObject* hero, Vars& v, const Line& l)
{
    if (!AI_EvalFunc_COLReportExists_C(hero, 64)) return false;
    OBJ_tdst_GameObject* ground = AI_EvalFunc_COLGetReportOtherObject_C(hero, 64);
    AI_tdst_Model* carrier = ModelOfKey(kCarrierModel);
    // On a carrier the hold goes on, yet true is returned, so no jump, attack or climb runs in
    // this frame.
    if (ground && carrier && AI_EvalFunc_OBJTestIdentityFlags_C(ground, 0x20) && AI_EvalFunc_AIHasModel_C(ground, carrier))
    {
        if (!Item(hero, 1)) Request(hero, v.Get(i_ClimbIdleAction));
        return true;
    }
    // The hold is taken down before the next behaviour is chosen: sound, attachment, the rope's
    // swing and grip, then the stored object.
    StopSound(v);
    AI_EvalFunc_OBJDetachFromFather_C(hero);
    if (l.Rope())
    {
        v.Set(gao_InteractObject, 0);
        AI_EvalFunc_MDF20ResetSwing_C(l.object);
        AI_EvalFunc_MDF20Release_C(l.object);
    }
    else
        Kaelor_fnv_StartZoneBlend(hero, &kNull, 0.2f);
    v.Set(gao_HangObject, 0);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0, 2);
    const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(hero);
    // Place has left only the speed along the line, so this measures the slide: above 8 up or down
    // picks the fast landing.
    const int32_t land = std::fabs(speed.z) > 8.0f ? v.Get(i_ClimbLandFastAction) : v.Get(i_ClimbLandAction);
    Kaelor_fnv_SetFocusPoint(hero, &kNull);
    int32_t slid = 0;
    Kaelor_fnb_SlideOffEdge(hero, &slid);
    // If the hero slides off an edge there is no ground to move on, so it goes to the air with the
    // same landing action.
    if (slid) Kaelor_fn_TransitionToAir(hero, land, 0, 0, -2, 0, 0, 0);
    else
    {
        v.Set(gao_InteractObject, 0);
        Kaelor_fn_TransitionToMovement(hero, 0, land, 80, 4);
        const MATH_tdst_Vector s = SightOf(hero);
        v.Set(v_OrientStartSight, MATH_tdst_Vector{-s.x, -s.y, -s.z});
    }
    Kaelor_fnv_SetFootIK(hero, 1, -1.0, 0);
    return true;
}

/// Step 5: a ground or wall that forbids holding, a pole that says so, or
/// the drop button.
bool ForcedRelease(OBJ_tdst_GameObject* hero, Vars& v, const Line& l)
{
    // The button and the object's flag release a pole only; on a rope the same button is read by
    // JumpOff. The two material tests hold for both.
    const bool pole = l.Pole();
    if (AI_EvalFunc_COLReportFindByMaterial_C(hero, 64, 32) != -1 || AI_EvalFunc_COLReportFindByMaterial_C(hero, 128, 8) != -1 ||
        (pole && l.object && AI_EvalFunc_OBJTestDesignFlags_C(l.object, 8)) || (pole && JustPressed(hero, v, 1)))
    {
        Kaelor_fn_ReleaseFromColumn(hero, -2);
        return true;
    }
    return false;
}

/// Step 6 on a pole: the jump away along the stick, or backward.
void JumpOffPole(OBJ_tdst_GameObject* hero, Vars& v, const Line& l)
{
    Kaelor_fnv_StartZoneBlend(hero, &kNull, 0.2f);
    const MATH_tdst_Vector sight = SightOf(hero);
    // Backward is the default; a stick beyond the rest zone replaces it with the stick's direction
    // in the world.
    MATH_tdst_Vector j{-sight.x, -sight.y, 0};
    if (v.Get(f_StickNorm) > kStickRest) Kaelor_fn_vGetStickWorldDir(hero, &j);
    MATH_tdst_Vector snapped = j;
    // Without an object the direction stays unsnapped, since snapped starts as a copy of j.
    if (l.object) Kaelor_fn_vSnapToObjectAxis(hero, &snapped, l.object, &j);
    j = snapped;
    v.Set(b_WallKickSide, 0);
    // How little the hero has to turn: 1 for a jump straight ahead, 0.5 to the side, 0 backward.
    const float t = std::clamp(1.0f - std::fabs(AI_EvalFunc_MATHSignedAngle_C(&sight, &j, &kZ)) / kPi, 0.0f, 1.0f);
    Kaelor_fn_SetActionAndState(hero, FunctionOfKey(kJumpOffTrack), 249, 4, 1043);
    const int32_t frames = AI_EvalFunc_ANIGetFrameCount_C(hero, 0);
    // A smaller turn skips the start of the action, at most its first half. With 20 frames a
    // backward jump starts at 0, a sideways or forward one at 10.
    AI_EvalFunc_ANISetFrame_C(hero, 0, float(frames) * std::min(t, 0.5f), 0);
    v.Set(f_OrientStartTime, AI_EvalFunc_TIMEGet_C());
    // The time for the turn shrinks in step: the full duration backward, half of it sideways, none
    // straight ahead.
    v.Set(af_TransTime[0], (1.0f - t) * AI_EvalFunc_ACTGetActionDuration_C(hero, 249));
    v.Set(mv_TransStartSight, sight);
    v.Set(av_TransSight, j);
    const MATH_tdst_Vector pos = PosOf(hero);
    // The transition starts on the line's axis at the hero's height, while the fall is measured
    // from where the hero really is.
    v.Set(mv_TransStartPos, MATH_tdst_Vector{l.c.x, l.c.y, pos.z});
    v.Set(v_FallStartPos, pos);
    v.Set(f_FallStartZ, pos.z);
    v.Set(b_FallStartKnown, 0);
    v.Set(gao_InteractObject, 0);
    Kaelor_SetupZde(hero, 0);
}

bool JumpOff(OBJ_tdst_GameObject* hero, Vars& v, const Line& l)
{
    // A rope is left with button 1 or when its hold kind is 0, a pole with button 0 pressed in the
    // last 0.15. Button 1 on a pole never gets this far, as ForcedRelease takes it first.
    const bool jump = l.Rope() ? JustPressed(hero, v, 1) || AI_EvalFunc_MDF20GetHoldKind_C(l.object) == 0
                               : PressedWithin(hero, v, 0, 0.15f);
    if (!jump) return false;
    StopSound(v);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0, 2);
    if (!l.Rope()) return JumpOffPole(hero, v, l), true;
    AI_EvalFunc_OBJDetachFromFather_C(hero);
    AI_EvalFunc_MDF20ResetSwing_C(l.object);
    AI_EvalFunc_MDF20Release_C(l.object);
    Kaelor_fn_TransitionToAir(hero, 259, 0, 0, -2, 0, 0, 0);
    return true;
}

/// Step 7: an attack from the hold.
bool Attack(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (JustPressed(hero, v, 2)) v.Set(b_HoldAttackQueued, 1);
    // A press during an action with flag 1 stays queued until that action has ended.
    if (!v.Get(b_HoldAttackQueued) || (Item(hero, 1) && !Ended(hero))) return false;
    StopSound(v);
    // A press from the last 0.2 stays queued for the attack track; an older one is used up by this
    // attack.
    v.Set(b_HoldAttackQueued, PressedWithin(hero, v, 2, 0.2f) ? 1 : 0);
    v.Set(b_ColumnTap, 0);
    v.Set(b_SwordDrawn, 1);
    Request(hero, v.Get(i_ClimbAttackAction));
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kHoldAttackTrack));
    return true;
}

/// True when nothing continues the line along dir and its end that way lies
/// within 1.1 of the hands, or the head touches something.
bool AtLineEnd(OBJ_tdst_GameObject* hero, const Line& l, const MATH_tdst_Vector& dir)
{
    // Turned along dir, end 1 is the end that way. The entry in list 0 stays turned afterwards, so
    // code that needs the top as end 1 must orient it again.
    AI_EvalFunc_COLOrientLineEvent_C(0, l.i, &dir);
    const MATH_tdst_Vector b = AI_EvalFunc_COLGetLineEventEnd_C(0, l.i, 1);
    const bool end = AI_EvalFunc_COLFindBestNextLineEvent_C(0, l.i, 1, int32_t(kLineFlags), &dir, 0) < 0 && Dist(b, l.q) <= 1.1f;
    // The contact test ignores dir, so it also stops a slide downward.
    return end || AI_EvalFunc_COLReportExists_C(hero, 0x100000);
}

/// Step 8: while turning, pulling the stick down blends the slide in.
bool Turning(OBJ_tdst_GameObject* hero, Vars& v, const Line& l)
{
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    if ((action != v.Get(i_ClimbTurnRightAction) && action != v.Get(i_ClimbTurnLeftAction)) || Ended(hero)) return false;
    const float y = Stick(v).y;
    if (y < 0.0f)
    {
        // The slide is weighted by the pull, 0.6 for y = -0.6, and is 0 at the lower end so the
        // hero is not drawn past it.
        const float weight = AtLineEnd(hero, l, kDown) ? 0.0f : std::clamp(-y, 0.0f, 1.0f);
        AI_EvalFunc_ANIResetChannels_C(hero);
        AI_EvalFunc_ANISetChannelWeight_C(hero, 1, weight);
        AI_EvalFunc_ANISetChannelFlags_C(hero, 1, 1, 0);
    }
    // True even without a pull, so no climb, slide or new turn starts until this one has ended.
    return true;
}

/// Step 10: the top of the line stops the climb; below it the stick up
/// climbs at a rate by the stick.
bool TopOrClimb(OBJ_tdst_GameObject* hero, Vars& v, const Line& l)
{
    const MATH_tdst_Vector sight = SightOf(hero), up = UpOf(hero);
    // The probe lies 0.5 above the hero's position and, on a pole, forward by the distance Place
    // kept, which brings it back onto the axis.
    MATH_tdst_Vector e = Add(PosOf(hero), up, 0.5f);
    if (l.Pole()) e = Add(e, sight, l.size + 0.5f);
    int32_t top = -1;
    float best = 100.0f;
    const int32_t n = AI_EvalFunc_COLGetLineEventCount_C(0);
    // Finds the line whose top is nearest the probe, which need not be the held one where lines
    // join. Tops 100 or more away are ignored.
    for (int32_t k = 0; k < n; ++k)
    {
        if (!(uint32_t(AI_EvalFunc_COLGetLineEventFlags_C(0, k)) & kLineFlags)) continue;
        AI_EvalFunc_COLOrientLineEvent_C(0, k, &kZ);
        const float d = Dist(AI_EvalFunc_COLGetLineEventEnd_C(0, k, 1), e);
        if (d < best) best = d, top = k;
    }
    bool reached = false;
    // If another line carries on upward this is a joint and not the top, and the climb goes on
    // through it.
    if (top >= 0 && AI_EvalFunc_COLFindBestNextLineEvent_C(0, top, 1, int32_t(kLineFlags), &kZ, 0) < 0)
    {
        const MATH_tdst_Vector a = AI_EvalFunc_COLGetLineEventEnd_C(0, top, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(0, top, 1);
        const float d = Dist(b, e);
        // Two limits: up to 0.5 the climb stops, and below 0.4 the hero is also set back. At 0.45
        // it idles where it is.
        if (d <= 0.5f)
        {
            StopSound(v);
            Request(hero, v.Get(i_ClimbIdleAction));
            reached = true;
        }
        if (d < 0.4f)
        {
            // Held there: the probe point 0.05 short of the top.
            MATH_tdst_Vector down = Sub(a, b);
            down = AI_EvalFunc_MATHNormalizeVector_C(&down);
            // Undoes the probe's offsets in reverse, so that the probe itself ends up 0.05 below
            // the top.
            MATH_tdst_Vector at = Add(Add(b, down, 0.05f), up, -0.5f);
            if (l.Pole()) at = Add(at, sight, -(l.size + 0.5f));
            AI_EvalFunc_OBJSetPos_C(hero, &at);
            AI_EvalFunc_DYNSetSpeed_C(hero, &kNull);
            AI_EvalFunc_ANISetPlayerMode_C(hero, 0, 3);
        }
    }
    // False lets the frame go on, so at the top the hero can still turn or slide down.
    if (reached || Stick(v).y <= kStickRest || Item(hero, 1)) return false;
    // One burst of sparks per 0.1 at most, not one per frame.
    if (l.Pole() && v.Get(i_PoleMaterialKind) == 2 && AI_EvalFunc_TIMEElapsed_C(v.Get(f_PoleSparkTime), 0.1f))
    {
        v.Set(f_PoleSparkTime, AI_EvalFunc_TIMEGet_C());
        const MATH_tdst_Vector hold = Add(PosOf(hero), up);
        const MATH_tdst_Vector side = SideOf(hero);
        if (OBJ_tdst_GameObject* sparks = ObjectOfKey(kSparks))
            AI_EvalFunc_SFXParticleAddSource_C(sparks, &hold, &side, &sight, &up, nullptr);
    }
    const int32_t climb = v.Get(i_ClimbUpAction);
    // Must be tested before the request below, after which the climb would already be the current
    // action and the sound would not start.
    if (AI_EvalFunc_ACTGetAction_C(hero) != climb && v.Get(i_TrackedSound) < 0)
        v.Set(i_TrackedSound, AI_EvalFunc_SNDPlay_C(hero, 2, int32_t(kClimbSound)));
    Request(hero, climb);
    // The rate follows the stick's length: 1.0 gives 15, 0.8 gives 7.5, and from about 0.73 down
    // it stays at 5 so that a weak push still climbs.
    AI_EvalFunc_ANISetFrequency_C(hero, 0, std::max(5.0f, (v.Get(f_StickNorm) - 0.6f) / 0.4f * 15.0f));
    return true;
}

/// Step 14: the stick across turns about the line (a rope turns its facing
/// with the hero and is pushed sideways).
bool TurnAbout(OBJ_tdst_GameObject* hero, Vars& v, const Line& l)
{
    if (Item(hero, 4)) return false;
    const float x = Stick(v).x;
    if (x <= 0.5f && x >= -0.5f) return false;
    const float sign = x > 0.5f ? 1.0f : -1.0f;
    if (l.Rope())
    {
        const MATH_tdst_Vector facing = v.Get(v_RopeFacing);
        // A quarter turn, negative about the vertical for the stick to the right. The result is
        // stored at once, and Place waits for the action to end before applying it.
        const MATH_tdst_Vector turned = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&facing, &kZ, -sign * kPi / 2.0f);
        v.Set(v_RopeFacing, turned);
        AI_EvalFunc_MDF20Grab_C(l.object, &turned);
        const MATH_tdst_Vector side = SideOf(hero);
        const MATH_tdst_Vector push{sign * side.x * 250.0f, sign * side.y * 250.0f, sign * side.z * 250.0f};
        AI_EvalFunc_MDF20PushElement_C(l.object, &push);
    }
    // Started over rather than requested, so that a second turn the same way plays again.
    Force(hero, sign > 0.0f ? v.Get(i_ClimbTurnRightAction) : v.Get(i_ClimbTurnLeftAction));
    return true;
}

/// Step 15: sliding down, faster the more the stick points down.
void SlideDown(OBJ_tdst_GameObject* hero, Vars& v, const Line& l)
{
    const MATH_tdst_Vector s = Stick(v);
    float w = 0.0f;
    // Keeps the slide and the sideways part within 1 together: (0.3, -0.5) gives 0.5, while (0.4,
    // -0.9) sums to 1.3 and gives 0.6. Without a downward pull the weight is 0.
    if (s.y < 0.0f) w = std::fabs(s.x) - s.y > 1.0f ? 1.0f - std::fabs(s.x) : -s.y;
    // A stick that does not point down is tested against the upper end.
    if (AtLineEnd(hero, l, s.y < 0.0f ? kDown : kZ))
    {
        StopSound(v);
        Request(hero, v.Get(i_ClimbIdleAction));
        return;
    }
    Request(hero, v.Get(i_ClimbDownAction));
    AI_EvalFunc_ANISetChannelWeight_C(hero, 1, w);
    // A sliding hero shakes the rope only now and then, by a random push of up to 20 on each
    // horizontal axis.
    if (l.Rope() && AI_EvalFunc_AIOneFrameIn11_C(hero))
    {
        const MATH_tdst_Vector wobble{AI_EvalFunc_MATHRandFloat_C(-20, 20), AI_EvalFunc_MATHRandFloat_C(-20, 20), 0};
        v.Set(v_RopeWobble, wobble);
        AI_EvalFunc_MDF20PushElement_C(l.object, &wobble);
    }
}

/// Step 16: the end of a climb step fades its sound (a rope is pushed).
void StepEnd(OBJ_tdst_GameObject* hero, Vars& v, const Line& l)
{
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    if (action != 233 && action != 258) return;
    const int32_t frames = AI_EvalFunc_ANIGetFrameCount_C(hero, 0);
    // The part of the step still to play, times 0.7: frame 10 of 20 gives 0.35. Zero frames give 0
    // and avoid the division.
    const float f = frames > 0 ? (1.0f - AI_EvalFunc_ANIGetFrame_C(hero, 0) / float(frames)) * 0.7f : 0.0f;
    StopSound(v, f);
    if (l.Rope())
    {
        const MATH_tdst_Vector s = SightOf(hero);
        // The same value scales the push, so it is 210 at the start of the step and fades toward 0
        // at its end.
        const MATH_tdst_Vector push{s.x * f * 300.0f, s.y * f * 300.0f, s.z * f * 300.0f};
        AI_EvalFunc_MDF20PushElement_C(l.object, &push);
    }
}

/// A held line whose object was removed: the hero falls.
bool LineGone(OBJ_tdst_GameObject* hero, Vars& v, const Line& l)
{
    // A stored reference that is not empty but no longer yields an object means the object was
    // removed.
    const bool removed = (v.Get(gao_HangObject) && !v.Object(gao_HangObject)) ||
                         (v.Get(gao_InteractObject) && !v.Object(gao_InteractObject)) ||
                         AI_EvalFunc_OBJIsDestroyedRef_C(v.Get(gao_HangObject)) ||
                         AI_EvalFunc_OBJIsDestroyedRef_C(v.Get(gao_InteractObject));
    // No line near the hands ends the hold as well, even if both objects still exist.
    if (!removed && l.i >= 0) return false;
    ERR_LogPrintf("Kaelor : the held line is gone, the hero falls\n");
    StopSound(v);
    // The rope is not reset or released as in Landing, because l.object is null when no line was
    // found.
    AI_EvalFunc_OBJDetachFromFather_C(hero);
    v.Set(gao_HangObject, 0);
    v.Set(gao_InteractObject, 0);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0, 2);
    Kaelor_fnv_SetFocusPoint(hero, &kNull);
    Kaelor_fn_TransitionToAir(hero, 59, 0, 0, -2, 0, 0, 0);
    return true;
}

int Frame()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    Line l;
    const bool found = Snap(hero, v, l);
    // Comes before Place, so that the steps below can count on a valid line.
    if (LineGone(hero, v, l)) return AI_Cl_CompiledDone;
    if (found) Place(hero, v, l);
    // The first step to return true ends the frame, so the order is a priority: landing beats a
    // jump, and a forced release beats an attack.
    if (RopeCaught(hero, v, l) || Landing(hero, v, l) || ForcedRelease(hero, v, l) || JumpOff(hero, v, l) ||
        Attack(hero, v) || Turning(hero, v, l))
        return AI_Cl_CompiledDone;
    if (l.Rope() && !AI_EvalFunc_MDF20IsAnchorNear_C(l.object, 0.1f))
        return Request(hero, v.Get(i_ClimbIdleAction)), AI_Cl_CompiledDone;
    if (TopOrClimb(hero, v, l)) return AI_Cl_CompiledDone;
    // An action with flag 1 plays to its end before a swing, turn or slide may replace it.
    if (Item(hero, 1) && !Ended(hero)) return AI_Cl_CompiledDone;
    if (l.Rope() && !Item(hero, 4) && Held(hero, v, 5)) return ToRopeSwing(hero, v, 1.0f, 266), AI_Cl_CompiledDone;
    if (v.Get(f_StickNorm) <= kStickRest)
    {
        const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
        // 248 is the action of a pole caught in state 4; idle waits until it has ended.
        if (!(action == 248 && !Ended(hero))) Request(hero, v.Get(i_ClimbIdleAction));
    }
    else if (TurnAbout(hero, v, l))
        return AI_Cl_CompiledDone;
    else
        SlideDown(hero, v, l);
    // Reached after idling or sliding, not after a climb or a turn, which return earlier.
    StepEnd(hero, v, l);
    return AI_Cl_CompiledDone;
}
}  // namespace polehang
}  // namespace

int Kaelor_Bhv_HangOnLine()
{
    return polehang::Frame();
}
