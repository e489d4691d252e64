#pragma once
// Shared by the memory tests: a text stream that collects what a statistics
// dump writes.

#include "base/streams/BlockStream.h"

#include <string>

namespace kootest
{

class StringBlockProvider : public ixo::BlockProvider
{
public:
    void GetBlock(uint32_t, uint8_t** block, uint8_t** cursor, uint8_t** end) override
    {
        *block = m_Block;
        *cursor = m_Block;
        *end = m_Block + sizeof(m_Block);
    }
    void Flush(uint8_t* block, uint8_t* cursor) override { m_Text.append((const char*)block, cursor - block); }
    void ReleaseBlock(uint8_t* block) override { m_Text.append((const char*)block, sizeof(m_Block)); }
    const std::string& Text() const { return m_Text; }

private:
    uint8_t m_Block[97];  // small and odd, so dumps cross block boundaries
    std::string m_Text;
};

struct StringStream
{
    StringBlockProvider provider;
    ixo::BlockWriterStream stream{&provider};
    const std::string& Text() { return provider.Text(); }
};

}  // namespace kootest
