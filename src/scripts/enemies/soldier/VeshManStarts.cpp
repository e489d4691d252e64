// The soldier's starts that pair a behaviour change with a request (death,
// action 84, a registered action, the cinematic and the return from it, the
// return to the active state), the switch between its two action sets and
// the transition a combat order asks for.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// An action of the second set is numbered kSecondSet above its twin in the first: action 166 is
// action 16 played from the second set. kForce is the top bit of a request, clear of the id in the
// low 16 bits.
constexpr int32_t kForce = int32_t(0x80000000u), kSecondSet = 150, kCinematicId = 130, kStance = 16;
constexpr int32_t kToFirstSet = 113, kToSecondSet = 114;
// Indexed by the order kind itself; slot 0 is a filler, since ApplyOrderTransition looks up kinds
// 1 to 3 and nothing else.
constexpr uint32_t kEngageByKind[4] = {0, 0x320007d8u, 0x320007d9u, 0x320007d6u};

int32_t EntryOf(OBJ_tdst_GameObject* soldier, int32_t id)
{
    // Preset to -1, the value EndCinematic tests for before it starts the idle entry.
    int32_t entry = -1;
    VeshMan_fni_GetRegisteredAction(soldier, &entry, id);
    return entry;
}

/// The behaviour of the entry starts; its class byte becomes the entry flags.
void ChangeTo(OBJ_tdst_GameObject* soldier, Vars& v, int32_t entry)
{
    int32_t taken = 0;
    VeshMan_fni_ChangeBehavior(soldier, &taken, entry);
    // Written after the change, so it replaces whatever the change left in the flags. An entry of
    // 0x08000054 leaves 0x08000000 here; its low 16 bits, 0x54 or 84, are the id the callers pass
    // on to RequestAction.
    v.Set(i_ActionEntryFlags, int32_t(uint32_t(entry) & 0xff000000u));
}

/// 16 (the stance) while a fight is on or the soldier waits on its link, else 0.
int32_t IdleId(OBJ_tdst_GameObject* soldier)
{
    int32_t waiting = 0;
    VeshMan_fnb_IsNetLinkWaiting(soldier, &waiting);
    // The conditional binds looser than the or, so either reason alone gives the stance.
    return Fight_Manager_fnb_IsFightOn(FightManager()) || waiting ? kStance : 0;
}

/// The sight logic's turn stopped and the soldier still.
void Stop(OBJ_tdst_GameObject* soldier, Vars& v)
{
    // The turn is cancelled along with the speed; with the speed alone at zero, a turn under way
    // would keep its values into the cinematic.
    v.Set(f_TurnSpeed, 0.0f);
    v.Set(f_TurnTime, 0.0f);
    const MATH_tdst_Vector still{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_DYNSetSpeed_C(soldier, &still);
}

/// The common tail of the two cinematic starts.
void EnterCinematic(OBJ_tdst_GameObject* soldier, Vars& v)
{
    // This sets i_ActivityState to 2 for a living soldier, so both callers must read the state and
    // save the action to resume before they come here.
    VeshMan_fnv_ResetToActive(soldier);
    ChangeTo(soldier, v, EntryOf(soldier, kCinematicId));
    VeshMan_fnv_RequestAction(soldier, v.Get(i_CinematicStartAction));
}

/// The set to use by the automatic decision: 1 (first) while reacting or
/// out of reach, 0 (second) on material 53 or within reach.
int32_t AutomaticMode(OBJ_tdst_GameObject* soldier, const Vars& v)
{
    // The order of the tests is the priority: a reacting soldier standing on material 53 still
    // gets 1, and reach is worked out when neither earlier test decides.
    if (v.Get(i_ReactionKind) != 0) return 1;
    if (v.Get(b_GroundMaterial53) == 1) return 0;
    int32_t reach = 0;
    VeshMan_fnb_CanReachTarget(soldier, &reach, 0);
    return reach ? 0 : 1;
}
}  // namespace

void VeshMan_fnv_StartDyingAction(OBJ_tdst_GameObject* soldier, int32_t request)
{
    Target t(soldier, "VeshMan_fnv_StartDyingAction");
    if (!t) return;
    // The request is cut to its low 16 bits here and in the next call, so a force bit passed in by
    // the caller has no effect.
    ChangeTo(soldier, t.V(), EntryOf(soldier, request & 0xffff));
    VeshMan_fnv_RequestAction(soldier, request & 0xffff);
    // Both pools must go to zero, because VeshMan_fni_GetLife reports their sum; a leftover in
    // i_ExtraLife would make the dying soldier count as alive there.
    t.V().Set(i_ExtraLife, 0);
    t.V().Set(i_Life, 0);
    VeshMan_fnv_ClearWeaponsActive(soldier);
}

