// Owner-key persistence: the save and restore shapes the interactive
// models share, over the factory records of the AI runtime. Every factory
// call is made only after the key was tested and a record bound, since the
// runtime ends the process for key -1 or no record.

#include "scripts/objects/IOOwnerKey.h"

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/enemies/EnemyCommon.h"

namespace
{
// Byte positions in each model's own variable block, not indices. The shared helpers take them as
// plain numbers, so a model whose layout moves needs its constant here moved with it.
constexpr uint32_t kTrapezeKeyWord = 632, kTrapezeDoneWord = 8, kGateKeyWord = 96, kHandleKeyWord = 300;
constexpr const char* kNotSaved = "The Direction & Current Stack Size is NOT Saved";
constexpr const char* kTrapezeNoKey = "The owner key is not set for this object [IO_TrapezeTrigger]";
constexpr const char* kHandleNoKey = "The Owner's Key is not set. The object will not be where it is currently, but will "
                                     "be replace to it's original position";
}  // namespace

namespace objects
{
// A null object answers -1 just as an unset key does, so one test covers both. Callers that must
// stay silent for null test the object first.
int32_t OwnerKeyOf(OBJ_tdst_GameObject* object, uint32_t keyWord)
{
    return object ? enemy::WordOf(object, keyWord) : -1;
}

void SaveOwnerState(OBJ_tdst_GameObject* object, uint32_t keyWord, uint32_t stateWord, const char* trace)
{
    if (!object) return;
    const int32_t key = OwnerKeyOf(object, keyWord);
    if (key == -1)
    {
        enemy::Report("owner key", trace, object);
        return;
    }
    // Stays in force until the function returns, so the factory calls below all run with the
    // object as the current one.
    AI2C_ScopedTarget scope(object);
    // Loading comes first so that a record already there, perhaps shared by another object of the
    // key, is kept. Either way one is bound before the setters run.
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    const int32_t state = enemy::WordOf(object, stateWord);
    AI_EvalFunc_FACTSetInteger_C(state);
    // The integer is already written here. A record holding 1 and a position becomes 0 with the
    // old position, which RestoreOwnerState then ignores.
    if (state == 0) return;
    const MATH_tdst_Vector at = enemy::PosOf(object);
    AI_EvalFunc_FACTSetPosition_C(&at);
}

void RestoreOwnerState(OBJ_tdst_GameObject* object, uint32_t keyWord, uint32_t stateWord, const char* trace)
{
    if (!object) return;
    const int32_t key = OwnerKeyOf(object, keyWord);
    if (key == -1)
    {
        enemy::Report("owner key", trace, object);
        return;
    }
    AI2C_ScopedTarget scope(object);
    // The load must stay on the left, since the flag test needs a bound record. Without an
    // integer, a stored position is not applied either.
    if (!AI_EvalFunc_FACTLoadKey_C(key) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return;
    const int32_t state = AI_EvalFunc_FACTGetInteger_C();
    // Written even when 0, replacing the word's current value. With state 1 but no stored
    // position, the word changes and the object stays put.
    enemy::SetWordOf(object, stateWord, state);
    if (state == 0 || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryPosition)) return;
    const MATH_tdst_Vector at = AI_EvalFunc_FACTGetPosition_C();
    AI_EvalFunc_OBJSetPos_C(object, &at);
}

OwnerRecord ReadOwnerRecord(OBJ_tdst_GameObject* object, uint32_t keyWord, const char* trace)
{
    OwnerRecord r;
    if (!object) return r;
    const int32_t key = OwnerKeyOf(object, keyWord);
    if (key == -1)
    {
        enemy::Report("owner key", trace, object);
        return r;
    }
    AI2C_ScopedTarget scope(object);
    if (!AI_EvalFunc_FACTLoadKey_C(key)) return r;
    r.found = true;
    // Unlike RestoreOwnerState, the two parts are read independently, so a position is returned
    // even beside a state of 0. hasInteger tells a stored 0 from none.
    if (AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger))
    {
        r.hasInteger = true;
        r.integer = AI_EvalFunc_FACTGetInteger_C();
    }
    if (AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryPosition))
    {
        r.hasPosition = true;
        r.position = AI_EvalFunc_FACTGetPosition_C();
    }
    return r;
}
}  // namespace objects

void IO_TrapezeTrigger_fnv_RestoreState(OBJ_tdst_GameObject* trigger, int32_t* out)
{
    // Whether anything was restored is not passed on; out gets 0 in every case.
    objects::RestoreOwnerState(trigger, kTrapezeKeyWord, kTrapezeDoneWord, kTrapezeNoKey);
    *out = 0;
}

void IO_TrapezeTrigger_fnv_SaveState(OBJ_tdst_GameObject* trigger)
{
    objects::SaveOwnerState(trigger, kTrapezeKeyWord, kTrapezeDoneWord, kNotSaved);
}

void IO_TeleportGate_fnv_CheckOwnerKey(OBJ_tdst_GameObject* gate, int32_t* out)
{
    // A null gate also yields -1 and is reported, whereas the shared save and restore helpers
    // return silently for null.
    if (objects::OwnerKeyOf(gate, kGateKeyWord) == -1)
        enemy::Report("IO_TeleportGate_fnv_CheckOwnerKey", kTrapezeNoKey, gate);
    *out = 0;
}

void IO_TeleportGate_fnv_SaveState(OBJ_tdst_GameObject* gate)
{
    if (objects::OwnerKeyOf(gate, kGateKeyWord) == -1) enemy::Report("IO_TeleportGate_fnv_SaveState", kNotSaved, gate);
}

void IO_PullHandle_fnv_RestoreState(OBJ_tdst_GameObject* handle)
{
    objects::ReadOwnerRecord(handle, kHandleKeyWord, kHandleNoKey);
}

void IO_InputGate_fnv_SaveMemoryData(OBJ_tdst_GameObject* gate)
{
    enemy::Report("IO_InputGate_fnv_SaveMemoryData", "Saving Memory Data", gate);
}
