// Factory records (see AIfactory.h).

#include "ai/AIfactory.h"

#include <cstring>
#include <map>
#include <memory>

#include "ai/AIsavebuffer.h"
#include "ai/AIstack.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ERRors/ERRlog.h"

// Keeps a small record per key in two forms: a working one on the heap, which instances point to,
// and a 36-byte slot in the save buffer, which outlives it. Binding looks for a working record
// first, then for a slot to copy from, and only then makes a new one. Setters change the working
// record alone; a backup carries it into its slot and a restore brings it back. This count says
// how many slots are in use, from the front, and is turned into the size word before a save and
// taken from it after a load.
int32_t AI_gi_NbFactoryRecords = 0;

namespace
{
/// The working records by key (an ordered map, as backups walk it in key order).
std::map<uint32_t, std::unique_ptr<AI_tdst_FactoryData>> s_Map;

[[noreturn]] void Fatal(const char* expression, const char* text)
{
    ERR_ReportFatal(0, __FILE__, __LINE__, expression, text, nullptr, 1);
}

void NeedData(const AI_tdst_FactoryData* data)
{
    if (!data) Fatal("_pst_FactoryData", "No Factory Data allocated. See an engineer");
}

void NeedOffset(int32_t offset)
{
    if (offset < 0 || offset >= AI_Cl_FactoryNbValues)
        Fatal("((_i_Offset >= 0) && (_i_Offset <= 6))", "Incorrect offset");
}

// Slots lie 36 bytes apart, so index 3 starts at byte 108. The index is not checked: callers keep
// it below the count, or below the maximum when they add a slot.
uint8_t* StoredSlot(int32_t index)
{
    return AI_gst_SaveBuffer.auc_Factory + size_t(index) * AI_Cul_FactoryRecordBytes;
}

uint32_t StoredKey(const uint8_t* slot)
{
    uint32_t key;
    std::memcpy(&key, slot, 4);
    return key;
}

/// The values and flag byte of a record as its stored copy lays them out
/// after the key.
void CopyToStored(const AI_tdst_FactoryData* data, uint8_t* slot)
{
    // Slot layout: key in bytes 0-3, the seven values in 4-31, the flag byte in 32 and zeros in
    // 33-35. CopyFromStored and StoredKey rely on the same offsets.
    std::memcpy(slot + 4, data->aul_Values, sizeof data->aul_Values);
    slot[32] = data->uc_Flag;
    slot[33] = slot[34] = slot[35] = 0;
}

void CopyFromStored(AI_tdst_FactoryData* data, const uint8_t* slot)
{
    std::memcpy(data->aul_Values, slot + 4, sizeof data->aul_Values);
    data->uc_Flag = slot[32];
}

// Looks only at slots below the count, since the bytes behind them may be left over from forgotten
// records.
int32_t FindStored(uint32_t key)
{
    for (int32_t i = 0; i < AI_gi_NbFactoryRecords; ++i)
        if (StoredKey(StoredSlot(i)) == key) return i;
    return -1;
}

void UnbindObjects(ARR_tdst_PtrValueTable* table)
{
    WOR_ForEachObject(table, [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (o->pst_Extended && o->pst_Extended->pst_AI) o->pst_Extended->pst_AI->pst_FactoryData = nullptr;
    });
}

/// No instance may keep a pointer to a freed record: every object of every
/// world (the current and the super world included) and the global instance.
void UnbindEveryInstance()
{
    // A world may be reached twice, here and through the table below; that does no harm, as
    // unbinding only writes null.
    if (WOR_gpst_CurrentWorld) UnbindObjects(&WOR_gpst_CurrentWorld->st_AllWorldObjects);
    if (WOR_gpst_SuperWorld) UnbindObjects(&WOR_gpst_SuperWorld->st_AllWorldObjects);
    ARR_tdst_PtrValueTable* worlds = &WOR_gst_AllWorlds.st_Worlds;
    if (worlds->p_Base)
        for (ARR_tdst_PtrValueEntry* e = worlds->p_Base; e < worlds->p_End; ++e)
            if (!ARR_IsFreeEntry(e->p)) UnbindObjects(&static_cast<WOR_tdst_World*>(e->p)->st_AllWorldObjects);
    if (AI_tdst_Instance* global = AI_GlobalInstance()) global->pst_FactoryData = nullptr;
}
}  // namespace

