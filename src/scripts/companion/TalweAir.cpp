// The companion's tracks for what she cannot do on foot: the ledge climb,
// the take-off and the flight (with a grab at a ledge on the way, the
// landing and the fall damage), hanging from an edge, and the ladder climb
// and its exit.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWmenus.h"

using namespace talwe;

namespace
{
// Runs her moves off the ground as per-frame tracks that hand over to one another by changing the
// current track. The take-off installs the flight, which goes on until a ledge grab, a landing or
// a fall out of the world ends it. A grab stores the grip kind and the first hang state in her
// variables, and the hang track then steps through its table as her actions end. The ledge and
// ladder climbs finish by passing her on in the same way. What the tracks share from frame to
// frame, such as flag bits, state numbers and timers, lives in Vars.
constexpr int32_t kEdgeFlags = 0x004ff40f, kGroundReport = 64, kCeilingReport = 128;
// While the rising bit is set no ledge is grabbed. The falling bit records that the fall height
// has been stored, and a ground contact counts as a landing only with it. The let-go bit makes
// hang states 3000 and 3009 leave the edge.
constexpr int32_t kRising = 0x10, kFalling = 0x20, kLetGo = 0x40;

// Plain linear blend with no clamp and no normalising: u = 0 gives a, u = 1 gives b, and a larger
// u overshoots b. Callers that need a limit or a unit vector must see to it.
MATH_tdst_Vector Lerp(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float u)
{
    return Add(a, Scale(Sub(b, a), u));
}

// The ledge, hang and ladder tracks return early until this is true, so a new action is chosen
// when the last one has played out. Hang states 3000 and 3009 are the exceptions.
bool ActionEnded(OBJ_tdst_GameObject* c)
{
    return AI_EvalFunc_ACTGetStateBit_C(c) != 0;
}

/// The landing action for a drop of d (0: none).
int32_t LandingAction(OBJ_tdst_GameObject* c, float d)
{
    // Tested before the height, so action 18 in its item 0 lands with 109 whatever the drop.
    if (AI_EvalFunc_ACTGetAction_C(c) == 18 && AI_EvalFunc_ACTGetActionItem_C(c) == 0) return 109;
    // The limits are strict and run from high to low: a drop of 3.0 gives 21, exactly 2.5 gives
    // 109, and 0.9 or less gives 0, which leaves her current action playing.
    if (d > 5.0f) return 22;
    if (d > 2.5f) return 21;
    if (d > 0.9f) return 109;
    return 0;
}

/// Flight step 7: she lands. True when the frame ends with her death.
bool Land(OBJ_tdst_GameObject* c, Vars& v, float d)
{
    // The take-off passes the same flag in the other argument, so this call is the counterpart of
    // that one.
    AI_EvalFunc_DYNChangeFlags_C(c, 0x40000000, 0);
    const MATH_tdst_Vector down{0, 0, -1}, none{0, 0, 0};
    AI_EvalFunc_DYNSetVector_C(c, &down);
    // Sliding off an edge may have left a friction of 3 in x and y; the landing puts it back to
    // zero.
    AI_EvalFunc_DYNSetFriction_C(c, &none);
    v.Set(i_NextAction, StandAction(v));
    // Counterpart of the detach at take-off: the object named by the ground report is handed over
    // as her support.
    Talwe_fnv_AttachToSupport(c, AI_EvalFunc_COLGetReportOtherObject_C(c, kGroundReport));
    // Death returns before her state, path and track are touched below. A drop of exactly 9.1 is
    // still survived.
    if (d > 9.1f)
    {
        Talwe_fnv_Die(c, 23);
        return true;
    }
    if (const int32_t action = LandingAction(c, d)) AI_EvalFunc_ACTSetAction_C(c, action);
    // The landing puts her back in play (state 1).
    v.Set(i_State, 1);
    // The path is started anew because she may have come down away from the old one. Without a
    // move target she is left in state 1 with no current track.
    if (OBJ_tdst_GameObject* target = v.Object(o_MoveTarget))
    {
        const MATH_tdst_Vector at = PosOf(target);
        Talwe_fnv_StartPath(c, &at);
        AI_EvalFunc_AITrackCurChange_C(Function(track::kMain));
    }
    else
    {
        AI_EvalFunc_AITrackCurChange_C(nullptr);
    }
    return false;
}

/// The ledge grab's pose by the edge's height h above her and its flags.
struct Grab
{
    MATH_tdst_Vector target;
    // The start and end values go to the transition that moves her into the pose. The kind is
    // stored as the grip kind, and the state is the one in which the hang track begins.
    int32_t start, end, kind, state;
};

// The first matching case wins, so the edge flags count only from a height of 0.2 up. False means
// that no pose fits, and g is then left as it was.
bool GrabPose(const MATH_tdst_Vector& G, const MATH_tdst_Vector& n, float h, int32_t flags, Grab* g)
{
    if (h < 0.0f) return false;
    // The edge is almost level with her. With the edge at z = 10.0 and her at 9.9, h is 0.1 and
    // the target lies at z = 10.1 for a level normal, 0.4 out from the edge. State 3002 then goes
    // straight to the closing action.
    if (h < 0.2f)
    {
        *g = {Add(Add(G, Scale(n, 0.4f)), {0, 0, 0.1f}), 49, 50, 1, 3002};
        return true;
    }
    // Here she hangs below the edge: for an edge at z = 12 and a level normal the target is at
    // 10.25. The next case gives 9.84 and has no offset along the normal. An edge with flags of
    // both sets gets this pose.
    if (flags & 3)
    {
        *g = {Add(Add(G, Scale(n, 0.4f)), {0, 0, -1.75f}), 51, 52, 1, 3003};
        return true;
    }
    if (flags & 0x1800c)
    {
        *g = {Add(G, {0, 0, -2.16f}), 53, -1, 2, 3003};
        return true;
    }
    return false;
}

// Also true when b_WaitForButton is zero; she then carries on without input.
bool ButtonPressed(const Vars& v)
{
    return AI_EvalFunc_INOIsActionDown_C(0, 5) || !v.Get(b_WaitForButton);
}

// Fills in the zeros that the exits from the hang have in common.
void Airborne(OBJ_tdst_GameObject* c, int32_t action, int32_t t1, int32_t t3)
{
    Talwe_fnv_StartAirborne(c, action, 0, 0, t1, 0, t3);
}

/// Hang state 3009, each frame.
void HangDrop(OBJ_tdst_GameObject* c, Vars& v, bool kind1)
{
    // Letting go is tested before the button. The drop time is stamped here, but she becomes
    // airborne only when action 47 ends, through state 3011.
    if (v.Has(kLetGo))
    {
        v.Set(f_DropTime, Now());
        AI_EvalFunc_ACTSetAction_C(c, 47);
        v.Set(i_BehaviourState, 3011);
        return;
    }
    // This runs without waiting for the end of an action, so a press is answered in the same
    // frame. Until then the hold action for her grip is set again.
    if (ButtonPressed(v))
        Airborne(c, 20, kind1 ? 81 : 82, 10);
    else
        AI_EvalFunc_ACTSetAction_C(c, kind1 ? 45 : 46);
}

/// Hang state 3010: off to the main track.
void HangDone(OBJ_tdst_GameObject* c, Vars& v)
{
    if (OBJ_tdst_GameObject* target = v.Object(o_MoveTarget))
    {
        const MATH_tdst_Vector at = PosOf(target);
        Talwe_fnv_StartPath(c, &at);
    }
    v.Set(i_State, 1);
    // Uses the distance as last stored, which states 3001 and 3002 do before the closing action,
    // with 0 for no target. A distance of 7 gives action 5, 4 the walk action and 3 the stand
    // action.
    const float d = v.Get(f_DistToTarget);
    const int32_t next = d > 6.0f ? 5 : d > 3.0f ? WalkAction(v) : StandAction(v);
    v.Set(i_NextAction, next);
    AI_EvalFunc_ACTSetAction_C(c, next);
    // The same flag change as in Land, because this way out of the hang does not pass through a
    // landing.
    AI_EvalFunc_DYNChangeFlags_C(c, 0x40000000, 0);
    AI_EvalFunc_AITrackCurChange_C(Function(track::kMain));
}

/// One step of the hang table at the end of her action.
void HangStep(OBJ_tdst_GameObject* c, Vars& v, int32_t state)
{
    const bool kind1 = v.Get(i_GripKind) == 1, button = ButtonPressed(v);
    // Plays an action now and names the state whose step runs once it ends. A case below therefore
    // says what follows a state, not what happens during it.
    auto go = [&](int32_t action, int32_t next) {
        AI_EvalFunc_ACTSetAction_C(c, action);
        v.Set(i_BehaviourState, next);
    };
    // Example for grip kind 1: without the button, 3003 plays 55 and leads to 3005, which plays 45
    // and leads to 3004. With the button, 3004 plays 54 and returns to 3003, which plays 56 and
    // leads to 3001. That plays 58 or 59, and 3010 hands her to the main track.
    switch (state)
    {
    case 3000:
        if (v.Has(kLetGo))
            Airborne(c, 82, 20, 10);
        else
            v.Set(i_BehaviourState, 3001);
        break;
    case 3001:
    case 3002:
    {
        OBJ_tdst_GameObject* target = v.Object(o_MoveTarget);
        // Kept in her variables because HangDone reads it one action later to choose how she moves
        // off.
        v.Set(f_DistToTarget, target ? Length(Sub(v.Get(v_Pos), PosOf(target))) : 0.0f);
        go(v.Get(f_DistToTarget) > 6.0f ? 59 : 58, 3010);
        break;
    }
    case 3003:
        if (button)
            go(kind1 ? 56 : 64, 3001);
        else
            go(kind1 ? 55 : 63, 3005);
        break;
    case 3004:
        if (button)
            kind1 ? go(54, 3003) : go(57, 3001);
        else
            AI_EvalFunc_ACTSetAction_C(c, AI_EvalFunc_ACTGetAction_C(c));
        break;
    case 3005: go(kind1 ? 45 : 46, 3004); break;
    case 3006: go(kind1 ? 61 : 62, 3008); break;
    case 3007: v.Set(i_BehaviourState, 3009); break;
    case 3008:
        if (button)
            Airborne(c, 20, kind1 ? 80 : 82, 6);
        else
            go(kind1 ? 55 : 47, 3007);
        break;
    case 3010: HangDone(c, v); break;
    case 3011: Airborne(c, 20, 82, 10); break;
    default: break;
    }
}
}  // namespace

