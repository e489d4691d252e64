#pragma once
// Where game objects and their sub-records get their memory: the engine's
// default allocator. Blocks are handed out zero-filled; a failed allocation
// raises ixo::MemoryException ("There is not enough memory!").

#include <cstdint>

/// A zero-filled block of size bytes.
void* OBJ_p_Alloc(uint32_t size);
/// Resizes block (null: a new block) to newSize bytes; bytes past oldSize are
/// zero-filled. The block may move.
void* OBJ_p_Resize(void* block, uint32_t oldSize, uint32_t newSize);
/// Frees a block through the allocator that owns it; null is ignored.
void OBJ_Free(void* block);

/// Typed helpers over the two above.
template <typename T>
T* OBJ_New()
{
    return static_cast<T*>(OBJ_p_Alloc(sizeof(T)));
}
