/*
 * Keeps the textures of the renderer in numbered slots and hands them to the device stage by
 * stage. Loading turns a descriptor into a system-memory copy and a device texture; binding a slot
 * first brings it up to date, copying a direct pixel buffer once a frame and expanding index bytes
 * through the current palette when marked dirty. Palette changes therefore only set dirty marks,
 * and the work waits for BindTexture. Around a device reset, ReleaseForReset must run before and
 * RestoreAfterReset after, since the device textures are rebuilt from the system copies. Named
 * textures are shared by name and counted separately from the slots.
 */
#include "render/PCTextureMgr.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu/GPUformat.h"
#include "platform/gpu/GPUutil.h"
#include "render/PCD3DError.h"
#include "render/PCRenderDisplay.h"
#include "render/PCRenderSettings.h"
#include "sdk/ERRors/ERRlog.h"

PCTextureMgr g_PCTextureMgr;

namespace
{

enum SourceKind
{
    SOURCE_NONE,
    SOURCE_INDEX4,
    SOURCE_INDEX8,
    SOURCE_COLOUR32,
    SOURCE_DXT,
};

struct SourceLayout
{
    SourceKind kind = SOURCE_NONE;
    GPU_Format format = GPU_FMT_UNKNOWN;
};

// Chooses how the source bytes are read and which device format they become. Palettised and plain
// sources share one 32-bit device format and differ only in kind. An unlisted format or bit depth
// leaves SOURCE_NONE, which makes CreateFromDescriptor refuse the texture.
SourceLayout LayoutOf(const PCTextureDescriptor& d)
{
    SourceLayout s;
    switch (d.uc_Format)
    {
    case 16:
    case 32:
    case 48:
    case 64:
    case 80:
        s.format = GPU_FMT_A8R8G8B8;
        if (d.uc_BitsPerPixel == 4) s.kind = SOURCE_INDEX4;
        else if (d.uc_BitsPerPixel == 8) s.kind = SOURCE_INDEX8;
        else if (d.uc_BitsPerPixel == 24 || d.uc_BitsPerPixel == 32) s.kind = SOURCE_COLOUR32;
        break;
    case 96: s = {SOURCE_DXT, GPU_FMT_DXT1}; break;
    case 112: s = {SOURCE_DXT, GPU_FMT_DXT3}; break;
    case 128: s = {SOURCE_DXT, GPU_FMT_DXT5}; break;
    default: break;
    }
    return s;
}

/// Bytes a level of the source takes (compressed levels rounded up to whole blocks).
size_t SourceLevelSize(const SourceLayout& s, uint32_t w, uint32_t h)
{
    switch (s.kind)
    {
    // Nibbles are packed across row ends, so only the level as a whole is rounded up: 3 x 3 texels
    // take (9 + 1) / 2 = 5 bytes.
    case SOURCE_INDEX4: return ((size_t)w * h + 1) / 2;
    case SOURCE_INDEX8: return (size_t)w * h;
    // 24-bit sources also take four bytes per texel here.
    case SOURCE_COLOUR32: return (size_t)w * h * 4;
    case SOURCE_DXT: return GPU_LevelSize(s.format, w, h);
    default: return 0;
    }
}

// Next mip dimension, never below 1, so a 4 x 1 level is followed by 2 x 1 and then 1 x 1.
uint32_t Half(uint32_t v)
{
    return v > 1 ? v / 2 : 1;
}

/// Index bytes of a 4-bit level: the high nibble first.
void Expand4To8(uint8_t* out, const uint8_t* in, size_t texels)
{
    for (size_t i = 0; i < texels; i++) out[i] = (i & 1) ? (in[i / 2] & 0xF) : (in[i / 2] >> 4);
}

// Exchanges bytes 0 and 2 of each texel, turning 0xAABBGGRR into the 0xAARRGGBB order of
// GPU_FMT_A8R8G8B8. Running it twice restores the input.
void SwapRBInPlace(uint8_t* p, size_t texels)
{
    for (size_t i = 0; i < texels; i++) std::swap(p[4 * i], p[4 * i + 2]);
}

/// Copies a packed level into a locked level row by row.
void CopyRows(const GPU_LockedRect& lr, const uint8_t* src, GPU_Format format, uint32_t w, uint32_t h)
{
    uint32_t rowBytes = GPU_RowPitch(format, w), rows = GPU_RowCount(format, h);
    // The locked pitch may be wider than the packed row, so source and target advance by different
    // steps. For compressed formats a row is a row of blocks.
    for (uint32_t y = 0; y < rows; y++) memcpy((uint8_t*)lr.pBits + (size_t)y * lr.pitch, src + (size_t)y * rowBytes, rowBytes);
}

} // namespace

