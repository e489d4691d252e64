// Growable tables, their compaction and the registry of compacted tables.
// Both kinds share one implementation over their entry type: an entry's
// first word tells whether it is free, and moving an entry moves all of it.

#include "sdk/ARRays/ARRtable.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "sdk/ARRays/ARRmem.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHfast.h"

ARR_tdst_TableRegistry ARR_gst_TableRegistry;

namespace
{

// These overloads return references so that the templates below can both test and overwrite the
// word that marks an entry free.
void*& FirstWord(void*& e) { return e; }
void*& FirstWord(ARR_tdst_PtrValueEntry& e) { return e.p; }
void ClearValue(void*&) {}
void ClearValue(ARR_tdst_PtrValueEntry& e) { e.ul_Value = 0; }

template <class E>
uint32_t Capacity(const ARR_tdst_TableOf<E>* t)
{
    // p_LastSlot is inclusive, hence the added 1: a table of two entries has it at base + 1.
    return static_cast<uint32_t>(t->p_LastSlot - t->p_Base) + 1;
}

template <class E>
uint32_t EndIndex(const ARR_tdst_TableOf<E>* t)
{
    return static_cast<uint32_t>(t->p_End - t->p_Base);
}

template <class E>
void Init(ARR_tdst_TableOf<E>* t, uint32_t n, float threshold, uint8_t kind)
{
    n = std::max<uint32_t>(n, 2);
    t->p_Base = static_cast<E*>(ARR_p_AllocZero(sizeof(E) * n));
    t->p_LastSlot = t->p_Base + n - 1;
    t->p_End = t->p_Base;
    t->ul_NbFree = 0;
    t->ul_NbUsed = 0;
    t->uc_Kind = kind;
    t->f_Threshold = threshold;
    // The registry keeps the table's address, so a registered table must not move in memory until
    // Free unregisters it.
    if (threshold != ARR_Cf_NoCompaction) ARR_RegisterTable(&ARR_gst_TableRegistry, t);
}

template <class E>
void Resize(ARR_tdst_TableOf<E>* t, uint32_t n)
{
    // The end is taken as an index because the array it points into is freed before the new
    // pointers are set.
    uint32_t c = Capacity(t), end = EndIndex(t);
    int64_t diff = static_cast<int64_t>(n) - static_cast<int64_t>(c);
    // A change of less than 50 either way becomes growth by 50: at capacity 100, asking for 120 or
    // for 80 both give 150.
    if (diff > -50 && diff < 50) n = c + 50;
    // Never below 2, and never below the entries written: shrinking past the
    // end would drop entries the counts still hold.
    n = std::max({n, uint32_t{2}, end});
    E* base = static_cast<E*>(ARR_p_AllocZero(sizeof(E) * n));
    std::memcpy(static_cast<void*>(base), t->p_Base, sizeof(E) * std::min(n, c));
    ARR_FreeMem(t->p_Base);
    t->p_Base = base;
    t->p_LastSlot = base + n - 1;
    t->p_End = base + end;
}

template <class E>
void RemoveAt(ARR_tdst_TableOf<E>* t, E* e)
{
    ERR_X_Assert(e >= t->p_Base && e < t->p_End);
    // Read before the entry changes, since it decides which of the two counts loses an entry.
    bool wasFree = ARR_IsFreeEntry(FirstWord(*e));
    ClearValue(*e);
    // The end steps back by one only. Free entries just before it stay below the end and stay
    // counted until they are compacted or removed themselves.
    if (e == t->p_End - 1)
    {
        t->p_End--;
        if (wasFree)
            t->ul_NbFree--;
        else
            t->ul_NbUsed--;
        if constexpr (!std::is_same_v<E, void*>) FirstWord(*e) = ARR_p_FreeMark();
        return;
    }
    // Marking a free entry again would count it twice.
    if (wasFree) return;
    FirstWord(*e) = ARR_p_FreeMark();
    t->ul_NbFree++;
    t->ul_NbUsed--;
}

template <class E>
E* Find(ARR_tdst_TableOf<E>* t, const void* key)
{
    // Free entries are not skipped, so a null key finds a null entry below the end.
    for (E* e = t->p_Base; e < t->p_End; ++e)
        if (FirstWord(*e) == key) return e;
    return nullptr;
}

template <class E>
void Clear(ARR_tdst_TableOf<E>* t)
{
    // The slots keep their old words; the end and the counts alone make the table empty, and a
    // registered table stays registered.
    t->p_End = t->p_Base;
    t->ul_NbFree = 0;
    t->ul_NbUsed = 0;
}

template <class E>
void Free(ARR_tdst_TableOf<E>* t)
{
    ARR_FreeMem(t->p_Base);
    // The null base makes NeedsCompaction pass over the table.
    t->p_LastSlot = t->p_End = t->p_Base = nullptr;
    t->ul_NbFree = t->ul_NbUsed = 0;
    ARR_UnregisterTable(t);
}

// Fills each free entry below the new end with the next used one after it. For [A, free, B, free,
// C] the new end is 3: B moves to index 1, C to index 2. Indices and entry addresses taken earlier
// may then point at other entries.
template <class E>
void Compact(ARR_tdst_TableOf<E>* t)
{
    E* oldEnd = t->p_End;
    // The bound keeps newEnd from falling before the base when the free count is larger than the
    // entries written.
    uint32_t nbFree = std::min(t->ul_NbFree, EndIndex(t));
    E* newEnd = oldEnd - nbFree;
    E* next = t->p_Base;
    for (E* e = t->p_Base; e < newEnd; ++e)
    {
        if (!ARR_IsFreeEntry(FirstWord(*e))) continue;
        // next has to stay ahead of e, and it never moves back, so the whole pass reads the table
        // once.
        if (next <= e) next = e + 1;
        while (next < oldEnd && ARR_IsFreeEntry(FirstWord(*next))) ++next;
        if (next == oldEnd)
        {
            // Fewer entries in use than the counts say: stop at the last one.
            newEnd = e;
            break;
        }
        *e = *next;
        // The source becomes a gap that the loop fills in turn when e reaches it.
        FirstWord(*next) = ARR_p_FreeMark();
    }
    t->p_End = newEnd;
    t->ul_NbFree = 0;
}

template <class E>
bool NeedsCompaction(const ARR_tdst_TableOf<E>* t)
{
    if (!t->p_Base) return false;
    // Handled apart because the division below needs a used count above 0. With a threshold of
    // 0.25, 1 free to 4 used stays as it is and 2 to 4 is compacted.
    if (t->ul_NbUsed == 0) return t->ul_NbFree != 0;
    return static_cast<float>(t->ul_NbFree) / static_cast<float>(t->ul_NbUsed) > t->f_Threshold;
}

// Does not look for an existing node, so a table should be registered once: ARR_UnregisterTable
// takes out a single node.
void AppendNode(ARR_tdst_TableRegistry* r, void* table, uint8_t kind)
{
    auto* node = static_cast<ARR_tdst_TableNode*>(ARR_p_AllocZero(sizeof(ARR_tdst_TableNode)));
    node->p_Table = table;
    node->uc_Kind = kind;
    node->p_Prev = r->p_Tail;
    if (r->p_Tail)
        r->p_Tail->p_Next = node;
    else
        r->p_Head = node;
    r->p_Tail = node;
    r->ul_NbNodes++;
}

} // namespace

