#pragma once
// Work the graphics library does on the processor: projecting points through
// the camera, and the scatter rasteriser that covers the elements of
// reference textures (texture flag 0x20) with small camera-facing sprites
// instead of drawing their triangles. Each triangle is scan-converted in
// texture space on a 32 x 32 grid; every covered cell gives one sprite,
// placed on the surface, jittered, lifted along the normal, coloured by the
// interpolated vertex colour and faded with distance. The sprites go to the
// driver's Request slot: 18 begins, 19 hands one sprite, 20 ends.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct CAM_tdst_Camera;
struct GDI_tdst_DisplayData;
struct GEO_tdst_Geometry;
struct GEO_tdst_Element;
struct MAT_tdst_Layer;
struct GFX_tdst_TextureParams;

/// Requests of the driver's Request slot used here.
constexpr uint32_t GDI_Cul_RequestScatterBegin = 18;  ///< data 0
constexpr uint32_t GDI_Cul_RequestScatterSprite = 19;  ///< data: a GDI_tdst_ScatterSprite
constexpr uint32_t GDI_Cul_RequestScatterEnd = 20;    ///< data 0
constexpr uint32_t GDI_Cul_RequestReadDepth = 27;     ///< data: a GDI_tdst_ScreenPoint

/// Off-screen mark of a point behind a perspective camera.
constexpr float GDI_Cf_BehindCamera = 2147483648.0f;

/// A sprite of request 19: four corners (object space, as the element's
/// points) and one colour 0xAABBGGRR.
struct GDI_tdst_ScatterSprite
{
    float af_Corners[4][3];
    uint32_t ul_Colour;
};

/// The pixel of request 27 (screen pixels, rows from the top).
struct GDI_tdst_ScreenPoint
{
    float x, y;
};

/// The shared depth value request 27 writes: the camera-space depth of what
/// the pixel shows. A driver that does not serve the request leaves it as it is.
extern float GDI_gf_ReadDepth;

/// Fast reciprocal of v > 0 from the 1,024-entry table.
float GDI_f_FastRec(float v);

/// Projects camera-space points: perspective out = (x sx / z + cx, cy - y sy / z, 1 / z),
/// orthographic (x sx + cx, cy - y sy, 1 / z). Reciprocals from the table.
void GDI_ProjectPoints(MATH_tdst_Vector* out, const MATH_tdst_Vector* points, int32_t count,
                       const CAM_tdst_Camera* camera);
/// Transforms world points by the camera's world-to-camera matrix, then
/// projects them; in perspective a point at depth 0 or less gets
/// x = y = GDI_Cf_BehindCamera.
void GDI_TransformProjectPoints(MATH_tdst_Vector* out, const MATH_tdst_Vector* points, int32_t count,
                                const CAM_tdst_Camera* camera);

/// Scatter parameters of a reference texture, read from its texture-parameter
/// record (byte offsets in the stored 64-byte record):
/// 12 u16 flags, 16 size value, 20 u32 format (low byte), 28 normal offset,
/// 32 jitter scale, 36 size variation, 40 anisotropy limit, 52 fade distance,
/// 56 height (floats).
struct GDI_tdst_ScatterParams
{
    uint16_t uw_Flags;
    uint32_t ul_Format;
    float f_NormalOffset;
    float f_JitterScale;
    float f_Size;
    float f_SizeVariation;
    float f_Height;
    float f_Anisotropy;
    float f_FadeDistance;
};

/// Scatter flag bits.
constexpr uint16_t GDI_Cuw_ScatterFadeColour = 0x1;   ///< faded channels move toward 0.05
constexpr uint16_t GDI_Cuw_ScatterFadeSize = 0x2;     ///< size x fade
constexpr uint16_t GDI_Cuw_ScatterAlphaSize = 0x8;    ///< size x alpha / 255
constexpr uint16_t GDI_Cuw_ScatterPremultiply = 0x10; ///< colour x alpha (format 4 and above)
constexpr uint16_t GDI_Cuw_ScatterAbsoluteSize = 0x40; ///< size not scaled by the cell size
constexpr uint16_t GDI_Cuw_ScatterSurfaceAxes = 0x100; ///< sprites lie in the surface

void GDI_GetScatterParams(const GFX_tdst_TextureParams* record, GDI_tdst_ScatterParams* out);

/// Cells per texture side and the most rows (and cells of a row) a triangle
/// may cover when its layer lets the grid repeat.
constexpr int32_t GDI_Cl_ScatterGrid = 32;
constexpr int32_t GDI_Cl_ScatterMaxUnclamped = 1024;

/// Jitter tables A, B, C (256 entries each), built with the engine's rand at
/// the first scatter call.
extern float GDI_gaf_JitterA[256], GDI_gaf_JitterB[256], GDI_gaf_JitterC[256];
extern bool GDI_gb_JitterBuilt;
void GDI_BuildJitterTables();

/// The scatter rasteriser for one element of geometry drawn with layer,
/// whose texture is a reference texture with params. Points, colours and
/// UVs come from the display's current arrays and work area; the current
/// matrix places the element. Answers the number of sprites handed over.
int32_t GDI_ScatterElement(GDI_tdst_DisplayData* display, GEO_tdst_Geometry* geometry, MAT_tdst_Layer* layer,
                           GEO_tdst_Element* element, const GFX_tdst_TextureParams* params);
/// The same placement with plain divisions and square roots (the tables'
/// reference).
int32_t GDI_ScatterElementExact(GDI_tdst_DisplayData* display, GEO_tdst_Geometry* geometry, MAT_tdst_Layer* layer,
                                GEO_tdst_Element* element, const GFX_tdst_TextureParams* params);

/// The material renderer's route for a layer whose texture is a reference
/// texture: nothing unless the texture list names its parameter record.
void SWR_DrawReferenceTextureElement(GDI_tdst_DisplayData* display, GEO_tdst_Geometry* geometry,
                                     MAT_tdst_Layer* layer, GEO_tdst_Element* element);
/// The parameter record of a reference texture, or null.
const GFX_tdst_TextureParams* GDI_ReferenceTextureParams(int32_t texture);
