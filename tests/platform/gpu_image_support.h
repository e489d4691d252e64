#pragma once
// Byte builders of small image files for the image reader tests and the
// fuzz seeds: every header field is written out here by hand, independently
// of the readers.

#include <cstdint>
#include <cstring>
#include <vector>

namespace gputest
{

using Bytes = std::vector<uint8_t>;

inline void Put(Bytes& b, size_t at, uint32_t v, int n)
{
    if (b.size() < at + n)
        b.resize(at + n);
    for (int i = 0; i < n; i++)
        b[at + i] = (uint8_t)(v >> (8 * i));
}

inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

/// A BMP: rows given in file order, each padded here to 4 bytes.
inline Bytes MakeBmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, const std::vector<uint32_t>& masks,
                     const std::vector<uint32_t>& palette, const std::vector<Bytes>& rows, uint32_t infoSize = 40)
{
    Bytes b(14 + infoSize, 0);
    b[0] = 'B', b[1] = 'M';
    Put(b, 14, infoSize, 4);
    Put(b, 18, (uint32_t)w, 4);
    Put(b, 22, (uint32_t)h, 4);
    Put(b, 26, 1, 2);
    Put(b, 28, bits, 2);
    Put(b, 30, compression, 4);
    Put(b, 46, (uint32_t)palette.size(), 4);
    for (size_t i = 0; i < masks.size(); i++)
        Put(b, 54 + 4 * i, masks[i], 4); // after a 40-byte header, or inside a longer one
    if (b.size() < 14 + infoSize)
        b.resize(14 + infoSize);
    for (uint32_t c : palette)
        Put(b, b.size(), c, 4);
    Put(b, 10, (uint32_t)b.size(), 4);
    for (Bytes r : rows)
    {
        r.resize((r.size() + 3) & ~(size_t)3);
        Append(b, r);
    }
    Put(b, 2, (uint32_t)b.size(), 4);
    return b;
}

/// A TGA with an optional identification field and colour map.
inline Bytes MakeTga(uint8_t type, uint16_t w, uint16_t h, uint8_t bits, uint8_t descriptor, const Bytes& pixels,
                     uint16_t mapFirst = 0, uint16_t mapLength = 0, uint8_t mapBits = 0, const Bytes& map = {},
                     uint8_t idLength = 0)
{
    Bytes b(18, 0);
    b[0] = idLength;
    b[1] = mapLength ? 1 : 0;
    b[2] = type;
    Put(b, 3, mapFirst, 2);
    Put(b, 5, mapLength, 2);
    b[7] = mapBits;
    Put(b, 12, w, 2);
    Put(b, 14, h, 2);
    b[16] = bits;
    b[17] = descriptor;
    b.resize(18 + idLength, 'i');
    Append(b, map);
    Append(b, pixels);
    return b;
}

enum : uint32_t { DDS_FOURCC = 0x4, DDS_RGB = 0x40, DDS_ALPHA = 0x1 };

inline uint32_t FourCC(const char* s) { return (uint32_t)s[0] | (uint32_t)s[1] << 8 | (uint32_t)s[2] << 16 | (uint32_t)s[3] << 24; }

/// A DDS with the given pixel format and level data.
inline Bytes MakeDds(uint32_t w, uint32_t h, uint32_t mips, uint32_t pfFlags, uint32_t fourCC, uint32_t bits,
                     const std::vector<uint32_t>& masks, const Bytes& data, uint32_t caps2 = 0)
{
    Bytes b(128, 0);
    memcpy(b.data(), "DDS ", 4);
    Put(b, 4, 124, 4);
    Put(b, 8, 0x1007 | (mips ? 0x20000 : 0), 4);
    Put(b, 12, h, 4);
    Put(b, 16, w, 4);
    Put(b, 28, mips, 4);
    Put(b, 76, 32, 4);
    Put(b, 80, pfFlags, 4);
    Put(b, 84, fourCC, 4);
    Put(b, 88, bits, 4);
    for (size_t i = 0; i < masks.size(); i++)
        Put(b, 92 + 4 * i, masks[i], 4);
    Put(b, 112, caps2, 4);
    Append(b, data);
    return b;
}

} // namespace gputest
