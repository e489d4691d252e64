// Later graphics modules; placeholders until each lands.

#include "gfx/pending/GFXpending.h"

#include "engine/OBJects/OBJmemory.h"

void STR_InitTextType() {}        // not built yet
void PAG_InitParticleType() {}    // not built yet
void TEX_Proc_Init() {}           // not built yet
void TEX_List_Init() {}           // not built yet

void STR_FreeWorkObject() {}  // not built yet
void FX_Close() {}            // not built yet
void TEX_List_Close() {}      // not built yet

void TEX_InitDisplaySettings(GDI_tdst_DisplayData*) {}  // not built yet
// not built yet: no texture list, so never any new texture.
bool TEX_List_HasNewTextures()
{
    return false;
}
void TEX_Proc_ReleaseWorld(GDI_tdst_DisplayData*, WOR_tdst_World*) {}  // not built yet
void FX_InvalidateMapPalettes(WOR_tdst_World*) {}                       // not built yet
void FX_DrawOverlay(GDI_tdst_DisplayData*, WOR_tdst_World*) {}          // not built yet

void GEO_PostLoad(GFX_tdst_Object*, uint32_t, uint32_t) {}   // not built yet
void MDF_CallExtraAll(OBJ_tdst_GameObject*, uint8_t*) {}     // not built yet
void MDF_MarkEngineTextures(uint8_t*) {}                     // not built yet


// not built yet: an empty texture list.
int32_t TEX_List_GetCapacity()
{
    return 0;
}
// not built yet
int32_t TEX_List_NextPendingTexture(int32_t)
{
    return -1;
}
void TEX_List_ClearNewTextures() {}                                              // not built yet
void TEX_LoadCollectedTextures(GDI_tdst_DisplayData*, uint8_t*, int32_t*, int32_t) {}  // not built yet

void MDF_ApplyAll(OBJ_tdst_GameObject*, int32_t) {}    // not built yet
void MDF_UnapplyAll(OBJ_tdst_GameObject*, int32_t) {}  // not built yet
