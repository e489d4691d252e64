#pragma once
// Writers of graphic-object content: the 8-byte load header (type id,
// version) followed by a type's payload, and the colour-buffer block of a
// game object's visual. Either byte order.

#include <cstdint>
#include <string>

namespace contentkit
{

/// Type id and version, then payload as it is.
std::string WriteGraphicObject(uint32_t type, uint32_t version, const std::string& payload = {},
                               bool bigEndian = false);

/// The colour block {u32 count, u32 stride, count x stride bytes}: the bytes
/// a visual's inline colour block and a colour-buffer file carry after their
/// present and size words.
std::string WriteColourVertices(uint32_t count, uint32_t stride, const std::string& data, bool bigEndian = false);

/// A colour-buffer file: u32 present 1, u32 size, then block; present 0 and
/// nothing more when block is empty.
std::string WriteColourBufferFile(const std::string& block, bool bigEndian = false);

}  // namespace contentkit
