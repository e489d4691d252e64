// A hang trigger: fires once when the hero or the companion hangs from it
// (the actor's father is the trigger) or when message 119 forces it: a
// sound, its firing event tracks, events to its targets (each after its
// delay), a notice, and optionally more rewind time or the controls taken.
// It stays spent until a reset (111 or 207), which can play its reset
// tracks and switch the toggle targets (code 2) off.

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFevents.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/encounters/objects/HangTriggerVars.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/objects/IOManagerProcs.h"

using namespace encounters::mechanisms;
using namespace encounters::hang;

namespace
{
constexpr const char* kModel = "IO_HangTrigger";
constexpr uint32_t kMessagesKey = 0x080015a8u, kMainKey = 0x080015aau;
constexpr int32_t kMainSlot = 2, kOrder = 64, kTriggerType = 11, kFireSound = int32_t(0xf0060094u);
constexpr const char* kNoKey = "The owner key is not set for this object [IO_TrapezeTrigger]";
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessagesKey}, enemy::KeyRef{'\'', kMainKey},
                          enemy::KeyRef{'(', kVcrManagerKey}, enemy::KeyRef{'(', kHeroObjectKey});

void SetState(OBJ_tdst_GameObject* o, Vars& v, int32_t state)
{
    TraceWord(o, kModel, "mi_State", v.Get(mi_State), state);
    v.Set(mi_State, state);
}

bool Hanging(OBJ_tdst_GameObject* o)
{
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        OBJ_tdst_GameObject* actor = AI_EvalFunc_AIGetMainActor_C(slot);
        if (actor && AI_EvalFunc_OBJGetFatherOrNull_C(actor) == o) return true;
    }
    return false;
}

/// The event to a target, by its code: 0 and 2 activate, 1 deactivates;
/// any other code sends nothing.
void SendCode(OBJ_tdst_GameObject* o, const Vars& v, int32_t i, int32_t event)
{
    const uint32_t ref = v.Get(mao_Targets, i);
    if (!ref || !event) return;
    SendTo(kModel, AI2C_RefToObject(ref), Message(o, kEventId, event, 0.0f, v.Get(mo_Actor)), v.Get(maf_Delays, i));
}

void StartTracks(OBJ_tdst_GameObject* o, const Vars& v, Arr<VarType::I32> tracks)
{
    for (int32_t i = 0; i < kTracks; ++i)
        if (const int32_t t = v.Get(tracks, i); t > 0) AI_EvalFunc_EVEObjectStartTrack_C(o, t - 1);
}

bool TracksStopped(OBJ_tdst_GameObject* o, const Vars& v, Arr<VarType::I32> tracks)
{
    for (int32_t i = 0; i < kTracks; ++i)
        if (const int32_t t = v.Get(tracks, i); t > 0 && !AI_EvalFunc_EVEObjectIsTrackStopped_C(o, t - 1)) return false;
    return true;
}
}  // namespace

int IO_HangTrigger_Setup()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    AI_EvalFunc_AISetOrder_C(self, kOrder);
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_OBJSetDesignFlags_C(self, 1, 0);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(mb_Resetting, 0);
    v.Set(mb_Armed, 1);
    v.Set(mb_ResetActs, 0);
    if (v.Get(mk_owner) == -1)
        enemy::Report(kModel, kNoKey, self);
    else
    {
        AI2C_ScopedTarget scope(self);
        if (AI_EvalFunc_FACTLoadKey_C(v.Get(mk_owner)) && AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger))
        {
            const int32_t word = AI_EvalFunc_FACTGetInteger_C();
            v.Set(mb_Stored, word & 1);
            v.Set(mb_Done, (word >> 1) & 1);
            const int32_t state = int32_t(uint32_t(word) >> 16);
            SetState(self, v, state <= 6 ? state : 0);  // a state outside the trigger's: idle
            if (AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryPosition))
            {
                const V at = AI_EvalFunc_FACTGetPosition_C();
                if (Finite(at)) AI_EvalFunc_OBJSetPos_C(self, &at);
            }
        }
    }
    if (RegistryOpen())
    {
        IO_Manager_fnv_AddObject(Registry(), kTriggerType, self);
        IO_Manager_fnv_SetObjectKey(Registry(), self, v.Get(mi_Key));
    }
    ToSlot(0, g_Keys.Function(0));
    AI_EvalFunc_AITrackCurChange_C(g_Keys.Function(1));
    return AI_Cl_CompiledDone;
}

