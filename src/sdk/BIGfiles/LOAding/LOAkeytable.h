#pragma once
// Sorted key tables: {u32 key, u32 value} pairs searched by bisection on
// unsigned keys. A table may be filled unsorted (sorted switch off) and
// sorted once. The switch and the search cursor are plain globals shared by
// every table and carry no lock (the loader hand-over keeps threads apart).

#include "sdk/BIGfiles/LOAding/LOAdefs.h"

/// On at start: insertions keep the order. Off: insertions append.
extern int LOA_gb_KeyTableSorted;
/// Left by the last search just before the pair found or the place where its
/// key would go; null when that place is the first. Points at the new pair
/// after an insertion.
extern LOA_tdst_KeyPair* LOA_gpst_KeyTableCursor;

/// Count 0, capacity and growth n; allocates n pairs when n != 0.
/// Throws ixo::MemoryException when the array cannot be had.
void LOA_KeyTable_Init(LOA_tdst_KeyTable* table, int32_t n);
/// Value of a pair with this key, or LOA_C_NotFound.
uint32_t LOA_KeyTable_Search(LOA_tdst_KeyTable* table, uint32_t key);
/// Inserts or (sorted, same key) replaces. Grows by the growth step when full
/// (ixo::MemoryException when that fails).
void LOA_KeyTable_Insert(LOA_tdst_KeyTable* table, uint32_t key, uint32_t value);
/// LOA_C_NotFound (and *value = 0) when absent; else removes the pair.
uint32_t LOA_KeyTable_Remove(LOA_tdst_KeyTable* table, uint32_t key, uint32_t* value);
void LOA_KeyTable_Sort(LOA_tdst_KeyTable* table);
void LOA_KeyTable_Free(LOA_tdst_KeyTable* table);
