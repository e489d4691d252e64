/*
 * Lays out a maps file as header, map blocks, sound data and map descriptors. MapBlock returns one
 * block and appends that map's sound bytes to a data string shared by all maps. The data's place
 * in the file is known only when every block is built, so SoundMapsFile collects the positions of
 * the data offsets and adds the base afterwards.
 */
#include "contentkit/sound/SoundMapsWriter.h"

#include "contentkit/frontend/FrontEndPackWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"

#include <cstring>

namespace contentkit
{
namespace
{
// The block of one map; the sub-block descriptors' file offsets count from
// the start of the data area (patched later), their positions in patches.
std::string MapBlock(const SoundMap& map, std::string* data, std::vector<uint32_t>* patches)
{
    std::string events, resources, subTable, lists;
    for (const std::string& e : map.events) events += e;
    for (const std::string& r : map.resources) resources += r;
    // Each submap takes five words, 20 bytes. List positions count from the start of this table,
    // so the first list begins at tableBytes.
    const uint32_t tableBytes = 20 * uint32_t(map.subMaps.size());
    std::vector<uint32_t> localPatches;
    for (const SoundSubMap& sub : map.subMaps)
    {
        const uint32_t refs = tableBytes + uint32_t(lists.size());
        for (const auto& [reference, offset] : sub.references)
        {
            AppendU32(&lists, reference);
            AppendU32(&lists, offset);
        }
        const uint32_t blocks = tableBytes + uint32_t(lists.size());
        for (const SoundSubBlock& b : sub.subBlocks)
        {
            AppendU32(&lists, b.kind);
            AppendU32(&lists, uint32_t(b.bytes.size()));
            AppendU32(&lists, uint32_t(b.bytes.size()));
            // Notes where the offset word is about to go, so this must come before the append
            // below.
            localPatches.push_back(uint32_t(lists.size()));
            // The size before the bytes are added is the sub-block's offset within the shared
            // data.
            AppendU32(&lists, uint32_t(data->size()));
            *data += b.bytes;
        }
        AppendU32(&subTable, uint32_t(sub.id));
        AppendU32(&subTable, refs);
        AppendU32(&subTable, uint32_t(sub.references.size()));
        AppendU32(&subTable, blocks);
        AppendU32(&subTable, uint32_t(sub.subBlocks.size()));
    }
    // The block header is nine words, 36 bytes. With two events, one resource and 10 extra bytes,
    // the resources start at 236, the extra data at 364 and the submap table at 374.
    const uint32_t eventsAt = 36, resAt = eventsAt + uint32_t(events.size());
    const uint32_t extraAt = resAt + uint32_t(resources.size()), subAt = extraAt + uint32_t(map.extra.size());
    std::string block;
    AppendU32(&block, 0);
    AppendU32(&block, eventsAt);
    AppendU32(&block, uint32_t(map.events.size()));
    AppendU32(&block, resAt);
    AppendU32(&block, uint32_t(map.resources.size()));
    AppendU32(&block, subAt);
    AppendU32(&block, uint32_t(map.subMaps.size()));
    AppendU32(&block, extraAt);
    AppendU32(&block, uint32_t(map.extra.size()));
    block += events + resources + map.extra + subTable + lists;
    // Positions were noted within lists; adding the table's place and length makes them positions
    // within the block.
    for (uint32_t p : localPatches) patches->push_back(subAt + tableBytes + p);
    return block;
}
}  // namespace

std::string SoundMapsFile(const std::vector<SoundMap>& maps, uint32_t version)
{
    std::string data, blocks;
    std::vector<uint32_t> offsets, sizes;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> patched;
    for (const SoundMap& map : maps)
    {
        std::vector<uint32_t> patches;
        const std::string block = MapBlock(map, &data, &patches);
        // File offset of the block: the 12 header bytes plus the blocks already written.
        offsets.push_back(12 + uint32_t(blocks.size()));
        sizes.push_back(uint32_t(block.size()));
        patched.push_back({uint32_t(blocks.size()), patches});
        blocks += block;
    }
    const uint32_t dataBase = 12 + uint32_t(blocks.size());
    // A data offset of 40 with a base of 500 becomes 540 in the file.
    for (const auto& [blockAt, patches] : patched)
        for (uint32_t p : patches) PokeU32(&blocks, blockAt + p, PeekU32(blocks, blockAt + p) + dataBase);
    std::string out;
    AppendU32(&out, version);
    // The map descriptors follow the data, so this sum is their file offset.
    AppendU32(&out, dataBase + uint32_t(data.size()));
    AppendU32(&out, uint32_t(maps.size()));
    out += blocks + data;
    for (size_t i = 0; i < maps.size(); ++i)
    {
        AppendU32(&out, maps[i].fix ? 1 : 0);
        AppendU32(&out, maps[i].id);
        AppendU32(&out, offsets[i]);
        AppendU32(&out, sizes[i]);
        std::string name(36, '\0');
        // At most 35 bytes are copied into the 36-byte field, so it ends in a zero.
        std::memcpy(name.data(), maps[i].name.data(), maps[i].name.size() < 35 ? maps[i].name.size() : 35);
        out += name;
    }
    return out;
}

}  // namespace contentkit
