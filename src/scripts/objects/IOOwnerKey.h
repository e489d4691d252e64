#pragma once
// Owner-key persistence of the interactive objects. Each object names a
// factory record by its owner key (mk_owner, a content key; -1 none),
// through which it comes back after a checkpoint restart, a world reload
// or a loaded game in the state the player left it: objects of one key
// share the record.
//
// Save, shape 1 (on message 7 with value 3 = 1 and at removal): the record
// is made when missing; its integer takes the state word and, while that
// word is not 0, its position the object's global position (a state of 0
// leaves the stored position as it was).
// Restore, shape 1 (at the model's start): an existing record only; its
// integer (when it holds one) becomes the state word, and while that is not
// 0 its position (when it holds one) becomes the object's.
// Restore, shape 2: the record is bound and read, nothing applied.
// A key of -1 stores and restores nothing (the model's text is traced).
//
// The helpers take the object and the byte positions of its key and state
// words in its variable block; they run with the object as the current
// object, as a model's own procedure does.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace objects
{
/// What a record held for a restore.
struct OwnerRecord
{
    bool found = false;
    bool hasInteger = false;
    int32_t integer = 0;
    bool hasPosition = false;
    MATH_tdst_Vector position{0, 0, 0};
};

/// The object's owner key (-1 without the object or its word).
int32_t OwnerKeyOf(OBJ_tdst_GameObject* object, uint32_t keyWord);
/// Save shape 1 of the state word; trace is the model's text for key -1.
void SaveOwnerState(OBJ_tdst_GameObject* object, uint32_t keyWord, uint32_t stateWord, const char* trace);
/// Restore shape 1 of the state word; trace is the model's text for key -1.
void RestoreOwnerState(OBJ_tdst_GameObject* object, uint32_t keyWord, uint32_t stateWord, const char* trace);
/// Restore shape 2: what the record holds, applied to nothing.
OwnerRecord ReadOwnerRecord(OBJ_tdst_GameObject* object, uint32_t keyWord, const char* trace);
}  // namespace objects

// ---------------------------------------------------------------- the models' named procedures
/// The trapeze trigger (key at 632, state mb_Done at 8): shape 1; out = 0.
void IO_TrapezeTrigger_fnv_RestoreState(OBJ_tdst_GameObject* trigger, int32_t* out);
void IO_TrapezeTrigger_fnv_SaveState(OBJ_tdst_GameObject* trigger);
/// The teleport gate (key at 96): the key is only tested; out = 0.
void IO_TeleportGate_fnv_CheckOwnerKey(OBJ_tdst_GameObject* gate, int32_t* out);
void IO_TeleportGate_fnv_SaveState(OBJ_tdst_GameObject* gate);
/// The pull handle (key at 300): shape 2, nothing applied.
void IO_PullHandle_fnv_RestoreState(OBJ_tdst_GameObject* handle);
/// The two-input gate: a trace, nothing stored.
void IO_InputGate_fnv_SaveMemoryData(OBJ_tdst_GameObject* gate);
