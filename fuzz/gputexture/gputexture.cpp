// Fuzz target of the image file reader: any bytes either decode to levels
// of consistent sizes or are refused; decoded levels are then run through the
// box filter, as texture creation does for missing mip levels.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gpu/GPUformat.h"
#include "platform/gpu/GPUimage.h"
#include "FuzzSupport.h"

static int OneInput(const uint8_t* data, size_t size)
{
    GPU_Image image;
    std::string error;
    if (GPU_ReadImageFile(data, size, &image, &error) != GPU_OK)
        return FUZZ_NoteRefused(), 0;
    const GPU_ImageInfo& info = image.info;
    if (image.levels.size() != info.mipLevels || info.mipLevels > GPU_FullMipCount(info.width, info.height))
        abort();
    uint32_t w = info.width, h = info.height;
    for (const std::vector<uint8_t>& level : image.levels)
    {
        if (level.size() != GPU_LevelSize(info.format, w, h))
            abort();
        // Filtering large levels adds nothing but time.
        if ((size_t)w * h <= 4096 && (w > 1 || h > 1))
        {
            std::vector<uint8_t> next(GPU_LevelSize(info.format, w > 1 ? w / 2 : 1, h > 1 ? h / 2 : 1));
            if (!GPU_BoxFilterLevel(info.format, level.data(), w, h, next.data()))
                abort();
        }
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

// The image's header (its kind's size) stays most of the time and the texel
// data changes in place, so that the sizes it gives still match the file.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (FUZZ_PlainMutation()) return LLVMFuzzerMutate(data, size, maxSize);
    size_t header = 18;  // a TGA header
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) header = 128;
    else if (size >= 2 && data[0] == 'B' && data[1] == 'M') header = 54;
    if (seed % 8 == 7) return FUZZ_MutateInPlace(data, size, seed, 0, header);  // a header field now and then
    return FUZZ_MutateFramed(data, size, maxSize, seed, header);
}
