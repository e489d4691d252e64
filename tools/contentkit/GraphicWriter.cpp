#include "contentkit/GraphicWriter.h"

#include "contentkit/ContainerWriter.h"

namespace contentkit
{

std::string WriteGraphicObject(uint32_t type, uint32_t version, const std::string& payload, bool bigEndian)
{
    std::string out;
    PutU32(out, type, bigEndian);
    PutU32(out, version, bigEndian);
    return out + payload;
}

std::string WriteColourVertices(uint32_t count, uint32_t stride, const std::string& data, bool bigEndian)
{
    std::string out;
    PutU32(out, count, bigEndian);
    PutU32(out, stride, bigEndian);
    return out + data;
}

std::string WriteColourBufferFile(const std::string& block, bool bigEndian)
{
    std::string out;
    PutU32(out, block.empty() ? 0 : 1, bigEndian);
    if (block.empty()) return out;
    PutU32(out, uint32_t(block.size()), bigEndian);
    return out + block;
}

}  // namespace contentkit
