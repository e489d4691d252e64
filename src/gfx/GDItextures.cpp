// Loading the textures a world uses into the renderer. The used-texture
// bytes of the world pick the pending textures to load; a world that uses
// none leaves the renderer's textures alone. In speed mode the textures'
// records follow the world in the stream up to a marker record, which ends
// the section whether or not anything was loaded.

#include <cstring>
#include <vector>

#include "base/memory/Allocator.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GFXobject.h"
#include "gfx/pending/GFXpending.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"

namespace
{

constexpr uint32_t kSectionEnd = 0x0FF7C0DE;

/// Reads records until the one whose first word is the marker (or the
/// stream's end).
void EndSpeedModeTextureSection()
{
    if (!BIG_IsSpeedModeActive()) return;
    LOA_SetFetchAnyFile(1);
    for (;;)
    {
        uint32_t size = 0;
        const uint8_t* data = BIG_ReadFileToTemp(0, &size, 1);
        if (!data) break;
        if (size < 4) continue;
        const uint8_t* p = data;
        if (LOA_ReadU32(&p, 0) == kSectionEnd) break;
    }
    LOA_SetFetchAnyFile(0);
}

}  // namespace

void GDI_LoadWorldTextures(GDI_tdst_DisplayData* display, WOR_tdst_World* world)
{
    const int32_t capacity = TEX_List_GetCapacity();
    uint8_t* used = GFX_MarkWorldTextures(display, capacity, world);
    std::vector<int32_t> collected;
    for (int32_t index = TEX_List_NextPendingTexture(-1); index >= 0; index = TEX_List_NextPendingTexture(index))
        if (index < capacity && used[index] == 1) collected.push_back(index);
    if (collected.empty())
    {
        TEX_List_ClearNewTextures();
        EndSpeedModeTextureSection();
        MEM_Free(used);
        return;
    }
    TEX_LoadCollectedTextures(display, used, collected.data(), int32_t(collected.size()));
    MEM_Free(used);
    EndSpeedModeTextureSection();
}

void GDI_ClearLoadedTextureCount()
{
    if (GDI_gpst_CurrentDisplay) GDI_gpst_CurrentDisplay->al_TextureCounts[0] = GDI_gpst_CurrentDisplay->al_TextureCounts[1] = 0;
}
