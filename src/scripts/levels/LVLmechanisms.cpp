// The keyed mechanisms: a level object animated through its actions when
// its trigger message arrives, its state kept across a save in the factory
// record of its owner's key. A move running at a save is stored as its end.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLmodels.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LevelVars.h"

namespace
{
constexpr const char* kNoOwnerKey = "The Owner's Key is not set. The object will not be where it is currently, but "
                                    "will be replace to it's original position";

// The three track functions are resolved together, so one cache check covers both kinds of
// mechanism.
struct MechanismRefs
{
    AI2C_KeyCache cache;
    uint32_t twoStepMain = 0, twoStepMove = 0, toggleMain = 0;
    void Refresh()
    {
        if (!cache.Refresh()) return;
        twoStepMain = AI_ResolveKey('\'', lvl::kTwoStepMainKey);
        twoStepMove = AI_ResolveKey('\'', lvl::kTwoStepMoveKey);
        toggleMain = AI_ResolveKey('\'', lvl::kToggleMainKey);
    }
};
MechanismRefs g_MechanismRefs;

/// The mechanism's variables; null (said once per load generation) for no object.
template <typename T>
T* MechanismVars(OBJ_tdst_GameObject* object)
{
    if (!object)
    {
        enemy::Report("mechanism", "no object");
        return nullptr;
    }
    return AI_VariablesAs<T>(object);
}

// `state` refers to the field in the variable buffer, while `value` and `action` are copies.
// Callers can therefore pass the field plus one for both and get the same number twice. A negative
// action changes the state and leaves the animation alone.
void SetState(OBJ_tdst_GameObject* self, int32_t& state, int32_t value, int32_t action)
{
    state = value;
    if (action >= 0) AI_EvalFunc_ACTSetAction_C(self, action);
    lvl::TraceLevel(self, value, action);
}

/// Stores the state (already turned into a move's end) in the owner's record.
void StoreOwnerState(OBJ_tdst_GameObject* self, int32_t key, int32_t state)
{
    // The factory calls below take no object, so the mechanism is made their target until the
    // function returns.
    AI2C_ScopedTarget scope(self);
    // The first save for a key finds no record and creates one; later saves reuse it.
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    if (!AI_gpst_FuncInstance || !AI_gpst_FuncInstance->pst_FactoryData)
    {
        enemy::Report("mechanism", "no factory record for its owner's key: the state is not saved", self);
        return;
    }
    AI_EvalFunc_FACTSetInteger_C(state);
}

/// The stored state of the owner's key, -1 when none (reported for key -1).
int32_t StoredOwnerState(OBJ_tdst_GameObject* self, int32_t key)
{
    if (key == -1)
    {
        enemy::Report("mechanism", kNoOwnerKey, self);
        return -1;
    }
    AI2C_ScopedTarget scope(self);
    // A record that is absent or holds no integer reads as -1, which the callers take as "keep the
    // current state".
    if (!AI_EvalFunc_FACTLoadKey_C(key) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return -1;
    return AI_EvalFunc_FACTGetInteger_C();
}

void StartMain(uint32_t handle)
{
    if (AI_tdst_Function* main = AI_ValueToFunction(handle)) AI_EvalFunc_AITrackChange_C(0, main);
}
}  // namespace

namespace lvl
{
bool TriggerFires(uint32_t trigger, const AI_tdst_Message& m)
{
    // The high half is read as a signed 16-bit value and the low half as the message id. For
    // example 0x00CE0002 fires on message 2 with first value 206, and 0xFFFF0002 needs -1. A high
    // half of 0 accepts every value.
    const int32_t value = int16_t(uint16_t(trigger >> 16));
    return m.l_Id == int32_t(trigger & 0xFFFFu) && (value == 0 || m.l_Int1 == value);
}
}  // namespace lvl

// ---------------------------------------------------------------- two-step

void Mechanism_TwoStep_fnv_SaveState(OBJ_tdst_GameObject* mechanism)
{
    lvl::TwoStepVars* v = MechanismVars<lvl::TwoStepVars>(mechanism);
    // Key -1 means nothing is stored. It is passed over silently here, since loading already
    // reports it.
    if (!v || v->k_OwnerKey == -1) return;
    // States 1 and 3 are the moves, and their ends are 2 and 4. A save during the first move thus
    // stores 2, and loading shows the finished pose.
    if (v->i_State == 1 || v->i_State == 3) v->i_State += 1;
    StoreOwnerState(mechanism, v->k_OwnerKey, v->i_State);
}

void Mechanism_TwoStep_fnv_LoadState(OBJ_tdst_GameObject* mechanism)
{
    lvl::TwoStepVars* v = MechanismVars<lvl::TwoStepVars>(mechanism);
    if (!v) return;
    const int32_t state = StoredOwnerState(mechanism, v->k_OwnerKey);
    // State numbers double as action numbers, so a stored 2 restores state 2 and plays action 2.
    if (state >= 0) SetState(mechanism, v->i_State, state, state);
}

int Mechanism_TwoStep_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    g_MechanismRefs.Refresh();
    // Action 0 is the default pose. It has to be set before the load, which replaces it when a
    // state is stored.
    AI_EvalFunc_ACTSetAction_C(self, 0);
    Mechanism_TwoStep_fnv_LoadState(self);
    StartMain(g_MechanismRefs.twoStepMain);
    return AI_Cl_CompiledDone;
}

