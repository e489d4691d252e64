#pragma once
// Fixtures shared by the file-layer tests: files of known bytes and their
// virtual paths.

#include "base/files/FileManager.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <string>

namespace filestest
{

/// Byte i of every fixture file: a mix of its position, so a block read from
/// the wrong place or a slice shifted by one byte shows.
inline uint8_t PatternByte(uint64_t i)
{
    return static_cast<uint8_t>((i * 2654435761u) >> 13) ^ static_cast<uint8_t>(i);
}

inline std::string PatternBytes(uint64_t size)
{
    std::string bytes(size, '\0');
    for (uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(PatternByte(i));
    return bytes;
}

/// The virtual path of a host path ("/disks//tmp/...").
inline std::string VirtualOf(const std::string& hostPath)
{
    char out[256];
    ixo::FileManager::ToVirtualPath(hostPath.c_str(), out, sizeof(out));
    return out;
}

}  // namespace filestest
