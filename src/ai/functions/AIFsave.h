#pragma once
// Saved games of the AI: the save-point table, the variable walk between the
// global instance and the save buffer, and the save functions scripts call.
//
// A saved game keeps the variables of the global AI instance whose flags
// byte has 0x10, packed in descriptor order (an array with its dimension
// words first) into the 200 bytes of the save buffer's variable area. The
// same walk reads them back, so a buffer is only read back into a model
// whose saved variables have the same dimensions: a buffer that is not of
// this version or whose dimension words differ from the model's restores
// nothing and is logged.

#include <cstdint>

#include "ai/AIstruct.h"

/// {save-point code, completion percentage}, 42 rows.
extern const uint16_t AI_gaw_SavePointTable[42][2];

/// The row whose code equals the low 12 bits of code; -1 when none.
int32_t AI_GetSavePointRow(int32_t code);

/// Bytes the instance's saved variables take in the save buffer; -1 when
/// one of them lies outside the instance's variable buffer.
int64_t AI_SavedVariableBytes(const AI_tdst_Instance* instance);
/// True when the saved variables of a global instance fit the save buffer;
/// otherwise logs the error naming the instance's key.
bool AI_CheckSavedVariables(const AI_tdst_Instance* instance, uint32_t key);

/// Copies the flagged variables into the buffer, then writes its factory
/// size word.
void AI_EvalFunc_SAVWriteBuffer_C();
/// Fills the header and writes the buffer as a saved game of the current
/// profile (slot -1: a new file); save status 0 tells the result.
void AI_EvalFunc_SAVSaveGame_C(int32_t slot, int32_t code, int32_t value);
/// Reads a saved game into the buffer; save status 3 tells the result.
void AI_EvalFunc_SAVLoadGame_C(int32_t slot);
/// Restores play time, flagged variables and factory records from the
/// buffer. A buffer of another version or another variable layout restores
/// nothing; a bad factory size word restores no factory record. Answers
/// whether the buffer was taken (logged otherwise).
bool AI_EvalFunc_SAVReadBuffer_C();
/// 1 for fields 6 and 8, 0 for the others, whatever the slot.
int32_t AI_EvalFunc_SAVGetSlotInfo_C(int32_t slot, int32_t field);
int32_t AI_EvalFunc_SAVGetStatus_C(int32_t entry);
