// The upload half of the world texture load: reads, prepares and uploads the
// collected pending textures that the world uses, then the pending palettes.

#include <cstring>

#include "base/memory/Allocator.h"
#include "gfx/GDIdisplay.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"
#include "gfx/TEXprepare.h"
#include "gfx/pending/GFXpending.h"

namespace
{

// Turns a list of texture indices into uploaded textures in several passes over one shared work
// list, with one file descriptor per texture index. The first pass reads headers and may append
// frames, raw textures or referenced textures to the list while it is being walked. Later passes
// resolve palette links, choose target sizes, upload pixels, upload palettes and bind them, in
// that order, since each uses what the one before wrote. The done bit in a descriptor's request
// field takes a texture out of the budget and upload passes. Descriptors, lists and palette
// colours that need not be kept are freed at the end.
template <typename T>
T* AllocArray(uint32_t count)
{
    const uint32_t bytes = uint32_t(count ? count : 1) * uint32_t(sizeof(T));
    void* p = MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(bytes);
    std::memset(p, 0, bytes);
    return static_cast<T*>(p);
}

// State shared by the passes. The used array belongs to the caller, while descs and collected are
// allocated and freed by TEX_LoadCollectedTextures. Both have capacity entries, but descs is
// indexed by texture index and collected by position in the list.
struct Work
{
    GDI_tdst_DisplayData* display;
    uint8_t* used;
    TEX_tdst_FileDesc* descs;
    int16_t* collected;
    int32_t count;
    int32_t capacity;
};

void Collect(Work& w, int32_t index)
{
    // Negative and too large indices are dropped, so callers may pass -1 for "no texture". The
    // used mark keeps a texture from being appended twice, which also ends cycles of textures that
    // refer to each other.
    if (index < 0 || index >= w.capacity || w.used[index] == 1 || w.count >= w.capacity) return;
    w.used[index] = 1;
    w.collected[w.count++] = int16_t(index);
}

void PrepareTextureForLoad(Work& w, TEX_tdst_Texture* e, int32_t index)
{
    TEX_tdst_FileDesc* f = &w.descs[index];
    const uint32_t flags = w.display->st_TexSettings.ul_Flags;
    // The caller has already set the done bit, so returning here leaves the texture out of the
    // later passes.
    if (!TEX_File_ReadHeader(e->ul_Key, f, 1)) return;
    // A kind 4 texture has no upload of its own: it returns with the done bit still set and only
    // brings in the texture it names.
    if (f->uc_Kind == 4)
    {
        e->uw_Flags |= TEX_Cuw_Params;
        TEX_List_SetTextureParams(index, f->p_KindData);
        // The record names its texture by the index at byte 14.
        if (f->p_KindData)
        {
            // Starts at -1, which Collect rejects; memcpy reads the two bytes without assuming a
            // struct layout.
            int16_t named = -1;
            std::memcpy(&named, static_cast<const uint8_t*>(f->p_KindData) + 14, 2);
            Collect(w, named);
        }
        return;
    }
    // From here on the texture takes part in the budget and upload passes.
    f->uw_Request &= ~TEX_Cuw_ReqDone;
    // Without mip levels the flag must go before the budget passes, or TEX_File_MemorySize would
    // count a mip chain.
    if (!(flags & TEX_Cul_SetMips)) f->uw_TrailerFlags &= ~TEX_Cuw_TrMipmapped;
    switch (f->uc_Kind)
    {
    case 5:
        // For this kind the palette and link fields carry the width and height, as TEX_File_Upload
        // also stores them for kinds other than 7 and 10.
        e->w_Palette = int16_t(f->uw_Width);
        e->w_Link = int16_t(f->uw_Height);
        TEX_Proc_Add(index, f);
        break;
    case 9:
    {
        e->uw_Flags |= TEX_Cuw_Animated;
        auto* frames = static_cast<TEX_tdst_AnimFrame*>(f->p_KindData);
        const uint8_t n = uint8_t(f->aul_Param[0]);
        f->p_KindData = nullptr;  // the record owns the frames now
        TEX_Anim_Add(index, n, int16_t(f->aul_Param[2]), frames);
        for (uint8_t i = 0; frames && i < n; ++i)
        {
            // Each frame's key becomes a list index, stored in the frame. Collecting it lets the
            // caller's loop reach the frame later and prepare it like any other texture.
            const int16_t t = TEX_List_AddTexture(frames[i].ul_Key, 0, 0);
            TEX_List_RetainTexture(t);
            frames[i].w_Texture = t;
            Collect(w, t);
        }
        e->w_Link = frames && n ? frames[0].w_Texture : int16_t(-1);
        break;
    }
    case 7:
    case 10:
        // A kind 10 texture in another format holds plain pixels and goes on to upload without
        // palette work.
        if (f->uc_Kind == 10 && f->uc_Format != TEX_FMT_P8 && f->uc_Format != TEX_FMT_P4) break;
        e->uw_Flags |= TEX_Cuw_Paletted;
        // For kind 7 this adds the raw or alternative texture. For kind 10 the result is the
        // texture itself, already marked as used, so nothing is added.
        Collect(w, TEX_File_SetupPalette(flags, f, index));
        break;
    default: break;
    }
}

bool Visited(const TEX_tdst_FileDesc* f)
{
    return f->uw_Request & TEX_Cuw_ReqDone;
}

bool IsPalettedKind(const TEX_tdst_FileDesc* f)
{
    return f->uc_Kind == 7 || (f->uc_Kind == 10 && (f->uc_Format == TEX_FMT_P8 || f->uc_Format == TEX_FMT_P4));
}

// Builds 32-bit pixels for e from the indices of the texture at rawIndex and the palette in
// e->w_Palette, then hands the buffer to f. For kind 10 the raw texture is e itself, so rf and f
// are the same descriptor.
void ExpandPalettedTexture(Work& w, TEX_tdst_Texture* e, TEX_tdst_FileDesc* f, int32_t rawIndex)
{
    TEX_tdst_Texture* raw = TEX_List_GetTexture(rawIndex);
    if (!raw) return;
    TEX_tdst_FileDesc* rf = &w.descs[rawIndex];
    if (rf->uw_TrailerFlags & TEX_Cuw_TrFont) TEX_Font_QueueRemap(raw->ul_Key, e->ul_Key);
    if (!TEX_File_ReadPixels(raw->ul_Key, rf) || !rf->puc_Pixels) return;
    const uint32_t count = uint32_t(rf->uw_Width) * rf->uw_Height;
    const uint32_t have = rf->ul_PixelBytes;
    // The raw buffer must hold count indices of its depth.
    if ((rf->uc_Bits == 8 && have < count) || (rf->uc_Bits == 4 && have < (count + 1) / 2) ||
        (rf->uc_Bits != 8 && rf->uc_Bits != 4))
    {
        TEX_File_FreeDesc(rf);
        return;
    }
    // The buffer starts zeroed, so it stays all zero if the palette has no colours and the
    // expander returns early.
    uint32_t* out = AllocArray<uint32_t>(count);
    const TEX_tdst_Palette* pal = TEX_List_GetPalette(e->w_Palette);
    const bool swap = w.display->st_TexSettings.ul_Flags & TEX_Cul_SetRedFirst;
    if (rf->uc_Bits == 8)
        (swap ? TEX_ExpandPaletted8Swap : TEX_ExpandPaletted8)(rf->puc_Pixels, out, count, pal);
    else
        (swap ? TEX_ExpandPaletted4Swap : TEX_ExpandPaletted4)(rf->puc_Pixels, out, count, pal);
    // The size is copied out before the free, so it does not depend on what freeing leaves in the
    // descriptor.
    const uint16_t width = rf->uw_Width, height = rf->uw_Height;
    TEX_File_FreeDesc(rf);
    // Frees f's own buffers before its pointer is replaced, but not a second time when both names
    // mean one descriptor.
    if (f != rf) TEX_File_FreeDesc(f);
    f->puc_Pixels = reinterpret_cast<uint8_t*>(out);
    f->ul_PixelBytes = count * 4;
    f->uw_Width = width;
    f->uw_Height = height;
    f->uc_Bits = 32;
    f->ul_AMask = 0xFF000000u;
    f->ul_RMask = 0x00FF0000u;
    f->ul_GMask = 0x0000FF00u;
    f->ul_BMask = 0x000000FFu;
}

}  // namespace

