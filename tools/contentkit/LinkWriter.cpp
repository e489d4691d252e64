/*
 * Serializes link records field by field into byte strings that are returned to the caller, with
 * two helpers applying the byte order to every multi-byte field.
 */
#include "contentkit/LinkWriter.h"

namespace contentkit
{
namespace
{
void Put32(std::string& out, uint32_t v, bool big)
{
    // The append below copies the value's in-memory bytes, so swapping only for big-endian output
    // relies on a little-endian host.
    if (big) v = __builtin_bswap32(v);
    out.append(reinterpret_cast<const char*>(&v), 4);
}

void Put16(std::string& out, uint16_t v, bool big)
{
    if (big) v = uint16_t((v >> 8) | (v << 8));
    out.append(reinterpret_cast<const char*>(&v), 2);
}
}  // namespace

std::string WriteLinkSet(uint32_t rootKey, uint32_t value, bool big)
{
    std::string out;
    Put32(out, rootKey, big);
    Put32(out, value, big);
    return out;
}

std::string WriteLinkTable(const std::vector<LinkTableEntry>& entries, bool big)
{
    std::string out;
    Put32(out, uint32_t(entries.size()), big);
    for (const LinkTableEntry& e : entries)
    {
        Put32(out, e.setKey, big);
        Put32(out, uint32_t(e.links.size()), big);
        for (const LinkEntry& l : e.links)
        {
            // Fields are appended singly, so each link takes 9 unpadded bytes (2+4+1+2); one set
            // with two links gives 4+8+18 = 30 bytes.
            Put16(out, l.flags, big);
            Put32(out, l.targetKey, big);
            out.push_back(char(l.weight));
            Put16(out, l.value, big);
        }
    }
    return out;
}

std::string WriteWorldLinkSets(const std::vector<uint32_t>& setKeys, bool stream, bool big)
{
    std::string out;
    for (uint32_t k : setKeys)
    {
        Put32(out, k, big);
        // No count is written, so length alone tells the number of keys: three keys take 24 bytes,
        // or 12 in stream form.
        if (!stream) Put32(out, 0xCDCDCDCDu, big);
    }
    return out;
}

std::string WriteGroupRecord(uint32_t tableKey, uint32_t value, bool big)
{
    std::string out;
    Put32(out, tableKey, big);
    Put32(out, value, big);
    return out;
}

}  // namespace contentkit
