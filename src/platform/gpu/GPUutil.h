#pragma once
// Utilities over the device: textures from image files in memory, the box
// mip filter over a texture's levels, surfaces saved as BMP, and the names of
// result codes for the log.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gpu/GPUdevice.h"
#include "platform/gpu/GPUimage.h"

enum : uint32_t { GPU_DEFAULT_LEVELS = 0 }; // a full chain down to 1 x 1

/// Creates a texture from an image file in memory (GPU_ReadImageFile): size
/// and format from the file, mipLevels levels (GPU_DEFAULT_LEVELS or a count
/// larger than the full chain: the full chain), the given pool and usage.
/// Levels the file stores are copied, the others made by the box filter.
/// *pInfo (when not null) receives what the file holds. An unreadable file
/// gives GPU_E_INVALIDDATA with the reason in the debug output; *ppTexture is
/// null on failure.
GPU_Result GPU_CreateTextureFromFileInMemory(GPU_Device* pDevice, const void* pData, size_t size, uint32_t mipLevels,
                                             uint32_t usage, GPU_Pool pool, GPU_ImageInfo* pInfo,
                                             GPU_Texture** ppTexture);

/// Remakes every level below sourceLevel from the one above it with the box
/// filter (GPU_BoxFilterLevel). The texture must be lockable (managed or
/// system memory).
GPU_Result GPU_FilterTexture(GPU_Texture* pTexture, uint32_t sourceLevel);

/// A lockable surface (system-memory plain surface, or a level of a managed or
/// system-memory texture) as a 24-bit BMP file, rows bottom-up, of pRect
/// (null: the whole surface). The rectangle must lie inside the surface.
GPU_Result GPU_SaveSurfaceToBMP(GPU_Surface* pSurface, const GPU_Rect* pRect, std::vector<uint8_t>* pFile);
/// The same, written to a file (path as the OS layer takes it); the file is
/// replaced when it exists.
GPU_Result GPU_SaveSurfaceToFile(const char* path, GPU_Surface* pSurface, const GPU_Rect* pRect);

/// The symbolic name of a result code ("D3DERR_INVALIDCALL", "E_OUTOFMEMORY",
/// ...) for the renderer's error line; "Unknown" for codes it does not know.
const char* GPU_GetErrorName(GPU_Result result);
