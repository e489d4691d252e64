/*
 * Serialises sound banks, event records and the sound pack pair. A bank is laid out in one pass:
 * counts first, then the records, the extra data, the sub-block descriptors and the sub-block
 * bytes. Event and resource strings are joined as given, so each must already have its fixed
 * record length.
 */
#include "contentkit/sound/SoundBankWriter.h"

#include "contentkit/frontend/FrontEndPackWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"

namespace contentkit
{

std::string SoundBankFile(const SoundBank& bank)
{
    std::string out;
    AppendU32(&out, bank.version);
    AppendU32(&out, uint32_t(bank.events.size()));
    AppendU32(&out, uint32_t(bank.resources.size()));
    AppendU32(&out, uint32_t(bank.subBlocks.size()));
    AppendU32(&out, uint32_t(bank.extra.size()));
    // These two zero words bring the header to seven words, 28 bytes.
    AppendU32(&out, 0);
    AppendU32(&out, 0);
    for (const std::string& event : bank.events) out += event;
    for (const std::string& resource : bank.resources) out += resource;
    out += bank.extra;
    // The descriptors all precede the bytes, so a sub-block's position follows from the sizes
    // before it.
    for (const SoundSubBlock& sub : bank.subBlocks)
    {
        AppendU32(&out, sub.kind);
        AppendU32(&out, uint32_t(sub.bytes.size()));
    }
    for (const SoundSubBlock& sub : bank.subBlocks) out += sub.bytes;
    return out;
}

std::string SoundEventRecord(uint32_t editorId, uint32_t type, const std::map<uint32_t, uint32_t>& fields)
{
    std::string record(100, '\0');
    PokeU32(&record, 0, editorId);
    PokeU32(&record, 4, type);
    // Offsets below 8 are skipped to protect the id and type; the last field that fits starts at
    // 96.
    for (const auto& [offset, value] : fields)
        if (offset >= 8 && offset + 4 <= 100) PokeU32(&record, offset, value);
    return record;
}

std::string SoundPlayEvent(uint32_t editorId, uint32_t resource, bool placed)
{
    // This is -2.0 in 16.16, stored as 0xFFFE0000.
    const uint32_t engineDefault = uint32_t(-2 * 65536);
    return SoundEventRecord(editorId, 1,
                            {{8, resource}, {16, 65536}, {28, engineDefault}, {32, engineDefault}, {36, engineDefault},
                             {40, engineDefault}, {52, 1}, {56, 1}, {68, 1}, {76, placed ? 1u : 0u}});
}

std::string SoundPack::BuildTable() const
{
    // Entry: u32 0, u32 offset, u32 size, u32 0, u32 name length with its
    // terminator, the name and its terminator.
    std::string table;
    // Running position in BuildData's output: members of 10 and 6 bytes get offsets 0 and 10. Both
    // functions walk the same sorted map, so members must not change between the two calls.
    uint32_t offset = 0;
    for (const auto& [name, bytes] : members)
    {
        AppendU32(&table, 0);
        AppendU32(&table, offset);
        AppendU32(&table, uint32_t(bytes.size()));
        AppendU32(&table, 0);
        AppendU32(&table, uint32_t(name.size() + 1));
        table += name;
        table.push_back('\0');
        offset += uint32_t(bytes.size());
    }
    return table;
}

std::string SoundPack::BuildData() const
{
    std::string data;
    for (const auto& [name, bytes] : members) data += bytes;
    return data;
}

}  // namespace contentkit
