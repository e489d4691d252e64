#pragma once
// What the renderer's state caches read of the display being drawn: its
// draw mask (the render flags of a draw), the render context's constant
// colour and colour mask, the ambient colour, and the camera's view matrix.
// They come from GDI_gpst_CurrentDisplay while one is current; without one
// (tools, tests) from PCR_gst_Display. The constant colour and colour mask
// are the work-area words of the current display.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"

struct PCR_tdst_DisplayLink
{
    uint32_t ul_RenderFlags = 0x1000000;  // 0x800 no culling, 0x2000 CCW, 0x4000 fog allowed, 0x1000000 depth test
    uint32_t ul_DrawMask = 0x1000000;     // the draw flags handed to the texture-stage commit
    uint32_t ul_ConstantColour = 0xFFFFFFFF; // 0xAABBGGRR
    uint32_t ul_ColourMask = 0;
    uint32_t ul_AmbientColour = 0;        // 0xAABBGGRR
    MATH_tdst_Matrix st_CameraMatrix{};   // rows I, J, K and the position
};

extern PCR_tdst_DisplayLink PCR_gst_Display;

uint32_t PCR_GetDisplayRenderFlags();
uint32_t PCR_GetDisplayAmbient();
/// The draw's constant colour (0xAABBGGRR) and the mask its colours are XORed with.
uint32_t PCR_GetDisplayConstantColour();
uint32_t PCR_GetDisplayColourMask();
/// The camera's world-to-camera matrix.
const MATH_tdst_Matrix* PCR_GetDisplayViewMatrix();

/// A light of the lighting pass as the vertex-shader state reads it.
struct PCR_tdst_Light
{
    float af_Position[3];
    float af_Direction[3];
    uint32_t ul_Colour;     // red in the low byte
    float f_RangeStart, f_RangeEnd;
    float f_InnerAngle, f_OuterAngle; // radians
};

/// R/B swap between the engine's 0xAABBGGRR and the device's 0xAARRGGBB.
inline uint32_t PCR_SwapRB(uint32_t c)
{
    return (c >> 16 & 0xFF) | (c & 0xFF) << 16 | (c & 0xFF00FF00u);
}
