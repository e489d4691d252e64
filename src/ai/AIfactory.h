#pragma once
// Factory records: a small memory per content key that outlives the
// object's world and travels in saved games. An AI instance binds itself to
// the record of a key (usually its object's) and keeps a position, a sight
// vector, an integer or seven raw 32-bit values there, to find them again
// when the object is made anew after a world reload, a checkpoint or a loaded
// game.
//
// Working records live in a map from key to record. Each has, while room
// lasts (1,000), a stored copy in the save buffer's record area, which is
// what saved games keep: backing up copies a working record into its stored
// copy, restoring copies it back. Freeing the working records unbinds every
// instance; forgetting the stored ones empties the record area.
//
// Misuse (null record, bad offset, missing value, key -1) is a broken script
// invariant and ends in the fatal report. Main thread only.

#include <cstdint>

#include "ai/AIstruct.h"
#include "sdk/MATHs/MATHvector.h"

// Flag bits of a record; the others are kept as they are.
constexpr uint8_t AI_Cuc_FactoryBackedUp = 0x02;
constexpr uint8_t AI_Cuc_FactoryPosition = 0x08;
constexpr uint8_t AI_Cuc_FactorySight = 0x10;
constexpr uint8_t AI_Cuc_FactoryInteger = 0x20;
/// Value offsets: position 0-2, sight 3-5, integer 6.
constexpr int32_t AI_Cl_FactoryNbValues = 7;

/// One working record. puc_Stored points into the save buffer's record area
/// (the record's slot), or is null when no slot was left for it.
struct AI_tdst_FactoryData
{
    uint8_t* puc_Stored;
    uint32_t aul_Values[AI_Cl_FactoryNbValues];
    uint8_t uc_Flag;
};

/// Stored records in use, in the save buffer's record area.
extern int32_t AI_gi_NbFactoryRecords;

/// Binds *out to the working record of key (null when none is bound).
/// Answers 1 when a record existed, working or stored; 0 when one was made
/// (zeroed, with the next stored slot when one is left) or none was bound.
/// Without create, a key never stored binds nothing and adds no record.
int32_t AI_Factory_Bind(uint32_t key, AI_tdst_FactoryData** out, bool create);
int32_t AI_Factory_InitKey(uint32_t key, AI_tdst_FactoryData** out);
int32_t AI_Factory_LoadKey(uint32_t key, AI_tdst_FactoryData** out);

void AI_Factory_SetPosition(AI_tdst_FactoryData* data, const MATH_tdst_Vector* position);
void AI_Factory_SetSight(AI_tdst_FactoryData* data, const MATH_tdst_Vector* sight);
void AI_Factory_SetInteger(AI_tdst_FactoryData* data, int32_t value);
/// Raw values at offsets 0 to 6; the flags are not touched.
void AI_Factory_SetValue(AI_tdst_FactoryData* data, int32_t offset, int32_t value);
void AI_Factory_SetValueFloat(AI_tdst_FactoryData* data, int32_t offset, float value);
void AI_Factory_GetPosition(const AI_tdst_FactoryData* data, MATH_tdst_Vector* out);
void AI_Factory_GetSight(const AI_tdst_FactoryData* data, MATH_tdst_Vector* out);
int32_t AI_Factory_GetInteger(const AI_tdst_FactoryData* data);
int32_t AI_Factory_GetValue(const AI_tdst_FactoryData* data, int32_t offset);
float AI_Factory_GetValueFloat(const AI_tdst_FactoryData* data, int32_t offset);

/// Backs up one record: flag 0x02, then its stored copy (when it has one)
/// takes its values and flags.
void AI_Factory_Backup(AI_tdst_FactoryData* data);
/// Backs up the function instance's record, then resets the function registers.
void AI_Factory_BackupCurrent();
/// Backs up every working record, then frees them (the stored ones stay).
void AI_Factory_BackupAll();
/// Every working record loses the values set since its last backup: a
/// backed-up one takes its stored copy back, any other is zeroed.
void AI_Factory_RestoreAll();
/// Frees every working record and clears the record pointer of every
/// instance (the global one's too); forgetStored also empties the record area.
void AI_Factory_FreeAll(bool forgetStored);
void AI_Factory_Detach(AI_tdst_Instance* instance);
/// Writes count x 36 into the save buffer's size word.
void AI_Factory_UpdateSaveSize();
/// After a saved game was read into the save buffer: frees every record and
/// takes the stored count from the size word. A size that is not a multiple
/// of 36 or above 36,000 gives no records; answers false then.
bool AI_Factory_ReadSaveSize();
