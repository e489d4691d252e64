#pragma once
// Growable tables of pointers and of {pointer, value} pairs. Removing an
// entry only marks it free, so the indices and addresses of the other
// entries stay put while a frame walks the table; a registry lets the frame
// compact every table whose share of free entries passed its threshold.
// A free entry is a null pointer or one whose two low bits are 01 (the value
// 1 is written); real pointers are aligned, so their low bits are 00.
// Tables carry no locks: they belong to the thread that owns their data.

#include <cstdint>

constexpr uint8_t ARR_Cuc_KindPtrTable = 20;
constexpr uint8_t ARR_Cuc_KindPtrValueTable = 30;

/// A threshold of 1.0 keeps a table out of the registry.
constexpr float ARR_Cf_NoCompaction = 1.0f;

struct ARR_tdst_PtrValueEntry
{
    void* p;            ///< the pointer or key; free when null or low bits 01
    uint32_t ul_Value;  ///< the value (0 once removed)
};

/// Header shared by both kinds; E is the entry type.
template <class E>
struct ARR_tdst_TableOf
{
    E* p_LastSlot;          ///< last entry of the array: base + capacity - 1
    E* p_End;               ///< after the last entry written; entries are appended here
    uint32_t ul_NbFree;     ///< entries below the end marked free
    uint32_t ul_NbUsed;     ///< entries below the end in use
    E* p_Base;              ///< the entry array (null once freed)
    uint8_t uc_Kind;        ///< ARR_Cuc_KindPtrTable or ARR_Cuc_KindPtrValueTable
    float f_Threshold;      ///< compacted when free / used exceeds it
};

using ARR_tdst_PtrTable = ARR_tdst_TableOf<void*>;
using ARR_tdst_PtrValueTable = ARR_tdst_TableOf<ARR_tdst_PtrValueEntry>;

/// True for a free entry's first word: null, or low two bits 01.
inline bool ARR_IsFreeEntry(const void* p)
{
    uintptr_t w = reinterpret_cast<uintptr_t>(p);
    return w == 0 || (w & 3) == 1;
}

/// The mark written into a removed entry.
inline void* ARR_p_FreeMark() { return reinterpret_cast<void*>(uintptr_t{1}); }

/// Room for max(n, 2) zeroed entries; registered unless threshold is 1.0.
void ARR_PtrTable_Init(ARR_tdst_PtrTable* table, uint32_t n, float threshold);
void ARR_PtrValueTable_Init(ARR_tdst_PtrValueTable* table, uint32_t n, float threshold);

/// Reallocates to n entries, never by fewer than 50 and never below the
/// entries written; counts unchanged.
void ARR_PtrTable_Resize(ARR_tdst_PtrTable* table, uint32_t n);
void ARR_PtrValueTable_Resize(ARR_tdst_PtrValueTable* table, uint32_t n);

/// Appends {p, value}, growing by 10 % (at least 50 entries) when full.
/// Returns the address after the new entry.
ARR_tdst_PtrValueEntry* ARR_PtrValueTable_Add(ARR_tdst_PtrValueTable* table, void* p, uint32_t value);

/// Removes an entry: the last one below the end shortens the table; any
/// other in use is marked free; a free one is left alone.
void ARR_PtrTable_RemoveAt(ARR_tdst_PtrTable* table, void** entry);
void ARR_PtrValueTable_RemoveAt(ARR_tdst_PtrValueTable* table, ARR_tdst_PtrValueEntry* entry);
/// Removes the first entry whose first word is p (nothing when absent).
void ARR_PtrTable_RemoveKey(ARR_tdst_PtrTable* table, const void* p);
void ARR_PtrValueTable_RemoveKey(ARR_tdst_PtrValueTable* table, const void* key);

/// First entry (from the base) whose first word is p, or null.
void** ARR_PtrTable_Find(ARR_tdst_PtrTable* table, const void* p);
ARR_tdst_PtrValueEntry* ARR_PtrValueTable_Find(ARR_tdst_PtrValueTable* table, const void* key);
/// Index of that entry, or -1.
int32_t ARR_PtrValueTable_FindIndex(ARR_tdst_PtrValueTable* table, const void* key);

/// End back to the base, counts 0; the array stays allocated.
void ARR_Table_Clear(ARR_tdst_PtrTable* table);
void ARR_Table_Clear(ARR_tdst_PtrValueTable* table);
/// Frees the array, zeroes the pointers and counts, leaves the registry.
void ARR_Table_Free(ARR_tdst_PtrTable* table);
void ARR_Table_Free(ARR_tdst_PtrValueTable* table);

/// Moves the entries in use down over the free ones, keeping their order.
void ARR_PtrTable_Compact(ARR_tdst_PtrTable* table);
void ARR_PtrValueTable_Compact(ARR_tdst_PtrValueTable* table);

// The registry of tables that take part in periodic compaction.

struct ARR_tdst_TableNode
{
    ARR_tdst_TableNode* p_Next;
    ARR_tdst_TableNode* p_Prev;
    void* p_Table;     ///< an ARR_tdst_PtrTable or ARR_tdst_PtrValueTable
    uint8_t uc_Kind;   ///< the table's kind, copied at registration
};

struct ARR_tdst_TableRegistry
{
    ARR_tdst_TableNode* p_Head;
    ARR_tdst_TableNode* p_Tail;
    uint32_t ul_NbNodes;
    uint8_t b_Initialised;
};

extern ARR_tdst_TableRegistry ARR_gst_TableRegistry;

/// Empty registry (engine pre-initialisation).
void ARR_InitTableRegistry();
/// Frees every node when initialised (engine shutdown).
void ARR_FreeTableRegistry();
void ARR_RegisterTable(ARR_tdst_TableRegistry* registry, ARR_tdst_PtrTable* table);
void ARR_RegisterTable(ARR_tdst_TableRegistry* registry, ARR_tdst_PtrValueTable* table);
/// Removes the table's node (nothing when it has none).
void ARR_UnregisterTable(const void* table);
/// Compacts each registered table whose free / used exceeds its threshold
/// (a table with no used entries only when it has free ones).
void ARR_CompactAllTables();
