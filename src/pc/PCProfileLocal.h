#pragma once
// Helpers shared by the profile and saved-game files of src/pc.

#include "platform/os/OSfile.h"

#include <cstdint>
#include <string>
#include <vector>

/// Reads a whole file of at most maxSize bytes; false when it cannot be
/// opened, is larger or a read falls short.
bool PCHD_ReadWholeFile(const char* path, size_t maxSize, std::vector<uint8_t>* bytes, bool* opened);
/// Writes all bytes; false on a short write.
bool PCHD_WriteAll(OS_tdst_File file, const void* data, size_t size);
