/*
 * Turns a grid's cells into run-length coded groups and writes the files that refer to them.
 * BuildCellData cuts the cells into square groups, codes each with EncodeGridGroup and records the
 * block offsets in the grid's groupTable. WriteGridFile copies that table out, so BuildCellData
 * has to run first on the same grid.
 */
#include "contentkit/GridWriter.h"

#include <cstring>

namespace contentkit
{
namespace
{
// Swapping only for big relies on a little-endian host, as Put16 does too.
void Put32(std::string& out, uint32_t v, bool big)
{
    if (big) v = __builtin_bswap32(v);
    out.append(reinterpret_cast<const char*>(&v), 4);
}

void Put16(std::string& out, uint16_t v, bool big)
{
    if (big) v = uint16_t((v >> 8) | (v << 8));
    out.append(reinterpret_cast<const char*>(&v), 2);
}

void PutF(std::string& out, float f, bool big)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(out, u, big);
}
}  // namespace

std::string GridGroupFile(const std::vector<GridGroupEntry>& entries, bool bigEndian)
{
    std::string out;
    for (const GridGroupEntry& e : entries)
    {
        Put32(out, e.key, bigEndian);
        uint32_t ext = 0;
        // The first character lands in the lowest byte, so a big-endian file holds ".gri" as
        // "irg.". Shorter extensions are filled with zeros and longer ones cut to four.
        std::memcpy(&ext, e.extension.data(), e.extension.size() < 4 ? e.extension.size() : 4);
        Put32(out, ext, bigEndian);
    }
    return out;
}

std::string WriteGridFile(const GridFile& g, const CollisionForm& form)
{
    const bool big = form.bigEndian, full = !form.stream;
    std::string out;
    if (full) Put32(out, 0x11111111u, big), Put32(out, 0x22222222u, big);
    Put32(out, g.cellDataKey, big);
    if (full) Put32(out, 0x33333333u, big), Put32(out, 0x44444444u, big);
    PutF(out, g.height, big);
    PutF(out, g.originX, big);
    PutF(out, g.originY, big);
    PutF(out, g.windowOriginX, big);
    PutF(out, g.windowOriginY, big);
    for (int16_t v : {g.groupsX, g.groupsY, g.windowW, g.windowH, g.windowOffsetX, g.windowOffsetY})
        Put16(out, uint16_t(v), big);
    out.push_back(char(g.groupSize));
    // With these seven filler bytes the full form's table starts at byte 60, on a word boundary;
    // the stream form's starts at 37.
    if (full) Put32(out, 0x55555555u, big), out.append("\x66\x66\x66", 3);
    for (uint32_t v : g.groupTable) Put32(out, v, big);
    return out;
}

std::string EncodeGridGroup(const std::vector<uint8_t>& cells)
{
    std::string code;
    size_t i = 0;
    bool allZero = true;
    while (i < cells.size())
    {
        const uint8_t v = cells[i];
        // Runs stop at 65535, the most a 16-bit count holds; a longer one continues as a new code.
        size_t n = 1;
        while (i + n < cells.size() && cells[i + n] == v && n < 65535) ++n;
        if (v) allZero = false;
        // Literals stay below 64 so that they never look like a code byte. Five 3s give C5 03,
        // seventy give 80 46 03, three hundred give 40 2C 01 03, and a single 200 needs 80 01 C8.
        if (n == 1 && v < 64) code.push_back(char(v));
        else if (n < 64 && v < 64) code.push_back(char(0xC0 | n)), code.push_back(char(v));
        else if (n <= 255) code.push_back(char(0x80)), code.push_back(char(n)), code.push_back(char(v));
        else code.push_back(char(0x40)), Put16(code, uint16_t(n), false), code.push_back(char(v));
        i += n;
    }
    if (allZero) return {};
    std::string out;
    // The length counts its own four bytes: 64 cells of value 1 code to 80 40 01, so the word is
    // 7.
    Put32(out, uint32_t(code.size() + 4), false);
    return out + code;
}

std::string BuildCellData(GridFile& g, const std::vector<uint8_t>& cells, bool bigEndian)
{
    const size_t gs = g.groupSize, w = size_t(g.groupsX) * gs;
    std::string data;
    g.groupTable.assign(size_t(g.groupsX) * size_t(g.groupsY), 0xFFFFFFFFu);
    for (int gy = 0; gy < g.groupsY; ++gy)
        for (int gx = 0; gx < g.groupsX; ++gx)
        {
            std::vector<uint8_t> group;
            // With groupSize 8 and two groups per row, w is 16, and cell x 2, y 1 of the second
            // group is cells[16 + 8 + 2] = cells[26].
            for (size_t y = 0; y < gs; ++y)
                for (size_t x = 0; x < gs; ++x) group.push_back(cells[(gy * gs + y) * w + gx * gs + x]);
            std::string block = EncodeGridGroup(group);
            if (block.empty()) continue;
            // The codes are walked one at a time because a value byte may itself be 0x40. Only the
            // 0x40 code has a two-byte count to swap.
            if (bigEndian)
            {
                for (size_t i = 4; i < block.size();)
                {
                    const uint8_t c = uint8_t(block[i]);
                    if (c == 0x80) i += 3;
                    else if (c == 0x40) std::swap(block[i + 1], block[i + 2]), i += 4;
                    else if (c >= 0xC0) i += 2;
                    else i += 1;
                }
                std::swap(block[0], block[3]);
                std::swap(block[1], block[2]);
            }
            // Taken before the block is appended, so it is the block's start. Skipped all-zero
            // groups keep 0xFFFFFFFF.
            g.groupTable[size_t(gy) * size_t(g.groupsX) + size_t(gx)] = uint32_t(data.size());
            data += block;
        }
    return data;
}

}  // namespace contentkit
