#pragma once
// Writes link content: link-set files, object link tables, world link-set
// lists (8-byte entries, or 4-byte keys in the speed-mode stream) and group
// record files, little- or big-endian.

#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

std::string WriteLinkSet(uint32_t rootKey, uint32_t value, bool bigEndian = false);

struct LinkEntry
{
    uint16_t flags = 0;
    uint32_t targetKey = 0xFFFFFFFFu;
    uint8_t weight = 0;
    uint16_t value = 0;
};

struct LinkTableEntry
{
    uint32_t setKey = 0xFFFFFFFFu;
    std::vector<LinkEntry> links;
};

std::string WriteLinkTable(const std::vector<LinkTableEntry>& entries, bool bigEndian = false);
std::string WriteWorldLinkSets(const std::vector<uint32_t>& setKeys, bool stream, bool bigEndian = false);
std::string WriteGroupRecord(uint32_t tableKey, uint32_t value, bool bigEndian = false);

}  // namespace contentkit