int32_t AI_Factory_Bind(uint32_t key, AI_tdst_FactoryData** out, bool create)
{
    if (key == 0xFFFFFFFFu) Fatal("ul_Key != -1", "Invalid Key used");
    // A working record wins over its slot, so values not yet backed up are kept when a key is
    // bound again.
    if (auto it = s_Map.find(key); it != s_Map.end())
    {
        *out = it->second.get();
        return 1;
    }
    const int32_t stored = FindStored(key);
    if (!create && stored < 0)
    {
        *out = nullptr;
        return 0;
    }
    auto data = std::make_unique<AI_tdst_FactoryData>();
    std::memset(data.get(), 0, sizeof *data);
    int32_t found = 0;
    if (stored >= 0)
    {
        data->puc_Stored = StoredSlot(stored);
        CopyFromStored(data.get(), data->puc_Stored);
        found = 1;
    }
    else if (AI_gi_NbFactoryRecords < int32_t(AI_Cul_MaxFactoryRecords))
    {
        // The new slot is the one at the old count: with 5 records in use it takes index 5, at
        // byte 180, and the count becomes 6. Once all slots are taken, puc_Stored stays null and
        // the record lives only until the working records are freed.
        uint8_t* slot = StoredSlot(AI_gi_NbFactoryRecords++);
        std::memset(slot, 0, AI_Cul_FactoryRecordBytes);
        // The key goes in at once, before any backup. If the working record is then freed without
        // one, the next bind still finds the slot and answers 1, with zeroed values.
        std::memcpy(slot, &key, 4);
        data->puc_Stored = slot;
    }
    *out = data.get();
    // Moving the owner into the map leaves the record at its address, so the pointer already given
    // out stays good.
    s_Map.emplace(key, std::move(data));
    return found;
}

int32_t AI_Factory_InitKey(uint32_t key, AI_tdst_FactoryData** out)
{
    return AI_Factory_Bind(key, out, true);
}

// An answer of 0 means that *out is null here, whereas from AI_Factory_InitKey it means a new,
// zeroed record.
int32_t AI_Factory_LoadKey(uint32_t key, AI_tdst_FactoryData** out)
{
    return AI_Factory_Bind(key, out, false);
}

void AI_Factory_SetPosition(AI_tdst_FactoryData* data, const MATH_tdst_Vector* position)
{
    NeedData(data);
    if (!position) Fatal("_v_Position", "Invalid Position to save");
    std::memcpy(&data->aul_Values[0], position, 12);
    data->uc_Flag |= AI_Cuc_FactoryPosition;
}

void AI_Factory_SetSight(AI_tdst_FactoryData* data, const MATH_tdst_Vector* sight)
{
    NeedData(data);
    if (!sight) Fatal("_v_Sight", "Invalid Sighting to save");
    std::memcpy(&data->aul_Values[3], sight, 12);
    data->uc_Flag |= AI_Cuc_FactorySight;
}

void AI_Factory_SetInteger(AI_tdst_FactoryData* data, int32_t value)
{
    NeedData(data);
    data->aul_Values[6] = uint32_t(value);
    data->uc_Flag |= AI_Cuc_FactoryInteger;
}

// Shares its storage with the typed setters: offset 6 is also the integer. As no flag is set,
// writing offsets 0 to 2 does not make AI_Factory_GetPosition accept the record.
void AI_Factory_SetValue(AI_tdst_FactoryData* data, int32_t offset, int32_t value)
{
    NeedData(data);
    NeedOffset(offset);
    data->aul_Values[offset] = uint32_t(value);
}

// Stores the bits of the float unconverted, so 1.0 read back through AI_Factory_GetValue gives
// 0x3F800000.
void AI_Factory_SetValueFloat(AI_tdst_FactoryData* data, int32_t offset, float value)
{
    NeedData(data);
    NeedOffset(offset);
    std::memcpy(&data->aul_Values[offset], &value, 4);
}

void AI_Factory_GetPosition(const AI_tdst_FactoryData* data, MATH_tdst_Vector* out)
{
    NeedData(data);
    // The flag tells a position that was set from the zeros of a new record.
    if (!(data->uc_Flag & AI_Cuc_FactoryPosition))
        Fatal("_pst_FactoryData->uc_Flag & 0x08", "No position available in the factory");
    if (!out) Fatal("_v_Position", "Invalid Position to save");
    std::memcpy(out, &data->aul_Values[0], 12);
}