void ARR_PtrTable_Init(ARR_tdst_PtrTable* t, uint32_t n, float threshold) { Init(t, n, threshold, ARR_Cuc_KindPtrTable); }
void ARR_PtrValueTable_Init(ARR_tdst_PtrValueTable* t, uint32_t n, float threshold)
{
    Init(t, n, threshold, ARR_Cuc_KindPtrValueTable);
}

void ARR_PtrTable_Resize(ARR_tdst_PtrTable* t, uint32_t n) { Resize(t, n); }
void ARR_PtrValueTable_Resize(ARR_tdst_PtrValueTable* t, uint32_t n) { Resize(t, n); }

ARR_tdst_PtrValueEntry* ARR_PtrValueTable_Add(ARR_tdst_PtrValueTable* t, void* p, uint32_t value)
{
    // The table is full when the end has passed the last slot. With 100 entries, 111 are asked for
    // and Resize makes that 150; with 600, the 661 asked for stand. Entry addresses held from
    // before are stale after growth.
    if (t->p_End > t->p_LastSlot)
    {
        float grown = static_cast<float>(t->ul_NbUsed + t->ul_NbFree) * 1.1f;
        Resize(t, static_cast<uint32_t>(MATH_l_RoundToInt(grown)) + 1);
    }
    t->p_End->p = p;
    t->p_End->ul_Value = value;
    t->ul_NbUsed++;
    return ++t->p_End;
}

