// Feeds arbitrary bytes to the video-texture adapter as an MPEG stream read
// through its two callbacks. The first two bytes are the adapter's option
// bits; up to 12 decode calls run, the stream looping at its end.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "gfx/VIDmpeg.h"

namespace
{
const uint8_t* s_Data = nullptr;
size_t s_Size = 0;
size_t s_Position = 0;

int32_t Read(uint8_t* buffer)
{
    size_t count = s_Size - s_Position < 2048 ? s_Size - s_Position : 2048;
    std::memcpy(buffer, s_Data + s_Position, count);
    s_Position += count;
    return int32_t(count);
}

void Rewind()
{
    s_Position = 0;
}
}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    FUZZ_Init();
    if (size < 2) return 0;
    VID_tdst_MpegSource source{};
    source.ul_Options = uint32_t(data[0]) | uint32_t(data[1]) << 8;
    source.pfn_Read = Read;
    source.pfn_Rewind = Rewind;
    s_Data = data + 2;
    s_Size = size - 2;
    s_Position = 0;
    if (VID_MpegOpen(&source) == 0)
    {
        for (int call = 0; call < 12; call++)
        {
            VID_MpegDecodeNext();
            if (source.pul_Texels)
            {
                // Every texel of the picture is readable.
                volatile uint32_t sum = 0;
                size_t count = size_t(source.i_Width) * size_t(source.i_Height);
                for (size_t i = 0; i < count; i++) sum = sum + source.pul_Texels[i];
            }
        }
    }
    else
        FUZZ_NoteRefused();
    VID_MpegClose();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

namespace
{
// The start codes of the stream's headers, slices and packs.
const std::vector<std::string> kStartCodes = {
    std::string("\0\0\1\xB3", 4), std::string("\0\0\1\xB5", 4), std::string("\0\0\1\xB8", 4),
    std::string("\0\0\1\x00", 4), std::string("\0\0\1\x01", 4), std::string("\0\0\1\xB7", 4),
    std::string("\0\0\1\xBA", 4), std::string("\0\0\1\xE0", 4)};

/// Sequence headers and packets: a picture size of 1 to 768 each way, a
/// known aspect and frame rate and the marker bit set; each packet's length
/// runs to the next pack, system header or packet start code.
void MendStream(uint8_t* p, size_t size)
{
    std::vector<size_t> codes;  // after each start code
    for (size_t i = 0; i + 3 < size; ++i)
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) codes.push_back(i + 3);
    for (size_t k = 0; k < codes.size(); ++k)
    {
        uint8_t* at = p + codes[k];
        const size_t left = size - codes[k];
        if (at[0] == 0xB3 && left >= 8)
        {
            uint32_t width = uint32_t(at[1]) << 4 | at[2] >> 4, height = uint32_t(at[2] & 0xF) << 8 | at[3];
            if (width == 0 || width > 768) width = 1 + width % 768;
            if (height == 0 || height > 768) height = 1 + height % 768;
            at[1] = uint8_t(width >> 4);
            at[2] = uint8_t(width << 4 | height >> 8);
            at[3] = uint8_t(height);
            const uint8_t aspect = at[4] >> 4, rate = at[4] & 0xF;
            at[4] = uint8_t((aspect < 1 || aspect > 4 ? 1 + aspect % 4 : aspect) << 4 |
                            (rate < 1 || rate > 8 ? 1 + rate % 8 : rate));
            at[7] |= 0x20;
        }
        else if (at[0] >= 0xBB && left >= 3)
        {
            size_t next = size + 3;
            for (size_t j = k + 1; j < codes.size(); ++j)
                if (p[codes[j]] >= 0xB9)
                {
                    next = codes[j];
                    break;
                }
            if (next - 3 < codes[k] + 3) continue;
            const size_t length = std::min<size_t>(next - 3 - (codes[k] + 3), 0xFFFF);
            at[1] = uint8_t(length >> 8);
            at[2] = uint8_t(length);
        }
    }
}
}  // namespace

// The option bits stay; one time in three a start code goes in, otherwise
// the stream's fields change mostly in place; three times in four the
// stream's headers and packet lengths are then mended.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (FUZZ_PlainMutation()) return LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 3 == 0) size = FUZZ_MutateWithWords(data, size, maxSize, seed, kStartCodes, 2);
    else size = FUZZ_MutateFramed(data, size, maxSize, seed / 3, 2);
    if ((seed / 3) % 4 != 3 && size > 2) MendStream(data + 2, size - 2);
    return size;
}