// ---------------------------------------------------------------------------
// One slot.

bool PCTexture::Create(GPU_Device* device, uint32_t w, uint32_t h, uint32_t levels, GPU_Format format)
{
    // Both pointers are overwritten without a release, so callers must have called Release before.
    GPU_Result r = device->CreateTexture(w, h, levels, 0, format, GPU_POOL_SYSTEMMEM, &m_pst_System);
    if (r < 0)
    {
        m_pst_System = nullptr;
        PC_LogD3DError("PCTexture::Create", "IDirect3DDevice9::CreateTexture", r);
        return false;
    }
    r = device->CreateTexture(w, h, levels, 0, format, GPU_POOL_DEFAULT, &m_pst_Device);
    if (r < 0)
    {
        m_pst_Device = nullptr;
        // Failure of the device texture alone is not fatal: the system copy exists and true is
        // returned, so users of m_pst_Device must test it for null.
        PC_LogD3DError("PCTexture::Create", "IDirect3DDevice9::CreateTexture", r);
    }
    return true;
}

void PCTexture::Release()
{
    if (m_pst_Device) m_pst_Device->Release();
    if (m_pst_System) m_pst_System->Release();
    m_pst_Device = m_pst_System = nullptr;
}

// Validates the descriptor, works out which levels to keep, creates both textures and fills them.
// Palettised sources only store their indices and wait for ExpandPalette; the others are written
// and uploaded at once. The old textures must already be released, as LoadTexture does.
bool PCTexture::CreateFromDescriptor(GPU_Device* device, PCTextureDescriptor* d)
{
    m_b_Palettised = false;
    SourceLayout s = LayoutOf(*d);
    uint32_t w = d->uw_Width, h = d->uw_Height;
    if (s.kind == SOURCE_NONE || !w || !h || !d->puc_Data) return false;

    uint32_t stored = (d->uc_Flags & 0x8) ? d->uc_MipCount + 1u : 1u;
    // A mip count beyond the 1 x 1 level is cut: a 4 x 4 texture has at most 3 levels.
    stored = std::min(stored, GPU_FullMipCount(w, h));
    // Every stored level must lie inside the data.
    size_t total = 0;
    // An 8-bit 256 x 256 texture with two further levels needs 65536 + 16384 + 4096 = 86016 bytes.
    for (uint32_t l = 0, lw = w, lh = h; l < stored; l++, lw = Half(lw), lh = Half(lh)) total += SourceLevelSize(s, lw, lh);
    // A data size of 0 means unknown and skips the check.
    if (d->ul_DataSize && total > d->ul_DataSize) return false;

    uint32_t levels = stored;
    const uint8_t* src = d->puc_Data;
    // With video option 10 off, the largest level is skipped when more than two are stored: 256 x
    // 256 with 3 levels becomes 128 x 128 with 2. The source pointer has to be moved before w and
    // h are halved, because the skipped size depends on them.
    if (levels > 2 && !PCR_IsVideoOptionOn(10))
    {
        src += SourceLevelSize(s, w, h);
        levels--;
        w = Half(w);
        h = Half(h);
    }
    // The mip flag with a count of 0 asks for a full chain although only the top level is stored.
    bool generate = (d->uc_Flags & 0x8) && d->uc_MipCount == 0;
    uint32_t created = generate ? GPU_FullMipCount(w, h) : levels;
    if (!Create(device, w, h, created, s.format)) return false;

    if (s.kind == SOURCE_INDEX4 || s.kind == SOURCE_INDEX8)
    {
        // Index bytes of every kept level, one byte per texel.
        m_b_Palettised = true;
        // The textures hold no colours yet; the dirty mark makes the first bind with a loaded
        // palette fill them.
        m_b_Dirty = true;
        m_dc_Indices.clear();
        for (uint32_t l = 0, lw = w, lh = h; l < levels; l++, lw = Half(lw), lh = Half(lh))
        {
            size_t texels = (size_t)lw * lh, at = m_dc_Indices.size();
            m_dc_Indices.resize(at + texels);
            if (s.kind == SOURCE_INDEX4) Expand4To8(&m_dc_Indices[at], src, texels);
            else memcpy(&m_dc_Indices[at], src, texels);
            src += SourceLevelSize(s, lw, lh);
        }
        return true;
    }

    for (uint32_t l = 0, lw = w, lh = h; l < levels; l++, lw = Half(lw), lh = Half(lh))
    {
        size_t bytes = SourceLevelSize(s, lw, lh);
        // The swap is made in the caller's buffer, so the descriptor's pixels are changed by the
        // load.
        if (s.kind == SOURCE_COLOUR32) SwapRBInPlace(const_cast<uint8_t*>(src), (size_t)lw * lh);
        GPU_LockedRect lr;
        if (m_pst_System->LockRect(l, &lr, nullptr, 0) >= 0)
        {
            CopyRows(lr, src, s.format, lw, lh);
            m_pst_System->UnlockRect(l);
        }
        // Advances even when the lock failed, so the following levels still read from their own
        // data.
        src += bytes;
    }
    // Only level 0 was written, so the rest of the chain is filtered from it before the upload.
    if (generate) GPU_FilterTexture(m_pst_System, 0);
    if (m_pst_Device) device->UpdateTexture(m_pst_System, m_pst_Device);
    return true;
}

