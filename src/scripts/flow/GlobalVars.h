#pragma once
// The Global object's variables (content key 0x4e000254, model `Global`):
// word n at byte 4 n. Arrays keep the AI layout: a dimension word (two for
// a 2-D array, the first dimension first) before the elements; element
// (a, b) of a 2-D array lies at a + b x the first dimension, so
// af_PressTime[slot][button] and ao_FootStepFx[index - 1][slot]. Object
// words are the runtime's 32-bit object handles.

#include <cstddef>
#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace flow
{
constexpr uint32_t kGlobalKey = 0x4e000254u;
constexpr int32_t kSlots = 2, kButtons = 16;

struct GlobalVars
{
    uint32_t pad_0;
    int32_t l_PrevStick1LenDim;
    float af_PrevStick1Len[kSlots];
    int32_t l_PrevStick1Dim;
    MATH_tdst_Vector av_PrevStick1[kSlots];
    int32_t l_Stick0RestDim;
    MATH_tdst_Vector av_Stick0Rest[kSlots];
    int32_t l_PrevRestLenDim;
    float af_PrevRestLen[kSlots];
    int32_t l_ReleaseDim[2];
    float af_ReleaseTime[kSlots][kButtons];
    int32_t l_PrevStick0RestDim;
    MATH_tdst_Vector av_PrevStick0Rest[kSlots];
    int32_t l_MoveStartDim;
    float af_MoveStart[kSlots];
    uint32_t pad_65;
    int32_t b_FlushInput;    ///< input flushed each frame until buttons 0..15 of pad 0 are idle
    float f_ControlsLock;    ///< seconds the hero's controls stay off
    int32_t l_RestLenDim;
    float af_RestLen[kSlots];
    int32_t l_PressDim[2];
    float af_PressTime[kSlots][kButtons];
    int32_t l_PrevStick0LenDim;
    float af_PrevStick0Len[kSlots];
    uint32_t pad_108;
    int32_t ab_Stick0Moving[kSlots];
    int32_t l_PrevStick0Dim;
    MATH_tdst_Vector av_PrevStick0[kSlots];
    int32_t i_GlowEffectId;   ///< the glow effect's id (1)
    float f_BlackFadeStart;   ///< AI time the end sequence's black fade began; negative none
    int32_t i_FrameWord;      ///< 0 at the start of every main-track frame
    int32_t l_Stick0Dim;
    MATH_tdst_Vector av_Stick0[kSlots];  ///< first stick, sign inverted, length at most 1
    uint32_t ul_EndSequenceWOL;  ///< list reloaded at the end of a sequence of kind 1 or 2
    int32_t i_DeathMovie;        ///< cinematic played when a death changes list; -1 none
    int32_t i_EndSequenceKind;   ///< 1, 2 or 3 while an end sequence runs
    int32_t b_Trace;
    uint32_t ul_DebugToggles;    ///< bits 0x08, 0x10, 0x20 toggled by debug combinations
    int32_t i_FlashCountdown;    ///< frames before the flash ramp starts
    int32_t l_Stick1LenDim;
    float af_Stick1Len[kSlots];
    int32_t i_CinematicCount;    ///< running cinematics
    float f_FlashStart;          ///< AI time the flash ramp began; negative none
    uint32_t pad_139;
    int32_t i_BackupCountdown;   ///< frames until the factory backup; -1 after it ran
    int32_t l_WeaponHitFxDim;
    uint32_t ao_WeaponHitFx[6];  ///< by weapon-hit index 1..6
    int32_t i_OutlineEffectId;   ///< the outline effect's id
    int32_t b_EndSequenceDone;   ///< 1 once an end sequence of kind 3 faded out
    int32_t l_Stick1Dim;
    MATH_tdst_Vector av_Stick1[kSlots];  ///< second stick, sign inverted
    int32_t l_SurfaceFxDim;
    uint32_t ao_SurfaceFx[5];    ///< by foot-step index 1..5
    uint32_t ul_Flags;           ///< the Global's own flag word
    int32_t l_Stick0LenDim;
    float af_Stick0Len[kSlots];
    int32_t i_FreeCountdown;     ///< frames until all factory records are freed; -1 after
    float f_ResetStart;          ///< while non-zero the actor states are reset for 0.4 s from it
    int32_t l_FootStepDim[2];
    uint32_t ao_FootStepFx[5][kSlots];
    int32_t l_ImpactDim[2];
    uint32_t ao_ImpactFx[5][kSlots];
    int32_t i_SignalEdge;        ///< 0 off, 1 just on, 2 held
    float f_ReloadStart;         ///< AI time of the last reload request; negative none
    int32_t i_WhiteFadeId;       ///< 14 while the white fade exists; -1 none
    int32_t b_Signal;
};
static_assert(offsetof(GlobalVars, af_PrevStick1Len) == 2 * 4);
static_assert(offsetof(GlobalVars, l_PrevStick1Dim) == 4 * 4);
static_assert(offsetof(GlobalVars, l_Stick0RestDim) == 11 * 4);
static_assert(offsetof(GlobalVars, l_PrevRestLenDim) == 18 * 4);
static_assert(offsetof(GlobalVars, l_ReleaseDim) == 21 * 4);
static_assert(offsetof(GlobalVars, l_PrevStick0RestDim) == 55 * 4);
static_assert(offsetof(GlobalVars, l_MoveStartDim) == 62 * 4);
static_assert(offsetof(GlobalVars, b_FlushInput) == 66 * 4);
static_assert(offsetof(GlobalVars, f_ControlsLock) == 67 * 4);
static_assert(offsetof(GlobalVars, l_RestLenDim) == 68 * 4);
static_assert(offsetof(GlobalVars, l_PressDim) == 71 * 4);
static_assert(offsetof(GlobalVars, l_PrevStick0LenDim) == 105 * 4);
static_assert(offsetof(GlobalVars, ab_Stick0Moving) == 109 * 4);
static_assert(offsetof(GlobalVars, l_PrevStick0Dim) == 111 * 4);
static_assert(offsetof(GlobalVars, i_GlowEffectId) == 118 * 4);
static_assert(offsetof(GlobalVars, f_BlackFadeStart) == 119 * 4);
static_assert(offsetof(GlobalVars, l_Stick0Dim) == 121 * 4);
static_assert(offsetof(GlobalVars, ul_EndSequenceWOL) == 128 * 4);
static_assert(offsetof(GlobalVars, ul_DebugToggles) == 132 * 4);
static_assert(offsetof(GlobalVars, l_Stick1LenDim) == 134 * 4);
static_assert(offsetof(GlobalVars, i_CinematicCount) == 137 * 4);
static_assert(offsetof(GlobalVars, f_FlashStart) == 138 * 4);
static_assert(offsetof(GlobalVars, i_BackupCountdown) == 140 * 4);
static_assert(offsetof(GlobalVars, l_WeaponHitFxDim) == 141 * 4);
static_assert(offsetof(GlobalVars, i_OutlineEffectId) == 148 * 4);
static_assert(offsetof(GlobalVars, l_Stick1Dim) == 150 * 4);
static_assert(offsetof(GlobalVars, l_SurfaceFxDim) == 157 * 4);
static_assert(offsetof(GlobalVars, ul_Flags) == 163 * 4);
static_assert(offsetof(GlobalVars, l_Stick0LenDim) == 164 * 4);
static_assert(offsetof(GlobalVars, i_FreeCountdown) == 167 * 4);
static_assert(offsetof(GlobalVars, f_ResetStart) == 168 * 4);
static_assert(offsetof(GlobalVars, l_FootStepDim) == 169 * 4);
static_assert(offsetof(GlobalVars, l_ImpactDim) == 181 * 4);
static_assert(offsetof(GlobalVars, i_SignalEdge) == 193 * 4);
static_assert(offsetof(GlobalVars, f_ReloadStart) == 194 * 4);
static_assert(offsetof(GlobalVars, b_Signal) == 196 * 4);
static_assert(sizeof(GlobalVars) == 197 * 4);

/// The Global object's variables; null for another object, or one whose
/// buffer is shorter than the layout.
GlobalVars* GlobalOf(OBJ_tdst_GameObject* global);
}  // namespace flow
