/*
 * Collects named byte blocks in memory and lays them out as a table and a data area, separately or
 * joined behind the table's size.
 */
#include "contentkit/frontend/FrontEndPackWriter.h"

namespace contentkit
{

void AppendU32(std::string* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out->push_back(char((value >> (8 * i)) & 0xFF));
}

void FrontEndPackWriter::Add(const std::string& name, const std::string& bytes)
{
    m_Members.push_back({name, bytes});
}

std::string FrontEndPackWriter::BuildTable() const
{
    std::string table;
    uint32_t offset = 0;
    for (const Member& m : m_Members)
    {
        AppendU32(&table, 0);
        // Offsets count from the start of the data area, not of the file: members of 10 and 5
        // bytes get 0 and 10. BuildData must therefore join them in this same order.
        AppendU32(&table, offset);
        AppendU32(&table, uint32_t(m.bytes.size()));
        AppendU32(&table, 0);
        AppendU32(&table, uint32_t(m.name.size()));
        table += m.name;
        offset += uint32_t(m.bytes.size());
    }
    return table;
}

std::string FrontEndPackWriter::BuildData() const
{
    std::string data;
    for (const Member& m : m_Members) data += m.bytes;
    return data;
}

std::string FrontEndPackWriter::BuildSingleFile() const
{
    std::string table = BuildTable();
    std::string out;
    AppendU32(&out, uint32_t(table.size()));
    return out + table + BuildData();
}

}  // namespace contentkit
