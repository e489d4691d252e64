#pragma once
// Services of the graphics library's later modules (geometry, materials,
// lights, small types, text, particles, textures, effects) that the core
// calls by name. Their bodies are "not built yet" until each module lands.

#include <cstdint>

#include "gfx/GFXobject.h"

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

// Renderer services.
/// Resets the renderer's vertex-shader state before the depth lists are flushed.
void GDI_ResetVertexShaderState();
struct GFX_tdst_Object;
struct GFX_tdst_ColourBuffer;
struct OBJ_tdst_GameObject;
/// A renderer vertex buffer holding count x stride bytes copied from data,
/// with one reference.
GFX_tdst_ColourBuffer* PCBufferMgr_CreateColourBuffer(uint32_t count, uint32_t stride, const uint8_t* data);

// Geometry, lights, materials and modifiers.
void GEO_PostLoad(GFX_tdst_Object* geometry, uint32_t a, uint32_t b);
void LIGHT_RetainLightMap(void* lightMap);
void LIGHT_ReleaseLightMap(void* lightMap);
void LIGHT_MarkLightMapTextures(uint8_t* used);
void MAT_MarkUsedTextures(GFX_tdst_Object* material, uint8_t* used);
void MDF_CallExtraAll(OBJ_tdst_GameObject* object, uint8_t* used);
void MDF_MarkEngineTextures(uint8_t* used);

#include "gfx/LIGHTlight.h"

// Texture list.
struct TEX_tdst_Texture;
/// The index of key's entry, or of a new one; -1 for key -1.
int16_t TEX_List_AddTexture(uint32_t key, uint32_t unused, int32_t noPending);
/// Adds one reference; answers the entry (null when not found).
TEX_tdst_Texture* TEX_List_RetainTexture(int32_t index);
/// Drops one reference, frees at the last.
void TEX_List_RemoveTexture(int32_t index);
/// Texture capacity of the list (l_NumberMaxOfTextures).
int32_t TEX_List_GetCapacity();
/// The pending texture after index (-1: the first), or -1 at the end.
int32_t TEX_List_NextPendingTexture(int32_t index);
void TEX_List_ClearNewTextures();
/// Prepares, budgets and uploads the collected textures and the pending
/// palettes, binds palettes, gives procedural textures their pixels, applies
/// font remaps and sums the texture memory (the upload half of
/// GDI_LoadWorldTextures).
void TEX_LoadCollectedTextures(GDI_tdst_DisplayData* display, uint8_t* used, int32_t* collected, int32_t count);

// Renderer objects of geometries.
struct GEO_tdst_RendererBuffer;
struct GEO_tdst_Geometry;
/// A renderer vertex buffer holding count x stride bytes copied from data.
GEO_tdst_RendererBuffer* PCBufferMgr_CreateVertexBuffer(uint32_t count, uint32_t stride, const uint8_t* data);
/// A renderer index list of triangleCount x 3 u16 indexes copied from data.
GEO_tdst_RendererBuffer* PCIndexList_Create(uint32_t triangleCount, const uint8_t* data);
/// Selects the streams of a vertex format and prebuilt buffer for the following draws.
void PCStream_Bind(uint32_t vertexFormat, GEO_tdst_RendererBuffer* buffer, uint32_t drawMask);
void PCVertexShaderState_SetBoneMatrix(uint32_t slot, const MATH_tdst_Matrix* matrix);
void PCVertexShaderState_SetBoneCount(uint32_t count);
void PCVertexShaderState_SetLightingPass(bool on);
/// Sets the renderer's texture transform from a layer's UV matrix (null: none).
void PCTexture_SetUVTransform(const float* matrix);
/// Two-texture pass of the renderer with the given layer's texture.
void PCTexture_BeginTwoTexturePass(int32_t texture, uint32_t blendFlags, uint32_t value);
void PCTexture_EndTwoTexturePass();
/// Depth bias of the following draws.
void PCRender_SetDepthBias(float bias);

// Modifiers around a drawing.
void MDF_ApplyAll(OBJ_tdst_GameObject* object, int32_t mode);
void MDF_UnapplyAll(OBJ_tdst_GameObject* object, int32_t mode);
