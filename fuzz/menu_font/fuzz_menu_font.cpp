// Reads one menu pixmap font (".mft") from the input: parse, the texture
// image built from its coverage map, and text measured with its glyphs. A
// file that parses must give an image of its map's size.

#include "pc/menu/FNT_PixmapFontQuil.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    FNT_CPixmapFontQuil font;
    if (!font.Parse(file)) return 0;
    const std::vector<uint8_t> image = font.BuildImage();
    if (image.size() != 18 + size_t(font.GetMapWidth()) * font.GetMapHeight() * 4) __builtin_trap();
    std::u16string text;
    for (size_t i = 0; i < 64 && i < size; ++i) text.push_back(char16_t(data[size - 1 - i] | (i & 1) << 8));
    volatile int32_t width = font.GetTextWidth(text.c_str());
    (void)width;
    return 0;
}