// Looks up each stored index in the palette and writes the colour into the system copy, then
// refreshes the device texture. An index can be up to 255, so colours must have 256 entries even
// for a 16-colour palette; LoadPalette allocates that many.
void PCTexture::ExpandPalette(GPU_Device* device, const uint32_t* colours)
{
    if (!m_pst_System) return;
    // Runs on through the levels, which lie one after another in m_dc_Indices in the order
    // CreateFromDescriptor stored them.
    size_t at = 0;
    uint32_t levels = m_pst_System->GetLevelCount();
    for (uint32_t l = 0; l < levels; l++)
    {
        GPU_SurfaceDesc desc;
        m_pst_System->GetLevelDesc(l, &desc);
        // Stops before a level for which no index bytes were kept.
        if (at + (size_t)desc.width * desc.height > m_dc_Indices.size()) break;
        GPU_LockedRect lr;
        if (m_pst_System->LockRect(l, &lr, nullptr, 0) < 0) break;
        for (uint32_t y = 0; y < desc.height; y++)
        {
            uint32_t* row = (uint32_t*)((uint8_t*)lr.pBits + (size_t)y * lr.pitch);
            for (uint32_t x = 0; x < desc.width; x++) row[x] = PCR_SwapRB(colours[m_dc_Indices[at++]]);
        }
        m_pst_System->UnlockRect(l);
    }
    if (m_pst_Device) device->UpdateTexture(m_pst_System, m_pst_Device);
    m_b_Dirty = false;
}

// Makes a new device texture with the size, levels and format of the system copy and refills it.
// Slots without a system copy are left empty.
void PCTexture::RestoreAfterReset(GPU_Device* device)
{
    if (!m_pst_System) return;
    GPU_SurfaceDesc desc;
    m_pst_System->GetLevelDesc(0, &desc);
    if (m_pst_Device) m_pst_Device->Release();
    m_pst_Device = nullptr;
    GPU_Result r = device->CreateTexture(desc.width, desc.height, m_pst_System->GetLevelCount(), desc.usage,
                                         desc.format, GPU_POOL_DEFAULT, &m_pst_Device);
    if (r < 0)
    {
        m_pst_Device = nullptr;
        PC_LogD3DError("PCTexture::RestoreAfterReset", "IDirect3DDevice9::CreateTexture", r);
    }
    else
        device->UpdateTexture(m_pst_System, m_pst_Device);
    // Makes a palettised texture expand again at its next bind; others ignore the mark.
    m_b_Dirty = true;
}

