#pragma once
// Material rendering: turns a layered material into driver calls for one
// geometry element or sprite element, layer by layer (colour source, alpha,
// blend, depth bias, texture coordinates, two-texture passes).

#include <cstdint>

#include "gfx/GEOobject.h"
#include "gfx/MATmaterial.h"

struct GDI_tdst_DisplayData;
struct OBJ_tdst_GameObject;

/// Six floats: the 2 x 2 part m0..m3 and the offset m4, m5; (u, v) becomes
/// (m0 u + m2 v + m4, m1 u + m3 v + m5).
struct MAT_tdst_UVMatrix
{
    float m[6];
};

/// Depth bias of the draws of the current element (-0.000002 for decals).
extern float MAT_gf_DepthBias;
/// Whether the time recorder rewinds (scrolls and rotations then run backwards).
extern bool (*MAT_gpfn_IsRewinding)();

void MAT_BeginElementMaterial(GEO_tdst_Geometry* geometry, GFX_tdst_Object* material, GEO_tdst_Element* element);
void MAT_ApplyElementMaterial(GEO_tdst_Geometry* geometry, GFX_tdst_Object* material,
                              GEO_tdst_SpriteElement* element);
void MAT_DrawElementLayers(GDI_tdst_DisplayData* display, GEO_tdst_Geometry* geometry,
                           MAT_tdst_LayeredMaterial* material, GEO_tdst_Element* element);
void MAT_DrawSpriteLayers(GDI_tdst_DisplayData* display, GEO_tdst_Geometry* geometry,
                          MAT_tdst_LayeredMaterial* material, GEO_tdst_SpriteElement* element);
void MAT_SetupLayerUVs(GEO_tdst_Geometry* geometry, GEO_tdst_Element* element, MAT_tdst_Layer* layer);
void MAT_ComputeLayerUVMatrix(MAT_tdst_Layer* layer, MAT_tdst_UVMatrix* out);
bool MAT_IsIdentityUV(const MAT_tdst_Layer* layer);

/// The matrix planar projection uses for the given layer flags (world,
/// camera or bone space, scale baked in; the identity for space 0), with its
/// 3 x 3 part transposed.
void MAT_ComputeProjectionMatrix(GDI_tdst_DisplayData* display, OBJ_tdst_GameObject* object, uint32_t layerFlags,
                                 MATH_tdst_Matrix* out);

/// 1 / square root of x > 0 from the fast-math table (10 bits of mantissa).
float MATH_f_FastInvSqrt(float x);
float MATH_f_Min(float a, float b);
float MATH_f_Max(float a, float b);
