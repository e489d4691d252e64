// Renderer services the graphics library calls; placeholders until the PC
// renderer lands.

#include <cstring>

#include "base/memory/Allocator.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXobject.h"
#include "gfx/pending/GFXpending.h"

namespace
{

void ReleaseColourBuffer(GFX_tdst_ColourBuffer* buffer)
{
    if (--buffer->l_RefCount <= 0) MEM_Free(buffer);
}

}  // namespace

// not built yet: a plain memory block stands in for the renderer's vertex
// buffer (the colours follow the record).
GFX_tdst_ColourBuffer* PCBufferMgr_CreateColourBuffer(uint32_t count, uint32_t stride, const uint8_t* data)
{
    const uint64_t bytes = uint64_t(count) * stride;
    auto* buffer = static_cast<GFX_tdst_ColourBuffer*>(
        MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(uint32_t(sizeof(GFX_tdst_ColourBuffer) + bytes)));
    buffer->l_RefCount = 1;
    buffer->ul_Count = count;
    buffer->ul_Stride = stride;
    buffer->pfn_Release = &ReleaseColourBuffer;
    std::memcpy(buffer + 1, data, bytes);
    return buffer;
}

namespace
{

void ReleaseRendererBuffer(GEO_tdst_RendererBuffer* buffer)
{
    MEM_Free(buffer);
}

GEO_tdst_RendererBuffer* MakeBuffer(uint32_t count, uint32_t stride, const uint8_t* data)
{
    const uint64_t bytes = uint64_t(count) * stride;
    auto* buffer = static_cast<GEO_tdst_RendererBuffer*>(
        MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(uint32_t(sizeof(GEO_tdst_RendererBuffer) + bytes)));
    buffer->ul_Count = count;
    buffer->ul_Stride = stride;
    buffer->pfn_Release = &ReleaseRendererBuffer;
    std::memcpy(buffer + 1, data, bytes);
    return buffer;
}

}  // namespace

// not built yet: plain memory blocks stand in for the renderer's buffers
// (the bytes follow the record).
GEO_tdst_RendererBuffer* PCBufferMgr_CreateVertexBuffer(uint32_t count, uint32_t stride, const uint8_t* data)
{
    return MakeBuffer(count, stride, data);
}
GEO_tdst_RendererBuffer* PCIndexList_Create(uint32_t triangleCount, const uint8_t* data)
{
    return MakeBuffer(triangleCount, 6, data);
}
void PCStream_Bind(uint32_t, GEO_tdst_RendererBuffer*, uint32_t) {}                  // not built yet
void PCVertexShaderState_SetBoneMatrix(uint32_t, const MATH_tdst_Matrix*) {}         // not built yet
void PCVertexShaderState_SetBoneCount(uint32_t) {}                                   // not built yet
void PCVertexShaderState_SetLightingPass(bool) {}                                    // not built yet
void PCTexture_SetUVTransform(const float*) {}                                       // not built yet
void PCTexture_BeginTwoTexturePass(int32_t, uint32_t, uint32_t) {}                   // not built yet
void PCTexture_EndTwoTexturePass() {}                                                // not built yet
void PCRender_SetDepthBias(float) {}                                                 // not built yet
bool PCObjectTargetPass_IsAvailable() { return false; }                            // not built yet
void PCObjectTargetPass_DrawSurfaceQuad(const float*) {}                            // not built yet
void PCObjectTargetPass_ClearQueue() {}                                             // not built yet
void Xbox_l_DrawStripsPositionNormal(const MATH_tdst_Vector*, const MATH_tdst_Vector*, const float*,
                                     const uint32_t*, uint32_t, uint32_t) {}        // not built yet
