/*
 * Lays out a saved game's fixed-size AI buffer: four header words, the variable area from byte 16,
 * the size word at 216 and the records from 220.
 */
#include "contentkit/SaveWriter.h"

#include <cstring>
#include <stdexcept>

namespace contentkit
{
namespace
{
// Overwrites four bytes in place, lowest first: 0x000500C8 becomes C8 00 05 00. The caller keeps
// at + 4 within the string.
void PutWord(std::string& out, size_t at, uint32_t word)
{
    for (int i = 0; i < 4; ++i) out[at + i] = char(uint8_t(word >> (8 * i)));
}
}  // namespace

void AppendSaveWord(std::string& out, uint32_t word)
{
    for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(word >> (8 * i))));
}

std::string WriteAiSave(const AiSave& save)
{
    if (save.variables.size() > 200) throw std::invalid_argument("saved variables past 200 bytes");
    if (save.records.size() > 1000) throw std::invalid_argument("more than 1000 factory records");
    // 220 + 1000 records of 36 bytes = 36220, so the limits checked above keep every write inside;
    // unused bytes stay zero.
    std::string out(36220, '\0');
    PutWord(out, 0, save.savePoint);
    PutWord(out, 4, save.playTime);
    PutWord(out, 8, save.value);
    PutWord(out, 12, save.version);
    std::memcpy(out.data() + 16, save.variables.data(), save.variables.size());
    // An override, 0 included, changes only this word; the records are still written in full.
    const uint32_t size = save.factorySize >= 0 ? uint32_t(save.factorySize) : uint32_t(save.records.size() * 36);
    PutWord(out, 216, size);
    size_t at = 220;
    for (const AiSaveRecord& r : save.records)
    {
        PutWord(out, at, r.key);
        for (int v = 0; v < 7; ++v) PutWord(out, at + 4 + 4 * v, r.values[v]);
        // The flag takes one byte at 32; bytes 33 to 35 of the record stay zero.
        out[at + 32] = char(r.flag);
        at += 36;
    }
    return out;
}

}  // namespace contentkit
