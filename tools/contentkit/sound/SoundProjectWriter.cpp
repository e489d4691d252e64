/*
 * Writes a sound project as a fixed header followed by one variable block. SoundProjectFile builds
 * the block first and notes where each section starts, because the header stores those offsets and
 * the block's size. PokeU32 and PeekU32 are the little-endian accessors the other sound writers
 * share.
 */
#include "contentkit/sound/SoundProjectWriter.h"

#include "contentkit/frontend/FrontEndPackWriter.h"

#include <cstring>

namespace contentkit
{
namespace
{
// Appends a zero-padded field of exactly the given width, cutting longer text so that a terminator
// remains. The width must be at least 1.
void AppendText(std::string* out, const std::string& text, size_t bytes)
{
    std::string field(bytes, '\0');
    std::memcpy(field.data(), text.data(), text.size() < bytes - 1 ? text.size() : bytes - 1);
    *out += field;
}

std::string TocBlock(const SoundProject& project, SoundTocKey key)
{
    // The buckets point into project.toc and keep its order within each bucket.
    std::vector<std::vector<const SoundTocEntry*>> buckets(256);
    for (const SoundTocEntry& entry : project.toc)
    {
        // Entries whose key falls outside 0 to 255, such as -1, are left out.
        const int32_t k = key(entry.name.c_str());
        if (k >= 0 && k < 256) buckets[size_t(k)].push_back(&entry);
    }
    std::string out;
    // Empty buckets still write their zero count, so a table without entries takes 1024 bytes.
    for (const auto& bucket : buckets)
    {
        AppendU32(&out, uint32_t(bucket.size()));
        for (const SoundTocEntry* entry : bucket)
        {
            AppendText(&out, entry->name, 40);
            AppendU32(&out, entry->localised ? 1 : 0);
        }
    }
    return out;
}
}  // namespace

void PokeU32(std::string* bytes, uint32_t offset, uint32_t value)
{
    // Overwrites in place without growing the string, so the four bytes must already exist.
    for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = char((value >> (8 * i)) & 0xFF);
}

uint32_t PeekU32(const std::string& bytes, uint32_t offset)
{
    uint32_t value = 0;
    // Starts at the top byte; the uint8_t cast keeps bytes above 0x7F from sign-extending into the
    // value.
    for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes[offset + i]);
    return value;
}

std::string SoundProjectFile(const SoundProject& project, SoundTocKey key)
{
    // The block: presets, channels, bank set records, their entries, SndToc.
    std::string block;
    const uint32_t presetOffset = uint32_t(block.size());
    for (const SoundReverbPreset& preset : project.presets) block += ReverbPresetRecord(preset);
    const uint32_t channelOffset = uint32_t(block.size());
    for (const SoundMttChannel& channel : project.channels)
    {
        AppendText(&block, channel.name, 256);
        AppendU32(&block, channel.id);
    }
    const uint32_t setOffset = uint32_t(block.size());
    // Entries start after all the 48-byte set records. With setOffset 0 and sets of three and one
    // banks, the entry offsets are 96 and 156.
    uint32_t entryOffset = setOffset + 48 * uint32_t(project.bankSets.size());
    for (const SoundBankSet& set : project.bankSets)
    {
        AppendText(&block, set.name, 36);
        AppendU32(&block, 5);
        AppendU32(&block, entryOffset);
        AppendU32(&block, uint32_t(set.banks.size()));
        entryOffset += 20 * uint32_t(set.banks.size());
    }
    for (const SoundBankSet& set : project.bankSets)
        for (const std::string& bank : set.banks)
        {
            AppendText(&block, bank, 12);
            AppendU32(&block, 0);
            AppendU32(&block, 0);
        }
    const uint32_t tocOffset = uint32_t(block.size());
    block += TocBlock(project, key);

    std::string out;
    AppendU32(&out, project.version);
    AppendText(&out, project.loadMode, 9);
    // Cuts the ninth byte, the terminator, so the mode fills bytes 4 to 11.
    out.resize(12);
    AppendU32(&out, project.localised ? 1 : 0);
    for (int i = 0; i < 4; ++i) AppendU32(&out, project.values[size_t(i)]);
    // The block starts right after the header, so this must equal the header's length.
    AppendU32(&out, 160);
    AppendU32(&out, uint32_t(block.size()));
    AppendU32(&out, project.values[4]);
    // The section offsets count from the start of the block, not of the file.
    AppendU32(&out, presetOffset);
    AppendU32(&out, uint32_t(project.presets.size()));
    AppendU32(&out, channelOffset);
    AppendU32(&out, uint32_t(project.channels.size()));
    AppendU32(&out, setOffset);
    AppendU32(&out, uint32_t(project.bankSets.size()));
    AppendU32(&out, project.withToc ? 1 : 0);
    AppendU32(&out, tocOffset);
    for (int i = 0; i < 5; ++i) AppendU32(&out, 0);  // renderer data kind and pairs
    for (int32_t d : project.fadeDurations) AppendU32(&out, uint32_t(d));
    for (int32_t c : project.fadeCurves) AppendU32(&out, uint32_t(c));
    for (int32_t r : project.rollOff) AppendU32(&out, uint32_t(r));
    return out + block;
}

}  // namespace contentkit
