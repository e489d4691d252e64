#pragma once
// Sound event records (100 bytes, little-endian, as read from a bank or
// maps file) and their binding. The file words stay as read; the addresses
// that binding resolves (resource, target events, switch choices) sit in a
// table beside the records, keyed by the record's address, which is the
// event's handle.

#include <cstdint>

struct SND_tdst_BinRes;

enum : uint32_t
{
    SND_C_EventBoundFlag = 72,  // byte offset of the bound flag
    SND_C_EventRecordBytes = 100,
};

struct SND_tdst_EventBinding
{
    SND_tdst_BinRes* p_Res;    // types 1, 5, 6, 7, 9
    uint8_t* p_Event;          // types 2 (target), 4 (stopped), 11 (default)
    uint8_t* p_SecondEvent;    // type 4: started afterwards
    const uint8_t* p_Choices;  // type 11: count x {u32 editor id; u32 value}
    uint32_t ul_ChoiceCount;
};

/// Resolves the record's binary indices (through SND_fn_pGetBinRes and
/// SND_fn_pGetBinEvent) and sets its bound flag; false with the flag 0 for
/// an unknown type or a choice list outside the extra data.
int32_t BindSoundEvent(uint8_t* record, const uint8_t* extra, uint32_t extraBytes);
/// Clears the bound flag and drops the binding.
void UnbindSoundEvent(uint8_t* record);
/// The binding of a bound record; null otherwise.
const SND_tdst_EventBinding* SND_GetEventBinding(const uint8_t* record);
/// The 32-bit handle that stands for an event record in game data and the
/// engine interface (index and generation in the event handle table); the
/// same record always gets the same handle, so a handle taken before a bank
/// is unloaded names the same record after it is loaded again. 0 for null.
uint32_t SND_GetEventHandle(uint8_t* record);
/// The record of a handle; null for 0, an unknown or a dropped handle.
uint8_t* SND_GetEventRecord(uint32_t handle);
/// Drops the handles of a table of count records about to be freed.
void SND_DropEventHandles(const uint8_t* table, uint32_t count);
/// The editor id, -1 for null.
int32_t SND_GetEventEditorId(const uint8_t* record);
