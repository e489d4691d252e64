/*
 * Turns AI structures into byte strings under two constructor settings: byte order, applied in
 * Word and Half, and stream or container form, tested in Vars, Function and Table. Each public
 * method builds its own string and keeps no state, so calls can come in any order. Where a
 * structure has an override field, a value of zero or more replaces the computed number, but the
 * data after it is still written in full.
 */
#include "contentkit/AiWriter.h"

#include "contentkit/ContainerWriter.h"
#include "sdk/CRC/CRCcompute.h"

#include <cstdio>

namespace contentkit
{

void AiWriter::Word(std::string& out, uint32_t value) const
{
    PutU32(out, value, m_BigEndian);
}

void AiWriter::Half(std::string& out, uint16_t value) const
{
    char b[2];
    // The index picks the place of the low byte: 0x1234 becomes 34 12 in little-endian and 12 34
    // in big-endian.
    b[m_BigEndian ? 1 : 0] = char(value & 0xFF);
    b[m_BigEndian ? 0 : 1] = char(value >> 8);
    out.append(b, 2);
}

std::string AiWriter::NameField(const std::string& name)
{
    // Longer names are cut, so two names that agree in their first 30 bytes get the same field and
    // the same id. A name of exactly 30 bytes leaves no zero at the end.
    std::string field = name.substr(0, 30);
    field.resize(30, '\0');
    return field;
}

uint32_t AiWriter::VariableId(const std::string& name)
{
    std::string field = NameField(name);
    // The checksum covers the zero padding too; hashing the bare name would give a different id.
    return CRC_Compute(CRC_gpul_Table, field.data(), field.size());
}

std::string AiWriter::Instance(uint32_t modelKey, uint32_t varsKey) const
{
    std::string out;
    Word(out, modelKey);
    Word(out, varsKey);
    return out;
}

std::string AiWriter::Model(const std::vector<AiModelEntry>& entries) const
{
    std::string out;
    for (const AiModelEntry& e : entries)
    {
        Word(out, e.key);
        std::string ext = e.extension.substr(0, 4);
        // Padding or cutting to 4 bytes keeps every entry at 8 bytes.
        ext.resize(4, '\0');
        out += ext;
    }
    return out;
}

namespace
{
uint32_t DimensionWords(const AiVariable& v)
{
    // The top two bits hold the count: 0x40000003 means three elements preceded by one dimension
    // word.
    return v.elementWord == 1 ? 0 : v.elementWord >> 30;
}
}  // namespace

std::string AiWriter::Vars(const AiVars& vars) const
{
    std::string out;
    Word(out, vars.header);
    // An entry takes 12 bytes: two words and two halves.
    const uint32_t entryBytes = uint32_t(vars.variables.size() * 12);
    Word(out, vars.entryBytes >= 0 ? uint32_t(vars.entryBytes) : entryBytes);
    uint32_t offset = 0;
    for (const AiVariable& v : vars.variables)
    {
        // An override leaves the running offset alone, so later variables keep their packed
        // offsets.
        Word(out, v.offset >= 0 ? uint32_t(v.offset) : offset);
        Word(out, v.elementWord);
        Half(out, v.type);
        Half(out, v.flags);
        // Dimension words count as well: variables of 1 and 4 words get offsets 0 and 4, and the
        // buffer size becomes 20.
        offset += uint32_t(v.words.size() * 4);
    }
    Word(out, vars.idCount >= 0 ? uint32_t(vars.idCount) : uint32_t(vars.variables.size()));
    for (const AiVariable& v : vars.variables)
    {
        if (m_Stream)
            Word(out, VariableId(v.name));
        else
            out += NameField(v.name) + std::string(4, '\0');
    }
    if (!m_Stream)
    {
        Word(out, uint32_t(vars.notes.size()));
        Word(out, 0);
        for (const auto& n : vars.notes)
        {
            // Each note has a 24-byte record whose second and third words tell whether a name and
            // a comment follow in the string area below.
            Word(out, 0);
            Word(out, n.first.empty() ? 0 : 1);
            Word(out, n.second.empty() ? 0 : 1);
            out += std::string(12, '\0');
        }
        for (const auto& n : vars.notes)
        {
            // An empty string writes nothing, not even its zero byte, which matches the 0 in its
            // record.
            if (!n.first.empty()) out += n.first + '\0';
            if (!n.second.empty()) out += n.second + '\0';
        }
    }
    Word(out, vars.bufferBytes >= 0 ? uint32_t(vars.bufferBytes) : offset);
    for (const AiVariable& v : vars.variables)
    {
        const size_t dims = DimensionWords(v);
        for (size_t i = 0; i < v.words.size(); ++i)
        {
            // A 64-bit element is swapped as one unit: its high word first in big-endian.
            const bool wide = v.type == 0x32 && i >= dims;
            // Pairs are counted from the first element, past the dimension words. With words {1,
            // low, high} and one dimension, the output is 1, high, low. A last word without a
            // partner is written as it is.
            if (wide && m_BigEndian && (i - dims) % 2 == 0 && i + 1 < v.words.size())
            {
                Word(out, v.words[i + 1]);
                Word(out, v.words[i]);
                ++i;
                continue;
            }
            Word(out, v.words[i]);
        }
    }
    for (uint32_t t : vars.initTracks) Word(out, t);
    // Without events even the count is left out.
    if (vars.events)
    {
        Word(out, uint32_t(vars.eventProcs.size()));
        for (uint32_t k : vars.eventProcs) Word(out, k);
    }
    return out;
}

std::string AiWriter::Function(const AiFunction& function) const
{
    std::string out;
    Word(out, function.localSize);
    std::vector<AiNode> nodes = function.nodes;
    // The end node goes onto a copy and is included in the byte count, so two nodes give 24 bytes.
    nodes.push_back(AiNode{0, 0, 0, 0x1f});
    Word(out, function.nodeBytes >= 0 ? uint32_t(function.nodeBytes) : uint32_t(nodes.size() * 8));
    for (const AiNode& n : nodes)
    {
        Word(out, uint32_t(n.value));
        Half(out, uint16_t(n.param));
        out.push_back(char(n.flags));
        out.push_back(char(n.category));
    }
    if (!m_Stream)
    {
        Word(out, function.debugRecords * 8);
        for (uint32_t i = 0; i < function.debugRecords; ++i)
        {
            Word(out, i);
            Word(out, i * 3);
        }
    }
    Word(out, function.dataLength >= 0 ? uint32_t(function.dataLength) : uint32_t(function.data.size()));
    out += function.data;
    return out;
}

std::string AiWriter::Table(const AiTable& table) const
{
    std::string out;
    if (m_Stream)
    {
        Word(out, uint32_t(table.entries.size()));
        for (const AiDynFunction& e : table.entries)
        {
            Word(out, uint32_t(e.id));
            Word(out, e.model);
            Word(out, e.file);
            Word(out, uint32_t(e.nbParam >= 0 ? e.nbParam : int64_t(e.paramTypes.size())));
            Word(out, uint32_t(e.returnType));
            for (int32_t p : e.paramTypes) Word(out, uint32_t(p));
        }
        return out;
    }
    // Large enough for the longest text, the NBParam and ReturnType pair, which needs at most 53
    // characters.
    char line[64];
    std::snprintf(line, sizeof line, "Version #%d\r\n", table.version);
    out += line;
    for (const AiDynFunction& e : table.entries)
    {
        std::snprintf(line, sizeof line, "ID=%d\r\n", e.id);
        out += line;
        out += "NAME=function\r\n";
        std::snprintf(line, sizeof line, "MODEL=%x\r\nFile=%x\r\n", e.model, e.file);
        out += line;
        std::snprintf(line, sizeof line, "NBParam=%lld\r\nReturnType=%d\r\n",
                      static_cast<long long>(e.nbParam >= 0 ? e.nbParam : int64_t(e.paramTypes.size())), e.returnType);
        out += line;
        for (int32_t p : e.paramTypes)
        {
            std::snprintf(line, sizeof line, "ParamType=%d\r\n", p);
            out += line;
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace contentkit
