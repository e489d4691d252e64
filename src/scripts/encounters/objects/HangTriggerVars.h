#pragma once
// The variables of a hang trigger (model IO_HangTrigger): a bar or ring
// that fires once when an actor hangs from it. Arrays are AI arrays.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::hang
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;

constexpr int32_t kTargets = 10, kTracks = 4;

inline constexpr Var<VarType::I32> mb_ResetActs{0};
inline constexpr Var<VarType::I32> mb_Forced{4};
inline constexpr Var<VarType::I32> mb_Resetting{8};
inline constexpr Var<VarType::Obj> mo_Actor{12};
inline constexpr Var<VarType::I32> mb_Done{16};
inline constexpr Var<VarType::I32> mb_Armed{20};
inline constexpr Var<VarType::I32> mb_Stored{24};
inline constexpr Var<VarType::I32> mi_State{28};
inline constexpr Arr<VarType::Obj> mao_Targets{36, kTargets};
inline constexpr Var<VarType::I32> mi_Key{84};
inline constexpr Arr<VarType::I32> mai_ResetTracks{96, kTracks};
inline constexpr Arr<VarType::I32> mai_Codes{116, kTargets};
inline constexpr Var<VarType::I32> mk_owner{172};
inline constexpr Arr<VarType::F32> maf_Delays{176, kTargets};
inline constexpr Var<VarType::I32> mb_RaiseRewind{220};
inline constexpr Var<VarType::I32> mb_LockControls{224};
inline constexpr Arr<VarType::I32> mai_FireTracks{228, kTracks};
constexpr uint32_t kBufferSize = 248;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mb_ResetActs, "mb_ResetActs"),       Row(mb_Forced, "mb_Forced"),         Row(mb_Resetting, "mb_Resetting"),
    Row(mo_Actor, "mo_Actor"),               Row(mb_Done, "mb_Done"),             Row(mb_Armed, "mb_Armed"),
    Row(mb_Stored, "mb_Stored"),             Row(mi_State, "mi_State"),           Row(mao_Targets, "mao_Targets"),
    Row(mi_Key, "mi_Key"),                   Row(mai_ResetTracks, "mai_ResetTracks"), Row(mai_Codes, "mai_Codes"),
    Row(mk_owner, "mk_owner"),               Row(maf_Delays, "maf_Delays"),       Row(mb_RaiseRewind, "mb_RaiseRewind"),
    Row(mb_LockControls, "mb_LockControls"), Row(mai_FireTracks, "mai_FireTracks"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
static_assert(enemy::RowEnd(Row(mao_Targets, "")) == 80 && enemy::RowEnd(Row(mai_Codes, "")) == 160 &&
              enemy::RowEnd(Row(maf_Delays, "")) == 220 && enemy::RowEnd(Row(mai_ResetTracks, "")) == 116);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::hang
