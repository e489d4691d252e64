// The companion's transition track (the steps toward an exact pose, on a
// moving support as well), the lever tracks, the push-block climb, the
// support lookup under a grip and her return to the main track.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFrecorder.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace talwe;

namespace
{
// Restricts the search under the grip to edges with these flags; the value equals kGripFlags in
// the grip search.
constexpr int32_t kSupportFlags = 0x004ff40f;
constexpr MATH_tdst_Vector kZero{0, 0, 0};

// Counterclockwise seen from above: (1, 0, 0) turned by 90 degrees gives (0, 1, 0).
MATH_tdst_Vector RotateZ(const MATH_tdst_Vector& a, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {a.x * c - a.y * s, a.x * s + a.y * c, a.z};
}

/// The signed angle about (0, 0, 1) from a to b, their z ignored.
float TurnAbout(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    // The result lies between -pi and pi: from (1, 0) to (0, 1) it is +pi/2. If either vector has
    // no horizontal part it is 0, that is, no turn.
    return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
}

/// The pose of step i at u, rotated with the support she stands on.
void PoseStep(OBJ_tdst_GameObject* c, Vars& v, int32_t i, float u)
{
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(c);
    // This is the turn since the previous run, not since the start, because v_TransFatherSight is
    // renewed below.
    const float turn = father ? TurnAbout(v.Get(v_TransFatherSight), SightOf(father)) : 0.0f;
    MATH_tdst_Vector target = v.Get(av_TransPos, i), sight = v.Get(av_TransSight, i), up = v.Get(av_TransUp, i);
    // An unset position, sight or up leaves that part of her pose as it is.
    if (!IsUnset(target))
    {
        MATH_tdst_Vector start = v.Get(v_TransStartPos);
        if (father)
        {
            start = RotateZ(start, turn);
            target = RotateZ(target, turn);
            // The turned vectors are stored back because the next run adds only its own turn: 10
            // degrees on each of three runs makes 30 in all.
            v.Set(v_TransStartPos, start);
            v.Set(av_TransPos, i, target);
        }
        // A linear blend in the father's frame: from (0, 0, 0) to (4, 0, 0) with u at 0.25 gives
        // (1, 0, 0), to which the father's present position is added.
        const MATH_tdst_Vector at = Add(Add(start, Scale(Sub(target, start), u)), father ? PosOf(father) : kZero);
        PutAt(c, at);
    }
    MATH_tdst_Vector facing = SightOf(c);
    if (!IsUnset(sight))
    {
        MATH_tdst_Vector start = v.Get(v_TransStartSight);
        if (father)
        {
            start = RotateZ(start, turn);
            sight = RotateZ(sight, turn);
            v.Set(v_TransStartSight, start);
            v.Set(av_TransSight, i, sight);
        }
        facing = AI_EvalFunc_MATHBlendDirections_C(&start, &sight, u);
    }
    MATH_tdst_Vector head = UpOf(c);
    if (!IsUnset(up))
    {
        const MATH_tdst_Vector start = v.Get(v_TransStartUp);
        head = AI_EvalFunc_MATHBlendDirections_C(&start, &up, u);
    }
    // Must come after the turn has been applied to both position and sight, or that turn would be
    // lost.
    if (father) v.Set(v_TransFatherSight, SightOf(father));
    // A blend that gives a null or non-finite direction is not applied; she keeps her last
    // orientation.
    if (IsFinite(facing) && IsFinite(head) && !IsNull(facing) && !IsNull(head))
        AI_EvalFunc_OBJSetSightUp_C(c, &facing, &head);
}

/// The end of step i: its end action, then the next step or the end of
/// the transition.
void EndStep(OBJ_tdst_GameObject* c, Vars& v, int32_t i)
{
    // The index must lie within the arrays, so the track clamps it before calling.
    const uint32_t k = uint32_t(i);
    if (v.Get(ai_TransEndAction, k) != -1) AI_EvalFunc_ACTSetAction_C(c, v.Get(ai_TransEndAction, k));
    v.Set(i_TransStep, i + 1);
    // With room for one step, i + 1 is 1 and fails the second test, so finishing step 0 ends the
    // transition whatever the count says.
    if (i + 1 < v.Get(i_NbTransitions) && i + 1 < C_MaxTransitionSteps)
    {
        // Mode 0 avoids a separate stop between steps, while the stored i_TransMode is carried
        // over.
        Talwe_fnv_StartOrientToObject(c, 0, v.Get(i_TransMode));
        return;
    }
    v.ClearBits(move::kTransition);
    // The follow-up track goes to slot 2 first; then slot 1, the transition's own slot, is
    // emptied.
    if (const uint32_t next = v.Get(at_TransNextTrack, i))
        AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(next));
    AI_EvalFunc_AITrackChange_C(1, nullptr);
}

