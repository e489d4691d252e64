#pragma once
// Files and folders with the path rules of the shipped data: '\' and '/' both
// separate components, and every component is matched without regard to case
// (an exact match wins), so "sound\SOUND.big" opens "Sound/Sound.BIG".
// Every function answers an OS_ERROR_* number (0 on success).

#include <cstdint>
#include <string>
#include <vector>

enum OS_tden_Access : uint32_t
{
    OS_ACCESS_READ = 1,
    OS_ACCESS_WRITE = 2,
};

enum OS_tden_Disposition : uint32_t
{
    OS_CREATE_NEW = 1,         // fails with OS_ERROR_FILE_EXISTS when present
    OS_CREATE_ALWAYS = 2,      // creates or truncates
    OS_OPEN_EXISTING = 3,      // fails with OS_ERROR_FILE_NOT_FOUND when absent
    OS_OPEN_ALWAYS = 4,        // opens or creates
    OS_TRUNCATE_EXISTING = 5,  // opens and truncates; fails when absent
};

enum OS_tden_Seek : uint32_t
{
    OS_SEEK_BEGIN = 0,
    OS_SEEK_CURRENT = 1,
    OS_SEEK_END = 2,
};

enum : uint32_t
{
    OS_ATTRIBUTE_READONLY = 0x01,
    OS_ATTRIBUTE_DIRECTORY = 0x10,
    OS_ATTRIBUTE_NORMAL = 0x80,
    OS_INVALID_ATTRIBUTES = 0xFFFFFFFFu,
};

/// An open file; fd is -1 when closed. Plain value, closed by OS_FileClose.
struct OS_tdst_File
{
    int fd = -1;
};

/// Turns an engine path into a host path: separators become '/', and each
/// existing component is replaced by its on-disk spelling. Components that do
/// not exist are kept as written. Answers true when the whole path exists.
bool OS_ResolvePath(const char* path, std::string* hostPath);

uint32_t OS_FileOpen(const char* path, uint32_t access, uint32_t disposition, OS_tdst_File* file);
void OS_FileClose(OS_tdst_File* file);
uint32_t OS_FileRead(OS_tdst_File file, void* buffer, uint32_t length, uint32_t* done);
uint32_t OS_FileWrite(OS_tdst_File file, const void* buffer, uint32_t length, uint32_t* done);
/// Positional read that does not move the file pointer (safe across threads).
uint32_t OS_FileReadAt(OS_tdst_File file, uint64_t offset, void* buffer, uint32_t length, uint32_t* done);
/// Positional read of count pieces of length bytes each, back to back in the
/// file from offset, into count separate buffers, in as few system calls as
/// the system allows; *done is the bytes read in all (short at the end of the
/// file). Does not move the file pointer.
uint32_t OS_FileReadPiecesAt(OS_tdst_File file, uint64_t offset, uint8_t* const* buffers, uint32_t count,
                             uint32_t length, uint64_t* done);
uint32_t OS_FileSeek(OS_tdst_File file, int64_t offset, uint32_t origin, uint64_t* position);
uint32_t OS_FileSize(OS_tdst_File file, uint64_t* size);
/// Cuts or extends the file to size bytes (the file pointer does not move).
uint32_t OS_FileSetEnd(OS_tdst_File file, uint64_t size);
uint32_t OS_FileFlush(OS_tdst_File file);

uint32_t OS_DeleteFile(const char* path);
/// Replaces an existing target atomically.
uint32_t OS_RenameFile(const char* from, const char* to);
uint32_t OS_CreateDirectory(const char* path);
uint32_t OS_RemoveDirectory(const char* path);
/// OS_INVALID_ATTRIBUTES when the path does not exist.
uint32_t OS_GetFileAttributes(const char* path);
bool OS_FileExists(const char* path);

struct OS_tdst_FindData
{
    std::string name;
    uint32_t attributes = 0;
    uint64_t size = 0;
};

/// Lists the entries of a folder whose names match the last component of
/// pattern ('*' and '?' wildcards, case-insensitive), sorted by name.
/// "." and ".." are never listed.
uint32_t OS_FindFiles(const char* pattern, std::vector<OS_tdst_FindData>* found);
