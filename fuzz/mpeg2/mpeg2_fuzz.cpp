// Feeds arbitrary bytes to the video-texture adapter as an MPEG stream read
// through its two callbacks. The first two bytes are the adapter's option
// bits; up to 12 decode calls run, the stream looping at its end.

#include <cstddef>
#include <cstdint>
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
}  // namespace

// The option bits stay; one time in three a start code goes in, otherwise
// the stream's fields change mostly in place.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (FUZZ_PlainMutation()) return LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 3 == 0) return FUZZ_MutateWithWords(data, size, maxSize, seed, kStartCodes, 2);
    return FUZZ_MutateFramed(data, size, maxSize, seed / 3, 2);
}
