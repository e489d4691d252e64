#pragma once
// 32-bit colour arithmetic (four 8-bit channels) used by the whole graphics
// library: saturated sums and differences, modulation and blends by a factor
// taken as an 8-bit fraction.

#include <cstdint>

void MATH_AddColorSat(uint32_t* colour, uint32_t add);
void MATH_SubColorSat(uint32_t* colour, uint32_t sub);
void MATH_AddColorArraySat(uint32_t colour, const uint32_t* source, int32_t count, uint32_t* destination);
void MATH_ModulateColorArray(const uint32_t* source, const uint32_t* factors, int32_t count, uint32_t* destination);
/// a for t <= 0.02, b for t >= 0.98, else the sum of seven parts (1/2 .. 1/128),
/// each taken from b or a by the bits of round(t x 256).
uint32_t MATH_BlendColor(uint32_t a, uint32_t b, float t);
/// The colour of an old file brought halfway toward black, the one rule of
/// every reader that converts one: the colour blended with 0 at 0.5 (0xFF
/// becomes 0x78).
inline uint32_t MATH_ul_HalveOldColor(uint32_t colour) { return MATH_BlendColor(colour, 0, 0.5f); }
uint32_t MATH_ScaleColor(uint32_t colour, float t);
uint32_t MATH_ScaleColorDirect(uint32_t colour, float t);
/// The 8-bit fraction of t: the low byte of the bits of t + 49152.0.
uint32_t MATH_ul_ColorFraction(float t);