// She is turned to face the ledge while the action plays. At its end action 86 leads into the hang
// at state 3003, and other actions lead back to the main track.
int Talwe_trk_ClimbLedge()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    const MATH_tdst_Vector n = v.Get(v_LedgeNormal);
    // At 60 frames a second this goes about a sixth of the way toward the ledge per frame. A null
    // normal leaves her facing alone.
    if (!IsNull(n)) Orient(c, Lerp(SightOf(c), Scale(n, -1.0f), 10.0f * FrameTime()));
    v.Set(f_IdleDelay, 1.0f);
    const int32_t action = AI_EvalFunc_ACTGetAction_C(c);
    if (action == 85 && AI_EvalFunc_ANIChannelIsValid_C(c, 1))
    {
        // The reset comes first, since after the weight is set it would undo it.
        AI_EvalFunc_ANIResetChannels_C(c);
        AI_EvalFunc_ANISetChannelWeight_C(c, 1, v.Get(f_ClimbBlend));
        AI_EvalFunc_ANIUpdateNow_C(c);
    }
    if (!ActionEnded(c)) return AI_Cl_CompiledDone;
    AI_EvalFunc_COLChangeActiveZones_C(c, 19, 0);
    if (action == 86)
    {
        v.Set(i_State, 3);
        v.Set(i_BehaviourState, 3003);
        AI_EvalFunc_AITrackCurChange_C(Function(track::kHang));
    }
    else
    {
        Talwe_fnv_ResumeMainTrack(c, 5);
    }
    return AI_Cl_CompiledDone;
}

