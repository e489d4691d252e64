// Texture list: slots, references, pending lists and palette variants.

#include "gfx/TEXlist.h"

#include <cstring>

#include "base/memory/Allocator.h"
#include "gfx/GDIdisplay.h"
#include "gfx/TEXfile.h"
#include "sdk/ERRors/ERRlog.h"

// Keeps textures and palettes in two fixed arrays where an entry's index is its slot, so entry
// pointers stay put until the list closes. Adding gives an entry with a count of zero, queued for
// upload unless noPending is set. Retaining, linking and palette assignment raise counts; the
// remove functions lower them and free the slot with the last reference. A paletted texture holds
// one reference on its palette and one on the texture that supplies its pixels, and gives both
// back when it goes. TEX_List_Init must run before anything is added.
TEX_tdst_List TEX_gst_GlobalTexList{};

namespace
{

// An alias, not a copy: assigning to L resets the global list itself.
TEX_tdst_List& L = TEX_gst_GlobalTexList;

// Zeroed memory matters for the entry arrays: a clear in-use bit is what marks a slot as free.
void* AllocZeroed(uint32_t size)
{
    void* block = MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(size ? size : 1);
    std::memset(block, 0, size);
    return block;
}

constexpr const char* kTooMany = "Too many referenced textures, check your multi-materials for unused textures";

uint32_t RefCount(uint32_t ref)
{
    return ref & TEX_Cul_RefCountMask;
}

// Replaces the low 29 bits only, so the in-use, loading and renderer bits survive every count
// change.
void SetRefCount(uint32_t* ref, uint32_t count)
{
    *ref = (*ref & ~TEX_Cul_RefCountMask) | (count & TEX_Cul_RefCountMask);
}

// Tries the slot named by the index first, which is where the add functions put the entry, and
// scans the array only if that fails. A freed entry has lost its in-use bit, so its old index
// gives null.
template <typename Entry>
Entry* Lookup(Entry* entries, int32_t capacity, int32_t index)
{
    if (!entries || index < 0 || index >= capacity) return nullptr;
    Entry* e = &entries[index];
    if (e->w_Index == index && (e->ul_Ref & TEX_Cul_InUse)) return e;
    for (int32_t i = 0; i < capacity; ++i)
        if (entries[i].w_Index == index && (entries[i].ul_Ref & TEX_Cul_InUse)) return &entries[i];
    return nullptr;
}

// The search starts above slot because the caller is about to take slot itself and has not marked
// it yet.
template <typename Entry>
int32_t NextFree(Entry* entries, int32_t capacity, int32_t slot)
{
    for (int32_t i = slot + 1; i < capacity; ++i)
        if (!(entries[i].ul_Ref & TEX_Cul_InUse)) return i;
    return slot;
}

}  // namespace

int32_t TEX_List_CompareKeys(const ARR_tdst_ListNode* pNew, const ARR_tdst_ListNode* pExisting)
{
    // Both lists hold entries whose first field is the key.
    uint32_t a = *static_cast<const uint32_t*>(pNew->p_Value);
    uint32_t b = *static_cast<const uint32_t*>(pExisting->p_Value);
    // Compares instead of subtracting, since keys are unsigned: 0x80000000 must sort after
    // 0x7FFFFFFF. Equal keys give 1, never 0.
    return a < b ? -1 : 1;
}

void TEX_List_Init()
{
    // The reset comes first, as it would wipe the capacities, arrays and list set-up below. It
    // also leaves both first-free slots at 0.
    L = TEX_tdst_List{};
    L.l_NumberMaxOfTextures = TEX_Cl_MaxTextures;
    L.l_NumberMaxOfPalettes = TEX_Cl_MaxPalettes;
    L.dst_Texture = static_cast<TEX_tdst_Texture*>(AllocZeroed(TEX_Cl_MaxTextures * sizeof(TEX_tdst_Texture)));
    L.dst_Palette = static_cast<TEX_tdst_Palette*>(AllocZeroed(TEX_Cl_MaxPalettes * sizeof(TEX_tdst_Palette)));
    L.dp_Params = static_cast<void**>(AllocZeroed(TEX_Cl_MaxTextures * sizeof(void*)));
    ARR_List_Init(&L.st_PendingTextures, TEX_List_CompareKeys);
    ARR_List_Init(&L.st_PendingPalettes, TEX_List_CompareKeys);
}

