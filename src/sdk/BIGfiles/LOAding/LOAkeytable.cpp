/*
 * Keeps flat arrays of key/value pairs and finds keys by bisection. Search, insertion and removal
 * share one lower-bound routine that is right only while the pairs stand in ascending key order,
 * so a table filled with the switch off has to be sorted before it is searched. Searches and
 * insertions also move one cursor common to all tables, so it is good only until the next such
 * call.
 */
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"

#include "base/core/Exception.h"
#include "sdk/BIGfiles/BIGio.h"

#include <cstdlib>
#include <cstring>

int LOA_gb_KeyTableSorted = 1;
LOA_tdst_KeyPair* LOA_gpst_KeyTableCursor = nullptr;

namespace
{
void Grow(LOA_tdst_KeyTable* table)
{
    // A step of zero or less counts as 1: a table started with n = 0 grows to 1, 2, 3 pairs, one
    // growth per insertion.
    int64_t capacity = int64_t(table->i_Capacity) + (table->i_Growth > 0 ? table->i_Growth : 1);
    if (capacity > INT32_MAX / int64_t(sizeof(LOA_tdst_KeyPair))) throw ixo::MemoryException();
    size_t bytes = size_t(capacity) * sizeof(LOA_tdst_KeyPair);
    void* pairs = table->i_Count == 0 ? BIGio_Alloc(bytes) : BIGio_Realloc(table->pst_Pairs, bytes);
    if (!pairs) throw ixo::MemoryException();
    if (table->i_Count == 0) BIGio_Free(table->pst_Pairs);
    table->pst_Pairs = static_cast<LOA_tdst_KeyPair*>(pairs);
    table->i_Capacity = int32_t(capacity);
}

int ComparePairs(const void* a, const void* b)
{
    uint32_t ka = static_cast<const LOA_tdst_KeyPair*>(a)->ul_Key;
    uint32_t kb = static_cast<const LOA_tdst_KeyPair*>(b)->ul_Key;
    // Compared, not subtracted: keys are unsigned, and 0xFFFFFFFF - 0 taken as an int would be -1,
    // the wrong sign.
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

// Index of the first pair whose key is not below key.
int32_t LowerBound(const LOA_tdst_KeyTable* table, uint32_t key)
{
    // Pairs before lo are below key, pairs from hi on are not. With keys 10, 20, 30, key 20 gives
    // 1 and key 40 gives 3, the count, so callers check the index before reading there.
    int32_t lo = 0, hi = table->i_Count;
    while (lo < hi)
    {
        int32_t mid = lo + (hi - lo) / 2;
        if (table->pst_Pairs[mid].ul_Key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
}  // namespace

void LOA_KeyTable_Init(LOA_tdst_KeyTable* table, int32_t n)
{
    table->pst_Pairs = nullptr;
    table->i_Count = 0;
    table->i_Capacity = n > 0 ? n : 0;
    table->i_Growth = n;
    if (n <= 0) return;
    table->pst_Pairs = static_cast<LOA_tdst_KeyPair*>(BIGio_Alloc(size_t(n) * sizeof(LOA_tdst_KeyPair)));
    if (!table->pst_Pairs) throw ixo::MemoryException();
}

uint32_t LOA_KeyTable_Search(LOA_tdst_KeyTable* table, uint32_t key)
{
    int32_t at = LowerBound(table, key);
    LOA_gpst_KeyTableCursor = at > 0 ? &table->pst_Pairs[at - 1] : nullptr;
    if (at < table->i_Count && table->pst_Pairs[at].ul_Key == key) return table->pst_Pairs[at].ul_Value;
    return LOA_C_NotFound;
}

void LOA_KeyTable_Insert(LOA_tdst_KeyTable* table, uint32_t key, uint32_t value)
{
    // Growth may move the array, so it comes before any place is looked up. It also runs when the
    // key turns out to be present already.
    if (table->i_Count >= table->i_Capacity) Grow(table);
    int32_t at = table->i_Count;
    if (LOA_gb_KeyTableSorted)
    {
        at = LowerBound(table, key);
        if (at < table->i_Count && table->pst_Pairs[at].ul_Key == key)
        {
            table->pst_Pairs[at].ul_Value = value;
            LOA_gpst_KeyTableCursor = &table->pst_Pairs[at];
            return;
        }
        std::memmove(&table->pst_Pairs[at + 1], &table->pst_Pairs[at],
                     size_t(table->i_Count - at) * sizeof(LOA_tdst_KeyPair));
    }
    table->pst_Pairs[at] = LOA_tdst_KeyPair{key, value};
    table->i_Count++;
    LOA_gpst_KeyTableCursor = &table->pst_Pairs[at];
}

uint32_t LOA_KeyTable_Remove(LOA_tdst_KeyTable* table, uint32_t key, uint32_t* value)
{
    *value = 0;
    int32_t at = LowerBound(table, key);
    if (at >= table->i_Count || table->pst_Pairs[at].ul_Key != key) return LOA_C_NotFound;
    *value = table->pst_Pairs[at].ul_Value;
    std::memmove(&table->pst_Pairs[at], &table->pst_Pairs[at + 1],
                 size_t(table->i_Count - at - 1) * sizeof(LOA_tdst_KeyPair));
    table->i_Count--;
    return *value;
}

void LOA_KeyTable_Sort(LOA_tdst_KeyTable* table)
{
    // qsort sets no order among equal keys, so which of two appended duplicates a later search
    // finds is not fixed.
    if (table->i_Count > 1) std::qsort(table->pst_Pairs, size_t(table->i_Count), sizeof(LOA_tdst_KeyPair), ComparePairs);
}

// The growth step is kept, so the emptied table can be filled again.
void LOA_KeyTable_Free(LOA_tdst_KeyTable* table)
{
    BIGio_Free(table->pst_Pairs);
    table->pst_Pairs = nullptr;
    table->i_Count = 0;
    table->i_Capacity = 0;
}
