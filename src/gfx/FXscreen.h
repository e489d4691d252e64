#pragma once
// Whole-screen effects: the colour cycle (effect type 11), the flash (type
// 25) and the post-effect sequence (type 26), which drives the renderer's
// post effects through timed curves in answer to script commands.

#include <cstdint>

#include "gfx/FXtypes.h"

struct FX_tdst_ColourCycle
{
    uint32_t ul_ColourA;    ///< 11100
    uint32_t ul_ColourB;    ///< 11101
    float af_Duration[5];   ///< 11000..11004: A, A to B, B, B to A, A
    float f_Elapsed;
    float f_Param11005;     ///< 0.055 at creation; for scripts only
};
static_assert(sizeof(FX_tdst_ColourCycle) == 36);

struct FX_tdst_Flash
{
    uint32_t ul_Colour;  ///< 25100; its top byte is the current opacity
    float f_FadeIn;      ///< 25000
    float f_Hold;        ///< 25001
    float f_FadeOut;     ///< 25002
    float f_Elapsed;
};
static_assert(sizeof(FX_tdst_Flash) == 20);

struct FX_tdst_PostSequence
{
    float f_Variation;  ///< 26000
    int32_t l_Command;  ///< 26100; consumed by every draw
    int32_t l_Kind;     ///< 26101: 0 wave, 1 glow, 2 blur
    float f_LevelA, f_LevelB, f_Angle;
    float f_Time;       ///< since the last state change
    int32_t l_State;    ///< 0 rising, 1 holding, 2 falling, 3 burst
    uint32_t ul_Pulse;  ///< bit 0 pulse running, bit 1 soften once
    float f_PulseTime;
    float f_SoftenTime;
    uint32_t aul_Spare[2];
};
static_assert(sizeof(FX_tdst_PostSequence) == 52);

/// The renderer's post-effect manager as the sequences reach it; tests put
/// recorders in its slots.
struct FX_tdst_PostEffects
{
    void (*pfn_Enable)(uint32_t effect, uint32_t on);
    void (*pfn_SetParam)(uint32_t effect, uint32_t param, float value);
    float (*pfn_GetParam)(uint32_t effect, uint32_t param);
};
extern FX_tdst_PostEffects FX_gst_PostEffects;

extern const FX_tdst_TypeOps FX_gst_ColourCycleOps;
extern const FX_tdst_TypeOps FX_gst_FlashOps;
extern const FX_tdst_TypeOps FX_gst_PostSequenceOps;

/// The AI library's flash: replaces the screen list's effect 1023 by a flash.
void FX_Flash(FX_tdst_Effect** screenList, uint32_t colour, float fadeIn, float hold, float fadeOut);