void TEX_List_Close()
{
    TEX_Anim_Close();
    TEX_Font_Close();
    MEM_Free(L.dst_Texture);
    // The colour blocks hang off the palette entries, so they go before the array that points to
    // them.
    for (int32_t i = 0; L.dst_Palette && i < L.l_NumberMaxOfPalettes; ++i)
        if ((L.dst_Palette[i].ul_Ref & TEX_Cul_InUse) && L.dst_Palette[i].pul_Colors) MEM_Free(L.dst_Palette[i].pul_Colors);
    MEM_Free(L.dst_Palette);
    MEM_Free(L.dp_Params);
    ARR_List_Free(&L.st_PendingTextures);
    ARR_List_Free(&L.st_PendingPalettes);
    // With null arrays and zero capacities, later lookups return null instead of touching freed
    // memory.
    L = TEX_tdst_List{};
}

TEX_tdst_Texture* TEX_List_GetTexture(int32_t index)
{
    return Lookup(L.dst_Texture, L.l_NumberMaxOfTextures, index);
}

TEX_tdst_Palette* TEX_List_GetPalette(int32_t index)
{
    return Lookup(L.dst_Palette, L.l_NumberMaxOfPalettes, index);
}

int32_t TEX_List_GetMaxTextures()
{
    return L.l_NumberMaxOfTextures;
}

int32_t TEX_List_GetMaxPalettes()
{
    return L.l_NumberMaxOfPalettes;
}

bool TEX_List_TextureExists(int32_t index)
{
    return TEX_List_GetTexture(index) != nullptr;
}

// At the end the cursor is set to the capacity, so further calls keep returning null. A negative
// cursor ends the walk at once.
TEX_tdst_Texture* TEX_List_NextTexture(int16_t* cursor)
{
    for (int32_t i = *cursor; i >= 0 && i < L.l_NumberMaxOfTextures; ++i)
        if (L.dst_Texture[i].ul_Ref & TEX_Cul_InUse)
        {
            *cursor = int16_t(i + 1);
            return &L.dst_Texture[i];
        }
    *cursor = int16_t(L.l_NumberMaxOfTextures);
    return nullptr;
}

// Steps from the node returned last, so that entry must stay in the pending list until the cursor
// has moved on. At the end the cursor is null again, and one more call would restart at the head.
TEX_tdst_Texture* TEX_List_NextPendingTexture(ARR_tdst_ListNode** cursor)
{
    *cursor = *cursor ? (*cursor)->p_Next : L.st_PendingTextures.p_Head;
    return *cursor ? static_cast<TEX_tdst_Texture*>((*cursor)->p_Value) : nullptr;
}

// Follows the same cursor rules as the texture walk.
TEX_tdst_Palette* TEX_List_NextPendingPalette(ARR_tdst_ListNode** cursor)
{
    *cursor = *cursor ? (*cursor)->p_Next : L.st_PendingPalettes.p_Head;
    return *cursor ? static_cast<TEX_tdst_Palette*>((*cursor)->p_Value) : nullptr;
}

int32_t TEX_List_GetCapacity()
{
    return L.l_NumberMaxOfTextures;
}

int32_t TEX_List_NextPendingTexture(int32_t index)
{
    ARR_tdst_ListNode* n = L.st_PendingTextures.p_Head;
    if (index >= 0)
    {
        // An index that is not in use gives null here, which matches no node, so the search runs
        // out and returns -1.
        const TEX_tdst_Texture* t = TEX_List_GetTexture(index);
        while (n && n->p_Value != t) n = n->p_Next;
        if (!n) return -1;
        n = n->p_Next;
    }
    return n ? static_cast<const TEX_tdst_Texture*>(n->p_Value)->w_Index : -1;
}

bool TEX_List_HasNewTextures()
{
    return L.b_NewTextures != 0;
}

void TEX_List_ClearNewTextures()
{
    L.b_NewTextures = 0;
}

// Several entries can share a key, as palette variants do; the lowest slot wins.
TEX_tdst_Texture* TEX_List_FindTexture(uint32_t key)
{
    for (int32_t i = 0; L.dst_Texture && i < L.l_NumberMaxOfTextures; ++i)
        if ((L.dst_Texture[i].ul_Ref & TEX_Cul_InUse) && L.dst_Texture[i].ul_Key == key) return &L.dst_Texture[i];
    return nullptr;
}

