#pragma once
// The variables of a trapeze trigger (model IO_TrapezeTrigger): a hanging
// bar that fires each time the hero (or the companion) hangs from it, sinks,
// waits for a release, rises and re-arms. Its per-use tables are
// two-dimensional AI arrays: use n (0 to 4) outer, target slot (0 to 9)
// inner, so that the slot varies fastest.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::trapeze
{
using enemy::Grid;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

constexpr int32_t kSlots = 10, kUses = 5;

inline constexpr Var<VarType::I32> mb_Released{0};
inline constexpr Var<VarType::Obj> mo_SecondObject{4};
inline constexpr Var<VarType::I32> mb_Done{8};
inline constexpr Var<VarType::I32> mi_State{12};
inline constexpr Var<VarType::F32> mf_StateTime{16};
inline constexpr Var<VarType::I32> mi_UseCount{20};
inline constexpr Grid<VarType::Obj> mao_Targets{28, kUses, kSlots};
inline constexpr Words<VarType::I32> mak_NoticeKey{372, 6};
inline constexpr Var<VarType::I32> mb_FireAtStart{396};
inline constexpr Var<VarType::Vec> mv_DownPos{400};
inline constexpr Grid<VarType::I32> mai_TargetCode{412, kUses, kSlots};
inline constexpr Var<VarType::I32> mk_owner{632};
inline constexpr Grid<VarType::F32> maf_TargetDelay{636, kUses, kSlots};
inline constexpr Var<VarType::Vec> mv_RestPos{844};
inline constexpr Var<VarType::I32> mb_RaiseRewind{856};
inline constexpr Var<VarType::I32> mb_LockControls{860};
inline constexpr Var<VarType::F32> mf_DropDepth{864};
inline constexpr Var<VarType::I32> mi_MaxUses{868};
constexpr uint32_t kBufferSize = 872;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mb_Released, "mb_Released"),       Row(mo_SecondObject, "mo_SecondObject"), Row(mb_Done, "mb_Done"),
    Row(mi_State, "mi_State"),             Row(mf_StateTime, "mf_StateTime"),       Row(mi_UseCount, "mi_UseCount"),
    Row(mao_Targets, "mao_Targets"),       Row(mak_NoticeKey, "mak_NoticeKey"),     Row(mb_FireAtStart, "mb_FireAtStart"),
    Row(mv_DownPos, "mv_DownPos"),         Row(mai_TargetCode, "mai_TargetCode"),   Row(mk_owner, "mk_owner"),
    Row(maf_TargetDelay, "maf_TargetDelay"), Row(mv_RestPos, "mv_RestPos"),         Row(mb_RaiseRewind, "mb_RaiseRewind"),
    Row(mb_LockControls, "mb_LockControls"), Row(mf_DropDepth, "mf_DropDepth"),     Row(mi_MaxUses, "mi_MaxUses"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
static_assert(enemy::RowEnd(Row(mao_Targets, "")) <= 372 && enemy::RowEnd(Row(mai_TargetCode, "")) <= 632 &&
              enemy::RowEnd(Row(maf_TargetDelay, "")) <= 844);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::trapeze
