#pragma once
// The container's only roads to the outside: one small file interface (open by
// name, size, read N bytes at an offset, close) and one memory helper. Every
// container and loader read goes through them, so moving the container onto
// the virtual file system's read-ahead stream, or its buffers onto the engine
// allocators, is a change in BIGio.cpp alone.

#include <cstddef>
#include <cstdint>

/// An open container file with the current position of the C-library-style
/// seek/read pair. Plain value; closed by BIGio_Close.
struct BIG_tdst_IoFile
{
    int i_Handle = -1;        // -1 while closed
    uint64_t ull_Size = 0;    // bytes in the file, taken at open
    uint64_t ull_Pos = 0;     // position of the next BIG_fread
};

/// Opens path (engine path rules: '\' or '/', any case) for reading. False when
/// it cannot be opened; *file stays closed then.
bool BIGio_Open(const char* path, BIG_tdst_IoFile* file);
void BIGio_Close(BIG_tdst_IoFile* file);
bool BIGio_IsOpen(const BIG_tdst_IoFile* file);
uint64_t BIGio_Size(const BIG_tdst_IoFile* file);
/// Reads exactly n bytes at pos. False, with nothing promised in dst, when the
/// range leaves the file or the read comes short.
bool BIGio_ReadAt(const BIG_tdst_IoFile* file, uint64_t pos, void* dst, uint32_t n);

/// Memory of the container and the loader (the engine's default allocator).
/// Null on failure; callers report it. BIGio_Free accepts null.
void* BIGio_Alloc(size_t size);
void* BIGio_Realloc(void* block, size_t size);
void BIGio_Free(void* block);

/// Seeks the container's position (origin 0 begin, 1 current, 2 end); 0 on
/// success. A position past the end is allowed: the next read then fails.
int BIG_fseek(BIG_tdst_IoFile* file, int64_t offset, int origin);
/// Reads size bytes at the current position and moves past them: 1 when all
/// came, 0 otherwise. In speed mode it takes the next size bytes of the
/// current stream instead (dst may then be null: the bytes are skipped).
int BIG_fread(void* dst, uint32_t size, BIG_tdst_IoFile* file);
/// Reads size raw bytes at pos (nothing for size 0); "fseek error" or
/// "Error while reading file" on failure.
void BIG_ReadAt(uint32_t pos, void* dst, uint32_t size);
