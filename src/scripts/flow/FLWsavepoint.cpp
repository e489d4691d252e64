// The save point: a level object that, on its trigger message, activates
// its checkpoint, gives the time-rewind manager its full time, waits a few
// frames and for the factory backup, then asks the Menus object for the
// save box.

#include "scripts/flow/FLWsavepoint.h"

#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/FLWmenus.h"

namespace
{
using flow::WordOf;
using flow::Get;
using flow::Set;
/// The save point's words.
constexpr uint32_t kTrigger = 0, kUnits = 1, kTens = 2, kStep = 3, kCheckpoint = 4, kWords = 5;
/// Steps: idle, start, three delay frames, waiting for the backup, done.
constexpr int32_t kStepStart = 1, kStepBackup = 8, kStepDone = 9;
constexpr int32_t kDesignFlag = 0x4000;
constexpr int32_t kRunSlot = 2;
constexpr uint32_t kVcrKey = 0x0a000411u;


/// True when the object carries the save point's variables.
bool IsSavePoint(OBJ_tdst_GameObject* object)
{
    return WordOf(object, kWords - 1) != nullptr;
}

void Trace(const char* text)
{
    if (flow::g_SaveTrace.pfn_Trace) flow::g_SaveTrace.pfn_Trace(text);
}

AI_tdst_Function* TrackOfKey(uint32_t key)
{
    return AI_ValueToFunction(AI_ResolveKey('\'', key));
}

/// A message that carries the trigger: its id is word 0's low half and,
/// when word 0's high half is set, its value 3 equals that half.
bool IsTrigger(OBJ_tdst_GameObject* self, const AI_tdst_Message& m)
{
    const uint32_t trigger = uint32_t(Get(self, kTrigger));
    const int32_t id = int32_t(trigger & 0xFFFFu), value = int32_t(trigger >> 16);
    return m.l_Id == id && (value == 0 || m.l_Int1 == value);
}
}  // namespace

void SavePoint_fnv_Start(OBJ_tdst_GameObject* point)
{
    if (IsSavePoint(point)) Set(point, kStep, kStepStart);
}

void SavePoint_fnb_IsDone(OBJ_tdst_GameObject* point, int32_t* out)
{
    *out = IsSavePoint(point) && Get(point, kStep) == kStepDone ? 1 : 0;
}

void SavePoint_fnv_ActivateCheckpoint(OBJ_tdst_GameObject* point)
{
    if (!IsSavePoint(point)) return;
    OBJ_tdst_GameObject* checkpoint = AI_ValueToObject(uint32_t(Get(point, kCheckpoint)));
    if (!checkpoint) return;
    if (!AI_EvalFunc_OBJSameWorld_C(point, checkpoint))
    {
        Trace("AI Error: The Checkpoint in the vision is not part of the same world as the VeshVision");
        return;
    }
    Checkpoint_fnv_Activate(checkpoint);
}

void SavePoint_fnv_RequestSave(OBJ_tdst_GameObject* point)
{
    if (!IsSavePoint(point)) return;
    Global_fnv_SaveGameRequest(flow::GlobalObject());
    SaveGameMessageBox(flow::FlowObject(flow::kMenusKey), Get(point, kTens), Get(point, kUnits));
}

int SavePoint_trk_Listen()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (!IsTrigger(self, m)) continue;
        SavePoint_fnv_Start(self);
        if (AI_tdst_Function* run = TrackOfKey(flow::kSavePointRunKey)) AI_EvalFunc_AITrackChange_C(kRunSlot, run);
    }
    return AI_Cl_CompiledDone;
}

int SavePoint_trk_Enable()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_OBJSetDesignFlags_C(self, kDesignFlag, 0);
    return AI_Cl_CompiledDone;
}

int SavePoint_trk_Init()
{
    if (AI_tdst_Function* listen = TrackOfKey(flow::kSavePointListenKey)) AI_EvalFunc_AITrackChange_C(0, listen);
    return AI_Cl_CompiledDone;
}

int SavePoint_trk_Run()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!IsSavePoint(self)) return AI_Cl_CompiledDone;
    const int32_t step = Get(self, kStep);
    if (step == kStepStart)
    {
        SavePoint_fnv_ActivateCheckpoint(self);
        VCR_Manager_fnv_RaiseAvailableTime(flow::FlowObject(kVcrKey), 1.0f);
        Set(self, kStep, 2);
    }
    else if (step >= 2 && step <= 4)
        Set(self, kStep, step == 4 ? kStepBackup : step + 1);
    else if (step == kStepBackup)
    {
        if (Global_fnb_IsBackupDone(flow::GlobalObject()))
        {
            SavePoint_fnv_RequestSave(self);
            Set(self, kStep, kStepDone);
        }
    }
    else if (step == kStepDone)
    {
        AI_EvalFunc_OBJSetDesignFlags_C(self, kDesignFlag, 0);
        AI_EvalFunc_AITrackClear_C(kRunSlot);
    }
    return AI_Cl_CompiledDone;
}