TEX_tdst_Palette* TEX_List_FindPalette(uint32_t key)
{
    for (int32_t i = 0; L.dst_Palette && i < L.l_NumberMaxOfPalettes; ++i)
        if ((L.dst_Palette[i].ul_Ref & TEX_Cul_InUse) && L.dst_Palette[i].ul_Key == key) return &L.dst_Palette[i];
    return nullptr;
}

// With noPending set, no search is made and a new entry results even if the key is already listed,
// which the palette variants rely on. The new count is zero, so a caller that wants to release the
// entry later must retain or link it first.
int16_t TEX_List_AddTexture(uint32_t key, uint32_t, int32_t noPending)
{
    if (key == 0xFFFFFFFFu) return -1;
    if (!noPending)
    {
        // Raised before the search, so a request for a texture that is already listed sets it too.
        L.b_NewTextures = 1;
        if (L.l_NumberOfTextures != 0)
            if (TEX_tdst_Texture* t = TEX_List_FindTexture(key)) return t->w_Index;
    }
    if (!(L.l_NumberOfTextures < L.l_NumberMaxOfTextures))
        ERR_ReportFatal(0, "TEXlist", __LINE__,
                        "(TEX_gst_GlobalTexList.l_NumberOfTextures < TEX_gst_GlobalTexList.l_NumberMaxOfTextures)",
                        kTooMany, nullptr, 1);
    // The next free slot is found before this one is filled; the order works because the search
    // skips this slot.
    const int32_t s = L.l_FirstFreeTexture;
    L.l_NumberOfTextures++;
    L.l_FirstFreeTexture = NextFree(L.dst_Texture, L.l_NumberMaxOfTextures, s);
    TEX_tdst_Texture* t = &L.dst_Texture[s];
    *t = TEX_tdst_Texture{};
    t->ul_Key = key;
    t->w_Index = int16_t(s);
    t->ul_Ref = TEX_Cul_InUse;
    // Drops any record pointer that an earlier user of the slot left behind.
    L.dp_Params[s] = nullptr;
    if (!noPending) ARR_List_Insert(&L.st_PendingTextures, t);
    return int16_t(s);
}

// Works like the texture version but leaves the new-textures flag alone. The count starts at zero
// and is raised by TEX_List_SetTexturePalette.
int16_t TEX_List_AddPalette(uint32_t key, int32_t noPending)
{
    if (key == 0xFFFFFFFFu) return -1;
    if (!noPending && L.l_NumberOfPalettes != 0)
        if (TEX_tdst_Palette* p = TEX_List_FindPalette(key)) return p->w_Index;
    if (!(L.l_NumberOfPalettes < L.l_NumberMaxOfPalettes))
        ERR_ReportFatal(0, "TEXlist", __LINE__,
                        "(TEX_gst_GlobalTexList.l_NumberOfPalettes < TEX_gst_GlobalTexList.l_NumberMaxOfPalettes)",
                        kTooMany, nullptr, 1);
    const int32_t s = L.l_FirstFreePalette;
    L.l_NumberOfPalettes++;
    L.l_FirstFreePalette = NextFree(L.dst_Palette, L.l_NumberMaxOfPalettes, s);
    TEX_tdst_Palette* p = &L.dst_Palette[s];
    *p = TEX_tdst_Palette{};
    p->ul_Key = key;
    p->w_Index = int16_t(s);
    p->ul_Ref = TEX_Cul_InUse;
    if (!noPending) ARR_List_Insert(&L.st_PendingPalettes, p);
    return int16_t(s);
}

TEX_tdst_Texture* TEX_List_RetainTexture(int32_t index)
{
    TEX_tdst_Texture* t = TEX_List_GetTexture(index);
    if (t) SetRefCount(&t->ul_Ref, RefCount(t->ul_Ref) + 1);
    return t;
}

// The reference goes to b, whose pixels are used, and not to a. With a equal to b the entry holds
// a reference on itself, which removal allows for.
TEX_tdst_Texture* TEX_List_LinkTexture(int32_t a, int32_t b)
{
    TEX_tdst_Texture* ta = TEX_List_GetTexture(a);
    TEX_tdst_Texture* tb = TEX_List_GetTexture(b);
    if (!ta || !tb) return nullptr;
    ta->w_Link = int16_t(b);
    SetRefCount(&tb->ul_Ref, RefCount(tb->ul_Ref) + 1);
    return tb;
}