void TEX_LoadCollectedTextures(GDI_tdst_DisplayData* display, uint8_t* used, int32_t* collected, int32_t count)
{
    GDI_gpst_CurrentDisplay = display;
    const int32_t n = TEX_List_GetMaxTextures();
    const int32_t np = TEX_List_GetMaxPalettes();
    // The collection grows while the textures are prepared (frames, raw
    // pixels, referenced textures): it gets room for every index.
    Work w{display, used, AllocArray<TEX_tdst_FileDesc>(uint32_t(n)), AllocArray<int16_t>(uint32_t(n)), 0, n};
    int16_t* palettes = AllocArray<int16_t>(uint32_t(np));
    int32_t paletteCount = 0;
    GDI_tdst_TextureSettings& settings = display->st_TexSettings;
    for (int32_t i = 0; i < count && w.count < n; ++i)
        if (collected[i] >= 0 && collected[i] < n) w.collected[w.count++] = int16_t(collected[i]);

    if (w.count != 0)
    {
        // The bound is read again on each turn because preparation appends to the list. With
        // texture 3 animated by frames 8 and 9, the list grows from 3 to 3, 8, 9 and the loop goes
        // on to the frames.
        for (int32_t i = 0; i < w.count; ++i)
        {
            const int32_t index = w.collected[i];
            TEX_tdst_Texture* e = TEX_List_GetTexture(index);
            // Done is the default; PrepareTextureForLoad clears it once a header has been read and
            // the texture has pixels to come.
            w.descs[index].uw_Request |= TEX_Cuw_ReqDone;
            if (!e) continue;
            if (used[index] == 1) PrepareTextureForLoad(w, e, index);
            e->ul_Ref |= TEX_Cul_Loading;
        }

        ARR_tdst_ListNode* cursor = nullptr;
        // Runs after the textures are prepared, since TEX_File_SetupPalette adds palettes to the
        // list.
        while (TEX_tdst_Palette* p = TEX_List_NextPendingPalette(&cursor))
        {
            if (paletteCount < np) palettes[paletteCount++] = p->w_Index;
            TEX_Palette_Load(p, (settings.ul_Flags & TEX_Cul_SetRedFirst) ? 1 : 0);
            p->ul_Ref |= TEX_Cul_Loading;
        }
    }
    TEX_List_ClearNewTextures();

    for (int32_t i = 0; i < w.count; ++i)
    {
        const int32_t index = w.collected[i];
        TEX_tdst_FileDesc* f = &w.descs[index];
        TEX_tdst_Texture* e = TEX_List_GetTexture(index);
        // By now TEX_File_SetupPalette has replaced the file keys in these descriptors with list
        // indices, which is why they can be copied into the links below.
        if (!e || Visited(f) || !IsPalettedKind(f)) continue;
        // The texture only points at its alternative, which was collected as an entry of its own,
        // so this one needs no upload.
        if (f->ul_PaletteMode & TEX_Cul_PalAlternative)
        {
            e->w_Link = int16_t(f->l_AltKey);
            e->w_Palette = -1;
            f->uw_Request |= TEX_Cuw_ReqDone;
            continue;
        }
        e->w_Link = int16_t(f->l_RawKey);
        e->w_Palette = int16_t(f->l_PaletteKey);
        if (f->ul_PaletteMode & TEX_Cul_PalExpand)
        {
            if (e->w_Link == -1)
                f->uw_Request |= TEX_Cuw_ReqDone;
            else if (e->w_Link != index && e->w_Link >= 0 && e->w_Link < n)
            {
                // The raw texture is only read to be expanded into this one.
                TEX_tdst_FileDesc* raw = &w.descs[e->w_Link];
                raw->uw_Request |= TEX_Cuw_ReqDone;
                f->uc_Format = raw->uc_Format;
                f->uw_FileWidth = raw->uw_FileWidth;
                f->uw_FileHeight = raw->uw_FileHeight;
                TEX_File_SetFormat(f);
            }
        }
        else if (f->uc_Kind == 7)
            f->uw_Request |= TEX_Cuw_ReqDone;
    }

    if (w.count != 0)
    {
        // The done bits must be final here: both passes skip done textures and write the target
        // sizes that the upload reads.
        TEX_ComputeBudget(&settings, w.descs, 0);
        TEX_ComputeBudget(&settings, w.descs, 1);
    }

    for (int32_t i = 0; i < w.count; ++i)
    {
        const int32_t index = w.collected[i];
        TEX_tdst_FileDesc* f = &w.descs[index];
        TEX_tdst_Texture* e = TEX_List_GetTexture(index);
        if (!e || Visited(f) || (e->uw_Flags & TEX_Cuw_Animated)) continue;
        // The same test as in TEX_ComputeBudget, so a texture is counted in the class it was
        // budgeted for.
        const bool direct = (f->uw_TrailerFlags & TEX_Cuw_TrDirect) && (settings.ul_Flags & TEX_Cul_SetDirect);
        display->al_TextureCounts[direct ? 1 : 0]++;
        // Must come before the upload, which does not read a file for kind 7 and relies on these
        // pixels.
        if (f->ul_PaletteMode & TEX_Cul_PalExpand) ExpandPalettedTexture(w, e, f, e->w_Link);
        TEX_File_Upload(display, e, f, index);
        // Base level only, in bytes: 256 x 128 at 32 bits gives 131072. The product is taken in 64
        // bits so that large sizes do not overflow before the division.
        e->ul_Size = uint32_t(uint64_t(f->uw_TargetWidth) * f->uw_TargetHeight * f->uc_TargetBits / 8);
    }

    for (int32_t i = 0; i < paletteCount; ++i)
    {
        TEX_tdst_Palette* p = TEX_List_GetPalette(palettes[i]);
        if (!p) continue;
        display->st_Driver.pfn_LoadPalette(display, p, palettes[i]);
        TEX_List_MarkPaletteUploaded(palettes[i]);
    }

    for (int32_t i = 0; i < w.count; ++i)
    {
        const int32_t index = w.collected[i];
        TEX_tdst_Texture* e = TEX_List_GetTexture(index);
        // Only textures still made of indices need a palette bound; one expanded to 32 bits is
        // passed over.
        if (e && w.descs[index].uc_Bits <= 8 && w.descs[index].uc_Bits != 0 && (e->uw_Flags & TEX_Cuw_Paletted))
            display->st_Driver.pfn_SetTexturePalette(display, index, e->w_Link, e->w_Palette, -1);
    }

    if (w.count != 0) TEX_Proc_AllocPixels(display);

    // Also releases descriptors that TEX_File_Upload left early, without freeing them.
    for (int32_t i = 0; i < n; ++i) TEX_File_FreeDesc(&w.descs[i]);
    MEM_Free(w.descs);
    for (int32_t i = 0; i < paletteCount; ++i)
    {
        TEX_tdst_Palette* p = TEX_List_GetPalette(palettes[i]);
        // The colours were needed until now for expansion and the driver's palette load. Palettes
        // flagged as owned keep theirs, as do all when the settings ask for it.
        if (p && p->pul_Colors && !(p->uc_Flags & TEX_Cuc_PalOwned) && !(settings.ul_Flags & TEX_Cul_SetKeepPalettes))
        {
            MEM_Free(p->pul_Colors);
            // Cleared so that a later expansion sees a palette without colours instead of a freed
            // block.
            p->pul_Colors = nullptr;
        }
    }
    MEM_Free(palettes);
    MEM_Free(w.collected);
    if (w.count != 0) TEX_Font_ApplyRemaps();

    // The sum covers the whole texture list, not just this load. Parameter and animated textures
    // are left out unless they are also paletted.
    uint32_t total = 0;
    int16_t c = 0;
    while (TEX_tdst_Texture* t = TEX_List_NextTexture(&c))
        if ((t->ul_Ref & TEX_Cul_InRenderer) &&
            ((t->uw_Flags & TEX_Cuw_Paletted) || !(t->uw_Flags & (TEX_Cuw_Params | TEX_Cuw_Animated))))
            total += t->ul_Size;
    display->ul_TextureMemoryTotal = total;
}
