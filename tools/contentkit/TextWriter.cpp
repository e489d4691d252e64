/*
 * Serialises text in two forms: little-endian container files with the tables of all counted
 * languages, and stream records with one language in a chosen byte order. AddTextList and
 * TextStreamRecords drive the same stateless builders. A list names banks, a bank names the offset
 * and string tables of its entries, and an offset table indexes the string buffer built from the
 * same vector.
 */
#include "contentkit/TextWriter.h"

#include <cstring>

namespace contentkit
{
namespace
{
// Both forms share this test. An entry that fails it keeps its place in the bank file but gets no
// tables.
bool Counts(const TextLanguage& entry)
{
    return entry.offsetsKey != 0 && entry.offsetsKey != 0xFFFFFFFFu;
}

constexpr uint32_t kLabelSize = 64;
constexpr uint32_t kOffsetEntrySize = 4 + kLabelSize;
}  // namespace

std::string TextListFile(const std::vector<TextListEntry>& entries, bool bigEndian)
{
    std::string out;
    for (const TextListEntry& e : entries)
    {
        PutU32(out, e.key, bigEndian);
        std::string tag = e.tag;
        // Cuts or zero-pads the tag, so that an entry takes 8 bytes whatever the caller gave.
        tag.resize(4, '\0');
        out += tag;
    }
    return out;
}

std::string TextBankFile(const TextBank& bank, bool stream, uint32_t offsetTableSize, bool bigEndian)
{
    std::string out;
    for (const TextLanguage& l : bank.languages)
    {
        PutU32(out, l.offsetsKey, bigEndian);
        PutU32(out, 0, bigEndian);
        PutU32(out, l.stringsKey, bigEndian);
    }
    if (stream) PutU32(out, offsetTableSize, bigEndian);
    return out;
}

std::string TextStringBuffer(const std::vector<std::string>& strings)
{
    std::string out;
    for (const std::string& s : strings)
    {
        out += s;
        out += '\0';
    }
    return out;
}

std::string TextOffsetTable(const std::vector<std::string>& strings, bool stream, bool bigEndian)
{
    std::string out;
    uint32_t offset = 0;
    for (const std::string& s : strings)
    {
        PutU32(out, offset, bigEndian);
        if (!stream)
        {
            std::string label = s.substr(0, kLabelSize - 1);
            label.resize(kLabelSize, '\0');
            out += label;
        }
        // The 1 is the NUL that TextStringBuffer puts after a string: "ab" and "c" get offsets 0
        // and 3.
        offset += uint32_t(s.size() + 1);
    }
    return out;
}

const TextLanguage* TextEntryFor(const TextBank& bank, int32_t language)
{
    const TextLanguage* chosen = nullptr;
    int32_t counted = 0;
    for (const TextLanguage& l : bank.languages)
    {
        if (!Counts(l)) continue;
        // The first counted entry is the fallback until the requested one turns up. With offsets
        // keys 0, A, B, language 1 gives B, while 5 or -1 gives A.
        if (counted == 0 || counted == language) chosen = &l;
        counted++;
    }
    return chosen;
}

void AddTextList(ContainerWriter& writer, uint32_t listKey, const std::vector<TextBank>& banks)
{
    std::vector<TextListEntry> entries;
    for (const TextBank& b : banks) entries.push_back({b.key, ".txg"});
    writer.AddFile(listKey, TextListFile(entries));
    for (const TextBank& b : banks)
    {
        writer.AddFile(b.key, TextBankFile(b, false, 0));
        for (const TextLanguage& l : b.languages)
        {
            if (!Counts(l)) continue;
            writer.AddFile(l.offsetsKey, TextOffsetTable(l.strings, false));
            writer.AddFile(l.stringsKey, TextStringBuffer(l.strings));
        }
    }
}

std::vector<StreamRecord> TextStreamRecords(uint32_t listKey, const std::vector<TextBank>& banks, int32_t language,
                                            bool bigEndian)
{
    std::vector<TextListEntry> entries;
    for (const TextBank& b : banks) entries.push_back({b.key, ".txg"});
    std::vector<StreamRecord> records{{listKey, TextListFile(entries, bigEndian)}};
    for (const TextBank& b : banks)
    {
        const TextLanguage* l = TextEntryFor(b, language);
        // Uses the container's 68 bytes per string although the stream's own table has 4: three
        // strings give 204 here and a 12-byte table below.
        uint32_t size = l ? uint32_t(l->strings.size() * kOffsetEntrySize) : 0;
        records.push_back({b.key, TextBankFile(b, true, size, bigEndian)});
    }
    for (const TextBank& b : banks)
    {
        const TextLanguage* l = TextEntryFor(b, language);
        if (!l) continue;
        records.push_back({l->offsetsKey, TextOffsetTable(l->strings, true, bigEndian)});
        records.push_back({l->stringsKey, TextStringBuffer(l->strings)});
    }
    return records;
}

uint32_t TextStreamKey(uint32_t listKey, int32_t language)
{
    // Language plus one takes bits 20 to 23, so languages 0 to 14 fit; bits 24 to 27 of the list
    // key move down to 16 to 19. List 0x08001234 in language 0 gives 0xFD181234.
    return 0xFD000000u | (uint32_t(language + 1) << 20) | ((listKey >> 8) & 0xF0000u) | (listKey & 0xFFFFu);
}

}  // namespace contentkit
