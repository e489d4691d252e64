#pragma once
// Writes sound project files (".SP0", little-endian): the 160-byte header
// and, right after it, the block holding the reverb presets, the MultiTrack
// channels, the bank sets with their entries and the SndToc. Every field can
// be set, so tests can also write damaged projects.

#include "contentkit/sound/ReverbPresetWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

struct SoundBankSet
{
    std::string name;                 ///< at most 35 characters, e.g. "0x00d00001"
    std::vector<std::string> banks;   ///< bank names, at most 10 characters each
};

struct SoundTocEntry
{
    std::string name;  ///< data file name, at most 39 characters
    bool localised = false;
};

struct SoundMttChannel
{
    std::string name;
    uint32_t id = 0;
};

struct SoundProject
{
    uint32_t version = 10 * 65536 + 4;
    std::string loadMode = "BANK";       ///< "MAP " or "BANK" (8 bytes at most)
    bool localised = false;
    std::array<uint32_t, 5> values = {0, 4, 0, 0, 0};  ///< project values 1..5
    std::vector<SoundReverbPreset> presets;  ///< one 236-byte record each
    std::vector<SoundMttChannel> channels;
    std::vector<SoundBankSet> bankSets;
    std::vector<SoundTocEntry> toc;
    bool withToc = true;                 ///< the SndToc presence word
    std::array<int32_t, 6> fadeDurations = {0, 0, 0, 0, 0, 0};  ///< 16.16 seconds
    std::array<int32_t, 6> fadeCurves = {0, 0, 0, 0, 0, 0};
    std::array<int32_t, 4> rollOff = {65536, -65536, -65536, -65536};  ///< 16.16
};

/// The SndToc bucket of a name (the engine's key); -1 for a name it cannot key.
using SoundTocKey = int32_t (*)(const char* name);

/// The project file. key: the SndToc key function that places the entries.
std::string SoundProjectFile(const SoundProject& project, SoundTocKey key);

/// Header field offsets, for tests that damage a written project.
enum SoundProjectField : uint32_t
{
    kProjectBlockOffset = 32,
    kProjectBlockSize = 36,
    kProjectPresetOffset = 44,
    kProjectPresetCount = 48,
    kProjectSetOffset = 60,
    kProjectSetCount = 64,
    kProjectTocPresent = 68,
    kProjectTocOffset = 72,
};

/// Overwrites the little-endian u32 at offset.
void PokeU32(std::string* bytes, uint32_t offset, uint32_t value);
uint32_t PeekU32(const std::string& bytes, uint32_t offset);

}  // namespace contentkit
