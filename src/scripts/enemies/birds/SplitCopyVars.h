/*
 * Maps a 100-byte block to typed offsets for the Vars accessor, with a row table that the first
 * assertion checks against the block's size. The three step arrays are parallel: one index names a
 * step's duration, start time and factor, and i_TimePulseCount says how many are in use.
 */
#pragma once
// The split copy's variables (model SplitCopy, its key the content's): its
// block in the model's order without gaps. f_TimeFactor is word 1, which
// fnv_SetObjectParam writes. The step arrays are the content's.

#include <cstdint>

#include "scripts/enemies/birds/BirdsVars.h"

namespace enemy::splitcopy
{
inline constexpr Var<VarType::F32> f_SetupValue{0};
inline constexpr Var<VarType::F32> f_TimeFactor{4};
inline constexpr Var<VarType::F32> f_SetupTime{8};
inline constexpr Var<VarType::F32> f_ActionEndTime{12};
inline constexpr Var<VarType::F32> f_SetupExtra{16};
inline constexpr Var<VarType::I32> i_SplitFrame{20};
inline constexpr Var<VarType::Obj> o_EffectBone{24};
inline constexpr Var<VarType::I32> i_TimePulseCount{28};
inline constexpr Var<VarType::I32> b_HasDesintegration{32};
// An array takes one word more than its elements: 36 + 5 * 4 = 56, where the start times begin.
inline constexpr Arr<VarType::F32> f_StepDurations{36, 4};
inline constexpr Arr<VarType::F32> f_StepStartTimes{56, 4};
inline constexpr Var<VarType::Obj> o_Spawner{76};
inline constexpr Arr<VarType::F32> f_StepFactors{80, 4};
constexpr uint32_t kBufferSize = 100;
// Must equal the element count of the three step arrays, as the count read from content is cut to
// it.
constexpr int32_t kMaxSteps = 4;

inline constexpr VarRow kVarTable[] = {
    Row(f_SetupValue, "f_SetupValue"),         Row(f_TimeFactor, "f_TimeFactor"),
    Row(f_SetupTime, "f_SetupTime"),           Row(f_ActionEndTime, "f_ActionEndTime"),
    Row(f_SetupExtra, "f_SetupExtra"),         Row(i_SplitFrame, "i_SplitFrame"),
    Row(o_EffectBone, "o_EffectBone"),         Row(i_TimePulseCount, "i_TimePulseCount"),
    Row(b_HasDesintegration, "b_HasDesintegration"), Row(f_StepDurations, "f_StepDurations"),
    Row(f_StepStartTimes, "f_StepStartTimes"), Row(o_Spawner, "o_Spawner"),
    Row(f_StepFactors, "f_StepFactors"),
};

static_assert(birds::Contiguous(kVarTable, kBufferSize), "the rows follow each other without gaps");
// Contiguity alone would still hold if two fields of equal size changed places, so this offset is
// pinned separately.
static_assert(f_TimeFactor.offset == 4, "the split hands the copy its time factor as word 1");

using Vars = birds::LayoutVars<kBufferSize>;
}  // namespace enemy::splitcopy