// Does not set the paletted flag. Removal gives the palette back only when that flag is set, so
// the caller has to set it.
void TEX_List_SetTexturePalette(int32_t texture, int32_t palette)
{
    TEX_tdst_Texture* t = TEX_List_GetTexture(texture);
    TEX_tdst_Palette* p = TEX_List_GetPalette(palette);
    if (!t || !p) return;
    t->w_Palette = int16_t(palette);
    SetRefCount(&p->ul_Ref, RefCount(p->ul_Ref) + 1);
}

void TEX_List_RemoveTexture(int32_t index)
{
    TEX_tdst_Texture* t = TEX_List_GetTexture(index);
    // A count of zero is left alone, since subtracting would wrap it to the largest count.
    if (!t || RefCount(t->ul_Ref) == 0) return;
    const uint32_t count = RefCount(t->ul_Ref) - 1;
    SetRefCount(&t->ul_Ref, count);
    // A self-linked entry counts its own link, so one remaining reference means no outside user.
    // Retained once and linked to itself it has 2; one removal leaves 1 and the entry is freed.
    const bool selfLinked = (t->uw_Flags & TEX_Cuw_Paletted) && t->w_Link == index;
    if (count != 0 && !(selfLinked && count == 1)) return;

    const int32_t slot = int32_t(t - L.dst_Texture);
    // Lowers the mark so that the next add reuses this slot before higher ones.
    if (slot < L.l_FirstFreeTexture) L.l_FirstFreeTexture = slot;
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    // The renderer bit tells where the entry is known: set, the driver must unload it; clear, it
    // may still wait in the pending list. The bit has to be tested before it is cleared below.
    if (t->ul_Ref & TEX_Cul_InRenderer)
    {
        if (d) d->st_Driver.pfn_UnloadTexture(d, index);
    }
    else
        ARR_List_Remove(&L.st_PendingTextures, t);
    t->ul_Ref &= ~TEX_Cul_InRenderer;
    if (t->uw_Flags & TEX_Cuw_Animated) TEX_Anim_Remove(index);
    if (t->uw_Flags & TEX_Cuw_Paletted)
    {
        // Gives back this texture's single reference; the palette stays if other textures use it.
        TEX_List_RemovePalette(t->w_Palette);
        t->uw_Flags &= ~TEX_Cuw_Paletted;
        // Calling the function on its own index would release the same slot twice, so a self-link
        // just has its last count cleared. Any other link gives up one reference and is freed only
        // if that was the last.
        if (t->w_Link == index)
            SetRefCount(&t->ul_Ref, 0);  // the pair is one entry: it leaves the count once
        else
            TEX_List_RemoveTexture(t->w_Link);
    }
    L.dp_Params[slot] = nullptr;
    L.l_NumberOfTextures--;
    // Cleared last, so the index can still be looked up while the driver and the animation records
    // let go of it.
    t->ul_Ref &= ~TEX_Cul_InUse;
}

void TEX_List_RemovePalette(int32_t index)
{
    TEX_tdst_Palette* p = TEX_List_GetPalette(index);
    if (!p || RefCount(p->ul_Ref) == 0) return;
    const uint32_t count = RefCount(p->ul_Ref);
    SetRefCount(&p->ul_Ref, count - 1);
    // Tests the count from before the decrement: 1 means that the last reference has just gone.
    if (count != 1) return;
    const int32_t slot = int32_t(p - L.dst_Palette);
    if (slot < L.l_FirstFreePalette) L.l_FirstFreePalette = slot;
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if ((p->ul_Ref & TEX_Cul_InRenderer) && d) d->st_Driver.pfn_UnloadPalette(d, index);
    if ((p->uc_Flags & TEX_Cuc_PalOwned) && p->pul_Colors)
    {
        MEM_Free(p->pul_Colors);
        p->pul_Colors = nullptr;
    }
    // Only a palette that never reached the renderer can still be queued, so this test must come
    // before both bits are cleared.
    if (!(p->ul_Ref & TEX_Cul_InRenderer)) ARR_List_Remove(&L.st_PendingPalettes, p);
    p->ul_Ref &= ~(TEX_Cul_InUse | TEX_Cul_InRenderer);
    L.l_NumberOfPalettes--;
}

// Moves the entry from the pending list to the renderer state. A repeated call skips the list
// removal and changes nothing.
void TEX_List_MarkTextureUploaded(int32_t index)
{
    TEX_tdst_Texture* t = TEX_List_GetTexture(index);
    if (!t) return;
    if (!(t->ul_Ref & TEX_Cul_InRenderer)) ARR_List_Remove(&L.st_PendingTextures, t);
    t->ul_Ref |= TEX_Cul_InRenderer;
}