// Makes this slot show the source's texture. Plain textures are shared by adding references, while
// palettised ones get their own textures and a copy of the indices, because each slot may use a
// different palette.
void PCTexture::CopyFrom(GPU_Device* device, const PCTexture& source)
{
    // Releasing first would drop the very textures that are to be copied.
    if (&source == this) return;
    Release();
    m_b_Palettised = source.m_b_Palettised;
    m_ul_Palette = source.m_ul_Palette;
    m_b_Dirty = true;
    if (!source.m_b_Palettised)
    {
        m_pst_Device = source.m_pst_Device;
        m_pst_System = source.m_pst_System;
        if (m_pst_Device) m_pst_Device->AddRef();
        if (m_pst_System) m_pst_System->AddRef();
        return;
    }
    m_dc_Indices = source.m_dc_Indices;
    if (!source.m_pst_System) return;
    GPU_SurfaceDesc desc;
    source.m_pst_System->GetLevelDesc(0, &desc);
    // The new textures stay unfilled until the dirty mark set above triggers an expansion at bind.
    Create(device, desc.width, desc.height, source.m_pst_System->GetLevelCount(), desc.format);
}

bool PCTexture::WritePixels(GPU_Device* device, const uint32_t* pixels, uint32_t w, uint32_t h)
{
    GPU_SurfaceDesc desc{};
    if (m_pst_System) m_pst_System->GetLevelDesc(0, &desc);
    // The existing texture is reused only if its kind, size, format and single level fit; anything
    // else is replaced. Without a system copy desc stays zeroed, but the null test comes first.
    if (!m_pst_System || m_b_Palettised || desc.width != w || desc.height != h || desc.format != GPU_FMT_A8R8G8B8 ||
        m_pst_System->GetLevelCount() != 1)
    {
        Release();
        m_b_Palettised = false;
        m_dc_Indices.clear();
        if (!Create(device, w, h, 1, GPU_FMT_A8R8G8B8) || !m_pst_System) return false;
    }
    GPU_LockedRect lr;
    if (m_pst_System->LockRect(0, &lr, nullptr, 0) < 0) return false;
    for (uint32_t y = 0; y < h; y++)
    {
        uint32_t* row = (uint32_t*)((uint8_t*)lr.pBits + (size_t)y * lr.pitch);
        for (uint32_t x = 0; x < w; x++) row[x] = PCR_SwapRB(pixels[(size_t)y * w + x]);
    }
    m_pst_System->UnlockRect(0);
    if (m_pst_Device) device->UpdateTexture(m_pst_System, m_pst_Device);
    return true;
}

// ---------------------------------------------------------------------------
// The manager.

PCTextureMgr::~PCTextureMgr()
{
    // At exit the device is gone; only memory is given back.
    for (PCTexture* t : m_dst_Slots) t->m_pst_Device = t->m_pst_System = nullptr;
    for (PCTexture* t : m_dst_Shadows) t->m_pst_Device = t->m_pst_System = nullptr;
    for (auto& kv : m_map_Named) kv.second->pst_Texture = nullptr;
    Release();
}

// Starts from an empty manager, so it may be called again. Each slot gets a PCTexture object at
// once, which is why loops over the slots need no null test; palettes stay null until LoadPalette.
void PCTextureMgr::Init(GPU_Device* device, uint32_t textureSlots, uint32_t paletteSlots)
{
    Release();
    m_pst_Device = device;
    m_dst_Slots.resize(textureSlots);
    for (PCTexture*& t : m_dst_Slots) t = new PCTexture;
    m_dpul_Palettes.assign(paletteSlots, nullptr);
    CreateShadowTextures();
}

void PCTextureMgr::LoadTexture(uint32_t slot, PCTextureDescriptor* descriptor)
{
    PCTexture* t = GetSlot(slot);
    if (!t || !m_pst_Device) return;
    // The old textures go first, so a failed load leaves an empty slot that binds as no texture.
    // The slot's palette number is kept across loads.
    t->Release();
    t->CreateFromDescriptor(m_pst_Device, descriptor);
}

