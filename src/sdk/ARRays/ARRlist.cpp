/*
 * Keeps the head, tail and count of a singly linked list in step, so that unsorted inserts append
 * without a walk while sorted ones search from the head. Removing or freeing releases the nodes
 * alone; the values stay with the caller.
 */
#include "sdk/ARRays/ARRlist.h"

#include "sdk/ARRays/ARRmem.h"

void ARR_List_Init(ARR_tdst_List* list, ARR_tdpfn_ListCompare compare)
{
    list->p_Head = list->p_Tail = nullptr;
    list->ul_NbNodes = 0;
    list->pfn_Compare = compare;
}

uint32_t ARR_List_Insert(ARR_tdst_List* list, void* value)
{
    auto* node = static_cast<ARR_tdst_ListNode*>(ARR_p_AllocZero(sizeof(ARR_tdst_ListNode)));
    // Stored before the walk because the callback compares nodes, not bare values.
    node->p_Value = value;
    ARR_tdst_ListNode* prev = nullptr;
    ARR_tdst_ListNode* cur = list->p_Head;
    if (list->pfn_Compare)
        while (cur && list->pfn_Compare(node, cur) > 0)
        {
            prev = cur;
            cur = cur->p_Next;
        }
    else
    {
        prev = list->p_Tail;
        cur = nullptr;
    }
    node->p_Next = cur;
    (prev ? prev->p_Next : list->p_Head) = node;
    // Without a successor the new node is the last one, which also covers an empty list.
    if (!cur) list->p_Tail = node;
    return ++list->ul_NbNodes;
}

void ARR_List_Remove(ARR_tdst_List* list, const void* value)
{
    ARR_tdst_ListNode* prev = nullptr;
    for (ARR_tdst_ListNode* n = list->p_Head; n; prev = n, n = n->p_Next)
    {
        if (n->p_Value != value) continue;
        (prev ? prev->p_Next : list->p_Head) = n->p_Next;
        // prev is null when the only node goes, so both ends become null.
        if (list->p_Tail == n) list->p_Tail = prev;
        list->ul_NbNodes--;
        ARR_FreeMem(n);
        return;
    }
}

void ARR_List_Free(ARR_tdst_List* list)
{
    for (ARR_tdst_ListNode* n = list->p_Head; n;)
    {
        ARR_tdst_ListNode* next = n->p_Next;
        ARR_FreeMem(n);
        n = next;
    }
    list->p_Head = list->p_Tail = nullptr;
    list->ul_NbNodes = 0;
}
