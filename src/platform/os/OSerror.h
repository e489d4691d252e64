#pragma once
// System error numbers of the platform layer. The engine reports them in its
// file exceptions and logs, so they keep the numbering the engine expects.

#include <cstdint>

enum : uint32_t
{
    OS_ERROR_SUCCESS = 0,
    OS_ERROR_FILE_NOT_FOUND = 2,
    OS_ERROR_PATH_NOT_FOUND = 3,
    OS_ERROR_TOO_MANY_OPEN_FILES = 4,
    OS_ERROR_ACCESS_DENIED = 5,
    OS_ERROR_INVALID_HANDLE = 6,
    OS_ERROR_NOT_ENOUGH_MEMORY = 8,
    OS_ERROR_NOT_READY = 21,
    OS_ERROR_SHARING_VIOLATION = 32,
    OS_ERROR_HANDLE_EOF = 38,
    OS_ERROR_FILE_EXISTS = 80,
    OS_ERROR_INVALID_PARAMETER = 87,
    OS_ERROR_DISK_FULL = 112,
    OS_ERROR_DIR_NOT_EMPTY = 145,
    OS_ERROR_ALREADY_EXISTS = 183,
    OS_ERROR_TIMEOUT = 1460,
    OS_ERROR_GENERIC = 31,
};

/// Maps a POSIX errno value onto the numbers above.
uint32_t OS_ErrorFromErrno(int err);