void PCTextureMgr::UnloadTexture(uint32_t slot)
{
    if (PCTexture* t = GetSlot(slot)) t->Release();
}

void PCTextureMgr::LoadPalette(uint32_t slot, const PCPaletteEntry& palette)
{
    if (slot >= m_dpul_Palettes.size()) return;
    if (!m_dpul_Palettes[slot])
    {
        m_dpul_Palettes[slot] = new uint32_t[256];
        // A 16-colour palette fills only the first 16 entries; zeroing keeps the others defined
        // for ExpandPalette.
        memset(m_dpul_Palettes[slot], 0, 256 * sizeof(uint32_t));
    }
    UploadPalette(slot, palette);
}

// Overwrites the colours of a palette already loaded and marks its textures dirty; nothing is
// expanded here. A slot LoadPalette never allocated is ignored.
void PCTextureMgr::UploadPalette(uint32_t slot, const PCPaletteEntry& palette)
{
    if (slot >= m_dpul_Palettes.size() || !m_dpul_Palettes[slot] || !palette.pul_Colours) return;
    uint32_t count = (palette.uc_Flags & 1) ? 16 : 256;
    // Without the alpha flag the colours are forced opaque: 0x00112233 is stored as 0xFF112233.
    uint32_t alpha = (palette.uc_Flags & 2) ? 0 : 0xFF000000u;
    for (uint32_t i = 0; i < count; i++) m_dpul_Palettes[slot][i] = palette.pul_Colours[i] | alpha;
    for (PCTexture* t : m_dst_Slots)
        if (t->m_b_Palettised && t->m_ul_Palette == slot) t->m_b_Dirty = true;
}

// Frees the colours and also releases the textures of palettised slots using them, so these need
// LoadTexture again before they can be drawn.
void PCTextureMgr::UnloadPalette(uint32_t slot)
{
    if (slot >= m_dpul_Palettes.size()) return;
    delete[] m_dpul_Palettes[slot];
    m_dpul_Palettes[slot] = nullptr;
    for (PCTexture* t : m_dst_Slots)
        if (t->m_b_Palettised && t->m_ul_Palette == slot) t->Release();
}

void PCTextureMgr::SetTexturePalette(uint32_t slot, uint32_t paletteSlot)
{
    if (PCTexture* t = GetSlot(slot))
    {
        // The palette number is not checked here. While GetPalette finds nothing for it, the
        // texture stays dirty and is expanded once that palette exists.
        t->m_ul_Palette = paletteSlot;
        t->m_b_Dirty = true;
    }
}

void PCTextureMgr::CopyTexture(uint32_t source, uint32_t target)
{
    PCTexture *s = GetSlot(source), *t = GetSlot(target);
    if (s && t && m_pst_Device) t->CopyFrom(m_pst_Device, *s);
}

// Binds a texture to a stage: -1 unbinds, a set top bit selects a shadow texture by the lower 31
// bits (0x80000003 is shadow 3), and other values are slots.
void PCTextureMgr::BindTexture(uint32_t stage, int32_t slot)
{
    if (!m_pst_Device) return;
    // Must be tested before the top bit, because -1 is 0xFFFFFFFF and has that bit set too.
    if (slot == -1)
    {
        m_pst_Device->SetTexture(stage, nullptr);
        return;
    }
    if ((uint32_t)slot & 0x80000000u)
    {
        uint32_t n = (uint32_t)slot & 0x7FFFFFFFu;
        if (n >= MaxShadows)
            ERR_ReportFatal(1, ".\\Source\\PCTextureMgr.cpp", 834, "dwTextureNum < MaxShadows",
                            "PCTextureMgr::BindTexture(): Maximum number of shadows exceeded", nullptr, 1);
        PCTexture* shadow = GetShadow(n);
        m_pst_Device->SetTexture(stage, shadow ? shadow->m_pst_Device : nullptr);
        return;
    }
    PCTexture* t = GetSlot((uint32_t)slot);
    if (!t)
    {
        m_pst_Device->SetTexture(stage, nullptr);
        return;
    }
    // Copied at most once a frame unless DirectBuffer is called again. This comes before the
    // palette test because WritePixels clears m_b_Palettised.
    if (!t->m_dul_Direct.empty() && t->m_ul_DirectFrame != m_ul_Frame)
    {
        t->m_ul_DirectFrame = m_ul_Frame;
        t->WritePixels(m_pst_Device, t->m_dul_Direct.data(), t->m_ul_DirectWidth, t->m_ul_DirectHeight);
    }
    if (t->m_b_Palettised && t->m_b_Dirty)
        if (const uint32_t* colours = GetPalette(t->m_ul_Palette)) t->ExpandPalette(m_pst_Device, colours);
    // Read last, since the steps above may have replaced the device texture.
    m_pst_Device->SetTexture(stage, t->m_pst_Device);
}

