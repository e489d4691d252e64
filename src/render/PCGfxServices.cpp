// The renderer services the graphics library calls by name: prebuilt
// buffers and colour streams of geometries, stream binding, bone matrices,
// the lighting pass, the layer's UV transform, the two-texture pass and the
// depth bias.

#include "render/PCGfxServices.h"

#include <cstring>
#include <new>

#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXobject.h"
#include "gfx/pending/GFXpending.h"
#include "render/PCBufferMgr.h"
#include "render/PCObjectTargetPass.h"
#include "render/PCDriver.h"
#include "render/PCRenderDisplay.h"
#include "render/PCRenderLock.h"
#include "render/PCRenderSettings.h"
#include "render/PCStream.h"
#include "render/PCTextureMgr.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"
#include "render/ShadowMgr.h"

namespace
{

/// A prebuilt vertex buffer or index list; its bytes follow the record.
struct GeoBuffer
{
    // Must stay the first member: the library holds only a pointer to this header, and the
    // functions here cast it back to the whole record.
    GEO_tdst_RendererBuffer st_Header;
    // The buffer manager's generation under which the renderer objects below were made; a mismatch
    // means they must not be used or released.
    uint32_t ul_Generation;
    uint32_t ul_Bytes;
    // Null until the first lookup that finds a device.
    PCVertexBuffer* pst_Vertex;
    // The record's memory comes raw from the allocator, so the creators construct this member with
    // placement new.
    PCIndexList st_List;
    // Tells whether Init has run on the list for the stored generation.
    bool b_HasList;
};

// The counterpart of GeoBuffer for colour streams, with the same header-first layout. Its header
// carries a reference count, so several holders can share one stream.
struct ColourBuffer
{
    GFX_tdst_ColourBuffer st_Header;
    uint32_t ul_Generation;
    PCVertexBuffer* pst_Vertex;
};

const uint8_t* BytesOf(const GeoBuffer* b)
{
    // Adding 1 to the record pointer skips exactly one record, which is where the creators copied
    // the data.
    return reinterpret_cast<const uint8_t*>(b + 1);
}
const uint8_t* BytesOf(const ColourBuffer* b)
{
    return reinterpret_cast<const uint8_t*>(b + 1);
}

/// The renderer buffers of an object made under an earlier manager are gone.
bool Current(uint32_t generation)
{
    return generation == g_PCBufferMgr.GetGeneration();
}

// Geometries are freed by the loading side too, also while the loading
// screen's thread draws: their buffers go back under the renderer's lock.
void ReleaseVertex(GEO_tdst_RendererBuffer* header)
{
    PCRenderLock lock;
    auto* b = reinterpret_cast<GeoBuffer*>(header);
    // A pointer from an older generation is dropped without a Release, as its manager no longer
    // has the buffer. The record itself is freed either way.
    if (b->pst_Vertex && Current(b->ul_Generation)) b->pst_Vertex->Release();
    MEM_Free(b);
}

void ReleaseIndices(GEO_tdst_RendererBuffer* header)
{
    PCRenderLock lock;
    auto* b = reinterpret_cast<GeoBuffer*>(header);
    if (b->b_HasList && Current(b->ul_Generation)) b->st_List.Release();
    // The destructor runs even if Init never did, to match the placement new in the creator.
    b->st_List.~PCIndexList();
    MEM_Free(b);
}

void ReleaseColours(GFX_tdst_ColourBuffer* header)
{
    auto* b = reinterpret_cast<ColourBuffer*>(header);
    // Each holder's release lowers the count, and only the one that reaches zero goes on to free:
    // with two holders the first call leaves 1 and returns.
    if (--b->st_Header.l_RefCount > 0) return;
    PCRenderLock lock;
    if (b->pst_Vertex && Current(b->ul_Generation)) b->pst_Vertex->Release();
    MEM_Free(b);
}

// Gets the record and its trailing bytes as one block, so one MEM_Free releases both. No
// constructor runs, so the creators must fill the fields themselves. The sum is narrowed to 32
// bits and must stay below 4 GiB.
template <class T> T* Allocate(uint64_t bytes)
{
    return static_cast<T*>(MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(uint32_t(sizeof(T) + bytes)));
}

PCVertexBuffer* MakeVertexBuffer(uint32_t count, uint32_t stride, const uint8_t* bytes)
{
    PCVertexBuffer* vb = g_PCBufferMgr.CreateVertexBuffer(count, stride, 0);
    memcpy(vb->m_pc_Data, bytes, (size_t)count * stride);
    // The bytes were written straight into the buffer's memory, so the change has to be flagged by
    // hand.
    vb->m_uc_Dirty = 1;
    return vb;
}

OBJ_tdst_Visual* CurrentVisual()
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    OBJ_tdst_GameObject* o = d ? d->pst_CurrentGameObject : nullptr;
    // The flag check guards the cast below: the base pointer is read as a visual only for objects
    // marked as having one.
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

} // namespace

