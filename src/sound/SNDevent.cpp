// Binding of event records after their bank or map was read.

#include "sound/SNDevent.h"

#include "sound/SNDerror.h"
#include "sound/SNDproject.h"
#include "sound/SNDresource.h"

#include <unordered_map>
#include <vector>

namespace
{
// Keyed by the record's address, so a record must be unbound before its memory is released or
// reused.
std::unordered_map<const uint8_t*, SND_tdst_EventBinding>& Bindings()
{
    static std::unordered_map<const uint8_t*, SND_tdst_EventBinding> s_Bindings;
    return s_Bindings;
}

// For a slot in use, records and slots mirror each other and must change together. The generation
// outlives the record, which is how handles to an earlier occupant are told apart.
struct HandleTable
{
    std::vector<uint8_t*> records;      // null: free slot
    std::vector<uint8_t> generations;
    std::unordered_map<const uint8_t*, uint32_t> slots;
};

HandleTable& Handles()
{
    static HandleTable s_Handles;
    return s_Handles;
}

void SetWord(uint8_t* record, uint32_t offset, uint32_t value)
{
    for (uint32_t i = 0; i < 4; ++i) record[offset + i] = uint8_t(value >> (8 * i));
}

uint8_t* EventAt(uint32_t index)
{
    return int32_t(index) == -1 ? nullptr : SND_fn_pGetBinEvent(int32_t(index));
}
}  // namespace

int32_t BindSoundEvent(uint8_t* record, const uint8_t* extra, uint32_t extraBytes)
{
    if (!record) return 0;
    // The flag and the old binding go first, so each failing return below leaves the record
    // unbound rather than tied to stale pointers.
    SetWord(record, SND_C_EventBoundFlag, 0);
    Bindings().erase(record);
    const uint32_t type = SND_RecordWord(record, 4);
    SND_tdst_EventBinding binding = {};
    switch (type)
    {
    case 1: case 5: case 6: case 7: case 9:
    {
        const int32_t index = int32_t(SND_RecordWord(record, 8));
        binding.p_Res = index == -1 ? nullptr : SND_fn_pGetBinRes(index);
        break;
    }
    case 2: binding.p_Event = EventAt(SND_RecordWord(record, 8)); break;
    case 4:
        binding.p_Event = EventAt(SND_RecordWord(record, 8));
        binding.p_SecondEvent = EventAt(SND_RecordWord(record, 12));
        break;
    case 11:
    {
        binding.p_Event = EventAt(SND_RecordWord(record, 16));
        const uint32_t offset = SND_RecordWord(record, 20), count = SND_RecordWord(record, 24);
        // The sum is made in 64 bits so that large values cannot wrap past the check. Offset 16
        // with 3 choices needs 16 + 24 = 40 extra bytes.
        if (count != 0 && (!extra || uint64_t(offset) + uint64_t(count) * 8 > extraBytes))
        {
            SND_fn_vDisplayErrorFormat(22, "ERROR: Event 0x%x: switch list (offset %u, %u choices) lies outside the extra data.",
                                       SND_RecordWord(record, 0), offset, count);
            return 0;
        }
        // Points into the caller's extra data, which must therefore stay in place as long as the
        // binding is used.
        binding.p_Choices = count ? extra + offset : nullptr;
        binding.ul_ChoiceCount = count;
        break;
    }
    case 3: case 8: case 10: break;
    default:
        SND_fn_vDisplayError(22, "ERROR: Cannot init binary event, unknown event type.");
        return 0;
    }
    Bindings()[record] = binding;
    SetWord(record, SND_C_EventBoundFlag, 1);
    return 1;
}

void UnbindSoundEvent(uint8_t* record)
{
    if (!record) return;
    SetWord(record, SND_C_EventBoundFlag, 0);
    Bindings().erase(record);
}

// The pointer stays valid while other records are bound, but not after this record is unbound or
// bound again.
const SND_tdst_EventBinding* SND_GetEventBinding(const uint8_t* record)
{
    auto found = Bindings().find(record);
    return found == Bindings().end() ? nullptr : &found->second;
}

int32_t SND_GetEventEditorId(const uint8_t* record)
{
    return record ? int32_t(SND_RecordWord(record, 0)) : -1;
}

// Returns the same handle for a record until it is dropped. The low 24 bits hold slot + 1, so 0
// can mean no handle, and the top 8 hold the generation: slot 2 in generation 3 gives 0x03000003.
uint32_t SND_GetEventHandle(uint8_t* record)
{
    if (!record) return 0;
    HandleTable& table = Handles();
    auto found = table.slots.find(record);
    uint32_t slot = 0;
    if (found != table.slots.end())
        slot = found->second;
    else
    {
        while (slot < table.records.size() && table.records[slot]) ++slot;
        // A higher slot number plus one would spill into the generation bits.
        if (slot >= 0xFFFFFFu) return 0;
        if (slot == table.records.size())
        {
            table.records.push_back(nullptr);
            table.generations.push_back(0);
        }
        table.records[slot] = record;
        table.slots[record] = slot;
    }
    return uint32_t(table.generations[slot]) << 24 | (slot + 1);
}

uint8_t* SND_GetEventRecord(uint32_t handle)
{
    const HandleTable& table = Handles();
    const uint32_t slot = (handle & 0xFFFFFFu) - 1;
    if ((handle & 0xFFFFFFu) == 0 || slot >= table.records.size()) return nullptr;
    // A handle from before the slot was dropped carries the old generation and yields null, even
    // if another record now occupies the slot.
    return table.generations[slot] == handle >> 24 ? table.records[slot] : nullptr;
}

// Takes a contiguous array of records and uses only their addresses, skipping those that never got
// a handle.
void SND_DropEventHandles(const uint8_t* records, uint32_t count)
{
    HandleTable& table = Handles();
    for (uint32_t i = 0; records && i < count; ++i)
    {
        auto found = table.slots.find(records + SND_C_EventRecordBytes * i);
        if (found == table.slots.end()) continue;
        table.records[found->second] = nullptr;
        // Raising the generation makes the handles already given out stale before the slot is
        // reused.
        ++table.generations[found->second];
        table.slots.erase(found);
    }
}
