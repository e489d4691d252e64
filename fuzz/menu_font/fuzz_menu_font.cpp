// Reads one menu pixmap font (".mft") from the input: parse, the texture
// image built from its coverage map, and text measured with its glyphs. A
// file that parses must give an image of its map's size.

#include "pc/menu/FNT_PixmapFontQuil.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

static int OneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    FNT_CPixmapFontQuil font;
    if (!font.Parse(file)) return FUZZ_NoteRefused(), 0;
    const std::vector<uint8_t> image = font.BuildImage();
    if (image.size() != 18 + size_t(font.GetMapWidth()) * font.GetMapHeight() * 4) __builtin_trap();
    std::u16string text;
    for (size_t i = 0; i < 64 && i < size; ++i) text.push_back(char16_t(data[size - 1 - i] | (i & 1) << 8));
    volatile int32_t width = font.GetTextWidth(text.c_str());
    (void)width;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

namespace
{
constexpr size_t kSizeAt = 5244, kMapAt = 5248;  // the map's width and height, then the map
}  // namespace

// After the bytes change, the map's width and height are made to fit the
// file (three times in four), so that the glyphs and words are read.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (FUZZ_PlainMutation()) return LLVMFuzzerMutate(data, size, maxSize);
    size = FUZZ_MutateFramed(data, size, maxSize, seed, 0);
    if (seed % 4 == 3 || size <= kMapAt) return size;
    const size_t room = size - kMapAt;
    size_t w = data[kSizeAt] | size_t(data[kSizeAt + 1]) << 8, h = data[kSizeAt + 2] | size_t(data[kSizeAt + 3]) << 8;
    if (w == 0 || w > FNT_CPixmapFontQuil::kMaxSide) w = 1 + w % std::min<size_t>(room, 64);
    w = std::min(w, room);
    if (h == 0 || h > FNT_CPixmapFontQuil::kMaxSide || w * h > room) h = std::max<size_t>(1, std::min<size_t>(room / w, FNT_CPixmapFontQuil::kMaxSide));
    data[kSizeAt] = uint8_t(w), data[kSizeAt + 1] = uint8_t(w >> 8);
    data[kSizeAt + 2] = uint8_t(h), data[kSizeAt + 3] = uint8_t(h >> 8);
    return size;
}
