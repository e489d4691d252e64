/*
 * Serializes action structures into byte strings in either byte order. Multi-byte values go
 * through a local buffer that splits them into bytes; the bone map holds single bytes only and
 * needs no byte order. Stored counts can be overridden to disagree with the data written.
 */
#include "contentkit/ActionWriter.h"

#include <cstring>

namespace contentkit
{
namespace
{
class Out
{
public:
    explicit Out(bool bigEndian) : m_BigEndian(bigEndian) {}
    void U8(uint8_t v) { m_Bytes.push_back(char(v)); }
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void F32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    const std::string& Result() const { return m_Bytes; }

private:
    void Put(uint32_t v, int n)
    {
        // For 0x1234 with n = 2, big-endian shifts by 8 then 0 and gives 12 34; little-endian
        // gives 34 12.
        for (int i = 0; i < n; i++) U8(uint8_t(v >> (8 * (m_BigEndian ? n - 1 - i : i))));
    }
    std::string m_Bytes;
    bool m_BigEndian;
};

std::string KeyPairs(const std::vector<uint32_t>& keys, bool bigEndian)
{
    Out out(bigEndian);
    for (uint32_t k : keys)
    {
        out.U32(k);
        out.U32(0);
    }
    return out.Result();
}
}  // namespace

std::string ActionWriter::Kit(const std::vector<uint32_t>& actionKeys, bool bigEndian)
{
    return KeyPairs(actionKeys, bigEndian);
}

std::string ActionWriter::Group(const std::vector<uint32_t>& objectKeys, bool bigEndian)
{
    return KeyPairs(objectKeys, bigEndian);
}

std::string ActionWriter::Write(const Action& action, bool bigEndian)
{
    Out out(bigEndian);
    // A negative itemCount means the real size. The count is stored in one byte, so 256 items
    // would be written as 0.
    out.U8(uint8_t(action.itemCount >= 0 ? action.itemCount : int64_t(action.items.size())));
    out.U8(action.loopItem);
    out.U8(0);
    out.U8(0);
    for (const ActionItem& item : action.items)
    {
        for (uint32_t k : item.lists) out.U32(k);
        out.F32(item.frequency);
        // This word is 1 exactly when the second loop writes a table for the item, so the two
        // conditions must change together. An entryCount of 0 still gives a table, with no
        // transitions needed.
        out.U32(item.transitions.empty() && item.entryCount < 0 ? 0u : 1u);
        out.U32(item.boneMapKey);
        out.U8(item.repetitions);
        out.U8(item.unused);
        out.U8(item.mode);
        out.U8(item.flags);
        out.U16(item.extra);
        out.U16(item.extra2);
    }
    for (const ActionItem& item : action.items)
    {
        if (item.transitions.empty() && item.entryCount < 0) continue;
        out.U32(0);
        out.U32(uint32_t(item.entryCount >= 0 ? item.entryCount : int64_t(item.transitions.size())));
        out.U32(0);
        out.U32(item.kept);
        for (const ActionTransition& t : item.transitions)
        {
            out.U32(t.key);
            out.U32(0);
        }
        // The records follow all the keys, in the same order: two transitions give 16 bytes of
        // keys, then 8 of records.
        for (const ActionTransition& t : item.transitions)
        {
            out.U16(uint16_t(t.action));
            out.U8(t.flags);
            out.U8(t.blend);
        }
    }
    return out.Result();
}

std::string ActionWriter::BoneMap(const std::vector<std::array<uint8_t, 3>>& entries, int count)
{
    std::string s;
    // The override changes this byte only; every entry is still written.
    s.push_back(char(uint8_t(count >= 0 ? count : int(entries.size()))));
    for (const auto& e : entries)
        for (uint8_t b : e) s.push_back(char(b));
    return s;
}

}  // namespace contentkit
