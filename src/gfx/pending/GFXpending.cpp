// Later graphics modules; placeholders until each lands.

#include "gfx/pending/GFXpending.h"

void MAT_InitMaterialTypes() {}   // not built yet
void LIGHT_InitLightType() {}     // not built yet
void GEO_InitGeometryType() {}    // not built yet
void LOD_InitSmallTypes() {}      // not built yet
void STR_InitTextType() {}        // not built yet
void PAG_InitParticleType() {}    // not built yet
void TEX_Proc_Init() {}           // not built yet
void TEX_List_Init() {}           // not built yet
void ELS_InitElementSetType() {}  // not built yet
void TWO_InitTwoTextureType() {}  // not built yet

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
