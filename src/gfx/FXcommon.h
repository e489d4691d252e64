#pragma once
// Helpers the effect types share: random values from the engine's generator,
// the owner's visibility, the camera frame, the work geometry's arrays and
// its draw with a changed draw mask.

#include <cstdint>

#include "gfx/FXmanager.h"
#include "sdk/MATHs/MATHvector.h"

struct GEO_tdst_Geometry;
struct GEO_tdst_Triangle;
struct GEO_tdst_UV;
struct GDI_tdst_DisplayData;
struct FX_tdst_TypeOps;

/// a + (b - a) x rand / 32767, with the engine's 15-bit rand.
float FX_f_Random(float a, float b);
/// rand / 32767.
float FX_f_Random01();

/// The owner exists and was found visible in this frame (its level-of-detail
/// byte is not 0: the visibility pass zeroes it for hidden objects).
bool FX_b_OwnerVisible(const FX_tdst_Effect* effect);
/// The owner's world position, or null without owner.
const MATH_tdst_Vector* FX_pst_OwnerPosition(const FX_tdst_Effect* effect);

/// The current display's camera frame in world space.
struct FX_tdst_CameraFrame
{
    MATH_tdst_Vector st_Right, st_Up, st_Forward, st_Position;
};
void FX_GetCameraFrame(FX_tdst_CameraFrame* out);

/// The work geometry after a reservation, with its arrays.
struct FX_tdst_WorkArrays
{
    GEO_tdst_Geometry* pst_Geometry;
    MATH_tdst_Vector* pst_Points;
    GEO_tdst_UV* pst_UVs;
    GEO_tdst_Triangle* pst_Triangles;  ///< element 0
    uint32_t* pul_Colours;             ///< null without colours
};
/// Reserves one element of vertices, uvs and triangles (colours when asked)
/// and answers its arrays; element 0 gets material index material.
FX_tdst_WorkArrays FX_Work(uint32_t vertices, uint32_t uvs, uint32_t triangles, bool colours, int32_t material);
void FX_SetTriangle(GEO_tdst_Triangle* t, uint16_t a, uint16_t b, uint16_t c, uint16_t ua, uint16_t ub, uint16_t uc);
/// UVs (0,0), (1,0), (1,1), (0,1) from uvs[first].
void FX_SetQuadUVs(GEO_tdst_UV* uvs);

/// Draws the work object with the current draw mask changed by clear and
/// set, then restores the mask.
void FX_DrawWork(uint32_t clear, uint32_t set);

/// Frees a payload-owned array and clears the pointer.
void FX_FreeArray(void** array);
void* FX_AllocZeroed(uint64_t bytes);

// The rows of the types built here (registered in FXtypes.cpp).
extern const FX_tdst_TypeOps FX_gst_BeamOps, FX_gst_BoltOps, FX_gst_FlareOps, FX_gst_FlareStackOps,
    FX_gst_SmokeOps, FX_gst_GridOps, FX_gst_MotionStreakOps, FX_gst_DropOps, FX_gst_StreakOps, FX_gst_RibbonOps,
    FX_gst_SparkOps, FX_gst_MaskOps, FX_gst_WipeOps, FX_gst_SunBurstOps, FX_gst_GhostOps, FX_gst_GlowOps,
    FX_gst_DebrisOps;