void ARR_PtrTable_RemoveAt(ARR_tdst_PtrTable* t, void** e) { RemoveAt(t, e); }
void ARR_PtrValueTable_RemoveAt(ARR_tdst_PtrValueTable* t, ARR_tdst_PtrValueEntry* e) { RemoveAt(t, e); }

void ARR_PtrTable_RemoveKey(ARR_tdst_PtrTable* t, const void* p)
{
    if (void** e = Find(t, p)) RemoveAt(t, e);
}

void ARR_PtrValueTable_RemoveKey(ARR_tdst_PtrValueTable* t, const void* key)
{
    if (ARR_tdst_PtrValueEntry* e = Find(t, key)) RemoveAt(t, e);
}

void** ARR_PtrTable_Find(ARR_tdst_PtrTable* t, const void* p) { return Find(t, p); }
ARR_tdst_PtrValueEntry* ARR_PtrValueTable_Find(ARR_tdst_PtrValueTable* t, const void* key) { return Find(t, key); }

int32_t ARR_PtrValueTable_FindIndex(ARR_tdst_PtrValueTable* t, const void* key)
{
    ARR_tdst_PtrValueEntry* e = Find(t, key);
    return e ? static_cast<int32_t>(e - t->p_Base) : -1;
}

void ARR_Table_Clear(ARR_tdst_PtrTable* t) { Clear(t); }
void ARR_Table_Clear(ARR_tdst_PtrValueTable* t) { Clear(t); }
void ARR_Table_Free(ARR_tdst_PtrTable* t) { Free(t); }
void ARR_Table_Free(ARR_tdst_PtrValueTable* t) { Free(t); }

void ARR_PtrTable_Compact(ARR_tdst_PtrTable* t) { Compact(t); }
void ARR_PtrValueTable_Compact(ARR_tdst_PtrValueTable* t) { Compact(t); }

// ---------------------------------------------------------------- registry

void ARR_InitTableRegistry()
{
    // Forgets any nodes held without freeing them, so it belongs before the first registration.
    ARR_gst_TableRegistry = {};
    ARR_gst_TableRegistry.b_Initialised = 1;
}

void ARR_FreeTableRegistry()
{
    ARR_tdst_TableRegistry& r = ARR_gst_TableRegistry;
    if (!r.b_Initialised) return;
    for (ARR_tdst_TableNode* n = r.p_Head; n;)
    {
        ARR_tdst_TableNode* next = n->p_Next;
        ARR_FreeMem(n);
        n = next;
    }
    // Also clears b_Initialised, so a second call returns at once. The tables themselves are not
    // touched.
    r = {};
}

void ARR_RegisterTable(ARR_tdst_TableRegistry* r, ARR_tdst_PtrTable* t) { AppendNode(r, t, ARR_Cuc_KindPtrTable); }
void ARR_RegisterTable(ARR_tdst_TableRegistry* r, ARR_tdst_PtrValueTable* t)
{
    AppendNode(r, t, ARR_Cuc_KindPtrValueTable);
}

void ARR_UnregisterTable(const void* table)
{
    ARR_tdst_TableRegistry& r = ARR_gst_TableRegistry;
    // Searches the global registry only. A node without a neighbour on one side hands the head or
    // tail over instead.
    for (ARR_tdst_TableNode* n = r.p_Head; n; n = n->p_Next)
    {
        if (n->p_Table != table) continue;
        (n->p_Prev ? n->p_Prev->p_Next : r.p_Head) = n->p_Next;
        (n->p_Next ? n->p_Next->p_Prev : r.p_Tail) = n->p_Prev;
        r.ul_NbNodes--;
        ARR_FreeMem(n);
        return;
    }
}

void ARR_CompactAllTables()
{
    for (ARR_tdst_TableNode* n = ARR_gst_TableRegistry.p_Head; n; n = n->p_Next)
    {
        // The node's kind picks the cast, because p_Table no longer carries the table's type.
        if (n->uc_Kind == ARR_Cuc_KindPtrTable)
        {
            auto* t = static_cast<ARR_tdst_PtrTable*>(n->p_Table);
            if (NeedsCompaction(t)) Compact(t);
        }
        else if (n->uc_Kind == ARR_Cuc_KindPtrValueTable)
        {
            auto* t = static_cast<ARR_tdst_PtrValueTable*>(n->p_Table);
            if (NeedsCompaction(t)) Compact(t);
        }
    }
}