int Mechanism_TwoStep_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    lvl::TwoStepVars* v = MechanismVars<lvl::TwoStepVars>(self);
    if (!v) return AI_Cl_CompiledDone;
    g_MechanismRefs.Refresh();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (lvl::TriggerFires(v->ul_Trigger, m))
        {
            // The move runs on track 2, so this function goes on reading messages on track 0 while
            // the object animates.
            if (AI_tdst_Function* move = AI_ValueToFunction(g_MechanismRefs.twoStepMove))
                AI_EvalFunc_AITrackChange_C(2, move);
        }
        else if (m.l_Id == lvl::kMessageBroadcast && m.l_Int1 == lvl::kBroadcastSave)
            Mechanism_TwoStep_fnv_SaveState(self);
    }
    return AI_Cl_CompiledDone;
}

int Mechanism_TwoStep_Move()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    lvl::TwoStepVars* v = MechanismVars<lvl::TwoStepVars>(self);
    if (!v) return AI_Cl_CompiledDone;
    // The function is run again until it clears its own track. From state 0 the first run sets 1
    // and starts action 1; later runs wait for the state bit, then set 2 and stop. The next
    // trigger goes from 2 through 3 to 4 in the same way.
    switch (v->i_State)
    {
    case 0:
    case 2:
        SetState(self, v->i_State, v->i_State + 1, v->i_State + 1);
        break;
    case 1:
    case 3:
        // Until the bit is set the state stays put and the track keeps polling.
        if (!AI_EvalFunc_ACTGetStateBit_C(self)) break;
        SetState(self, v->i_State, v->i_State + 1, v->i_State + 1);
        // Stopping at 2 makes the second move wait for another trigger. State 4 needs no test
        // here, because the next run reaches the default case.
        if (v->i_State == 2) AI_EvalFunc_AITrackClear_C(2);
        break;
    default:
        // A trigger that arrives in state 4 ends here: the track is cleared and nothing moves.
        AI_EvalFunc_AITrackClear_C(2);
        break;
    }
    return AI_Cl_CompiledDone;
}

int Mechanism_TwoStep_Save()
{
    Mechanism_TwoStep_fnv_SaveState(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- toggle

void Mechanism_Toggle_fnv_SaveState(OBJ_tdst_GameObject* mechanism)
{
    lvl::ToggleVars* v = MechanismVars<lvl::ToggleVars>(mechanism);
    if (!v || v->k_OwnerKey == -1) return;
    // States 1 and 2 are the moves forth and back, with 3 and 0 as their ends. They are tested in
    // this order and neither result matches the other test, so a state is converted once.
    if (v->i_State == 1) v->i_State = 3;
    if (v->i_State == 2) v->i_State = 0;
    StoreOwnerState(mechanism, v->k_OwnerKey, v->i_State);
}

void Mechanism_Toggle_fnv_LoadState(OBJ_tdst_GameObject* mechanism)
{
    lvl::ToggleVars* v = MechanismVars<lvl::ToggleVars>(mechanism);
    if (!v) return;
    const int32_t state = StoredOwnerState(mechanism, v->k_OwnerKey);
    if (state >= 0) SetState(mechanism, v->i_State, state, state);
}

int Mechanism_Toggle_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    g_MechanismRefs.Refresh();
    // As with the two-step mechanism, the default action comes first so that a stored state can
    // override it.
    AI_EvalFunc_ACTSetAction_C(self, 0);
    Mechanism_Toggle_fnv_LoadState(self);
    StartMain(g_MechanismRefs.toggleMain);
    return AI_Cl_CompiledDone;
}

int Mechanism_Toggle_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    lvl::ToggleVars* v = MechanismVars<lvl::ToggleVars>(self);
    if (!v) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // A message with the back trigger's id stays in this branch even when its value does not
        // match. The two triggers therefore need different ids.
        if (m.l_Id == int32_t(v->ul_TriggerBack & 0xFFFFu))
        {
            // State 1 counts as forth whether the action is still playing or has ended, so the
            // object can be sent back mid-move. State 3 comes only from a save or a load.
            if (lvl::TriggerFires(v->ul_TriggerBack, m) && (v->i_State == 1 || v->i_State == 3))
                SetState(self, v->i_State, 2, 2);
        }
        else if (lvl::TriggerFires(v->ul_TriggerForth, m) && (v->i_State == 0 || v->i_State == 2))
            SetState(self, v->i_State, 1, 1);
        else if (m.l_Id == lvl::kMessageBroadcast && m.l_Int1 == lvl::kBroadcastSave)
            Mechanism_Toggle_fnv_SaveState(self);
    }
    return AI_Cl_CompiledDone;
}

int Mechanism_Toggle_Save()
{
    Mechanism_Toggle_fnv_SaveState(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}
