#pragma once
// Helpers of the screen effects: screen fractions to pixels and world points,
// and drawing the effects' work geometry in screen space.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct GDI_tdst_DisplayData;
struct GFX_tdst_Object;

/// The display's drawing rectangle in pixels: origin and size.
struct FX_tdst_ScreenRect
{
    float f_X, f_Y, f_Width, f_Height;
};
FX_tdst_ScreenRect FX_ScreenRect(const GDI_tdst_DisplayData* display);

/// Screen points (pixels, depth in z) to world points through the camera, with
/// its perspective bit cleared for the call.
void FX_ScreenToWorld(GDI_tdst_DisplayData* display, MATH_tdst_Vector* points, int32_t count);

/// Draws the work object with material, its colours attached, in the screen
/// effects' modes: display object bits 8 and 4 set, draw-mask bits 0x1000000,
/// 0x4000, 0x100 and 0x20 cleared and 0x800 set; everything restored after.
void FX_DrawWorkScreen(GDI_tdst_DisplayData* display, GFX_tdst_Object* material);

/// Colour byte of an opacity: 0 at or below 0, 255 at or above 1, else truncated.
uint32_t FX_ul_OpacityByte(float opacity);
