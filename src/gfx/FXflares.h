#pragma once
// Light flares: a camera-facing sprite at a point of the world (type 4) or a
// stack of nine sprites of their own sizes, materials and colours (type 5).
// A flare can test whether its point is hidden by the scene (the driver's
// depth read-back, request 27), fade in and out, and fade out and delete
// itself once ended. The overlay part at the end of a display repeats the
// test once the frame's depth is complete.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct CAM_tdst_Camera;

/// Flare flag bits.
constexpr uint32_t FX_Cul_FlareSizeFollowsFade = 0x1;
constexpr uint32_t FX_Cul_FlareColourFollowsFade = 0x2;
constexpr uint32_t FX_Cul_FlareWorldSize = 0x4;
constexpr uint32_t FX_Cul_FlareTestVisibility = 0x8;
constexpr uint32_t FX_Cul_FlareTestWhileMoving = 0x10;
constexpr uint32_t FX_Cul_FlareFourSamples = 0x100;
constexpr uint32_t FX_Cul_FlareNineSamples = 0x200;
constexpr uint32_t FX_Cul_FlareFading = 0x1000000;
constexpr uint32_t FX_Cul_FlareStack = 0x2000000;
constexpr uint32_t FX_Cul_FlareHidden = 0x8000000;

/// Type 4's payload (84 bytes) and the first 72 bytes of type 5's.
struct FX_tdst_Flare
{
    MATH_tdst_Vector st_Position;  ///< 4200
    MATH_tdst_Vector st_Offset;    ///< 4201
    float f_Size;                  ///< 4000
    uint32_t ul_Flags;             ///< low 16 bits: 4100
    float f_Fade;
    float f_FadeTime;      ///< 4001
    float f_SampleRadius;  ///< 4002
    float f_Visible;
    float af_Unused[3];
    MATH_tdst_Vector st_LastTested;
    int32_t l_Material;   ///< 4101
    uint32_t ul_Colour;   ///< 4102
    uint32_t ul_Colour2;  ///< 4103
};
static_assert(sizeof(FX_tdst_Flare) == 84);

struct FX_tdst_FlareStack
{
    uint8_t auc_Head[72];  ///< the flare's first 72 bytes
    int32_t l_Material;    ///< 4101
    float af_Spread[9];    ///< 4003..4011 (not read by the draw)
    float af_Sizes[9];     ///< 4012..4020
    int32_t al_Materials[9];  ///< 4102..4110
    uint32_t aul_Colours[9];  ///< 4111..4118; the ninth has no parameter
};
static_assert(sizeof(FX_tdst_FlareStack) == 220);

/// The flare's visibility test on the current display: true when hidden;
/// the visible fraction goes to the payload.
bool FX_b_FlareHidden(FX_tdst_Flare* flare, const MATH_tdst_Vector* point);

/// Samples the depth at camera-space point projected to the screen plus the
/// pixel offset: true when the scene there is nearer than the point (or the
/// pixel lies outside the viewport).
bool FX_b_DepthSampleHidden(const CAM_tdst_Camera* camera, const MATH_tdst_Vector* projected, float dx, float dy);
