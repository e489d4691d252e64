#pragma once
// A singly linked list of values, kept sorted when it has a comparison
// callback. Nodes come from the tables' allocation helper.

#include <cstdint>

struct ARR_tdst_ListNode
{
    ARR_tdst_ListNode* p_Next;
    void* p_Value;
};

/// (new value's node, existing node) -> negative, zero or positive.
using ARR_tdpfn_ListCompare = int (*)(const ARR_tdst_ListNode* pNew, const ARR_tdst_ListNode* pExisting);

struct ARR_tdst_List
{
    ARR_tdst_ListNode* p_Head;
    ARR_tdst_ListNode* p_Tail;
    uint32_t ul_NbNodes;
    ARR_tdpfn_ListCompare pfn_Compare;  ///< null: unsorted
};

void ARR_List_Init(ARR_tdst_List* list, ARR_tdpfn_ListCompare compare);
/// With a callback, inserts before the first node it answers 0 or less for
/// (so before equal values), else at the end. Returns the node count.
uint32_t ARR_List_Insert(ARR_tdst_List* list, void* value);
/// Unlinks and frees the first node holding value (nothing when absent).
void ARR_List_Remove(ARR_tdst_List* list, const void* value);
void ARR_List_Free(ARR_tdst_List* list);
