/*
 * Gives the container positioned reads, a sequential stream and memory blocks. BIGio_Open takes a
 * native handle and tries to add a read-ahead stream over the same path. The stream functions use
 * read-ahead when ReadAheadOf finds it usable, and otherwise read directly between ull_DirectPos
 * and ull_DirectEnd. BIG_fseek and BIG_fread keep their own position, ull_Pos, apart from that
 * range. BIGio_StreamOpen sets the range and so comes before stream reads.
 */
#include "sdk/BIGfiles/BIGio.h"

#include "base/core/Exception.h"
#include "base/files/FileManager.h"
#include "base/files/ReadAheadStream.h"
#include "base/memory/Allocator.h"
#include "platform/os/OSfile.h"
#include "platform/os/OSprocess.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/ERRors/ERRlog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

using ixo::FileManager;
using ixo::FileMount;
using ixo::ReadAheadManager;

namespace
{
// The file-system side of the container: the native path made absolute and
// virtual, opened for reading, with the read-ahead stream over it. Failure
// leaves both null; the stream then reads the file directly.
void OpenVirtual(const char* path, BIG_tdst_IoFile* file)
{
    std::string native;
    OS_ResolvePath(path, &native);
    // A relative path is put behind the current folder: data.bin in /games becomes
    // /games/data.bin.
    if (native.empty() || native[0] != '/')
    {
        std::string folder = OS_GetCurrentFolder();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        native = folder + native;
    }
    if (native.size() > 256) return;
    char virtualPath[256];
    FileManager::ToVirtualPath(native.c_str(), virtualPath, sizeof(virtualPath));
    try
    {
        file->pst_VfsFile = FileManager::GetInstance()->Open(virtualPath, ixo::FILE_OPEN_READ | ixo::FILE_OPEN_EXISTING);
    }
    catch (const ixo::Exception&)
    {
        return;
    }
    BIG_InitStreamer();
    file->pst_Stream = ixo::ReadAheadStream_Create(file->pst_VfsFile, BIG_C_ReadAheadTarget);
}

// The read-ahead stream of the file, when it has one and the process that
// opened the file is this one (a forked child reads its copy directly).
ReadAheadManager* ReadAheadOf(const BIG_tdst_IoFile* file)
{
    if (!file->pst_Stream || file->i_OpenerPid != int(getpid())) return nullptr;
    return ixo::ReadAhead_GetManager();
}
}  // namespace

void BIG_InitStreamer()
{
    // One manager serves all files, so later opens end here.
    if (ixo::ReadAhead_GetManager()) return;
    FileMount* mount = nullptr;
    if (FileManager::GetInstance()->FindMount("/exedir/", &mount) != FileManager::FM_OK) return;
    // For a link mount, the device is looked up on the mount it points to.
    FileMount* deviceMount = mount->m_lKind == FileMount::KIND_LINK ? mount->m_pDeviceMount : mount;
    if (deviceMount && deviceMount->m_pDevice) ixo::ReadAhead_Create(deviceMount->m_pDevice);
    mount->Release();
}

bool BIGio_Open(const char* path, BIG_tdst_IoFile* file)
{
    *file = BIG_tdst_IoFile{};
    OS_tdst_File os;
    if (OS_FileOpen(path, OS_ACCESS_READ, OS_OPEN_EXISTING, &os) != 0) return false;
    uint64_t size = 0;
    if (OS_FileSize(os, &size) != 0)
    {
        OS_FileClose(&os);
        return false;
    }
    file->i_Handle = os.fd;
    file->ull_Size = size;
    file->i_OpenerPid = int(getpid());
    // Read-ahead is optional: the handle, size and process id are already stored, and the open
    // succeeds even when no stream comes of this.
    OpenVirtual(path, file);
    return true;
}

void BIGio_Close(BIG_tdst_IoFile* file)
{
    // Works from the top down: the stream is closed in its manager, then destroyed, and after that
    // the file beneath it is deleted.
    BIGio_StreamClose(file);
    if (file->pst_Stream) ixo::ReadAheadStream_Destroy(file->pst_Stream);
    delete file->pst_VfsFile;
    if (file->i_Handle >= 0)
    {
        OS_tdst_File os;
        os.fd = file->i_Handle;
        OS_FileClose(&os);
    }
    *file = BIG_tdst_IoFile{};
}

bool BIGio_IsOpen(const BIG_tdst_IoFile* file)
{
    return file->i_Handle >= 0;
}

uint64_t BIGio_Size(const BIG_tdst_IoFile* file)
{
    return file->ull_Size;
}

bool BIGio_ReadAt(const BIG_tdst_IoFile* file, uint64_t pos, void* dst, uint32_t n)
{
    // Comparing n with the bytes left avoids the overflow of pos + n, and testing pos first keeps
    // the subtraction from wrapping. At size 100 and pos 90, 10 bytes pass and 11 fail.
    if (file->i_Handle < 0 || pos > file->ull_Size || n > file->ull_Size - pos) return false;
    if (n == 0) return true;
    OS_tdst_File os;
    os.fd = file->i_Handle;
    uint32_t done = 0;
    // A short read counts as a failure.
    return OS_FileReadAt(os, pos, dst, n, &done) == 0 && done == n;
}

