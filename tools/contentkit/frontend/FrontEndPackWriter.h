#pragma once
// Writer of the front-end data pack: members by name, written in the
// single-file form (u32 table size, table, data) or as the table/data pair.
// Entry: u32 0, u32 offset in the data area, u32 size, u32 0, u32 name
// length, name bytes. Members are laid out in the order they were added.

#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

class FrontEndPackWriter
{
public:
    void Add(const std::string& name, const std::string& bytes);
    /// The table alone (the ".FAT" file of the pair).
    std::string BuildTable() const;
    /// The data area (the ".BIG" file of the pair).
    std::string BuildData() const;
    /// The single-file form (".BF").
    std::string BuildSingleFile() const;

private:
    struct Member
    {
        std::string name;
        std::string bytes;
    };
    std::vector<Member> m_Members;
};

/// Appends a little-endian u32.
void AppendU32(std::string* out, uint32_t value);

}  // namespace contentkit
