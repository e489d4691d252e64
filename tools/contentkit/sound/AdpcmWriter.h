#pragma once
// Encoders of the two compressed sample formats the sound engine decodes:
// IMA-ADPCM (version 5; decoder type 3) and the engine's own ADPCM
// (version 8; decoder type 2). Each code is chosen by running the engine's
// own decoding step on every candidate and keeping the closest, so the
// encoder's idea of the signal never drifts from the decoder's.

#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

struct ImaAdpcmSound
{
    std::vector<int16_t> samples;  ///< interleaved frames, at least 10
    uint16_t channels = 1;         ///< 1 or 2
    uint32_t version = 5;          ///< other values make a damaged file
};

/// The 28-byte header, the 10 raw frames and the codes; a mono sound whose
/// coded part is odd keeps its last sample as the final sample.
std::string ImaAdpcmData(const ImaAdpcmSound& sound);

struct AdpcmSound
{
    std::vector<int16_t> samples;    ///< interleaved frames
    uint32_t channels = 1;           ///< 1, 2, 4 or 6
    uint32_t mode = 1;               ///< 1: 4-bit codes; 3 (or another): 6-bit codes
    uint32_t blockFrames = 64;       ///< frames per block
    uint32_t blocksPerRecord = 4;    ///< 0: no state records
    uint32_t version = 8;
    uint32_t joint = 0;
};

/// The lead-in, the 48-byte header, the blocks and the state records. The
/// last block is padded (repeating the last frame) to whole code words.
std::string AdpcmData(const AdpcmSound& sound);
/// Frames the decoder delivers for sound (after the padding).
uint32_t AdpcmFrames(const AdpcmSound& sound);

}  // namespace contentkit
