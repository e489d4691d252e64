// Utilities over the device. Textures from files are built from a decoded
// GPU_Image level by level through LockRect, so they behave like any texture
// the renderer fills itself; missing levels come from the box filter.

#include "platform/gpu/GPUutil.h"

#include <cstring>
#include <string>

#include "platform/gpu/GPUformat.h"
#include "platform/os/OSfile.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{

// Copies packed rows into a locked level.
void CopyLevel(const GPU_LockedRect& lr, GPU_Format format, uint32_t width, uint32_t height, const uint8_t* pSrc)
{
    // Source rows lie packed at the format's own row pitch while the locked level advances by
    // lr.pitch, so the rows are copied one at a time. The row count comes from the format as well
    // as the height.
    uint32_t pitch = GPU_RowPitch(format, width), rows = GPU_RowCount(format, height);
    for (uint32_t y = 0; y < rows; y++)
        memcpy((uint8_t*)lr.pBits + (size_t)y * (size_t)lr.pitch, pSrc + (size_t)y * pitch, pitch);
}

// Copies as many levels as both the texture and the image have, then lets GPU_FilterTexture make
// the rest from the last copied one. A texture of 10 levels and an image of 1 gives stored = 1 and
// filtering from level 0; a texture of 3 levels and an image of 10 copies 3 and filters nothing.
GPU_Result FillTexture(GPU_Texture* pTexture, const GPU_Image& image)
{
    uint32_t levels = pTexture->GetLevelCount();
    uint32_t stored = levels < image.levels.size() ? levels : (uint32_t)image.levels.size();
    for (uint32_t l = 0; l < stored; l++)
    {
        GPU_SurfaceDesc desc;
        GPU_LockedRect lr;
        pTexture->GetLevelDesc(l, &desc);
        if (pTexture->LockRect(l, &lr, nullptr, 0) != GPU_OK)
            return GPU_E_INVALIDCALL;
        CopyLevel(lr, image.info.format, desc.width, desc.height, image.levels[l].data());
        pTexture->UnlockRect(l);
    }
    // If the image held no level at all, stored - 1 would wrap to the largest uint32_t, which
    // GPU_FilterTexture rejects as out of range.
    return stored < levels ? GPU_FilterTexture(pTexture, stored - 1) : GPU_OK;
}

} // namespace

GPU_Result GPU_CreateTextureFromFileInMemory(GPU_Device* pDevice, const void* pData, size_t size, uint32_t mipLevels,
                                             uint32_t usage, GPU_Pool pool, GPU_ImageInfo* pInfo,
                                             GPU_Texture** ppTexture)
{
    // The output pointer is cleared before the other arguments are checked, so every later failure
    // leaves it null.
    if (!ppTexture)
        return GPU_E_INVALIDCALL;
    *ppTexture = nullptr;
    if (!pDevice || !pData)
        return GPU_E_INVALIDCALL;
    GPU_Image image;
    std::string error;
    GPU_Result r = GPU_ReadImageFile(pData, size, &image, &error);
    if (r != GPU_OK)
    {
        ERR_DebugPrintf("GPU_CreateTextureFromFileInMemory: %s\n", error.c_str());
        return r;
    }
    // Filled as soon as the file has been read, so the caller has the image info even when
    // creating the texture fails afterwards.
    if (pInfo)
        *pInfo = image.info;
    uint32_t full = GPU_FullMipCount(image.info.width, image.info.height);
    // With a full chain of 9 levels, a request for 20 gives 9 and a request for 3 gives 3.
    uint32_t levels = mipLevels == GPU_DEFAULT_LEVELS || mipLevels > full ? full : mipLevels;
    // A default-pool texture cannot be locked: it is filled through a system-memory copy.
    bool staged = pool == GPU_POOL_DEFAULT;
    GPU_Texture* tex = nullptr;
    // The staging copy takes usage 0; the caller's usage goes to the default-pool texture created
    // below.
    r = pDevice->CreateTexture(image.info.width, image.info.height, levels, staged ? 0 : usage, image.info.format,
                               staged ? GPU_POOL_SYSTEMMEM : pool, &tex);
    if (r != GPU_OK)
        return r;
    r = FillTexture(tex, image);
    if (r == GPU_OK && staged)
    {
        GPU_Texture* dest = nullptr;
        r = pDevice->CreateTexture(image.info.width, image.info.height, levels, usage, image.info.format, pool, &dest);
        if (r == GPU_OK)
            r = pDevice->UpdateTexture(tex, dest);
        // The staging texture is done with whether or not the upload worked. From here tex is the
        // destination, which is null if its creation failed, hence the null test in the error
        // path.
        tex->Release();
        tex = dest;
    }
    if (r != GPU_OK)
    {
        if (tex)
            tex->Release();
        return r;
    }
    *ppTexture = tex;
    return GPU_OK;
}

