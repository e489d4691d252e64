#include "sdk/BIGfiles/BIGio.h"

#include "platform/os/OSfile.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/ERRors/ERRlog.h"

#include <cstdlib>
#include <cstring>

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
    return true;
}

void BIGio_Close(BIG_tdst_IoFile* file)
{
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
    if (file->i_Handle < 0 || pos > file->ull_Size || n > file->ull_Size - pos) return false;
    if (n == 0) return true;
    OS_tdst_File os;
    os.fd = file->i_Handle;
    uint32_t done = 0;
    return OS_FileReadAt(os, pos, dst, n, &done) == 0 && done == n;
}

void* BIGio_Alloc(size_t size)
{
    return std::malloc(size ? size : 1);
}

void* BIGio_Realloc(void* block, size_t size)
{
    return std::realloc(block, size ? size : 1);
}

void BIGio_Free(void* block)
{
    std::free(block);
}

int BIG_fseek(BIG_tdst_IoFile* file, int64_t offset, int origin)
{
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(file->ull_Pos) : int64_t(file->ull_Size);
    if (file->i_Handle < 0 || offset < -base) return -1;
    file->ull_Pos = uint64_t(base + offset);
    return 0;
}

int BIG_fread(void* dst, uint32_t size, BIG_tdst_IoFile* file)
{
    if (BIG_IsSpeedModeActive())
    {
        const uint8_t* src = BIG_SpeedMode_GetBytes(size);
        if (dst && size) std::memcpy(dst, src, size);
        return 1;
    }
    if (!BIGio_ReadAt(file, file->ull_Pos, dst, size)) return 0;
    file->ull_Pos += size;
    return 1;
}

void BIG_ReadAt(uint32_t pos, void* dst, uint32_t size)
{
    if (size == 0) return;
    if (BIG_fseek(&BIG_gst.h_CLibFileHandle, pos, 0) != 0)
        ERR_ReportFatal(0, __FILE__, __LINE__, "0", "fseek error", BIG_gst.asz_Path, 1);
    if (!BIGio_ReadAt(&BIG_gst.h_CLibFileHandle, pos, dst, size))
        ERR_ReportFatal(0, __FILE__, __LINE__, "0", "Error while reading file", BIG_gst.asz_Path, 1);
}