void AI_Factory_GetSight(const AI_tdst_FactoryData* data, MATH_tdst_Vector* out)
{
    NeedData(data);
    if (!(data->uc_Flag & AI_Cuc_FactorySight))
        Fatal("_pst_FactoryData->uc_Flag & 0x10", "No sight available in the factory");
    if (!out) Fatal("_v_Sight", "Invalid Sighting to save");
    std::memcpy(out, &data->aul_Values[3], 12);
}

int32_t AI_Factory_GetInteger(const AI_tdst_FactoryData* data)
{
    NeedData(data);
    if (!(data->uc_Flag & AI_Cuc_FactoryInteger))
        Fatal("_pst_FactoryData->uc_Flag & 0x20", "No Integer available in the factory");
    return int32_t(data->aul_Values[6]);
}

int32_t AI_Factory_GetValue(const AI_tdst_FactoryData* data, int32_t offset)
{
    NeedData(data);
    NeedOffset(offset);
    return int32_t(data->aul_Values[offset]);
}

float AI_Factory_GetValueFloat(const AI_tdst_FactoryData* data, int32_t offset)
{
    NeedData(data);
    NeedOffset(offset);
    float f;
    std::memcpy(&f, &data->aul_Values[offset], 4);
    return f;
}

void AI_Factory_Backup(AI_tdst_FactoryData* data)
{
    NeedData(data);
    // Set before the copy, so that the slot carries the flag too and a record bound from it later
    // counts as backed up.
    data->uc_Flag |= AI_Cuc_FactoryBackedUp;
    if (data->puc_Stored) CopyToStored(data, data->puc_Stored);
}

void AI_Factory_BackupCurrent()
{
    // Without a function instance, null is passed on and ends in the fatal report. The record has
    // to be read before the registers are reset.
    AI_Factory_Backup(AI_gpst_FuncInstance ? AI_gpst_FuncInstance->pst_FactoryData : nullptr);
    AI_ResetFuncRegisters();
}

void AI_Factory_BackupAll()
{
    for (auto& [key, data] : s_Map) AI_Factory_Backup(data.get());
    // Records with a slot come back from it at the next bind; those without one lose their values
    // here.
    AI_Factory_FreeAll(false);
}

// Works in place, so instances stay bound. With integer 5 backed up and 9 set since, 5 returns;
// with 9 set and no backup, the value and its flag are cleared and AI_Factory_GetInteger becomes
// fatal.
void AI_Factory_RestoreAll()
{
    for (auto& [key, data] : s_Map)
    {
        AI_tdst_FactoryData* d = data.get();
        d->uc_Flag &= uint8_t(~(AI_Cuc_FactoryPosition | AI_Cuc_FactorySight | AI_Cuc_FactoryInteger));
        // A record without a stored copy has no backup to go back to, even
        // when a backup was asked for: it is zeroed like a new one.
        if ((d->uc_Flag & AI_Cuc_FactoryBackedUp) && d->puc_Stored)
            CopyFromStored(d, d->puc_Stored);
        else
        {
            std::memset(d->aul_Values, 0, sizeof d->aul_Values);
            d->uc_Flag = 0;
        }
    }
}

void AI_Factory_FreeAll(bool forgetStored)
{
    // Working records go before the count is reset, so none is left pointing into a slot that a
    // new key may take.
    s_Map.clear();
    if (forgetStored) AI_gi_NbFactoryRecords = 0;
    UnbindEveryInstance();
}

// The record itself stays in the map, and binding its key again finds it with its values.
void AI_Factory_Detach(AI_tdst_Instance* instance)
{
    if (instance) instance->pst_FactoryData = nullptr;
}

void AI_Factory_UpdateSaveSize()
{
    AI_gst_SaveBuffer.ul_FactorySize = uint32_t(AI_gi_NbFactoryRecords) * AI_Cul_FactoryRecordBytes;
}

bool AI_Factory_ReadSaveSize()
{
    // Old working records must go first, or binding would find them instead of the loaded slots.
    AI_Factory_FreeAll(true);
    const uint32_t size = AI_gst_SaveBuffer.ul_FactorySize;
    // A size of 72 gives 2 records; 70 is no multiple of 36 and 36,036 exceeds the area, so both
    // are refused. Zero is valid and gives none.
    const bool valid = size % AI_Cul_FactoryRecordBytes == 0 && size <= sizeof AI_gst_SaveBuffer.auc_Factory;
    AI_gi_NbFactoryRecords = valid ? int32_t(size / AI_Cul_FactoryRecordBytes) : 0;
    return valid;
}