/// A finished lever use: the receiver and the order told, the notice sent,
/// the lever forgotten.
void ReportLeverUse(Vars& v, OBJ_tdst_GameObject* lever)
{
    if (OBJ_tdst_GameObject* receiver = OrderObject(lever, leverword::o_Receiver))
        AI_EvalFunc_MSGSendId_C(receiver, 2, 206);
    OBJ_tdst_GameObject* order = CurrentOrder(v);
    // The current order is released only if it is of kind 1 and names this same lever; another
    // order stays as it is.
    if (order && OrderInt(order, order::i_OrderKind) == 1 && OrderObject(order, order::o_OrderObject) == lever)
        SetOrderInt(order, order::b_Released, 1);
    IO_CompanionLever_fnv_SendNotice(lever);
    // Comes last; with the reference gone, Talwe_fnb_TryInteract finds nothing to use until a new
    // object is set.
    v.Set(o_InteractObject, 0u);
}

// Gives back what UseLever took away: gravity, zone 0, the collision objects and zone mask 0x4.
// Each way out of the lever tracks must end here, or she stays without gravity.
void BackFromLever(OBJ_tdst_GameObject* c)
{
    const MATH_tdst_Vector gravity{0, 0, -25};
    AI_EvalFunc_DYNSetGravity_C(c, &gravity);
    SetZone0(c, true);
    AI_EvalFunc_COLChangeActiveCobs_C(c, 0xff, 0);
    AI_EvalFunc_COLChangeActiveZones_C(c, 0x4, 0);
    AI_EvalFunc_AITrackCurChange_C(Function(track::kMain));
}

/// The pull at the second handle: 2 m in front of it, facing it.
void SecondPull(OBJ_tdst_GameObject* c, OBJ_tdst_GameObject* lever)
{
    // A missing handle only skips the second pull; Talwe_trk_LeverWait still moves on to the end
    // track.
    OBJ_tdst_GameObject* handle = OrderObject(lever, leverword::o_SecondHandle);
    if (!handle)
    {
        Report("Talwe_trk_LeverWait", "the lever's second handle is not loaded", lever);
        return;
    }
    // Local -y is the handle's front, so the point lies ahead of it whichever way it is turned.
    const MATH_tdst_Vector back{0, -2, 0};
    PutAt(c, Add(PosOf(handle), AI_EvalFunc_MATHLocalToWorldVector_C(handle, &back)));
    AI_EvalFunc_EVEPlayerEndTrack_C(c);
    Orient(c, Scale(SightOf(handle), -1.0f));
    AI_EvalFunc_ACTSetAction_C(c, OrderInt(lever, leverword::i_Variant) ? 25 : 24);
}

void PushBlockGrip(OBJ_tdst_GameObject* c, Vars& v)
{
    // Set before the step starts, so that the push-block track, installed again when the step
    // ends, goes on with state 7001.
    v.Set(i_BehaviourState, 7001);
    // Places her 2.05 below the grip: a grip at z 3 puts her at 0.95. Her sight is kept.
    const MATH_tdst_Vector grip = v.Get(v_GripPos), at{grip.x, grip.y, grip.z - 2.05f}, sight = SightOf(c),
                           up{0, 0, 1};
    Talwe_fn_SetNbBhv_OrientToObjectTransitions(c, 1);
    Talwe_fn_TransitionToBhv_OrientToObject(c, 0, &at, &sight, &up, 0.05f, 116, 0,
                                            AI_FunctionToValue(Function(track::kPushBlock)), 117);
    Talwe_fnv_StartOrientToObject(c, 1, 1);
    AI_EvalFunc_AITrackCurChange_C(nullptr);
}
}  // namespace

// Run on slot 1 until the step's time is over. Each run places her at the elapsed fraction of the
// step: 0.1 s into a step of 0.5 s, u is 0.2.
int Talwe_trk_OrientToObject()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    const int32_t i = v.Get(i_TransStep);
    if (i < 0 || i >= C_MaxTransitionSteps)
    {
        // An index outside the arrays is clamped to step 0, whose end action and follow-up track
        // are still used, so the transition flag and slot 1 are always released.
        EndStep(c, v, std::clamp(i, 0, C_MaxTransitionSteps - 1));
        return AI_Cl_CompiledDone;
    }
    const float time = v.Get(af_TransTime, i), elapsed = Now() - v.Get(f_TransStartTime);
    // A step of no time (or less) ends at once.
    const float u = time > 0.0f ? std::clamp(elapsed / time, 0.0f, 1.0f) : 1.0f;
    PoseStep(c, v, i, u);
    if (v.Get(i_TransMode) != 0) AI_EvalFunc_DYNSetSpeed_C(c, &kZero);
    // Tested after PoseStep, so the last run has placed her at u = 1 before the end action starts.
    if (time <= 0.0f || elapsed >= time) EndStep(c, v, i);
    return AI_Cl_CompiledDone;
}