// Turns her toward the wanted direction while the launch action plays. The launch itself waits
// until no further action is queued.
int Talwe_trk_TakeOff()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    const MATH_tdst_Vector wanted = v.Get(v_WantedDir);
    if (!IsNull(wanted))
    {
        const float time = v.Get(af_TransTime, 0);
        // With a transition time of 0.5 and 0.2 elapsed, u is 0.4; it is held at 1 afterwards. A
        // time of zero or less faces her to the goal at once and avoids the division.
        const float u = time > 0.0f ? std::fmin(1.0f, (Now() - v.Get(f_TransStartTime)) / time) : 1.0f;
        Orient(c, Lerp(v.Get(v_Sight), wanted, u));
    }
    if (AI_EvalFunc_ACTHasNextAction_C(c)) return AI_Cl_CompiledDone;
    AI_EvalFunc_DYNChangeFlags_C(c, 0, 0x40000000);
    // She has to leave the object she is attached to, or it would carry her along in the air.
    AI_EvalFunc_OBJDetachFromFather_C(c);
    v.Set(v_AirStartPos, PosOf(c));
    // A requested jump is launched at its target; otherwise she enters the flight with the speed
    // she already has.
    if (v.Has(move::kAirRequest))
    {
        const MATH_tdst_Vector target = v.Get(v_JumpTarget);
        AI_EvalFunc_DYNJumpTo_C(c, &target, v.Get(f_JumpHeight));
    }
    // She stays in play (state 2) while she flies: the fall death and the
    // timers keep acting.
    AI_EvalFunc_AITrackCurChange_C(Function(track::kFlight));
    return AI_Cl_CompiledDone;
}