void VeshMan_fnv_StartAction84(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_StartAction84");
    if (!t) return;
    t.V().Set(i_StateFlags, t.V().Get(i_StateFlags) | 0x40000);
    const int32_t entry = EntryOf(soldier, 84);
    ChangeTo(soldier, t.V(), entry);
    // The id comes from the entry that was found, so behaviour and action stay a pair even if the
    // entry carries another id than 84.
    VeshMan_fnv_RequestAction(soldier, entry & 0xffff);
}

void VeshMan_fnv_StartRegisteredAction(OBJ_tdst_GameObject* soldier, int32_t code, int32_t force, int32_t lookup)
{
    Target t(soldier, "VeshMan_fnv_StartRegisteredAction");
    if (!t) return;
    // With lookup set, code is an action id to be resolved; without it, code is already a full
    // entry with its flags in the top byte. EndCinematic uses both forms.
    const int32_t entry = lookup ? EntryOf(soldier, code) : code;
    ChangeTo(soldier, t.V(), entry);
    // A forced start of id 94 requests 0x8000005e; unforced it is plain 0x5e.
    VeshMan_fnv_RequestAction(soldier, (force ? kForce : 0) | (entry & 0xffff));
}

void VeshMan_fnv_StartCinematic(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_StartCinematic");
    if (!t) return;
    Stop(soldier, t.V());
    if (t.V().Get(i_ActivityState) == 2)
    {
        const int32_t current = AI_EvalFunc_ACTGetAction_C(soldier);
        // The action is stored as its first-set number, because EndCinematic looks it up again as
        // an id: 166 is kept as 16, while 150 itself stays 150.
        t.V().Set(i_ResumeAction, current > kSecondSet ? current - kSecondSet : current);
    }
    EnterCinematic(soldier, t.V());
}

void VeshMan_fnv_StartTimedCinematic(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_StartTimedCinematic");
    if (!t) return;
    t.V().Set(b_InCinematic, 1);
    // The variable holds a delay on entry and a point in time afterwards: 2 seconds at time 100
    // becomes 102. A second call without a fresh delay would add the clock again.
    t.V().Set(f_CinematicStartTime, t.V().Get(f_CinematicStartTime) + Now());
    Stop(soldier, t.V());
    if (t.V().Get(i_ActivityState) != 2) t.V().Set(i_ResumeAction, AI_EvalFunc_ACTGetAction_C(soldier));
    EnterCinematic(soldier, t.V());
}

void VeshMan_fnv_EndCinematic(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_EndCinematic");
    if (!t) return;
    Vars& v = t.V();
    v.Set(b_InCinematic, 0);
    v.Set(b_TrackDone, 1);
    // Restarts the wait for the set switch, so the soldier does not change sets the moment the
    // cinematic ends.
    VeshMan_fnv_StampSetSwitch(soldier);
    const int32_t resume = v.Get(i_ResumeAction);
    if (resume != -1)
    {
        VeshMan_fnv_StartRegisteredAction(soldier, resume, 0, 1);
        // Cleared after use; otherwise the next cinematic to end would start this same action
        // again.
        v.Set(i_ResumeAction, -1);
        return;
    }
    // With nothing to resume, the soldier goes to the stance or to entry 0, depending on the
    // fight. The entry is already resolved, hence the start without lookup, and it is forced.
    const int32_t entry = EntryOf(soldier, IdleId(soldier));
    if (entry != -1) VeshMan_fnv_StartRegisteredAction(soldier, entry, 1, 0);
    // The block behaviour's mark (0x08010000) stays.
    if (!(v.Get(i_ActionEntryFlags) & 0x10000)) v.Set(i_ActionEntryFlags, 0x08000000);
}

void VeshMan_fnv_ResetToActive(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ResetToActive");
    // A dead soldier is left as it is: its activity state, time factor and glow are not touched.
    if (!t || t.V().Get(b_Dead) != 0) return;
    t.V().Set(i_ActivityState, 2);
    t.V().Set(b_TrackDone, 1);
    AI_EvalFunc_OBJSetInactive_C(soldier, 0);
    VeshMan_fnv_ResetTimeFactor(soldier);
    VeshMan_fnv_BodyGlowOff(soldier);
    VeshMan_fnv_StopGlowSlots(soldier);
    VeshMan_fnv_ScreenPulseOff(soldier);
}

