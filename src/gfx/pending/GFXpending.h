#pragma once
// Services of the graphics library's later modules (geometry, materials,
// lights, small types, text, particles, textures, effects) that the core
// calls by name. Their bodies are "not built yet" until each module lands.

#include <cstdint>

struct GDI_tdst_DisplayData;
struct WOR_tdst_World;

// Type installers run by GFX_Init, in its order.
void MAT_InitMaterialTypes();
void LIGHT_InitLightType();
void GEO_InitGeometryType();
void LOD_InitSmallTypes();  ///< types 8, 6 (with its static camera record) and 7
void STR_InitTextType();
void PAG_InitParticleType();
void TEX_Proc_Init();
void TEX_List_Init();
void ELS_InitElementSetType();  ///< type 12
void TWO_InitTwoTextureType();  ///< type 13's slots

// Close-down.
void STR_FreeWorkObject();
void FX_Close();
void TEX_List_Close();

// Display services.
void TEX_InitDisplaySettings(GDI_tdst_DisplayData* display);
/// The texture list holds textures added since the last world texture load.
bool TEX_List_HasNewTextures();
void TEX_Proc_ReleaseWorld(GDI_tdst_DisplayData* display, WOR_tdst_World* world);
void FX_InvalidateMapPalettes(WOR_tdst_World* world);
void FX_DrawOverlay(GDI_tdst_DisplayData* display, WOR_tdst_World* world);
