#pragma once
// Writes the 128-byte resource records of sound samples as bank and map
// files hold them (little-endian), with their 16-bit PCM data: the loop, the
// 3-D, pan, reverb and software-mixing flags, the voice limit and the number
// of buffer pairs made in advance.

#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

struct SoundSample
{
    uint32_t editorId = 0;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint16_t channels = 1;
    std::vector<int16_t> samples;  ///< interleaved frames
    bool loops = false;
    uint32_t loopStartFrame = 0;   ///< with loops
    uint32_t loopFrames = 0;       ///< with loops; 0: to the end
    bool pan = true;
    bool reverb = false;
    bool positional = false;       ///< the 3-D flag
    bool streamed = false;
    bool softwareMixed = false;
    int32_t volumeOffset = 0;      ///< 16.16 dB
    int32_t premadePairs = 0;
    int32_t voiceLimit = -1;
    std::string fileName;          ///< at most 39 characters
    uint32_t dataOffset = 0;       ///< of the data in its block or file
    uint32_t decoderType = 0;      ///< 0: PCM (1) when software-mixed; 2 ADPCM, 3 IMA-ADPCM
    std::string encoded;           ///< the stored data of a compressed sample (samples stay the PCM)
};

/// The 128-byte record of a sample (resource type 1).
std::string SampleRecord(const SoundSample& sample);
/// The sample's data bytes (16-bit little-endian).
std::string SampleData(const SoundSample& sample);

}  // namespace contentkit
