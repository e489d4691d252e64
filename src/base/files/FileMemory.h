#pragma once
// Memory of the file layer. Every object and buffer of the virtual file
// system, the devices, the disk cache and the read-ahead comes from these two
// functions, so the layer moves to the engine's default allocator in one place.

#include <cstddef>

namespace ixo
{

/// Never answers null: a failure throws ixo::MemoryException.
void* FILE_Alloc(size_t size);
/// Accepts null.
void FILE_Free(void* memory);

/// Base of the layer's heap objects: their new and delete go through
/// FILE_Alloc and FILE_Free.
struct FileHeapObject
{
    static void* operator new(size_t size) { return FILE_Alloc(size); }
    static void operator delete(void* memory) { FILE_Free(memory); }
};

}  // namespace ixo
