#pragma once
// Image files in memory (BMP, TGA, DDS) decoded into texture levels, the box
// filter that makes a level from the one above it, and the DXT block encoder
// the filter needs for compressed levels. Nothing here touches the device, so
// every reader can run without GL (tests, fuzzing).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/GPUdevice.h"

enum GPU_ImageFileFormat : uint32_t
{
    GPU_IFF_BMP = 0,
    GPU_IFF_TGA = 2,
    GPU_IFF_DDS = 4,
};

struct GPU_ImageInfo
{
    uint32_t width = 0, height = 0;
    uint32_t mipLevels = 0;        // levels stored in the file (1 for BMP and TGA)
    GPU_Format format = GPU_FMT_UNKNOWN;
    GPU_ImageFileFormat fileFormat = GPU_IFF_BMP;
};

/// A decoded image: levels[0] is the top level, each following level halves
/// both sides (never below 1). Every level is packed in info.format with
/// GPU_RowPitch rows (rows of 4x4 blocks for DXT), top row first.
struct GPU_Image
{
    GPU_ImageInfo info;
    std::vector<std::vector<uint8_t>> levels;
};

/// The largest side an image file may have (the device's texture limit).
enum : uint32_t { GPU_IMAGE_MAX_SIDE = 8192 };

/// Reads an image file of size bytes. BMP (1, 4, 8, 16, 24, 32 bits, plain or
/// bit fields) and TGA (colour-mapped, true colour and grey, raw or run-length)
/// become A8R8G8B8 when the file carries alpha, else X8R8G8B8. DDS keeps its
/// format (DXT1/3/5, A8R8G8B8, X8R8G8B8, R5G6B5, A1R5G5B5, X1R5G5B5,
/// A4R4G4B4; 24-bit becomes X8R8G8B8) and its stored mip levels.
/// A file that is not one of these, or whose sizes, counts or offsets do not
/// fit inside the bytes given, gives GPU_E_INVALIDDATA and the reason in
/// *pError (when not null).
GPU_Result GPU_ReadImageFile(const void* pData, size_t size, GPU_Image* pImage, std::string* pError);

/// Number of levels of a full chain down to 1 x 1.
uint32_t GPU_FullMipCount(uint32_t width, uint32_t height);

/// Makes the next level of a chain: both sides halved (never below 1), each
/// texel the average of the 2 x 2 texels above it (fewer at a side of 1),
/// every channel averaged in its own precision and rounded half up. A texel
/// column or row left over by an odd side is dropped. Compressed levels are
/// decoded, filtered and encoded again. pDst holds GPU_LevelSize of the new
/// level. False for formats it does not know.
bool GPU_BoxFilterLevel(GPU_Format format, const uint8_t* pSrc, uint32_t srcWidth, uint32_t srcHeight, uint8_t* pDst);

/// Encodes B, G, R, A bytes (width * height * 4) as DXT1/3/5 blocks (GPU_LevelSize
/// bytes). Blocks at a side that is not a multiple of 4 repeat the last texel.
/// DXT1 uses its transparent mode for blocks with any alpha below 128.
void GPU_EncodeDXT(GPU_Format format, const uint8_t* pBGRA, uint32_t width, uint32_t height, uint8_t* pBlocks);
