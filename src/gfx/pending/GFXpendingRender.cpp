// Renderer services the graphics library calls; placeholders until the PC
// renderer lands.

#include <cstring>

#include "base/memory/Allocator.h"
#include "gfx/GDIdisplay.h"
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