void BIGio_StreamOpen(BIG_tdst_IoFile* file, uint32_t start, uint32_t length)
{
    BIGio_StreamClose(file);
    // The direct range is set even when read-ahead is used. In a file of 1000 bytes, start 900 and
    // length 300 give 900 to 1000.
    file->ull_DirectPos = std::min<uint64_t>(start, file->ull_Size);
    file->ull_DirectEnd = std::min<uint64_t>(uint64_t(start) + length, file->ull_Size);
    if (ReadAheadManager* manager = ReadAheadOf(file))
    {
        manager->Open(file->pst_Stream, start, length);
        manager->Pump();
    }
}

uint32_t BIGio_StreamRead(BIG_tdst_IoFile* file, void* dst, uint32_t maximum)
{
    if (ReadAheadManager* manager = ReadAheadOf(file))
    {
        uint32_t got = manager->Read(file->pst_Stream, maximum, dst);
        manager->Pump();
        return got;
    }
    // The subtraction cannot wrap because the stream functions keep ull_DirectEnd at or above
    // ull_DirectPos. An answer of 0 means the range is used up or the read failed.
    uint32_t n = uint32_t(std::min<uint64_t>(maximum, file->ull_DirectEnd - file->ull_DirectPos));
    if (!BIGio_ReadAt(file, file->ull_DirectPos, dst, n)) return 0;
    file->ull_DirectPos += n;
    return n;
}

bool BIGio_StreamIsOpen(const BIG_tdst_IoFile* file)
{
    if (ReadAheadOf(file)) return file->pst_Stream->IsOpen();
    // Without read-ahead, open means that bytes are left in the range.
    return file->ull_DirectPos < file->ull_DirectEnd;
}

void BIGio_StreamSetEnd(BIG_tdst_IoFile* file, uint32_t end)
{
    // The direct end only moves back, and no further than the read position: at position 500 with
    // end 800, a new end of 300 becomes 500.
    if (end < file->ull_DirectEnd) file->ull_DirectEnd = std::max<uint64_t>(end, file->ull_DirectPos);
    if (ReadAheadManager* manager = ReadAheadOf(file)) manager->SetEnd(file->pst_Stream, end);
}

void BIGio_StreamClose(BIG_tdst_IoFile* file)
{
    file->ull_DirectPos = file->ull_DirectEnd = 0;
    if (ReadAheadManager* manager = ReadAheadOf(file)) manager->Close(file->pst_Stream);
}

void* BIGio_Alloc(size_t size)
{
    // A larger size would be cut to 32 bits and give a block that is too small.
    if (size > 0xFFFFFFFFu) return nullptr;
    return MEM_GetDefaultAllocator()->Malloc(uint32_t(size ? size : 1));
}

void* BIGio_Realloc(void* block, size_t size)
{
    // A refused size leaves the old block untouched and still owned by the caller.
    if (size > 0xFFFFFFFFu) return nullptr;
    return MEM_GetDefaultAllocator()->Realloc(block, uint32_t(size ? size : 1));
}

void BIGio_Free(void* block)
{
    MEM_Free(block);
}

int BIG_fseek(BIG_tdst_IoFile* file, int64_t offset, int origin)
{
    // Origin 0 counts from the start, 1 from the current position and any other value from the
    // end. Positions past the end are accepted here and refused by the next read.
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(file->ull_Pos) : int64_t(file->ull_Size);
    if (file->i_Handle < 0 || offset < -base) return -1;
    file->ull_Pos = uint64_t(base + offset);
    return 0;
}

int BIG_fread(void* dst, uint32_t size, BIG_tdst_IoFile* file)
{
    // In speed mode the bytes come from the speed-mode stream, and ull_Pos is neither used nor
    // moved. A null dst skips the copy.
    if (BIG_IsSpeedModeActive())
    {
        const uint8_t* src = BIG_SpeedMode_GetBytes(size);
        if (dst && size) std::memcpy(dst, src, size);
        return 1;
    }
    // A failed read leaves the position where it was.
    if (!BIGio_ReadAt(file, file->ull_Pos, dst, size)) return 0;
    file->ull_Pos += size;
    return 1;
}

void BIG_ReadAt(uint32_t pos, void* dst, uint32_t size)
{
    if (size == 0) return;
    // Leaves ull_Pos at pos rather than after the data, since BIGio_ReadAt does not move it.
    if (BIG_fseek(&BIG_gst.h_CLibFileHandle, pos, 0) != 0)
        ERR_ReportFatal(0, __FILE__, __LINE__, "0", "fseek error", BIG_gst.asz_Path, 1);
    if (!BIGio_ReadAt(&BIG_gst.h_CLibFileHandle, pos, dst, size))
        ERR_ReportFatal(0, __FILE__, __LINE__, "0", "Error while reading file", BIG_gst.asz_Path, 1);
}