// The order within a frame matters: the ledge grab is tried before the ground test, so an edge
// within reach wins over a landing.
int Talwe_trk_Flight()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    v.Set(f_IdleDelay, 1.0f);
    // Far below the world the in-game menu is opened and the track is cleared, so this does not
    // repeat in the next frame. State 4 is exempt.
    if (v.Get(i_State) != 4 && v.Get(v_Pos).z < -200.0f)
    {
        if (OBJ_tdst_GameObject* global = GlobalObject())
            Global_fnv_OpenInGameMenu(global);
        else
            ReportMissing("Talwe_trk_Flight", kGlobalKey);
        AI_EvalFunc_AITrackCurChange_C(nullptr);
        return AI_Cl_CompiledDone;
    }
    const float z = PosOf(c).z;
    // The height is taken once, in the first frame of downward speed, so the drop counts from the
    // top of the arc. From 12.0 down to 8.5 the drop is 3.5, which gives landing action 21.
    if (AI_EvalFunc_DYNGetSpeed_C(c).z < 0.0f && !v.Has(kFalling))
    {
        v.SetBits(kFalling);
        v.Set(f_FallStartZ, z);
    }
    // A ceiling contact ends the rise too, so that a ledge can be grabbed before her speed turns
    // downward.
    if (v.Has(kRising) &&
        (AI_EvalFunc_DYNGetSpeed_C(c).z < 0.0f || AI_EvalFunc_COLReportExists_C(c, kCeilingReport)))
        v.ClearBits(kRising);
    // The first 0.3 seconds are kept free of grabs, so that she does not catch the edge she has
    // just left.
    if (!v.Has(kRising) && Now() - v.Get(f_AirStartTime) >= 0.3f)
    {
        int32_t grabbed = 0;
        Talwe_fnb_TryGrabLedge(c, &grabbed);
        if (grabbed) return AI_Cl_CompiledDone;
    }
    // A contact counts once she is falling; the ground she is pushing off from must not land her.
    if (!AI_EvalFunc_COLReportExists_C(c, kGroundReport) || !v.Has(kFalling)) return AI_Cl_CompiledDone;
    int32_t noGround = 0;
    // A contact with no ground beneath her is the rim of something. She is pushed off it and the
    // flight track stays in place.
    Talwe_fnb_NoGroundBelow(c, &noGround);
    if (noGround)
    {
        Talwe_fnv_SlideOffEdge(c);
        return AI_Cl_CompiledDone;
    }
    Land(c, v, v.Get(f_FallStartZ) - z);
    return AI_Cl_CompiledDone;
}