PCVertexBuffer* PCR_GetGeoVertexBuffer(GEO_tdst_RendererBuffer* header)
{
    // The release function doubles as a type tag. Only a header made by
    // PCBufferMgr_CreateVertexBuffer carries this one, which is what makes the cast to GeoBuffer
    // valid.
    if (!header || header->pfn_Release != &ReleaseVertex || !g_PCBufferMgr.GetDevice()) return nullptr;
    auto* b = reinterpret_cast<GeoBuffer*>(header);
    if (!Current(b->ul_Generation))
    {
        // After a manager restart the old pointer is forgotten, not released, and the buffer is
        // built again below from the bytes kept behind the record.
        b->ul_Generation = g_PCBufferMgr.GetGeneration();
        b->pst_Vertex = nullptr;
    }
    // A zero count or stride builds nothing and the answer stays null.
    if (!b->pst_Vertex && header->ul_Count && header->ul_Stride)
        b->pst_Vertex = MakeVertexBuffer(header->ul_Count, header->ul_Stride, BytesOf(b));
    return b->pst_Vertex;
}

PCIndexList* PCR_GetGeoIndexList(GEO_tdst_RendererBuffer* header)
{
    // An element without triangles has nothing to draw and gets no buffer.
    if (!header || header->pfn_Release != &ReleaseIndices || !header->ul_Count || !g_PCBufferMgr.GetDevice())
        return nullptr;
    auto* b = reinterpret_cast<GeoBuffer*>(header);
    if (!Current(b->ul_Generation))
    {
        b->ul_Generation = g_PCBufferMgr.GetGeneration();
        // Clearing the flag makes the next step run Init again on the same list object under the
        // new generation.
        b->b_HasList = false;
    }
    if (!b->b_HasList)
    {
        // The count is in triangles, and the kept bytes are read as 16-bit indices, three per
        // triangle.
        b->st_List.Init(header->ul_Count, reinterpret_cast<const uint16_t*>(BytesOf(b)));
        b->b_HasList = true;
    }
    return &b->st_List;
}

PCVertexBuffer* PCR_GetColourVertexBuffer(GFX_tdst_ColourBuffer* header)
{
    // The same tag check as for geometry buffers, against the colour release function, so a header
    // of another origin is never cast.
    if (!header || header->pfn_Release != &ReleaseColours || !g_PCBufferMgr.GetDevice()) return nullptr;
    auto* b = reinterpret_cast<ColourBuffer*>(header);
    if (!Current(b->ul_Generation))
    {
        b->ul_Generation = g_PCBufferMgr.GetGeneration();
        b->pst_Vertex = nullptr;
    }
    if (!b->pst_Vertex && header->ul_Count && header->ul_Stride)
        b->pst_Vertex = MakeVertexBuffer(header->ul_Count, header->ul_Stride, BytesOf(b));
    return b->pst_Vertex;
}

