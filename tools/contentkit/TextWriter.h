#pragma once
// Writes text lists (".txg"/".bra" bank keys), text banks (one entry per
// language), offset tables and string buffers, in container form and as the
// records of a language's text stream.

#include <cstdint>
#include <string>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace contentkit
{

/// One entry of a bank file. offsetsKey 0 or 0xFFFFFFFF writes an entry that
/// the engine skips (it serves no language).
struct TextLanguage
{
    uint32_t offsetsKey = 0;
    uint32_t stringsKey = 0;
    std::vector<std::string> strings;
};

/// A bank and the tables of each of its entries.
struct TextBank
{
    uint32_t key = 0;
    std::vector<TextLanguage> languages;  ///< in language order
};

/// One entry of a text-list file.
struct TextListEntry
{
    uint32_t key;
    std::string tag = ".txg";  ///< 4 characters
};

/// A text list file: {u32 key, 4-character tag} per entry.
std::string TextListFile(const std::vector<TextListEntry>& entries, bool bigEndian = false);
/// A bank file: {offsets key, 0, strings key} per entry; the stream form
/// appends the u32 size of the container's offset-table file.
std::string TextBankFile(const TextBank& bank, bool stream, uint32_t offsetTableSize, bool bigEndian = false);
/// The strings NUL-terminated one after the other.
std::string TextStringBuffer(const std::vector<std::string>& strings);
/// The offsets of TextStringBuffer's strings; in container form each is
/// followed by a 64-byte label (the string's first 63 characters).
std::string TextOffsetTable(const std::vector<std::string>& strings, bool stream, bool bigEndian = false);

/// The entry of bank that serves language: the language-th counted entry,
/// else the first counted one; null when none counts.
const TextLanguage* TextEntryFor(const TextBank& bank, int32_t language);

/// Adds the list file under listKey (a ".txg" entry per bank), every bank
/// file and every table of every entry as container files.
void AddTextList(ContainerWriter& writer, uint32_t listKey, const std::vector<TextBank>& banks);
/// The stream records of a list in one language, in the order the engine
/// reads them: the list, its banks, then each bank's two tables.
std::vector<StreamRecord> TextStreamRecords(uint32_t listKey, const std::vector<TextBank>& banks, int32_t language,
                                            bool bigEndian = false);
/// The key of the text stream of a list in one language.
uint32_t TextStreamKey(uint32_t listKey, int32_t language);

}  // namespace contentkit
