#pragma once
// Writes sound maps files ("MAPS.SM0" and its localised twin "MAPS.LM0",
// little-endian): the 12-byte header, the map blocks (events, resources,
// extra data, submaps with their resource references and sub-block
// descriptors), the submaps' sound data and the 52-byte map descriptors.

#include "contentkit/sound/SoundBankWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace contentkit
{

struct SoundSubMap
{
    int32_t id = -1;  ///< -1: the submap fix
    /// {resource reference (bit 31 map fix, bit 30 localised, low 16 bits the
    /// index; -2 empty), offset of its data in its sub-block}
    std::vector<std::pair<uint32_t, uint32_t>> references;
    std::vector<SoundSubBlock> subBlocks;
};

struct SoundMap
{
    std::string name;  ///< at most 35 characters
    uint32_t id = 0;
    bool fix = false;
    std::vector<std::string> events;     ///< 100 bytes each
    std::vector<std::string> resources;  ///< 128 bytes each
    std::string extra;
    std::vector<SoundSubMap> subMaps;
};

std::string SoundMapsFile(const std::vector<SoundMap>& maps, uint32_t version = 10 * 65536 + 4);

}  // namespace contentkit