// When out comes back as 1 the grab has begun and the current track has been cleared, so the
// caller must end its frame.
void Talwe_fnb_TryGrabLedge(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    const char* const name = "Talwe_fnb_TryGrabLedge";
    Target t(companion, name);
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    const MATH_tdst_Vector lo{-0.3f, -0.4f, 0.0f}, hi{0.3f, 0.1f, 2.5f}, pos = v.Get(v_Pos);
    if (!AI_EvalFunc_COLFindLineEventsBox_C(c, 0, &lo, &hi)) return;
    const int32_t e = AI_EvalFunc_COLFindNearestLineEvent_C(0, &pos, 1, kEdgeFlags);
    if (e < 0) return;
    const MATH_tdst_Vector a = AI_EvalFunc_COLGetLineEventEnd_C(0, e, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(0, e, 1);
    // The vector read from the event serves as the edge normal: the grab target is set out along
    // it and she faces against it.
    const MATH_tdst_Vector n = Normalised(AI_EvalFunc_COLGetLineEventPoint_C(0, e));
    // The inset keeps the grip point away from the two ends of the edge.
    const MATH_tdst_Vector G = AI_EvalFunc_MATHClosestPointOnSegmentInset_C(&pos, &a, &b, 0.5f);
    if (OBJ_tdst_GameObject* marker = ObjectOfKey(kGripMarkerKey))
        AI_EvalFunc_OBJSetPos_C(marker, &G);
    else
        ReportMissing(name, kGripMarkerKey);
    v.Set(i_GripKind, 1);
    Grab g{};
    if (!GrabPose(G, n, G.z - pos.z, AI_EvalFunc_COLGetLineEventFlags_C(0, e), &g)) return;
    v.Set(i_GripKind, g.kind);
    v.Set(i_BehaviourState, g.state);
    const MATH_tdst_Vector sight = Scale(n, -1.0f), up{0, 0, 1};
    // The hang track is passed to the transition as a value and the current track is cleared
    // below, so the hang begins after the move into the pose and not from here.
    Talwe_fn_SetNbBhv_OrientToObjectTransitions(c, 1);
    Talwe_fn_TransitionToBhv_OrientToObject(c, 0, &g.target, &sight, &up, 0.05f, g.start, 1,
                                            AI_FunctionToValue(Function(track::kHang)), g.end);
    Talwe_fnv_StartOrientToObject(c, 1, 1);
    v.Set(i_State, 3);
    AI_EvalFunc_AITrackCurChange_C(nullptr);
    *out = 1;
}

void Talwe_fnv_SlideOffEdge(OBJ_tdst_GameObject* companion)
{
    Target t(companion, "Talwe_fnv_SlideOffEdge");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    AI_EvalFunc_OBJDetachFromFather_C(c);
    const MATH_tdst_Vector contact = AI_EvalFunc_COLGetReportPoint_C(c, kGroundReport), pos = t.V().Get(v_Pos);
    MATH_tdst_Vector push{pos.x - contact.x, pos.y - contact.y, 0.0f};
    // With the contact straight below her there is no sideways direction to push in, so she slides
    // the way she faces.
    if (std::fabs(push.x) <= 0.01f && std::fabs(push.y) <= 0.01f) push = SightOf(c);
    push = Normalised(push);
    MATH_tdst_Vector speed = Add(AI_EvalFunc_DYNGetSpeed_C(c), Scale(push, 0.2f));
    if (AI_EvalFunc_ACTGetAction_C(c) != 3)
    {
        // From rest the first frame gives 0.14 along the push: 0.2 added, then cut to 0.7 of that.
        // The friction holds the slide back until Land resets it.
        speed = Scale(speed, 0.7f);
        AI_EvalFunc_DYNChangeFlags_C(c, 0, 0x40000000);
        const MATH_tdst_Vector friction{3, 3, 0};
        AI_EvalFunc_DYNSetFriction_C(c, &friction);
    }
    AI_EvalFunc_DYNSetSpeed_C(c, &speed);
}

// Takes a step of the table at the end of an action. State 3009 is polled each frame instead,
// because it has to answer the button or the let-go bit at once.
int Talwe_trk_Hang()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    v.Set(f_IdleDelay, 1.0f);
    const int32_t state = v.Get(i_BehaviourState);
    if (state == 3009)
    {
        HangDrop(c, v, v.Get(i_GripKind) == 1);
        return AI_Cl_CompiledDone;
    }
    // State 3000 waits only while the current item holds the choice (flag 1).
    const bool waits = state != 3000 || AI_EvalFunc_ACTTestItemFlags_C(c, 1);
    if (waits && !ActionEnded(c)) return AI_Cl_CompiledDone;
    HangStep(c, v, state);
    return AI_Cl_CompiledDone;
}

