// The two-input gate's model: it switches on when every configured input
// is on and off when every configured input is off, and sends each target
// the message chosen for that transition. A one-shot gate stops reading
// messages after its first transition. Nothing is kept across reloads.

#include "scripts/encounters/objects/InputGateProcs.h"


#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/encounters/objects/InputGateVars.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOOwnerKey.h"

using namespace objects::inputgate;
namespace mech = encounters::mechanisms;

namespace
{
constexpr const char* kModel = "IO_InputGate";
constexpr uint32_t kMessageTrackKey = 0x32001310u, kRemovalKey = 0x32001319u;
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessageTrackKey}, enemy::KeyRef{'\'', kRemovalKey});
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};

struct Gate : objects::ObjectTarget<Vars>
{
    explicit Gate(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(0), g_Check, kModel, "not an input gate")
    {
    }
};

/// The input slot of the object (1 and 2 stand for the main actors); -1 for none.
int32_t InputOf(const Vars& v, OBJ_tdst_GameObject* object)
{
    if (!object) return -1;
    for (int32_t i = 0; i < 2; ++i)
    {
        const uint32_t ref = v.Get(mao_Inputs, i);
        if (ref && AI2C_RefToObject(ref) == object) return i;
    }
    return -1;
}

void SetInput(OBJ_tdst_GameObject* gate, OBJ_tdst_GameObject* object, int32_t state)
{
    Gate g(gate);
    if (!g) return;
    const int32_t i = InputOf(g.V(), object);
    if (i >= 0) g.V().Set(mai_InputState, i, state);
}

/// Builds the message of a code; any other code keeps the previous message.
void BuildMessage(OBJ_tdst_GameObject* gate, int32_t code, AI_tdst_Message& m)
{
    switch (code)
    {
    case 0: m = mech::Message(gate, 110, 0); break;
    case 1: m = mech::Message(gate, 111, 0); break;
    case 2: m = mech::Message(gate, mech::kEventId, mech::kActivate); break;
    case 3: m = mech::Message(gate, mech::kEventId, mech::kDeactivate); break;
    default: break;
    }
}
}  // namespace

void IO_InputGate_fnv_SetInputOn(OBJ_tdst_GameObject* gate, OBJ_tdst_GameObject* object)
{
    SetInput(gate, object, kOn);
}

void IO_InputGate_fnv_SetInputOff(OBJ_tdst_GameObject* gate, OBJ_tdst_GameObject* object)
{
    SetInput(gate, object, kOff);
}

void IO_InputGate_fni_AllInputsAre(OBJ_tdst_GameObject* gate, int32_t* out, int32_t state)
{
    *out = 0;
    Gate g(gate);
    if (!g) return;
    *out = 1;
    for (int32_t i = 0; i < 2; ++i)
        if (g.V().Get(mao_Inputs, i) && g.V().Get(mai_InputState, i) != state) *out = 0;
}

void IO_InputGate_fnv_SendOutputs(OBJ_tdst_GameObject* gate)
{
    Gate g(gate);
    if (!g) return;
    Vars& v = g.V();
    AI_tdst_Message m = mech::Message(gate, 0, 0);
    for (int32_t i = 0; i < 2; ++i)
    {
        const uint32_t ref = v.Get(mao_Targets, i);
        if (!ref) continue;
        BuildMessage(gate, v.Get(mb_On) == 1 ? v.Get(mai_OnCode, i) : v.Get(mai_OffCode, i), m);
        mech::SendTo(kModel, AI2C_RefToObject(ref), m);
    }
    if (v.Get(mb_OneShot))
    {
        IO_InputGate_fnv_SaveMemoryData(gate);
        AI_EvalFunc_AITrackClear_C(0);
    }
}

int IO_InputGate_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_MSGEnable_C(self);
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    if (v.Get(mk_owner) == -1) enemy::Report(kModel, "The owner key is not set for this object", self);
    v.Set(mai_InputState, 0, kOff);
    v.Set(mai_InputState, 1, kOff);
    v.Set(mb_On, 0);
    return AI_Cl_CompiledDone;
}

int IO_InputGate_Start()
{
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_AITrackChange_C(0, g_Keys.Function(0));
    if (AI_tdst_Function* removal = g_Keys.Function(1))
        AI_EvalFunc_AIRegisterEvent_C(self, self, mech::kRemovalEvent, removal);
    else
        enemy::ReportMissing(kModel, kRemovalKey);
    return AI_Cl_CompiledDone;
}

int IO_InputGate_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Gate g(self);
    if (!g) return AI_Cl_CompiledDone;
    Vars& v = g.V();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        OBJ_tdst_GameObject* sender = m.ul_Sender ? AI2C_RefToObject(m.ul_Sender) : nullptr;
        if (m.l_Id == 110 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kActivate))
            IO_InputGate_fnv_SetInputOn(self, sender);
        else if (m.l_Id == mech::kEventId && m.l_Int1 == mech::kDeactivate)
            IO_InputGate_fnv_SetInputOff(self, sender);
        int32_t all = 0;
        if (v.Get(mb_On) == 0 && (IO_InputGate_fni_AllInputsAre(self, &all, kOn), all))
        {
            v.Set(mb_On, 1);
            IO_InputGate_fnv_SendOutputs(self);
            if (v.Get(mb_OneShot)) return AI_Cl_CompiledDone;
        }
        else if (v.Get(mb_On) == 1 && (IO_InputGate_fni_AllInputsAre(self, &all, kOff), all))
        {
            v.Set(mb_On, 0);
            IO_InputGate_fnv_SendOutputs(self);
            if (v.Get(mb_OneShot)) return AI_Cl_CompiledDone;
        }
        else if (m.l_Id == 7 && m.l_Int1 == 1)
        {
            if (v.Get(mk_owner) == -1) enemy::Report(kModel, "The owner key is not set for this object", self);
        }
        else if (m.l_Id == 7 && m.l_Int1 == 5)
        {
            AI_EvalFunc_AIUnregisterEvent_C(self, self, mech::kRemovalEvent, g_Keys.Function(1));
            IO_InputGate_fnv_SaveMemoryData(self);
        }
    }
    return AI_Cl_CompiledDone;
}

int IO_InputGate_OnRemove()
{
    IO_InputGate_fnv_SaveMemoryData(mech::Self());
    return AI_Cl_CompiledDone;
}
