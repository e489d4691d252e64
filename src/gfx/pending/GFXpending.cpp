// Later graphics modules; placeholders until each lands.

#include "gfx/pending/GFXpending.h"

#include "engine/OBJects/OBJmemory.h"

void MAT_InitMaterialTypes() {}   // not built yet
void GEO_InitGeometryType() {}    // not built yet
void LOD_InitSmallTypes() {}      // not built yet
void STR_InitTextType() {}        // not built yet
void PAG_InitParticleType() {}    // not built yet
void TEX_Proc_Init() {}           // not built yet
void ELS_InitElementSetType() {}  // not built yet
void TWO_InitTwoTextureType() {}  // not built yet

void STR_FreeWorkObject() {}  // not built yet
void FX_Close() {}            // not built yet

void TEX_Proc_ReleaseWorld(GDI_tdst_DisplayData*, WOR_tdst_World*) {}  // not built yet
void FX_InvalidateMapPalettes(WOR_tdst_World*) {}                       // not built yet
void FX_DrawOverlay(GDI_tdst_DisplayData*, WOR_tdst_World*) {}          // not built yet

void GEO_PostLoad(GFX_tdst_Object*, uint32_t, uint32_t) {}   // not built yet
void LIGHT_RetainLightMap(void*) {}                          // not built yet
void LIGHT_ReleaseLightMap(void*) {}                         // not built yet
void LIGHT_MarkLightMapTextures(uint8_t*) {}                 // not built yet
void MAT_MarkUsedTextures(GFX_tdst_Object*, uint8_t*) {}     // not built yet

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

void* GFX_GetTextureParams(uint32_t, const uint8_t*, int32_t)  // not built yet
{
    return nullptr;
}
void* TEX_Proc_Create(uint16_t, const uint8_t*, uint32_t, uint16_t, uint16_t)  // not built yet
{
    return nullptr;
}
void TEX_Proc_Add(int32_t, TEX_tdst_FileDesc*) {}     // not built yet
void TEX_Proc_AllocPixels(GDI_tdst_DisplayData*) {}  // not built yet
