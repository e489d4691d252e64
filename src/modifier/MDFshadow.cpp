// Shadow modifier (type 6) and the global shadow list.

#include "modifier/MDFshadow.h"

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdisplay.h"
#include "gfx/pending/GFXpending.h"

// Keeps every live shadow's data in one global list and holds a texture reference for each.
// Creation fills or copies the data, links it and then informs the shadow service; destruction
// undoes this. Loading reads the parameters from the stream and turns the texture key into an
// index. Two passes walk the list: one marks the textures in use, the other requests the shadows
// whose owners are active and not hidden.
MDF_tdst_Shadow* MDF_gpst_ShadowList = nullptr;

namespace
{

// Walks the links rather than the nodes, so removing the head needs no special case: with A, B, C
// and d = A, p is the list head itself and becomes B. Data not in the list changes nothing.
void ShadowUnlink(MDF_tdst_Shadow* d)
{
    for (MDF_tdst_Shadow** p = &MDF_gpst_ShadowList; *p; p = &(*p)->pst_Next)
        if (*p == d)
        {
            *p = d->pst_Next;
            return;
        }
}

void ShadowCreate(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Shadow*>(MDF_AllocData(m, sizeof(MDF_tdst_Shadow), source));
    if (source)
    {
        // A copy shares the source's texture index, so it takes its own reference; each destroy
        // gives one back.
        if (d->l_TextureIndex != -1) MDF_gst_Services.pfn_TextureRetain(d->l_TextureIndex);
    }
    else
    {
        // Contains 0x40000, so a new shadow is drawn while its owner is active.
        d->ul_Flags = 0x45184;
        d->ul_TextureKey = 0xFFFFFFFFu;
        d->f_Param1 = d->f_Param2 = 1.0f;
        d->l_TextureIndex = -1;
        d->f_Param3 = 2.0f;
        d->f_Param6 = 1.0f;
    }
    d->pst_Owner = owner;
    d->pst_Next = MDF_gpst_ShadowList;
    MDF_gpst_ShadowList = d;
    // Comes last, when the data is filled, owned and linked.
    MDF_gst_Services.pfn_ShadowCreate(owner, d);
}

void ShadowDestroy(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Shadow*>(m->p_Data);
    if (!d) return;
    if (d->l_TextureIndex != -1) MDF_gst_Services.pfn_TextureRemove(d->l_TextureIndex);
    // Must come before the data is freed, or the list would keep a dangling node.
    ShadowUnlink(d);
    MDF_gst_Services.pfn_ShadowDestroy(d->pst_Owner);
    MDF_FreeData(m);
}

uint32_t ShadowLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Shadow*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    OBJ_Cursor_U32(c, LOA_C_StreamAbsent);
    d->ul_Flags = OBJ_Cursor_U32(c) & ~0x40u;
    d->ul_TextureKey = OBJ_Cursor_U32(c);
    d->f_Param1 = OBJ_Cursor_Float(c);
    d->f_Param2 = OBJ_Cursor_Float(c);
    OBJ_Cursor_U32(c);
    OBJ_Cursor_Skip(c, 8, LOA_C_StreamAbsent);
    d->f_Param3 = OBJ_Cursor_Float(c);
    d->ul_Colour = OBJ_Cursor_U32(c);
    d->ul_Param5 = OBJ_Cursor_U32(c);
    OBJ_Cursor_Vector(c, &d->st_Vector);
    d->f_Param6 = OBJ_Cursor_Float(c);
    d->ul_Param7 = OBJ_Cursor_U32(c);
    d->uc_Param8 = OBJ_Cursor_U8(c);
    OBJ_Cursor_Skip(c, 3, LOA_C_StreamAbsent);
    // Gives back the reference of the previous texture before the new key is resolved, so loading
    // twice keeps the count even.
    if (d->l_TextureIndex != -1) MDF_gst_Services.pfn_TextureRemove(d->l_TextureIndex);
    d->l_TextureIndex = -1;
    // Keys 0 and 0xFFFFFFFF mean no texture; with them, or after a bad read, the index stays -1.
    if (!c->b_Bad && d->ul_TextureKey != 0 && d->ul_TextureKey != 0xFFFFFFFFu)
    {
        int32_t index = MDF_gst_Services.pfn_TextureFind(d->ul_TextureKey);
        if (index < 0) index = MDF_gst_Services.pfn_TextureAdd(d->ul_TextureKey);
        if (index >= 0)
        {
            d->l_TextureIndex = index;
            MDF_gst_Services.pfn_TextureRetain(index);
        }
    }
    return uint32_t(c->pc - start);
}
}  // namespace

void MDF_Shadow_MarkTextures(uint8_t* marks)
{
    for (MDF_tdst_Shadow* d = MDF_gpst_ShadowList; d; d = d->pst_Next)
        if (d->l_TextureIndex != -1) marks[d->l_TextureIndex] = 1;
}

// The texture marking of a world: the modifiers of an object, then the shadows.
void MDF_CallExtraAll(OBJ_tdst_GameObject* object, uint8_t* used)
{
    if (object && object->pst_Extended) MDF_CallExtraAll(object->pst_Extended->pst_Modifiers, used);
}

void MDF_MarkEngineTextures(uint8_t* used) { MDF_Shadow_MarkTextures(used); }

void MDF_Shadow_MarkVisible()
{
    // The count restarts on each call, even when the list is empty.
    if (GDI_gpst_CurrentDisplay && GDI_gpst_CurrentDisplay->pst_ShadowRecord)
        GDI_gpst_CurrentDisplay->pst_ShadowRecord->ul_Count = 0;
    for (MDF_tdst_Shadow* d = MDF_gpst_ShadowList; d; d = d->pst_Next)
    {
        OBJ_tdst_GameObject* o = d->pst_Owner;
        if (!(d->ul_Flags & MDF_Cul_Shadow_DrawWhenActive) || !o) continue;
        if (OBJ_b_IsActive(o) && !OBJ_b_IsHiddenThisFrame(o)) MDF_gst_Services.pfn_ShadowRequestClear(o);
    }
}

const MDF_tdst_Desc MDF_gst_Desc_Shadow = {6, ShadowCreate, ShadowDestroy, MDF_EmptyOperation, MDF_EmptyOperation,
                                           ShadowLoad, nullptr, nullptr};
