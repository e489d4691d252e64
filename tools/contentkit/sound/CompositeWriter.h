#pragma once
// Writes the 128-byte records of composite sound resources (sequence 4,
// switch 8, random 10, theme 12, MultiLayer 14) and appends the tables they
// point to to a bank's extra data. Entries name resources by their index in
// the bank.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace contentkit
{

struct SoundSequence
{
    uint32_t editorId = 0;
    std::vector<uint32_t> entries;
    bool loops = false;
    uint32_t loopStart = 0, loopEnd = 0, loopCount = 0;  ///< loop count 0: endless
    int32_t volumeOffset = 0;                            ///< 16.16 dB
};

struct SoundSwitch
{
    uint32_t editorId = 0;
    std::vector<std::pair<uint32_t, int32_t>> entries;  ///< {resource, match value}
    uint32_t paramIndex = 0;                            ///< which switch value
    int32_t defaultValue = -1;
    bool reevaluate = false;
    int32_t volumeOffset = 0;
};

struct SoundRandomEntry
{
    uint32_t resource = 0;
    int32_t weight = 0;  ///< 16.16 probability
    bool repeat = false;
};

struct SoundRandom
{
    uint32_t editorId = 0;
    std::vector<SoundRandomEntry> entries;
    int32_t silence = 0;  ///< 16.16 probability
    bool silenceRepeat = false;
    int32_t volumeOffset = 0;
};

struct SoundLayerCurve
{
    uint32_t target = 0;  ///< 0 volume (16.16 dB), 1 pitch (16.16 factor), 2 pan (0..128)
    uint32_t param = 0;   ///< parameter id 0..31
    std::vector<std::pair<int32_t, int32_t>> points;  ///< {parameter value, result}
};

struct SoundLayer
{
    uint32_t resource = 0;
    int32_t switchBit = -1;  ///< -1: always on
    bool invert = false;
    std::vector<SoundLayerCurve> curves;
};

struct SoundMultiLayer
{
    uint32_t editorId = 0;
    std::vector<SoundLayer> layers;
    int32_t volumeOffset = 0;
};

struct SoundThemePart
{
    uint32_t resource = 0;
    bool loopGroup = false;
    bool groupEnd = false;
    uint32_t repeat = 1;
};

struct SoundTheme
{
    uint32_t editorId = 0;
    std::vector<SoundThemePart> parts;
    bool hasEnd = false;
    SoundThemePart end;       ///< the transition part
    uint32_t startIndex = 0;  ///< where a looping playlist resumes
    bool playOnce = false;
    uint32_t trackMask = 0;
    uint32_t mode = 0;                          ///< 3: aligned switch
    int32_t fade1 = -65536, curve1 = 0;         ///< 16.16 s; -1.0 the project's default
    int32_t fade2 = -65536, curve2 = 0;
    bool immediate = false;
    int32_t volumeOffset = 0;
};

std::string SequenceRecord(const SoundSequence& s, std::string* extra);
std::string SwitchRecord(const SoundSwitch& s, std::string* extra);
std::string RandomRecord(const SoundRandom& r, std::string* extra);
std::string MultiLayerRecord(const SoundMultiLayer& m, std::string* extra);
std::string ThemeRecord(const SoundTheme& t, std::string* extra);

}  // namespace contentkit