// Each pass reads the level the pass before it wrote, so the order must run from large to small.
// With sourceLevel 0, level 1 is made from 0, then 2 from 1. When sourceLevel is the last level
// the loop does nothing and the call succeeds.
GPU_Result GPU_FilterTexture(GPU_Texture* pTexture, uint32_t sourceLevel)
{
    if (!pTexture || sourceLevel >= pTexture->GetLevelCount())
        return GPU_E_INVALIDCALL;
    for (uint32_t l = sourceLevel + 1; l < pTexture->GetLevelCount(); l++)
    {
        GPU_SurfaceDesc above, below;
        GPU_LockedRect src, dst;
        pTexture->GetLevelDesc(l - 1, &above);
        pTexture->GetLevelDesc(l, &below);
        if (pTexture->LockRect(l - 1, &src, nullptr, GPU_LOCK_READONLY) != GPU_OK)
            return GPU_E_INVALIDCALL;
        if (pTexture->LockRect(l, &dst, nullptr, 0) != GPU_OK)
        {
            // The level above is already locked at this point and must be released before leaving.
            pTexture->UnlockRect(l - 1);
            return GPU_E_INVALIDCALL;
        }
        // Both locks hand out packed rows of the texture's memory copy.
        bool ok = GPU_BoxFilterLevel(above.format, (const uint8_t*)src.pBits, above.width, above.height,
                                     (uint8_t*)dst.pBits);
        // Both levels are unlocked before the filter's result is tested, so a failed filter leaves
        // no lock behind.
        pTexture->UnlockRect(l);
        pTexture->UnlockRect(l - 1);
        if (!ok)
            return GPU_E_INVALIDCALL;
    }
    return GPU_OK;
}

namespace
{

// Writes the low byte first, whatever the host's byte order; 0x1234 is stored as 34 12. The two
// bytes must already exist in the vector.
void Put16(std::vector<uint8_t>& f, size_t at, uint32_t v)
{
    f[at] = (uint8_t)v, f[at + 1] = (uint8_t)(v >> 8);
}

void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        f[at + i] = (uint8_t)(v >> (8 * i));
}

// The 54-byte headers of a 24-bit bottom-up BMP.
void BmpHeaders(std::vector<uint8_t>& f, uint32_t width, uint32_t height, uint32_t imageBytes)
{
    // Only the non-zero fields are written. The caller must pass a buffer that is zero-filled and
    // at least 54 bytes long, as the remaining header fields rely on being 0.
    f[0] = 'B', f[1] = 'M';
    Put32(f, 2, 54 + imageBytes);
    Put32(f, 10, 54);
    Put32(f, 14, 40);
    Put32(f, 18, width);
    // A positive height is what tells BMP readers that the bottom row comes first, matching the
    // row order GPU_SaveSurfaceToBMP writes.
    Put32(f, 22, height);
    Put16(f, 26, 1);
    Put16(f, 28, 24);
    Put32(f, 34, imageBytes);
}

} // namespace

