/*
 * Declares the in-memory layouts and entry points of several small graphic-object kinds. The
 * object structs begin with the common header, so code can pass them around as plain
 * GFX_tdst_Object pointers and cast back once the type is known. The load functions share one
 * signature: a header, a cursor over the stored data, a world context and a format version. For
 * level of detail, a distance byte picks one of the stored levels, and rendering also records the
 * least detailed one in a global that the next LOD render may overwrite.
 */
#pragma once
// The small graphic-object kinds: level of detail (type 8), element sets
// (type 12), two-texture parameter objects (type 13), four-word objects
// (type 6, with the static overlay camera) and the empty kind (type 7).

#include <cstdint>

#include "gfx/CAMcamera.h"
#include "gfx/GEOobject.h"

// Sizes both the threshold and the level array, so changing it moves every later field of
// LOD_tdst_LevelOfDetail.
constexpr uint8_t LOD_Cuc_MaxLevels = 6;

struct LOD_tdst_LevelOfDetail
{
    // Has to stay the first member: only then does a pointer to the header convert to a pointer to
    // the whole object.
    GFX_tdst_Object st_Header;
    uint8_t uc_Count;
    uint8_t uc_LastDistance;
    uint8_t auc_Thresholds[LOD_Cuc_MaxLevels];
    GFX_tdst_Object* apst_Levels[LOD_Cuc_MaxLevels];
};

struct GEO_tdst_ElementSet
{
    GFX_tdst_Object st_Header;
    GEO_tdst_Geometry* pst_Geometry;
    uint32_t ul_FirstWord;
    GEO_tdst_Element* dst_Element;
    int32_t l_NbElements;
};

struct GFX_tdst_TwoTextureObject
{
    GFX_tdst_Object st_Header;
    uint32_t ul_Cleared;
    uint32_t ul_Param1;
    int32_t al_Switches[6];
    uint32_t ul_Param2;
    MATH_tdst_Vector st_Vector;
    float f_Value;
    float af_Four[4];
    float f_A;
    float f_B;
    float f_C;
    float f_D;
    float f_E;
    int16_t w_Texture1;
    int16_t w_Texture2;
};

struct GFX_tdst_Type6
{
    GFX_tdst_Object st_Header;
    uint32_t aul_Values[4];
};

extern CAM_tdst_Camera CAM_gst_OverlayCamera;

/// The level a distance byte selects (see LOD_SelectForDisplay).
uint32_t LOD_ul_SelectLevel(const LOD_tdst_LevelOfDetail* lod, uint8_t distance);
GFX_tdst_Object* LOD_Load(GFX_tdst_Object* header, OBJ_tdst_LoadCursor* cursor, uint32_t worldContext,
                          uint32_t version);
int32_t LOD_SelectForDisplay(OBJ_tdst_Visual* visual, GFX_tdst_Object** out);
void LOD_Render(OBJ_tdst_GameObject* object);
/// The least detailed level recorded by the last LOD render.
extern GFX_tdst_Object* LOD_gpst_LeastDetailed;

GFX_tdst_Object* GEO_ElementSet_Load(GFX_tdst_Object* header, OBJ_tdst_LoadCursor* cursor, uint32_t worldContext,
                                     uint32_t version);
void GEO_ElementSet_Render(OBJ_tdst_GameObject* object);
GFX_tdst_Object* GFX_TwoTexture_Load(GFX_tdst_Object* header, OBJ_tdst_LoadCursor* cursor, uint32_t worldContext,
                                     uint32_t version);
void GFX_TwoTexture_MarkTextures(GFX_tdst_Object* object, uint8_t* used, GFX_tdst_Object* material);
GFX_tdst_Object* GFX_Type6_Load(GFX_tdst_Object* header, OBJ_tdst_LoadCursor* cursor, uint32_t worldContext,
                                uint32_t version);

MATH_tdst_Vector* MATH_AddEqualVector(MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
MATH_tdst_Vector* MATH_SubEqualVector(MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