void PCTextureMgr::TakePixels(uint32_t slot, const uint32_t* pixels, uint32_t w, uint32_t h)
{
    PCTexture* t = GetSlot(slot);
    if (!t || !m_pst_Device || !pixels || !w || !h) return;
    t->WritePixels(m_pst_Device, pixels, w, h);
}

// Hands out memory the caller writes into; BindTexture copies it later. The pointer holds until
// another size is requested for the slot or the slot is deleted, and the same size keeps the old
// pixels.
uint32_t* PCTextureMgr::DirectBuffer(uint32_t slot, uint32_t w, uint32_t h)
{
    PCTexture* t = GetSlot(slot);
    if (!t || !w || !h) return nullptr;
    if (t->m_ul_DirectWidth != w || t->m_ul_DirectHeight != h)
    {
        t->m_dul_Direct.assign((size_t)w * h, 0);
        t->m_ul_DirectWidth = w;
        t->m_ul_DirectHeight = h;
    }
    // The frame counter starts at 1, so 0 differs from it and the next bind copies the buffer even
    // if it was already copied this frame.
    t->m_ul_DirectFrame = 0;
    return t->m_dul_Direct.data();
}

void PCTextureMgr::BindNamedTexture(uint32_t stage, PCNamedTexture* texture)
{
    if (m_pst_Device) m_pst_Device->SetTexture(stage, texture ? texture->pst_Texture : nullptr);
}

// Directs drawing into a shadow texture with no depth surface. The previous target and depth
// surface are not remembered, so the caller has to set them again.
void PCTextureMgr::SetShadowRenderTarget(uint32_t shadow)
{
    PCTexture* t = GetShadow(shadow);
    if (!t || !t->m_pst_Device || !m_pst_Device) return;
    GPU_Surface* surface = nullptr;
    if (t->m_pst_Device->GetSurfaceLevel(0, &surface) < 0) return;
    m_pst_Device->SetRenderTarget(0, surface);
    m_pst_Device->SetDepthStencilSurface(nullptr);
    // GetSurfaceLevel added a reference; the device keeps its own while the surface is bound.
    surface->Release();
}

// Makes and clears the shadow targets at a size given by the quality: 0 none, 1 128, higher 256.
// Without R5G6B5 target support the size is 0 and nothing is made. The viewport and render target
// are left changed.
void PCTextureMgr::CreateShadowTextures()
{
    uint32_t quality = PCR_GetShadowQuality();
    m_ul_ShadowSize = 0;
    if (PCR_GetSettingsRenderFlags() & PCR_RENDERFLAG_R5G6B5_TARGETS)
        m_ul_ShadowSize = quality == 0 ? 0 : quality == 1 ? 128 : 256;
    if (!m_ul_ShadowSize || !m_pst_Device) return;
    if (m_dst_Shadows.empty())
    {
        m_dst_Shadows.resize(MaxShadows);
        for (PCTexture*& t : m_dst_Shadows) t = new PCTexture;
    }
    m_pst_Device->SetViewport({0, 0, m_ul_ShadowSize, m_ul_ShadowSize, 0.0f, 1.0f});
    for (uint32_t n = 0; n < MaxShadows; n++)
    {
        PCTexture* t = m_dst_Shadows[n];
        t->Release();
        GPU_Result r = m_pst_Device->CreateTexture(m_ul_ShadowSize, m_ul_ShadowSize, 1, GPU_USAGE_RENDERTARGET,
                                                   GPU_FMT_R5G6B5, GPU_POOL_DEFAULT, &t->m_pst_Device);
        if (r < 0)
        {
            t->m_pst_Device = nullptr;
            PC_LogD3DError("PCTexture::Create", "IDirect3DDevice9::CreateTexture", r);
            // A failed shadow keeps a null texture, which SetShadowRenderTarget skips.
            continue;
        }
        SetShadowRenderTarget(n);
        m_pst_Device->Clear(GPU_CLEAR_TARGET, 0, 1.0f, 0);
    }
}

