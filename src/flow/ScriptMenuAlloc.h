#pragma once
// Elements of the in-game menu engine come from the engine allocator (id 2):
// a failed allocation gives null, which the pools keep as an empty slot. The
// set of destroyed elements lets survivors drop their pointers to them.

#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/memory/Allocator.h"

template <typename T, typename... Args>
T* ScriptMenu_New(Args&&... args)
{
    void* block = MEM_GetDefaultAllocator()->Malloc(uint32_t(sizeof(T)));
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template <typename T>
void ScriptMenu_Delete(T* element)
{
    if (!element) return;
    element->~T();
    MEM_Free(element);
}

/// Addresses of the elements (and label text elements) one removal destroyed.
using ScriptMenuGone = std::unordered_set<const void*>;

/// Removes from a list every entry found in gone.
template <typename List>
void ScriptMenu_ForgetIn(List& list, const ScriptMenuGone& gone)
{
    std::erase_if(list, [&](const auto* p) { return gone.count(p) != 0; });
}

template <typename T>
void ScriptMenu_Forget(T*& pointer, const ScriptMenuGone& gone)
{
    if (pointer && gone.count(pointer)) pointer = nullptr;
}
