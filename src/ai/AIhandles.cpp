// Handle table of the AI values of pointer types: entries reached by index
// for reads, and a map from pointer to entry for makes and forgets.

#include "ai/AIhandles.h"

#include <unordered_map>
#include <vector>

#include "ai/AIstruct.h"
#include "sdk/ERRors/ERRlog.h"

// Null and zero until the first handle is made: every read answers null.
const AI_tdst_HandleEntry* AI_gpst_HandleEntries = nullptr;
// Row count that bounds the inline reads. Together with the row pointer it is rewritten by
// Table::Publish, so the two stay a matching pair.
uint32_t AI_gul_HandleEntryCount = 0;

namespace
{
constexpr uint32_t kIndexBits = AI_Cul_HandleIndexBits;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
// An index of 0xFFFFF with generation 0xFFF would pack to 0xFFFFFFFF, so the last index handed out
// is 0xFFFFE.
constexpr uint32_t kMaxIndex = kIndexMask - 1;  // keeps 0xFFFFFFFF out of reach
constexpr uint32_t kMaxGeneration = 0xFFF;

using Entry = AI_tdst_HandleEntry;

// A pointer in use has one row in entries and one item in indexOf. A forgotten row stays in
// entries with a null pointer and waits in freeIndices, so entries grows but does not shrink.
struct Table
{
    std::vector<Entry> entries{Entry{nullptr, 1, AI_tden_HandleKind::Object}};  // index 0 is never handed out
    std::vector<uint32_t> freeIndices;
    std::unordered_map<const void*, uint32_t> indexOf;

    /// The inline reads see the rows through the published pointer and count.
    void Publish()
    {
        AI_gpst_HandleEntries = entries.data();
        AI_gul_HandleEntryCount = uint32_t(entries.size());
    }
};

Table& Handles()
{
    static Table table;
    return table;
}

uint32_t MakeHandle(uint32_t index, const Entry& e)
{
    // Generation 1 and index 5 give 0x00100005. As the generation starts at 1, the smallest handle
    // is 0x00100001, which keeps 0, 1 and 2 free for their special meanings.
    return (uint32_t(e.uw_Generation) << kIndexBits) | index;
}

uint32_t NewEntry(Table& t, const void* pointer, AI_tden_HandleKind kind)
{
    uint32_t index;
    if (!t.freeIndices.empty())
    {
        // A reused row keeps the generation that Forget gave it. The rows neither move nor change
        // in number, so nothing has to be published.
        index = t.freeIndices.back();
        t.freeIndices.pop_back();
    }
    else
    {
        index = uint32_t(t.entries.size());
        ERR_X_ErrorAssert(index <= kMaxIndex, "AI handle table is full", nullptr);
        t.entries.push_back(Entry{nullptr, 1, kind});
        // push_back may move the rows to new storage. Without this the inline reads would go
        // through a dangling pointer.
        t.Publish();
    }
    t.entries[index].p_Pointer = pointer;
    t.entries[index].e_Kind = kind;
    t.indexOf.emplace(pointer, index);
    return index;
}

}  // namespace

uint32_t AI_Handle_Of(const void* pointer, AI_tden_HandleKind kind)
{
    if (!pointer) return 0;
    Table& t = Handles();
    auto it = t.indexOf.find(pointer);
    const uint32_t index = it != t.indexOf.end() ? it->second : NewEntry(t, pointer, kind);
    // A new row passes by construction, so this catches a known pointer asked for under a second
    // kind.
    ERR_X_ErrorAssert(t.entries[index].e_Kind == kind, "AI handle asked with another kind", nullptr);
    return MakeHandle(index, t.entries[index]);
}

bool AI_Handle_IsLive(uint32_t handle)
{
    const Table& t = Handles();
    const uint32_t index = handle & kIndexMask;
    if (index == 0 || index >= t.entries.size()) return false;
    const Entry& e = t.entries[index];
    return e.p_Pointer && (handle >> kIndexBits) == e.uw_Generation;
}

uint32_t AI_Handle_Find(const void* pointer)
{
    if (!pointer) return 0;
    const Table& t = Handles();
    auto it = t.indexOf.find(pointer);
    return it == t.indexOf.end() ? 0 : MakeHandle(it->second, t.entries[it->second]);
}

void AI_Handle_ForgetRange(const void* begin, const void* end, AI_tden_HandleKind kind)
{
    const auto* b = static_cast<const uint8_t*>(begin);
    const auto* e = static_cast<const uint8_t*>(end);
    if (!b || e <= b) return;
    Table& t = Handles();
    // Forget changes rows, the map and the free list, so the matches are gathered first and the
    // scan reads a table at rest.
    std::vector<const void*> inside;
    for (const Entry& entry : t.entries)
    {
        const auto* p = static_cast<const uint8_t*>(entry.p_Pointer);
        if (p && entry.e_Kind == kind && p >= b && p < e) inside.push_back(p);
    }
    for (const void* p : inside) AI_Handle_Forget(p);
}

void AI_Handle_Forget(const void* pointer)
{
    // Null is not a key of the map, because AI_Handle_Of answers 0 before it makes a row, so
    // forgetting null does nothing.
    Table& t = Handles();
    auto it = t.indexOf.find(pointer);
    if (it == t.indexOf.end()) return;
    Entry& e = t.entries[it->second];
    e.p_Pointer = nullptr;
    // After 0xFFF comes 1, which keeps the generation within its 12 bits and skips 0; generation 0
    // with index 1 or 2 would collide with the main actors' words.
    e.uw_Generation = uint16_t(e.uw_Generation == kMaxGeneration ? 1 : e.uw_Generation + 1);
    // The index is read through the iterator, so this has to come before the erase.
    t.freeIndices.push_back(it->second);
    t.indexOf.erase(it);
}

uint32_t AI_Handle_InUseCount()
{
    return uint32_t(Handles().indexOf.size());
}

namespace
{
const AI_tdst_Function* SlotTrack(const AI_tdst_Instance* instance, int slot)
{
    return AI_ValueToFunction(instance->aul_TrackFunctions[slot]);
}
}  // namespace

void AI_GetCursorWords(const AI_tdst_Instance* instance, uint32_t words[5])
{
    for (int slot = 0; slot < 5; ++slot)
    {
        const AI_tdst_Node* cursor = instance->apst_CurrentNode[slot];
        const AI_tdst_Function* track = SlotTrack(instance, slot);
        // The compiled marker is tested first, because it is no node of the track and must not
        // enter the subtraction below. A cursor on node 3 of the track gives word 4.
        if (cursor == AI_Cpst_CompiledCursor)
            words[slot] = 0xFFFFFFFFu;
        else if (!cursor || !track || !track->pst_Nodes)
            words[slot] = 0;
        else
            words[slot] = uint32_t(cursor - track->pst_Nodes) + 1;
    }
}

void AI_SetCursorWords(AI_tdst_Instance* instance, const uint32_t words[5])
{
    for (int slot = 0; slot < 5; ++slot)
    {
        AI_tdst_Function* track = AI_ValueToFunction(instance->aul_TrackFunctions[slot]);
        const uint32_t w = words[slot];
        if (w == 0xFFFFFFFFu)
            instance->apst_CurrentNode[slot] = AI_Cpst_CompiledCursor;
        else if (w == 0 || !track || !track->pst_Nodes || w > track->ul_NbNodes)
            instance->apst_CurrentNode[slot] = nullptr;
        else
            instance->apst_CurrentNode[slot] = track->pst_Nodes + (w - 1);
    }
}
