// Colour arithmetic over packed 32-bit colours.

#include "gfx/LIGHTcolour.h"

#include <cstring>

namespace
{

// Works on four packed 8-bit channels at once with plain 32-bit arithmetic, shifting each byte
// right under a mask so that nothing spills into its neighbour. Subtraction is built on the
// saturated sum; blending and scaling add up such shifted parts as the bits of an 8-bit fraction
// choose them.
constexpr uint32_t kPartMask[8] = {0xFFFFFFFF, 0x7F7F7F7F, 0x3F3F3F3F, 0x1F1F1F1F,
                                   0x0F0F0F0F, 0x07070707, 0x03030303, 0x01010101};

uint32_t Part(uint32_t c, int shift)
{
    return (c >> shift) & kPartMask[shift];
}

// Identity table through which MATH_ScaleColor looks up its factor bits.
struct IdentityTable
{
    uint8_t auc[256];
    IdentityTable()
    {
        for (int i = 0; i < 256; ++i) auc[i] = uint8_t(i);
    }
};
const IdentityTable g_Identity;

uint32_t ScaleBits(uint32_t colour, uint32_t f)
{
    uint32_t sum = 0;
    for (int shift = 1; shift <= 5; ++shift)
        if (f & (0x100u >> shift)) sum += Part(colour, shift);
    return sum;
}

}  // namespace

uint32_t MATH_ul_ColorFraction(float t)
{
    // Near 49152 a float steps by 1/256, so the lowest bits of the sum count 256ths: t = 0.5 gives
    // 0x80. From about 0.998 the byte wraps to 0, which the callers avoid by their 0.98 cut-off.
    const float v = t + 49152.0f;
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits & 0xFF;
}

void MATH_AddColorSat(uint32_t* colour, uint32_t add)
{
    // Sums of the halves: the carry of each channel lands in its top bit.
    const uint32_t sum = Part(*colour, 1) + Part(add, 1);
    // 0x90 + 0x80 has halves summing to 0x88, so the channel fills to 0xFF; a sum that fits loses
    // its lowest bit.
    const uint32_t over = (sum & 0x80808080u) >> 7;
    *colour = ((sum << 1) & 0xFEFEFEFEu) | (over * 0xFF);
}

void MATH_SubColorSat(uint32_t* colour, uint32_t sub)
{
    // 255 - min(255, (255 - c) + s) equals max(0, c - s), so a channel stops at 0.
    uint32_t complement = ~*colour;
    MATH_AddColorSat(&complement, sub);
    *colour = ~complement;
}

void MATH_AddColorArraySat(uint32_t colour, const uint32_t* source, int32_t count, uint32_t* destination)
{
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t c = source[i];
        MATH_AddColorSat(&c, colour);
        destination[i] = c;
    }
}

void MATH_ModulateColorArray(const uint32_t* source, const uint32_t* factors, int32_t count, uint32_t* destination)
{
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= ((((source[i] >> shift) & 0xFF) * ((factors[i] >> shift) & 0xFF)) >> 8) << shift;
        destination[i] = out;
    }
}

uint32_t MATH_BlendColor(uint32_t a, uint32_t b, float t)
{
    if (t >= 0.98f) return b;
    if (t <= 0.02f) return a;
    const uint32_t f = MATH_ul_ColorFraction(t);
    uint32_t sum = 0;
    // The truncated parts reach at most 247 in a channel, so no carry crosses over.
    for (int shift = 1; shift <= 7; ++shift) sum += Part((f & (0x100u >> shift)) ? b : a, shift);
    return sum;
}

uint32_t MATH_ScaleColor(uint32_t colour, float t)
{
    if (t >= 0.98f) return colour;
    if (t <= 0.02f) return 0;
    return ScaleBits(colour, g_Identity.auc[MATH_ul_ColorFraction(t)]);
}

uint32_t MATH_ScaleColorDirect(uint32_t colour, float t)
{
    if (t >= 0.98f) return colour;
    if (t <= 0.02f) return 0;
    return ScaleBits(colour, MATH_ul_ColorFraction(t));
}
