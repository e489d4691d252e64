/*
 * Keeps one parameter record per key in a linked list headed by s_pst_First. GFX_GetTextureParams
 * returns the record already listed, or allocates one, fills it from stored data or defaults and
 * links it. Either way the record's texture key is then resolved to an index in the texture list.
 * Pixel blocks hung on records are counted separately and freed with their last reference.
 */
#include "gfx/GFXtexparams.h"

#include <cstring>

#include "base/memory/Allocator.h"
#include "gfx/TEXlist.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"

namespace
{
GFX_tdst_TextureParams* s_pst_First = nullptr;

// Fields not set here stay zero, which relies on the caller having cleared the record.
void SetDefaults(GFX_tdst_TextureParams* r)
{
    r->ul_Marker0 = 0xC0DE1999u;
    r->ul_Marker1 = 0xC0DE2000u;
    r->ul_TextureKey = 0xFFFFFFFFu;
    r->w_TextureIndex = -1;
    r->f_Value16 = 1.0f;
    r->ul_Value24 = 0x80000000u;
    r->f_Value36 = 1.0f;
    r->f_Value40 = 1.2f;
    r->l_Value44 = -1;
    r->f_Value52 = 1.0f;
}

// The order of reads is the stored layout. No length is checked, so p must hold a full record.
void Read(GFX_tdst_TextureParams* r, const uint8_t* p)
{
    r->ul_Marker0 = LOA_ReadU32(&p, 0);
    r->ul_Marker1 = LOA_ReadU32(&p, 0);
    r->ul_TextureKey = LOA_ReadU32(&p, 0);
    r->uw_Value12 = LOA_ReadU16(&p, 0);
    // Replaced by ResolveTexture, which looks the index up again from the key.
    r->w_TextureIndex = int16_t(LOA_ReadU16(&p, 0));
    r->f_Value16 = LOA_ReadFloat(&p, 0);
    r->ul_Value20 = LOA_ReadU32(&p, 0);
    r->ul_Value24 = LOA_ReadU32(&p, 0);
    for (uint32_t& v : r->aul_Value28) v = LOA_ReadU32(&p, 0);
    r->f_Value36 = LOA_ReadFloat(&p, 0);
    r->f_Value40 = LOA_ReadFloat(&p, 0);
    r->l_Value44 = LOA_ReadI32(&p, 0);
    LOA_ReadU32(&p, 0);  // the stored link means nothing in this process
    r->ul_StoredLink = 0;
    r->f_Value52 = LOA_ReadFloat(&p, 0);
    for (uint32_t& v : r->aul_Value56) v = LOA_ReadU32(&p, 0);
}

// Points the record at its texture in the list and holds a reference on it.
void ResolveTexture(GFX_tdst_TextureParams* r)
{
    if (r->ul_TextureKey == 0xFFFFFFFFu)
    {
        r->w_TextureIndex = -1;
        return;
    }
    r->w_TextureIndex = TEX_List_AddTexture(r->ul_TextureKey, 0, 0);
    // A negative index means there is no texture to hold.
    if (r->w_TextureIndex >= 0) TEX_List_RetainTexture(r->w_TextureIndex);
}
}  // namespace

GFX_tdst_TextureParams* GFX_FindTextureParams(uint32_t key)
{
    for (GFX_tdst_TextureParams* r = s_pst_First; r; r = r->pst_Next)
        if (r->ul_Key == key) return r;
    return nullptr;
}

void* GFX_GetTextureParams(uint32_t key, const uint8_t* data, int32_t hasData)
{
    // For a known key the passed data is ignored.
    if (GFX_tdst_TextureParams* r = GFX_FindTextureParams(key))
    {
        ResolveTexture(r);
        if (r->pst_SharedPixels)
        {
            GFX_ReleaseSharedPixels(r->pst_SharedPixels);
            r->pst_SharedPixels = nullptr;
        }
        return r;
    }
    auto* r = static_cast<GFX_tdst_TextureParams*>(MEM_GetAllocatorInstance(2)->MallocOrThrow(sizeof(GFX_tdst_TextureParams)));
    std::memset(r, 0, sizeof *r);
    if (hasData && data)
        Read(r, data);
    else
        SetDefaults(r);
    r->ul_Key = key;
    r->pst_Next = s_pst_First;
    s_pst_First = r;
    ResolveTexture(r);
    return r;
}

void GFX_ReleaseSharedPixels(GFX_tdst_SharedPixels* record)
{
    // Earlier holders only lower the count; the last one frees the record, and the pixels if
    // owned.
    if (!record || --record->uc_RefCount != 0) return;
    if (!(record->uc_Flags & GFX_Cuc_SharedPixelsNotOwned)) MEM_Free(record->puc_Pixels);
    MEM_Free(record);
}

void GFX_FreeTextureParams()
{
    while (GFX_tdst_TextureParams* r = s_pst_First)
    {
        // The head moves on before the record is freed, so the list ends empty.
        s_pst_First = r->pst_Next;
        if (r->pst_SharedPixels) GFX_ReleaseSharedPixels(r->pst_SharedPixels);
        MEM_Free(r);
    }
}