GPU_Result GPU_SaveSurfaceToBMP(GPU_Surface* pSurface, const GPU_Rect* pRect, std::vector<uint8_t>* pFile)
{
    GPU_SurfaceDesc desc;
    if (!pSurface || !pFile || pSurface->GetDesc(&desc) != GPU_OK || GPU_IsCompressed(desc.format))
        return GPU_E_INVALIDCALL;
    GPU_Rect r = pRect ? *pRect : GPU_Rect{0, 0, (int32_t)desc.width, (int32_t)desc.height};
    // The sign and order tests come first, so right and bottom are known to be positive when they
    // are cast to unsigned. Empty rectangles are refused too.
    if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top || (uint32_t)r.right > desc.width ||
        (uint32_t)r.bottom > desc.height)
        return GPU_E_INVALIDCALL;
    GPU_LockedRect lr;
    if (pSurface->LockRect(&lr, nullptr, GPU_LOCK_READONLY) != GPU_OK)
        return GPU_E_INVALIDCALL;
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes, and (15 + 3) &
    // ~3 gives a stride of 16.
    uint32_t w = (uint32_t)(r.right - r.left), h = (uint32_t)(r.bottom - r.top), stride = (w * 3 + 3) & ~3u;
    uint32_t bpp = GPU_BytesPerPixel(desc.format);
    // Zero-filling also sets the padding bytes at the end of each row.
    pFile->assign(54 + (size_t)stride * h, 0);
    BmpHeaders(*pFile, w, h, stride * h);
    std::vector<uint8_t> bgra((size_t)w * 4);
    for (uint32_t y = 0; y < h; y++)
    {
        const uint8_t* row = (const uint8_t*)lr.pBits + (size_t)(r.top + y) * (size_t)lr.pitch + (size_t)r.left * bpp;
        GPU_ConvertToBGRA(desc.format, row, w, 1, bgra.data());
        // Source row 0 goes to the last row of the file: with h = 4, y = 0 lands in row 3 and y =
        // 3 in row 0.
        uint8_t* out = pFile->data() + 54 + (size_t)(h - 1 - y) * stride;
        // Drops the fourth byte of each converted pixel, leaving blue, green, red, the order a
        // 24-bit BMP stores.
        for (uint32_t x = 0; x < w; x++)
            memcpy(out + x * 3, &bgra[x * 4], 3);
    }
    pSurface->UnlockRect();
    return GPU_OK;
}

// The whole BMP is built in memory before the file is opened, so a surface that cannot be
// converted leaves an existing file untouched.
GPU_Result GPU_SaveSurfaceToFile(const char* path, GPU_Surface* pSurface, const GPU_Rect* pRect)
{
    std::vector<uint8_t> file;
    GPU_Result r = GPU_SaveSurfaceToBMP(pSurface, pRect, &file);
    if (r != GPU_OK)
        return r;
    OS_tdst_File f;
    if (OS_FileOpen(path, OS_ACCESS_WRITE, OS_CREATE_ALWAYS, &f) != 0)
        return GPU_E_FAIL;
    uint32_t done = 0;
    uint32_t err = OS_FileWrite(f, file.data(), (uint32_t)file.size(), &done);
    OS_FileClose(&f);
    // A short write counts as a failure even when the write call itself reports no error.
    return err == 0 && done == file.size() ? GPU_OK : GPU_E_FAIL;
}

// Returns string literals, so the caller must not free them and may keep the pointer.
const char* GPU_GetErrorName(GPU_Result result)
{
    switch (result)
    {
    case GPU_OK: return "S_OK";
    case GPU_S_FALSE: return "S_FALSE";
    case GPU_E_FAIL: return "E_FAIL";
    case GPU_E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case GPU_E_INVALIDARG: return "E_INVALIDARG";
    case GPU_E_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
    case GPU_E_INVALIDCALL: return "D3DERR_INVALIDCALL";
    case GPU_E_DEVICELOST: return "D3DERR_DEVICELOST";
    case GPU_E_DEVICENOTRESET: return "D3DERR_DEVICENOTRESET";
    case GPU_E_INVALIDDATA: return "D3DXERR_INVALIDDATA";
    default: return "Unknown";
    }
}