// Waits for the action's state bit, then either finishes a lever with one handle or records the
// time and goes on to the wait for the second handle.
int Talwe_trk_LeverUse()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    v.Set(f_IdleDelay, 1.0f);
    if (!AI_EvalFunc_ACTGetStateBit_C(c)) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* lever = v.Object(o_InteractObject);
    // Reads the raw word, not the object: a second handle that is named but not loaded still takes
    // the waiting path, where SecondPull reports it.
    if (lever && OrderInt(lever, {leverword::o_SecondHandle.offset}) == 0)
    {
        ReportLeverUse(v, lever);
        BackFromLever(c);
        return AI_Cl_CompiledDone;
    }
    v.Set(f_UseStartTime, Now());
    AI_EvalFunc_AITrackCurChange_C(Function(track::kLeverWait));
    return AI_Cl_CompiledDone;
}

int Talwe_trk_LeverWait()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    v.Set(f_IdleDelay, 1.0f);
    // If the lever has gone, neither the delay nor the second pull applies and the end track
    // follows at once.
    if (OBJ_tdst_GameObject* lever = v.Object(o_InteractObject))
    {
        if (Now() - v.Get(f_UseStartTime) < OrderFloat(lever, leverword::f_Delay)) return AI_Cl_CompiledDone;
        SecondPull(c, lever);
    }
    AI_EvalFunc_AITrackCurChange_C(Function(track::kLeverEnd));
    return AI_Cl_CompiledDone;
}

int Talwe_trk_LeverEnd()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    v.Set(f_IdleDelay, 1.0f);
    if (!AI_EvalFunc_ACTGetStateBit_C(c)) return AI_Cl_CompiledDone;
    // Only the report depends on the lever; BackFromLever runs even if the lever has gone.
    if (OBJ_tdst_GameObject* lever = v.Object(o_InteractObject)) ReportLeverUse(v, lever);
    BackFromLever(c);
    return AI_Cl_CompiledDone;
}

// Climbs in stages kept in i_BehaviourState: 7000 sets up the raised pose, 7001 attaches her to
// the support, and 7003 sends her into flight. Each stage waits for the action's state bit.
int Talwe_trk_PushBlock()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    v.Set(f_IdleDelay, 1.0f);
    if (!AI_EvalFunc_ACTGetStateBit_C(c)) return AI_Cl_CompiledDone;
    switch (v.Get(i_BehaviourState))
    {
    case 7000:
        PushBlockGrip(c, v);
        break;
    case 7001:
    {
        // Talwe_fno_FindSupportAt takes its point from this variable, so it must be set before the
        // call.
        v.Set(v_SupportProbe, v.Get(v_GripPos));
        OBJ_tdst_GameObject* support = nullptr;
        Talwe_fno_FindSupportAt(c, &support);
        Talwe_fnv_AttachToSupport(c, support);
        v.Set(i_BehaviourState, 7003);
        AI_EvalFunc_ACTSetAction_C(c, 118);
        break;
    }
    case 7003:
        // The trackFlag of 0 detaches her and starts the flight track directly; the last three
        // values are the action's transition arguments.
        Talwe_fnv_StartAirborne(c, 119, 0, 0, 20, 0, 10);
        break;
    default:
        break;
    }
    return AI_Cl_CompiledDone;
}

// Finds the object whose edge passes through v_SupportProbe. The sphere of 0.2 gathers edges, and
// the nearest counts only if its closest point matches the probe within 0.1; otherwise out stays
// null.
void Talwe_fno_FindSupportAt(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out)
{
    *out = nullptr;
    Target t(companion, "Talwe_fno_FindSupportAt");
    if (!t) return;
    const MATH_tdst_Vector probe = t.V().Get(v_SupportProbe);
    if (!AI_EvalFunc_COLFindLineEventsSphere_C(t.Obj(), 0, &probe, 0.2f)) return;
    const int32_t e = AI_EvalFunc_COLFindNearestLineEvent_C(0, &probe, 1, kSupportFlags);
    if (e < 0) return;
    const MATH_tdst_Vector closest = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, e, &probe);
    if (AI_EvalFunc_MATHEqualVectorEps_C(&closest, &probe, 0.1f)) *out = AI_EvalFunc_COLGetLineEventObject_C(0, e);
}

// Restores gravity and the dynamics flag 0x40000000 that ladder and flight clear, then puts the
// state variables back to 1 and 1000. The action is both started now and stored as the next one.
void Talwe_fnv_ResumeMainTrack(OBJ_tdst_GameObject* companion, int32_t action)
{
    Target t(companion, "Talwe_fnv_ResumeMainTrack");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    const MATH_tdst_Vector gravity{0, 0, -25};
    AI_EvalFunc_DYNSetGravity_C(c, &gravity);
    AI_EvalFunc_DYNChangeFlags_C(c, 0x40000000, 0);
    v.Set(i_NextAction, action);
    v.Set(i_State, 1);
    v.Set(i_BehaviourState, 1000);
    AI_EvalFunc_ACTSetAction_C(c, action);
    AI_EvalFunc_AITrackChange_C(2, Function(track::kMain));
}
