// Later graphics modules; placeholders until each lands.

#include "gfx/pending/GFXpending.h"

#include "engine/OBJects/OBJmemory.h"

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

void GEO_PostLoad(GFX_tdst_Object*, uint32_t, uint32_t) {}   // not built yet
void LIGHT_RetainLightMap(void*) {}                          // not built yet
void LIGHT_ReleaseLightMap(void*) {}                         // not built yet
void LIGHT_MarkLightMapTextures(uint8_t*) {}                 // not built yet
void MDF_CallExtraAll(OBJ_tdst_GameObject*, uint8_t*) {}     // not built yet
void MDF_MarkEngineTextures(uint8_t*) {}                     // not built yet

namespace
{

GFX_tdst_Object* CreateLight(uint32_t)
{
    auto* light = static_cast<LIGHT_tdst_Light*>(OBJ_p_Alloc(sizeof(LIGHT_tdst_Light)));
    GFX_Object_Init(&light->st_Header, GFX_C_Type_Light);
    light->ul_Colour = 0x00FFFFFF;
    light->f_Near = 2.0f;
    light->f_Far = 5.0f;
    light->f_Value3 = 0.1f;
    light->f_Value4 = 0.2f;
    light->f_Value5 = 1.0f;
    return &light->st_Header;
}

}  // namespace

// not built yet: light objects are created with their defaults (the engine
// core reads their kind and radius); loading, selection and lighting wait for
// the lighting module.
void LIGHT_InitLightType()
{
    GFX_gast_ObjectTypes[GFX_C_Type_Light].pfn_Create = &CreateLight;
}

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