void TEX_List_MarkPaletteUploaded(int32_t index)
{
    TEX_tdst_Palette* p = TEX_List_GetPalette(index);
    if (!p) return;
    if (!(p->ul_Ref & TEX_Cul_InRenderer)) ARR_List_Remove(&L.st_PendingPalettes, p);
    p->ul_Ref |= TEX_Cul_InRenderer;
}

// Sizes are in bytes at four per colour: 256 colours take 1024 and 16 take 64, and the extra flag
// adds 128 to either. Other flags are masked out first, so 0x49 counts as 0x41 and gives 192.
uint32_t TEX_List_GetPaletteDataSize(const TEX_tdst_Palette* palette)
{
    switch (palette->uc_Flags & (TEX_Cuc_Pal16 | TEX_Cuc_PalExtra))
    {
    case 0x00: return 1024;
    case 0x40: return 1152;
    case 0x41: return 192;
    default: return 64;
    }
}

// Builds a second texture with its own copy of the palette, so its colours can differ from the
// source's. It adds a texture, a partner for its pixels and a palette, all under the source's
// keys. When it can't, it returns the index it was given, so compare the result to know whether a
// variant exists.
int16_t TEX_List_MakePaletteVariant(int32_t index)
{
    TEX_tdst_Texture* a = TEX_List_GetTexture(index);
    // Checks the room up front, because the add functions end the process when full. With 500
    // slots, 497 textures pass (499 < 500) and 498 do not.
    if (!a || !(a->uw_Flags & TEX_Cuw_Paletted) || !(L.l_NumberOfTextures + 2 < L.l_NumberMaxOfTextures) ||
        !(L.l_NumberOfPalettes + 1 < L.l_NumberMaxOfPalettes))
        return int16_t(index);
    TEX_tdst_Palette* s = TEX_List_GetPalette(a->w_Palette);
    if (!s) return int16_t(index);
    const int16_t e = TEX_List_AddTexture(a->ul_Key, 0, 1);
    const int16_t f = TEX_List_AddTexture(a->ul_Key, 1, 1);
    // The copied flags include the paletted one, so removing the variant also releases its palette
    // and partner.
    L.dst_Texture[e].uw_Flags = uint16_t(a->uw_Flags | TEX_Cuw_Variant);
    const int16_t h = TEX_List_AddPalette(s->ul_Key, 1);
    TEX_List_SetTexturePalette(e, h);
    // Palette and partner now have one reference each, but the variant still has none: the caller
    // must retain it, or a later removal does nothing.
    TEX_List_LinkTexture(e, f);
    TEX_tdst_Palette* ph = &L.dst_Palette[h];
    ph->uc_Flags = s->uc_Flags;
    if (s->pul_Colors)
    {
        // Relies on the flags copied just above; with them still zero the size would always be
        // 1024.
        const uint32_t size = TEX_List_GetPaletteDataSize(ph);
        ph->pul_Colors = static_cast<uint32_t*>(MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(size));
        // The source holds the data of its own flags, which are the same.
        std::memcpy(ph->pul_Colors, s->pul_Colors, size);
    }
    if (GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay)
    {
        // The palette is loaded before the call that ties it to the textures.
        d->st_Driver.pfn_LoadPalette(d, ph, h);
        d->st_Driver.pfn_SetTexturePalette(d, e, f, h, a->w_Link);
    }
    // The new palette and partner were never queued, so this bit also keeps their removal from
    // searching the pending lists.
    ph->ul_Ref |= TEX_Cul_InRenderer;
    L.dst_Texture[f].ul_Ref |= TEX_Cul_InRenderer;
    return e;
}

void* TEX_List_GetTextureParams(int32_t index)
{
    TEX_tdst_Texture* t = TEX_List_GetTexture(index);
    // The pointer difference gives the slot. Without the parameter flag the result is null even if
    // a record was stored.
    return t && (t->uw_Flags & TEX_Cuw_Params) ? L.dp_Params[t - L.dst_Texture] : nullptr;
}

// Stores the pointer only and does not set the flag that the getter checks. An unknown index is
// ignored.
void TEX_List_SetTextureParams(int32_t index, void* params)
{
    if (TEX_tdst_Texture* t = TEX_List_GetTexture(index)) L.dp_Params[t - L.dst_Texture] = params;
}
