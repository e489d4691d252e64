#pragma once
// Texture and palette slots. Slot n is texture-list index n of the graphics
// library, palette slot n its palette n. Every slot texture exists twice: a
// system-memory copy that survives a device reset and the device texture that
// is drawn, refreshed from the copy. Palettised textures keep their index
// bytes and are expanded to 32-bit colour at their first bind after a palette
// change, so one texture can be shown with several palettes. Besides the
// slots: 16 shadow render targets, and named, reference-counted textures made
// from image files in memory (the menus').

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/gpu/GPUdevice.h"

/// A decoded texture as the graphics library hands it over.
struct PCTextureDescriptor
{
    uint16_t uw_Width = 0;
    uint16_t uw_Height = 0;
    uint8_t uc_BitsPerPixel = 0;  // 4, 8 (palettised), 24 or 32 (four bytes per texel, 0xAABBGGRR)
    uint8_t* puc_Data = nullptr;
    size_t ul_DataSize = 0;       // bytes at puc_Data
    uint8_t uc_Flags = 0;         // bit 3: mip levels follow the top level
    uint8_t uc_Format = 0;        // 16..80 uncompressed, 96 DXT1, 112 DXT3, 128 DXT5
    uint8_t uc_MipCount = 0;      // stored levels below the top
};

/// A palette of the texture list: bit 0 of flags 16 colours (else 256), bit 1
/// the colours carry alpha.
struct PCPaletteEntry
{
    const uint32_t* pul_Colours = nullptr;
    uint8_t uc_Flags = 0;
};

struct PCNamedTexture
{
    int32_t l_RefCount = 1;
    std::string s_Name;
    GPU_Texture* pst_Texture = nullptr;
    uint32_t ul_Width = 0, ul_Height = 0;
};

class PCTexture
{
public:
    PCTexture() = default;
    ~PCTexture() { Release(); }
    PCTexture(const PCTexture&) = delete;
    PCTexture& operator=(const PCTexture&) = delete;

    bool CreateFromDescriptor(GPU_Device* device, PCTextureDescriptor* descriptor);
    void ExpandPalette(GPU_Device* device, const uint32_t* colours);
    void RestoreAfterReset(GPU_Device* device);
    void CopyFrom(GPU_Device* device, const PCTexture& source);
    /// Writes w x h pixels (0xAABBGGRR) into a one-level 32-bit texture of
    /// that size, made first when the slot holds another.
    bool WritePixels(GPU_Device* device, const uint32_t* pixels, uint32_t w, uint32_t h);
    /// Both textures (the index data stays).
    void Release();

    GPU_Texture* m_pst_Device = nullptr;
    std::vector<uint8_t> m_dc_Indices;
    bool m_b_Palettised = false;
    uint32_t m_ul_Palette = 0;
    bool m_b_Dirty = false;
    GPU_Texture* m_pst_System = nullptr;
    /// A procedural texture's pixels the renderer owns (request 34), written
    /// by the engine and copied into the texture at its first bind of a frame.
    std::vector<uint32_t> m_dul_Direct;
    uint32_t m_ul_DirectWidth = 0, m_ul_DirectHeight = 0;
    uint32_t m_ul_DirectFrame = 0;

private:
    bool Create(GPU_Device* device, uint32_t w, uint32_t h, uint32_t levels, GPU_Format format);
};

class PCTextureMgr
{
public:
    enum : uint32_t { MaxShadows = 16 };

    PCTextureMgr() = default;
    ~PCTextureMgr();

    void Init(GPU_Device* device, uint32_t textureSlots, uint32_t paletteSlots);
    void LoadTexture(uint32_t slot, PCTextureDescriptor* descriptor);
    void UnloadTexture(uint32_t slot);
    void LoadPalette(uint32_t slot, const PCPaletteEntry& palette);
    void UploadPalette(uint32_t slot, const PCPaletteEntry& palette);
    void UnloadPalette(uint32_t slot);
    void SetTexturePalette(uint32_t slot, uint32_t paletteSlot);
    void CopyTexture(uint32_t source, uint32_t target);
    void BindTexture(uint32_t stage, int32_t slot);
    /// A procedural texture's new pixels (w x h, 0xAABBGGRR) for the slot.
    void TakePixels(uint32_t slot, const uint32_t* pixels, uint32_t w, uint32_t h);
    /// The renderer's pixel buffer of the slot's procedural texture (w x h),
    /// made on first request; null for a slot that does not exist.
    uint32_t* DirectBuffer(uint32_t slot, uint32_t w, uint32_t h);
    /// A new frame: direct buffers are copied again at their next bind.
    void EndFrame() { m_ul_Frame++; }
    void BindNamedTexture(uint32_t stage, PCNamedTexture* texture);
    void SetShadowRenderTarget(uint32_t shadow);
    void CreateShadowTextures();
    void FreeShadowTextures();
    void ReleaseForReset();
    void RestoreAfterReset();
    void Release();

    PCNamedTexture* CreateTextureFromMemory(const char* name, const void* data, size_t size, uint32_t mipLevels);
    PCNamedTexture* FindTexture(const char* name);
    void ReleaseTexture(PCNamedTexture* texture);

    PCTexture* GetSlot(uint32_t slot) { return slot < m_dst_Slots.size() ? m_dst_Slots[slot] : nullptr; }
    const uint32_t* GetPalette(uint32_t slot) const { return slot < m_dpul_Palettes.size() ? m_dpul_Palettes[slot] : nullptr; }
    uint32_t GetShadowSize() const { return m_ul_ShadowSize; }
    PCTexture* GetShadow(uint32_t n) { return n < m_dst_Shadows.size() ? m_dst_Shadows[n] : nullptr; }
    GPU_Device* GetDevice() const { return m_pst_Device; }

private:
    GPU_Device* m_pst_Device = nullptr;
    std::vector<PCTexture*> m_dst_Slots;
    std::vector<uint32_t*> m_dpul_Palettes;
    std::map<std::string, PCNamedTexture*> m_map_Named;
    std::vector<PCTexture*> m_dst_Shadows;
    uint32_t m_ul_ShadowSize = 0;
    uint32_t m_ul_Frame = 1;
};

extern PCTextureMgr g_PCTextureMgr;