int Talwe_trk_LadderClimb()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    if (!ActionEnded(c)) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* ladder = v.Object(o_Ladder);
    if (!ladder)
    {
        Report("Talwe_trk_LadderClimb", "no ladder object: she steps off");
        AI_EvalFunc_AITrackCurChange_C(Function(track::kLadderExit));
        return AI_Cl_CompiledDone;
    }
    // Measured from a point 0.55 in front of her, so that it follows the ladder and not her body.
    // It grows as she climbs and shrinks as she comes down.
    const float d = Length(Sub(Add(PosOf(c), Scale(SightOf(c), 0.55f)), PosOf(ladder)));
    const int32_t action = AI_EvalFunc_ACTGetAction_C(c);
    if (v.Has(move::kLadderUp))
    {
        // On a ladder of length 8.0 the climb ends once d passes 5.4. The exit action depends on
        // which climbing action came last.
        if (v.Get(f_LadderLength) - 2.6f < d)
        {
            AI_EvalFunc_ACTSetAction_C(c, action == 37 ? 44 : 43);
            AI_EvalFunc_AITrackCurChange_C(Function(track::kLadderExit));
        }
        else
        {
            // Actions 37 and 38 alternate: 37 follows 38 or 40, and 38 follows the rest.
            AI_EvalFunc_ACTSetAction_C(c, action == 38 || action == 40 ? 37 : 38);
        }
    }
    else if (d < 0.6f)
    {
        // On the way down she steps off within 0.6 of the ladder object; farther up, action 39 is
        // set again.
        AI_EvalFunc_ACTSetAction_C(c, 41);
        AI_EvalFunc_AITrackCurChange_C(Function(track::kLadderExit));
    }
    else
    {
        AI_EvalFunc_ACTSetAction_C(c, 39);
    }
    return AI_Cl_CompiledDone;
}

int Talwe_trk_LadderExit()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    // Brings her upright by a tenth of the remaining way per frame. The blend of two unit vectors
    // is shorter than one, so it is normalised.
    const MATH_tdst_Vector up = Normalised(Lerp(UpOf(c), {0, 0, 1}, 0.1f)), sight = v.Get(v_Sight);
    if (!IsNull(up) && !IsNull(sight)) AI_EvalFunc_OBJSetUpSight_C(c, &up, &sight);
    if (!ActionEnded(c)) return AI_Cl_CompiledDone;
    // The filter bit the ladder set (0x8) is cleared again.
    AI_EvalFunc_COLChangeFilterMask_C(c, 0, 0x8);
    v.Set(o_InteractObject, 0u);
    Talwe_fnv_ResumeMainTrack(c, StandAction(v));
    // As in a teleport, her old place on the path no longer holds.
    v.Set(i_PathIndex, -1);
    v.Set(b_LadderOnPath, 0);
    return AI_Cl_CompiledDone;
}