// Copies the caller's data, so the source may be freed afterwards. The creator holds the first
// reference, and no renderer buffer is made until PCR_GetColourVertexBuffer is called.
GFX_tdst_ColourBuffer* PCBufferMgr_CreateColourBuffer(uint32_t count, uint32_t stride, const uint8_t* data)
{
    const uint64_t bytes = uint64_t(count) * stride;
    ColourBuffer* b = Allocate<ColourBuffer>(bytes);
    b->st_Header.l_RefCount = 1;
    b->st_Header.ul_Count = count;
    b->st_Header.ul_Stride = stride;
    b->st_Header.pfn_Release = &ReleaseColours;
    b->ul_Generation = g_PCBufferMgr.GetGeneration();
    b->pst_Vertex = nullptr;
    memcpy(b + 1, data, bytes);
    return &b->st_Header;
}

GEO_tdst_RendererBuffer* PCBufferMgr_CreateVertexBuffer(uint32_t count, uint32_t stride, const uint8_t* data)
{
    // The product is taken in 64 bits so that it cannot wrap before it reaches the allocation.
    const uint64_t bytes = uint64_t(count) * stride;
    GeoBuffer* b = Allocate<GeoBuffer>(bytes);
    b->st_Header = {count, stride, &ReleaseVertex};
    b->ul_Generation = g_PCBufferMgr.GetGeneration();
    b->ul_Bytes = uint32_t(bytes);
    b->pst_Vertex = nullptr;
    // Constructed although a vertex buffer does not use it, so that the member is a valid object
    // in raw memory.
    new (&b->st_List) PCIndexList();
    b->b_HasList = false;
    memcpy(b + 1, data, bytes);
    return &b->st_Header;
}

// Stores the indices as three 16-bit values per triangle, hence the stride of 6: 10 triangles keep
// 60 bytes. The list itself is initialised at the first PCR_GetGeoIndexList.
GEO_tdst_RendererBuffer* PCIndexList_Create(uint32_t triangleCount, const uint8_t* data)
{
    const uint64_t bytes = uint64_t(triangleCount) * 6;
    GeoBuffer* b = Allocate<GeoBuffer>(bytes);
    b->st_Header = {triangleCount, 6, &ReleaseIndices};
    b->ul_Generation = g_PCBufferMgr.GetGeneration();
    b->ul_Bytes = uint32_t(bytes);
    b->pst_Vertex = nullptr;
    new (&b->st_List) PCIndexList();
    b->b_HasList = false;
    memcpy(b + 1, data, bytes);
    return &b->st_Header;
}

void PCStream_Bind(uint32_t vertexFormat, GEO_tdst_RendererBuffer* buffer, uint32_t)
{
    // Geometries without a prebuilt buffer draw from the work area, whose
    // draw binds its own vertex type.
    PCVertexBuffer* first = PCR_GetGeoVertexBuffer(buffer);
    // Returning here leaves the earlier binding in place.
    if (!first || vertexFormat > 5) return;
    PCVertexBuffer* second = nullptr;
    // Formats 0, 1, 4 and 5 take a second stream with the current visual's colours; 2 and 3 are
    // bound with the geometry alone. Without a current visual or a colour buffer the second stream
    // is null.
    if (vertexFormat == 0 || vertexFormat == 1 || vertexFormat == 4 || vertexFormat == 5)
    {
        OBJ_tdst_Visual* v = CurrentVisual();
        second = v ? PCR_GetColourVertexBuffer(v->pst_ColourBuffer) : nullptr;
    }
    g_PCStream.Bind(vertexFormat, first, second);
}

void PCVertexShaderState_SetBoneMatrix(uint32_t slot, const MATH_tdst_Matrix* matrix)
{
    g_PCVertexShaderState.SetSkinMatrix(slot, matrix);
}

void PCVertexShaderState_SetBoneCount(uint32_t count)
{
    g_PCVertexShaderState.SetSkinMatrixCount(count);
}

void PCVertexShaderState_SetLightingPass(bool on)
{
    g_PCVertexShaderState.SetLighting(on);
}

bool PCVertexShaderState_IsLightingPass()
{
    return (g_PCVertexShaderState.GetFlags() & PCVS_LIGHTING) != 0;
}

