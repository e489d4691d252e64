#pragma once
// Services of the graphics library's modules (geometry, materials, lights,
// small types, text, particles, textures, effects) and of the renderer that
// the core calls by name, declared in one place; each body is in its module.

#include <cstdint>

#include "gfx/FXmanager.h"
#include "gfx/GFXobject.h"
#include "gfx/STRtext.h"
#include "gfx/GFXtexparams.h"  // GFX_GetTextureParams
#include "gfx/TEXlist.h"     // TEX_List_Init, TEX_List_Close, TEX_List_HasNewTextures, ...
#include "gfx/TEXprepare.h"  // TEX_InitDisplaySettings, TEX_LoadCollectedTextures

struct GDI_tdst_DisplayData;
struct WOR_tdst_World;

// Type installers run by GFX_Init, in its order.
void MAT_InitMaterialTypes();
void LIGHT_InitLightType();
void GEO_InitGeometryType();
void LOD_InitSmallTypes();  ///< types 8, 6 (with its static camera record) and 7
void PAG_InitParticleType();
void TEX_Proc_Init();
void ELS_InitElementSetType();  ///< type 12
void TWO_InitTwoTextureType();  ///< type 13's slots

// Close-down.

// Renderer services.
/// Resets the renderer's vertex-shader state before the depth lists are flushed.
void GDI_ResetVertexShaderState();
/// Switches the renderer's vertex-shader state to its effect mode.
struct GFX_tdst_Object;
struct GFX_tdst_ColourBuffer;
struct OBJ_tdst_GameObject;
/// A renderer vertex buffer holding count x stride bytes copied from data,
/// with one reference.
GFX_tdst_ColourBuffer* PCBufferMgr_CreateColourBuffer(uint32_t count, uint32_t stride, const uint8_t* data);

// Geometry, lights, materials and modifiers.
void LIGHT_RetainLightMap(void* lightMap);
void LIGHT_ReleaseLightMap(void* lightMap);
void LIGHT_MarkLightMapTextures(uint8_t* used);
void MAT_MarkUsedTextures(GFX_tdst_Object* material, uint8_t* used);
void MDF_CallExtraAll(OBJ_tdst_GameObject* object, uint8_t* used);
void MDF_MarkEngineTextures(uint8_t* used);

#include "gfx/LIGHTlight.h"

// Texture services of other modules that the texture load calls.
struct TEX_tdst_FileDesc;
/// A procedural texture's state made from its file data.
void* TEX_Proc_Create(uint16_t kind, const uint8_t* data, uint32_t size, uint16_t width, uint16_t height);
void TEX_Proc_Add(int32_t texture, TEX_tdst_FileDesc* desc);
void TEX_Proc_AllocPixels(GDI_tdst_DisplayData* display);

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
/// True while the renderer lights the current object on the vertex shader.
bool PCVertexShaderState_IsLightingPass();
/// One light of the current object handed to the renderer, in the object's
/// space: kind 1 directional, 2 distance-lit omni, 3 omni, 4 spot; direction
/// points towards the light; colour 0xAABBGGRR; angles in radians. The
/// renderer keeps at most 4.
void PCVertexShaderState_AddHardwareLight(uint32_t kind, const MATH_tdst_Vector* position,
                                          const MATH_tdst_Vector* direction, uint32_t colour, float rangeStart,
                                          float rangeEnd, float innerAngle, float outerAngle);
/// Sets the renderer's texture transform from a layer's UV matrix (null: none).
void PCTexture_SetUVTransform(const float* matrix);
/// Two-texture pass of the renderer with the given layer's texture.
void PCTexture_BeginTwoTexturePass(int32_t texture, uint32_t blendFlags, uint32_t value);
void PCTexture_EndTwoTexturePass();
/// Depth bias of the following draws.
void PCRender_SetDepthBias(float bias);
/// Draws the geometry's elements with the light-map texture already bound.
void PCLightMapPass_Draw(OBJ_tdst_Visual* visual, GEO_tdst_Geometry* geometry);

// The renderer's passes after the scene.
/// Records the object being drawn as a shadow receiver.
void ShadowMgr_AddReceiver(OBJ_tdst_GameObject* object);
/// Renders the geometry being drawn into the object's shadow texture when
/// the object casts a shadow.
void ShadowMgr_RenderShadowTexture(OBJ_tdst_GameObject* object, GEO_tdst_Geometry* geometry);
/// True while the object-target pass holds the object this frame.
bool PCObjectTargetPass_IsQueued(const OBJ_tdst_GameObject* object);
/// Hands the object and its matrix to the object-target pass; false when the
/// pass is off, has no target or is full (the object is then drawn directly).
bool PCObjectTargetPass_Queue(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* matrix);


