/*
 * Turns one sample description into its fixed-size record and its data bytes. Both functions test
 * whether encoded is empty, so the size in the record and the bytes from SampleData come from the
 * same source. For PCM that match needs 16-bit samples and whole frames.
 */
#include "contentkit/sound/SampleRecordWriter.h"

#include <cstring>

namespace contentkit
{
namespace
{
void Put32(std::string* out, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) (*out)[offset + i] = char((value >> (8 * i)) & 0xFF);
}

void Put16(std::string* out, size_t offset, uint16_t value)
{
    (*out)[offset] = char(value & 0xFF);
    (*out)[offset + 1] = char(value >> 8);
}
}  // namespace

std::string SampleData(const SoundSample& s)
{
    if (!s.encoded.empty()) return s.encoded;
    std::string out;
    for (int16_t v : s.samples)
    {
        out.push_back(char(uint16_t(v) & 0xFF));
        out.push_back(char(uint16_t(v) >> 8));
    }
    return out;
}

std::string SampleRecord(const SoundSample& s)
{
    std::string r(128, '\0');
    // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes; a zero here makes the frame count zero too.
    const uint32_t frameBytes = uint32_t(s.channels) * s.bits / 8;
    const uint32_t frames = frameBytes ? uint32_t(s.samples.size() / (s.channels ? s.channels : 1)) : 0;
    // With 1000 frames and a loop start of 200, a zero loopFrames becomes 800. The start must not
    // exceed the frame count, as the subtraction is unsigned.
    const uint32_t loopFrames = s.loops ? (s.loopFrames ? s.loopFrames : frames - s.loopStartFrame) : 0;
    Put32(&r, 0, s.editorId);
    Put32(&r, 4, 1);
    Put32(&r, 8, s.encoded.empty() ? frames * frameBytes : uint32_t(s.encoded.size()));
    Put32(&r, 16, s.dataOffset);
    Put32(&r, 20, uint32_t(s.volumeOffset));
    Put32(&r, 24, s.pan);
    Put32(&r, 28, s.reverb);
    Put32(&r, 32, s.positional);
    Put32(&r, 36, s.streamed);
    Put32(&r, 40, s.loops);
    Put32(&r, 44, s.softwareMixed);
    // A looping sample stores the part before its loop here; a one-shot stores its full length.
    Put32(&r, 48, s.loops ? s.loopStartFrame : frames);
    Put32(&r, 52, (s.loops ? s.loopStartFrame : frames) * frameBytes);
    Put32(&r, 56, loopFrames);
    Put32(&r, 60, loopFrames * frameBytes);
    Put32(&r, 64, s.rate * frameBytes);
    Put32(&r, 68, s.rate);
    Put16(&r, 72, s.bits);
    Put16(&r, 74, s.channels);
    Put32(&r, 76, s.decoderType ? s.decoderType : s.softwareMixed ? 1 : 0);
    // Stopping at 39 bytes leaves byte 119 zero as the terminator.
    std::memcpy(&r[80], s.fileName.data(), s.fileName.size() < 39 ? s.fileName.size() : 39);
    Put32(&r, 120, uint32_t(s.premadePairs));
    Put32(&r, 124, uint32_t(s.voiceLimit));
    return r;
}

}  // namespace contentkit
