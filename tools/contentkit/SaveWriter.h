#pragma once
// Writes the data block of a saved game: the AI save buffer of 36,220 bytes
// (header words, the packed saved variables, the factory size word and the
// stored factory records), little-endian as the game writes it. Overrides
// make damaged buffers for the tests and the fuzz seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

struct AiSaveRecord
{
    uint32_t key = 0;
    uint32_t values[7] = {0, 0, 0, 0, 0, 0, 0};
    uint8_t flag = 0;
};

struct AiSave
{
    uint32_t savePoint = 0;
    uint32_t playTime = 0;
    uint32_t value = 0;
    uint32_t version = 0x000500C8u;
    std::string variables;              ///< packed bytes of the variable area (at most 200)
    std::vector<AiSaveRecord> records;  ///< at most 1,000
    int64_t factorySize = -1;           ///< override of the size word (else count x 36), for bad buffers
};

/// The 36,220 bytes of the buffer.
std::string WriteAiSave(const AiSave& save);

/// Appends a 32-bit little-endian word (for building the variable area).
void AppendSaveWord(std::string& out, uint32_t word);

}  // namespace contentkit