void PCVertexShaderState_AddHardwareLight(uint32_t kind, const MATH_tdst_Vector* position,
                                          const MATH_tdst_Vector* direction, uint32_t colour, float rangeStart,
                                          float rangeEnd, float innerAngle, float outerAngle)
{
    // Filled by position, so the arguments must keep the order of the struct's fields.
    PCR_tdst_Light light = {{position->x, position->y, position->z},
                            {direction->x, direction->y, direction->z},
                            colour,
                            rangeStart,
                            rangeEnd,
                            innerAngle,
                            outerAngle};
    PCDRV_v_AddLight(kind, light);
}

void PCTexture_SetUVTransform(const float* m)
{
    if (!m)
    {
        g_PCVertexShaderState.SetTextureTransform(nullptr);
        return;
    }
    // The layer's matrix gives u' = m0 u + m2 v + m4, v' = m1 u + m3 v + m5.
    const float a[6] = {m[0], m[2], m[1], m[3], m[4], m[5]};
    g_PCVertexShaderState.SetTextureTransform(a);
}

void PCTexture_BeginTwoTexturePass(int32_t texture, uint32_t, uint32_t)
{
    GPU_Device* device = g_PCTextureMgr.GetDevice();
    if (!device) return;
    // Stage 1 multiplies the first layer's result by the second texture,
    // sampled with the same coordinates.
    g_PCTextureMgr.BindTexture(1, texture);
    device->SetTextureStageState(1, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
    device->SetTextureStageState(1, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
    device->SetTextureStageState(1, GPU_TSS_COLORARG2, GPU_TA_CURRENT);
    // Alpha passes through from the first layer; the second texture affects colour only.
    device->SetTextureStageState(1, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
    device->SetTextureStageState(1, GPU_TSS_ALPHAARG1, GPU_TA_CURRENT);
    device->SetTextureStageState(1, GPU_TSS_TEXCOORDINDEX, 0);
}

void PCTexture_EndTwoTexturePass()
{
    GPU_Device* device = g_PCTextureMgr.GetDevice();
    if (!device) return;
    device->SetTextureStageState(1, GPU_TSS_COLOROP, GPU_TOP_DISABLE);
    device->SetTextureStageState(1, GPU_TSS_ALPHAOP, GPU_TOP_DISABLE);
    // Stage 1 reads its own coordinate set again, undoing the sharing of set 0.
    device->SetTextureStageState(1, GPU_TSS_TEXCOORDINDEX, 1);
    g_PCTextureMgr.BindTexture(1, -1);
}

void PCRender_SetDepthBias(float bias)
{
    g_PCTextureStageState.SetDepthBias(0.0f, bias);
}

void ShadowMgr_AddReceiver(OBJ_tdst_GameObject* object)
{
    g_ShadowMgr.AddReceiver(object);
}

void ShadowMgr_RenderShadowTexture(OBJ_tdst_GameObject* object, GEO_tdst_Geometry* geometry)
{
    g_ShadowMgr.RenderShadowTexture(object, geometry);
}

bool PCObjectTargetPass_IsQueued(const OBJ_tdst_GameObject* object)
{
    return g_PCObjectTargetPass.IsQueued(object);
}

bool PCObjectTargetPass_Queue(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* matrix)
{
    // Availability is tested first, so a switched-off pass queues nothing and the caller gets
    // false.
    return PCObjectTargetPass::IsAvailable() && g_PCObjectTargetPass.Queue(object, matrix);
}

void PCLightMapPass_Draw(OBJ_tdst_Visual*, GEO_tdst_Geometry* g)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    // Video option 5: the player's "Lightmaps" switch.
    if (!PCR_IsVideoOptionOn(5)) return;
    if (!d || !g || !g->dst_Point || g->l_NbPoints <= 0) return;
    // Set before the loop so that the driver's element draws find this geometry's points as the
    // current ones. It is not put back afterwards.
    d->pst_CurrentPoints = g->dst_Point;
    for (int32_t e = 0; e < g->l_NbElements; ++e)
        d->st_Driver.pfn_DrawElement(&g->dst_Element[e], g->dst_Point, g->dst_UV, g->l_NbPoints);
}

void PCRender_SetParameter(uint32_t, float) {}
