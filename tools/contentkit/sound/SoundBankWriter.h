#pragma once
// Writes sound bank files (".SB0", little-endian): the 28-byte header, the
// 100-byte event records, the 128-byte resource records, the extra data, the
// sub-block descriptors {u32 memory kind, u32 size} and the sub-blocks.
// Also the event records and the sound pack pair the data files live in.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace contentkit
{

struct SoundSubBlock
{
    uint32_t kind = 0;  ///< 0, 1 kept; 2 freed after the resources are made
    std::string bytes;
};

struct SoundBank
{
    uint32_t version = 10 * 65536 + 4;
    std::vector<std::string> events;     ///< 100 bytes each
    std::vector<std::string> resources;  ///< 128 bytes each (SampleRecord)
    std::string extra;
    std::vector<SoundSubBlock> subBlocks;
};

std::string SoundBankFile(const SoundBank& bank);

/// An event record: editor id, type, then u32 fields by byte offset
/// (8..96); the bound flag (72) is left 0 for the loader.
std::string SoundEventRecord(uint32_t editorId, uint32_t type, const std::map<uint32_t, uint32_t>& fields);
/// A sound event (type 1) playing resource index resource: stoppable,
/// following its object, positional when placed is true, roll-off from the
/// engine default (-2 each).
std::string SoundPlayEvent(uint32_t editorId, uint32_t resource, bool placed);

/// The sound pack pair (name table and data file): members by their full
/// lower-case path ("sound/...").
struct SoundPack
{
    std::map<std::string, std::string> members;
    std::string BuildTable() const;  ///< "Sound.FAT"
    std::string BuildData() const;   ///< "Sound.BIG"
};

}  // namespace contentkit
