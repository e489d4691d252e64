#pragma once
// Pixel formats of the device: sizes, block layout, and conversion of every
// texture format to 32-bit B, G, R, A bytes (the A8R8G8B8 memory order).

#include <cstddef>
#include <cstdint>

#include "platform/gpu/GPUdevice.h"

bool GPU_IsCompressed(GPU_Format format);
/// Bytes per texel of an uncompressed format; 0 for unknown formats.
uint32_t GPU_BytesPerPixel(GPU_Format format);
/// Bytes per row of a level (per row of 4x4 blocks when compressed).
uint32_t GPU_RowPitch(GPU_Format format, uint32_t width);
/// Rows of a level in memory (block rows when compressed).
uint32_t GPU_RowCount(GPU_Format format, uint32_t height);
/// Bytes of a whole level.
size_t GPU_LevelSize(GPU_Format format, uint32_t width, uint32_t height);

/// Decodes DXT1/3/5 blocks of a width x height level into B, G, R, A bytes
/// (width * height * 4). DXT1 blocks with colour0 <= colour1 have a
/// transparent black fourth colour.
void GPU_DecodeDXT(GPU_Format format, const uint8_t* pBlocks, uint32_t width, uint32_t height, uint8_t* pOut);

/// Converts one level of any supported format to B, G, R, A bytes; X formats
/// get alpha 255. False for formats it does not know.
bool GPU_ConvertToBGRA(GPU_Format format, const uint8_t* pSource, uint32_t width, uint32_t height, uint8_t* pOut);