void PCTextureMgr::FreeShadowTextures()
{
    for (PCTexture* t : m_dst_Shadows) delete t;
    m_dst_Shadows.clear();
}

// Default-pool resources must be gone before a Direct3D 9 device can be reset. Shadows are deleted
// entirely, slots keep their system copies, and named textures are in the managed pool and need
// nothing.
void PCTextureMgr::ReleaseForReset()
{
    FreeShadowTextures();
    for (PCTexture* t : m_dst_Slots)
    {
        if (t->m_pst_Device) t->m_pst_Device->Release();
        t->m_pst_Device = nullptr;
    }
}

void PCTextureMgr::RestoreAfterReset()
{
    if (!m_pst_Device) return;
    for (PCTexture* t : m_dst_Slots) t->RestoreAfterReset(m_pst_Device);
    CreateShadowTextures();
}

// Empties the manager but keeps the device pointer. Named records are deleted whatever their
// count, so pointers handed out earlier are no longer valid.
void PCTextureMgr::Release()
{
    for (uint32_t*& p : m_dpul_Palettes) delete[] p;
    m_dpul_Palettes.clear();
    FreeShadowTextures();
    for (PCTexture* t : m_dst_Slots) delete t;
    m_dst_Slots.clear();
    for (auto& kv : m_map_Named)
    {
        if (kv.second->pst_Texture) kv.second->pst_Texture->Release();
        delete kv.second;
    }
    m_map_Named.clear();
    m_ul_ShadowSize = 0;
}

// Returns the record of that name with one more reference, or decodes the image and makes one with
// a count of 1. For a known name the data and mip count are ignored. Each successful call needs a
// ReleaseTexture.
PCNamedTexture* PCTextureMgr::CreateTextureFromMemory(const char* name, const void* data, size_t size,
                                                      uint32_t mipLevels)
{
    auto it = m_map_Named.find(name);
    if (it != m_map_Named.end())
    {
        it->second->l_RefCount++;
        return it->second;
    }
    GPU_Texture* texture = nullptr;
    GPU_ImageInfo info;
    GPU_Result r = m_pst_Device ? GPU_CreateTextureFromFileInMemory(m_pst_Device, data, size, mipLevels, 0,
                                                                    GPU_POOL_MANAGED, &info, &texture)
                                : GPU_E_INVALIDCALL;
    if (r < 0)
    {
        // No record is made for an unreadable file: callers get null and draw untextured.
        PC_LogD3DError("PCTextureMgr::CreateTextureFromMemory", "D3DXCreateTextureFromFileInMemoryEx", r);
        return nullptr;
    }
    PCNamedTexture* record = new PCNamedTexture;
    record->s_Name = name;
    record->pst_Texture = texture;
    GPU_SurfaceDesc desc;
    texture->GetLevelDesc(0, &desc);
    record->ul_Width = desc.width;
    record->ul_Height = desc.height;
    m_map_Named[name] = record;
    return record;
}

PCNamedTexture* PCTextureMgr::FindTexture(const char* name)
{
    auto it = m_map_Named.find(name);
    if (it == m_map_Named.end()) return nullptr;
    // The caller gets a reference of its own and must give it back through ReleaseTexture.
    it->second->l_RefCount++;
    return it->second;
}

void PCTextureMgr::ReleaseTexture(PCNamedTexture* texture)
{
    if (!texture) return;
    // The last reference takes the record out of the map while s_Name is still alive, so the name
    // can be created afresh later.
    if (texture->l_RefCount == 1) m_map_Named.erase(texture->s_Name);
    if (--texture->l_RefCount > 0) return;
    if (texture->pst_Texture) texture->pst_Texture->Release();
    delete texture;
}