void VeshMan_fnv_StampSetSwitch(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_StampSetSwitch");
    if (t && t.V().Get(b_HasSecondActionSet)) t.V().Set(f_SetSwitchTime, Now());
}

void VeshMan_fnv_ClearSetSwitchDelay(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ClearSetSwitchDelay");
    // Takes away the wait that SwitchActionSet tests; that procedure draws a new delay the next
    // time it gets past its checks.
    if (t) t.V().Set(f_SetSwitchDelay, 0.0f);
}

void VeshMan_fnv_SwitchActionSet(OBJ_tdst_GameObject* soldier, int32_t play, int32_t mode)
{
    const char* const name = "VeshMan_fnv_SwitchActionSet";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    // A refused call leaves the stamp and the delay alone, so repeated calls do not push the
    // switch further away.
    if (CinematicOn(name) || !v.Get(b_HasSecondActionSet) || v.Get(b_CinematicEndRequest) ||
        !AI_EvalFunc_TIMEElapsed_C(v.Get(f_SetSwitchTime), v.Get(f_SetSwitchDelay)))
        return;
    if (mode == 2) mode = AutomaticMode(soldier, v);
    const bool second = v.Get(b_SecondActionSet) == 1;
    // Mode 0 asks for the second set and mode 1 for the first, and asking for the set already in
    // use changes nothing. After the automatic choice, a value other than 0 or 1 switches nothing
    // either.
    const bool switching = (!second && mode == 0) || (second && mode == 1);
    if (switching)
    {
        // The switch action plays from the first set: 113 and 114 are never shifted.
        if (second) v.Set(b_SecondActionSet, 0);
        if (play)
        {
            // The behaviour goes to idle before the switch action is requested, so the action does
            // not run under the behaviour that was active until now.
            ChangeTo(soldier, v, EntryOf(soldier, IdleId(soldier)));
            VeshMan_fnv_RequestAction(soldier, second ? kToFirstSet : kToSecondSet);
        }
        if (!second) v.Set(b_SecondActionSet, 1);
    }
    // A new delay is drawn and stamped even when no switch took place, which spaces out the
    // automatic decisions and not just the switches.
    float delay = 0.0f;
    VeshMan_fnf_RandomSetSwitchDelay(soldier, &delay);
    v.Set(f_SetSwitchDelay, delay);
    // Comes after b_SecondActionSet has its final value, whichever way the switch went.
    if (switching) VeshMan_fnv_ShowActionSetModifiers(soldier);
    v.Set(f_SetSwitchTime, Now());
}

void VeshMan_fnv_ApplyOrderTransition(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* order)
{
    const char* const name = "VeshMan_fnv_ApplyOrderTransition";
    Target t(soldier, name);
    if (!t || !order) return;
    // A wrong message id is reported but does not stop the call; the kind is still read from the
    // message.
    if (order->l_Id != msg::kCombatOrder) Report(name, "Invalid Message");
    const int32_t kind = order->l_Int1;
    if (kind >= 1 && kind <= 3)
    {
        if (AI_tdst_Function* track = SoldierFunction(kEngageByKind[kind])) AI_EvalFunc_AITrackChange_C(4, track);
        // Track 2 is cleared for each valid kind, even when the function for track 4 was not
        // found.
        AI_EvalFunc_AITrackClear_C(2);
    }
    else
        Report(name, "AI Error: Unknown Transition Behavior to used");
    // Stored for an unknown kind too, after the report.
    t.V().Set(i_OrderTransition, kind);
}

void VeshMan_fni_GetAcceptableOrderKind(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t wanted)
{
    const char* const name = "VeshMan_fni_GetAcceptableOrderKind";
    *out = 0;
    Target t(soldier, name);
    if (!t) return;
    const Vars& v = t.V();
    const bool kind1 = v.Get(b_OrderKind1Allowed) != 0;
    switch (wanted)
    {
    case 1: *out = kind1 ? 1 : 0; break;
    case 2: *out = v.Get(b_OrderKind2Allowed) ? 2 : kind1 ? 3 : 0; break;
    case 3: *out = v.Get(b_OrderKind3Allowed) ? 3 : kind1 ? 2 : 0; break;
    case 4: *out = v.Get(b_OrderKind4Allowed) ? 4 : 0; return;
    case 5: *out = v.Get(b_OrderKind5Allowed) ? 5 : 0; return;
    case 7: *out = v.Get(b_OrderKind7Allowed) ? 7 : 0; return;
    case 10: *out = v.Get(b_NoLifeLoss) ? 10 : 0; return;
    default: return;
    }
    if (*out == 0) Report(name, "Error: No other acceptable behavior");
}
