#pragma once
// The container's only roads to the outside. The container file is open
// twice: as a C-library-style stream (positioned reads of data records and
// tables) and as a file of the virtual file system with a read-ahead stream
// over it, which feeds the speed mode's long sequential reads from the
// device's I/O thread. Memory comes from the engine's default allocator.

#include <cstddef>
#include <cstdint>

namespace ixo
{
class FileObject;
class ReadAheadStream;
}  // namespace ixo

/// Bytes the container's read-ahead stream keeps ahead of its reader.
#define BIG_C_ReadAheadTarget 3145728u

/// An open container file with the current position of the C-library-style
/// seek/read pair, and the virtual-file-system side of the same file. Plain
/// value; closed by BIGio_Close.
struct BIG_tdst_IoFile
{
    int i_Handle = -1;        // -1 while closed
    uint64_t ull_Size = 0;    // bytes in the file, taken at open
    uint64_t ull_Pos = 0;     // position of the next BIG_fread
    ixo::FileObject* pst_VfsFile = nullptr;      // null when the file system could not open it
    ixo::ReadAheadStream* pst_Stream = nullptr;  // over pst_VfsFile; null with it
    int i_OpenerPid = 0;      // process that opened the file (its I/O threads)
    uint64_t ull_DirectPos = 0;  // next byte of a stream read without read-ahead
    uint64_t ull_DirectEnd = 0;  // end of that stream's range (0: none open)
};

/// Resolves "/exedir/" to its device and creates the process's read-ahead
/// manager over it (once; later calls do nothing).
void BIG_InitStreamer();

/// Opens path (engine path rules: '\\' or '/', any case) for reading, and the
/// same file through the virtual file system with a read-ahead stream over
/// it. False when the C-library side cannot be opened; *file stays closed
/// then. The read-ahead side is optional: without it BIGio_Stream* read the
/// file directly.
bool BIGio_Open(const char* path, BIG_tdst_IoFile* file);
void BIGio_Close(BIG_tdst_IoFile* file);
bool BIGio_IsOpen(const BIG_tdst_IoFile* file);
uint64_t BIGio_Size(const BIG_tdst_IoFile* file);
/// Reads exactly n bytes at pos. False, with nothing promised in dst, when the
/// range leaves the file or the read comes short.
bool BIGio_ReadAt(const BIG_tdst_IoFile* file, uint64_t pos, void* dst, uint32_t n);

/// Starts the stream over [start, start + length) (cut at the file's end) and
/// queues its first block reads. An open stream is closed first.
void BIGio_StreamOpen(BIG_tdst_IoFile* file, uint32_t start, uint32_t length);
/// Copies up to maximum stream bytes that have arrived into dst without
/// waiting, then queues more reads; answers how many came (0 when none has
/// arrived yet).
uint32_t BIGio_StreamRead(BIG_tdst_IoFile* file, void* dst, uint32_t maximum);
/// False once every byte of the range has been read (or the file ended), or
/// when no stream was opened.
bool BIGio_StreamIsOpen(const BIG_tdst_IoFile* file);
/// Moves the stream's end closer (never further): blocks past it are not read.
void BIGio_StreamSetEnd(BIG_tdst_IoFile* file, uint32_t end);
/// Drops what the stream has queued; it may be opened again.
void BIGio_StreamClose(BIG_tdst_IoFile* file);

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
/// Those bytes come through the same decoder and read-ahead stream as every
/// other speed-mode read, not through a second reader of the container file
/// with buffers of its own: two readers of one stream would keep two cursors
/// that a mix of calls sets out of step, and would read and decode the
/// stream's bytes twice.
int BIG_fread(void* dst, uint32_t size, BIG_tdst_IoFile* file);
/// Reads size raw bytes at pos (nothing for size 0); "fseek error" or
/// "Error while reading file" on failure.
void BIG_ReadAt(uint32_t pos, void* dst, uint32_t size);