int IO_HangTrigger_Trk_Messages()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (!v.Valid()) continue;
        const bool arm = m.l_Id == 110 || m.l_Id == 119 || (m.l_Id == kEventId && m.l_Int1 == kActivate);
        const bool reset = m.l_Id == 111 || (m.l_Id == kEventId && m.l_Int1 == kDeactivate);
        if (arm && !v.Get(mb_Done))
        {
            v.Set(mb_Armed, 1);
            v.Set(mb_ResetActs, 0);
            SetState(self, v, 0);
            ToSlot(kMainSlot, g_Keys.Function(1));
            if (m.l_Id == 119) v.Set(mb_Forced, 1);
        }
        else if (reset && v.Get(mb_Done))
        {
            if (v.Get(mi_State) != 0) enemy::Report(kModel, "IO_HangTrigger : reset while busy", self);
            v.Set(mb_Resetting, 1);
            v.Set(mb_ResetActs, 1);
            v.Set(mb_Armed, 0);
            SetState(self, v, 4);
            ToSlot(kMainSlot, g_Keys.Function(1));
        }
        else if (m.l_Id == 7 && m.l_Int1 == 1)
            IO_HangTrigger_fnv_SaveState(self);
    }
    return AI_Cl_CompiledDone;
}

int IO_HangTrigger_Trk_Main()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    const bool hanging = Hanging(self);
    if (v.Get(mi_State) == 0 && (hanging || v.Get(mb_Forced)) && !v.Get(mb_Done))
    {
        v.Set(mo_Actor, v.Get(mb_Forced) ? enemy::RefOf(AI_EvalFunc_AIGetMainActor_C(1)) : 0u);
        Play(self, 2, kFireSound);
        if (v.Get(mb_RaiseRewind)) VCR_Manager_fnv_RaiseAvailableTime(g_Keys.Object(2), 1.0f);
        if (v.Get(mb_LockControls))
            if (OBJ_tdst_GameObject* hero = g_Keys.Object(3)) Kaelor_fnv_EnableControls(hero, 0);
        SetState(self, v, 1);
    }
    switch (v.Get(mi_State))
    {
    case 1:
        if (v.Get(mb_Armed))
        {
            StartTracks(self, v, mai_FireTracks);
            for (int32_t i = 0; i < kTargets; ++i)
            {
                const int32_t code = v.Get(mai_Codes, i);
                SendCode(self, v, i, code == 0 || code == 2 ? kActivate : code == 1 ? kDeactivate : 0);
            }
            if (!v.Get(mb_Forced)) Notice(kModel, self, v.Get(mi_Key));
        }
        v.Set(mb_Done, 1);
        SetState(self, v, 2);
        v.Set(mb_Forced, 0);
        break;
    case 2:
        if (v.Get(mb_Armed) && !TracksStopped(self, v, mai_FireTracks)) break;
        SetState(self, v, 0);
        break;
    case 3: SetState(self, v, 0); break;
    case 4:
        if (v.Get(mb_ResetActs)) StartTracks(self, v, mai_ResetTracks);
        SetState(self, v, 5);
        break;
    case 5:
        if (v.Get(mb_ResetActs) && !TracksStopped(self, v, mai_ResetTracks)) break;
        SetState(self, v, 6);
        [[fallthrough]];
    case 6:
        if (v.Get(mb_ResetActs))
        {
            for (int32_t i = 0; i < kTargets; ++i)
                if (v.Get(mai_Codes, i) == 2) SendCode(self, v, i, kDeactivate);
            v.Set(mb_Done, 0);
        }
        SetState(self, v, 0);
        v.Set(mb_Resetting, 0);
        v.Set(mb_ResetActs, 0);
        v.Set(mb_Armed, 1);
        break;
    default: break;
    }
    return AI_Cl_CompiledDone;
}

int IO_HangTrigger_OnRemove()
{
    OBJ_tdst_GameObject* self = Self();
    LeaveRegistry(self, kTriggerType);
    IO_HangTrigger_fnv_SaveState(self);
    return AI_Cl_CompiledDone;
}

void IO_HangTrigger_fnv_SaveState(OBJ_tdst_GameObject* trigger)
{
    Vars v(AI_InstanceOfObject(trigger));
    if (!trigger || !v.Valid()) return;
    AI2C_ScopedTarget scope(trigger);
    if (v.Get(mk_owner) == -1)
    {
        enemy::Report("IO_HangTrigger_fnv_SaveState", kNoKey, trigger);
        return;
    }
    if (!AI_EvalFunc_FACTLoadKey_C(v.Get(mk_owner))) AI_EvalFunc_FACTInitKey_C(v.Get(mk_owner));
    AI_EvalFunc_FACTSetInteger_C((v.Get(mb_Done) != 0 ? 2 : 0) + (v.Get(mb_Stored) != 0 ? 1 : 0) +
                                 int32_t(uint32_t(v.Get(mi_State)) << 16));
    const V at = enemy::PosOf(trigger);
    AI_EvalFunc_FACTSetPosition_C(&at);
}
