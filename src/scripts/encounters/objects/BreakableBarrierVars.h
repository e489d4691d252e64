#pragma once
// The breakable barrier's variables (model IO_BreakableBarrier): their byte
// offsets in its 52-byte variable block, shared with its variables file.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::barrier
{
using enemy::Var;
using enemy::VarType;

/// Collision holder: its collision objects block while intact.
inline constexpr Var<VarType::Obj> mo_Holder{0};
/// The break has started.
inline constexpr Var<VarType::I32> mb_Running{4};
/// Mark the navigation grid under the box at initialisation.
inline constexpr Var<VarType::I32> mb_MarkGrid{12};
inline constexpr Var<VarType::I32> mk_owner{16};
/// Broken for good; saved and restored.
inline constexpr Var<VarType::I32> mb_Broken{20};
inline constexpr Var<VarType::Vec> mv_BoxMin{24};
inline constexpr Var<VarType::Vec> mv_BoxMax{36};
inline constexpr Var<VarType::I32> mi_GridValue{48};
constexpr uint32_t kBufferSize = 52;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mo_Holder, "mo_Holder"), Row(mb_Running, "mb_Running"), Row(mb_MarkGrid, "mb_MarkGrid"),
    Row(mk_owner, "mk_owner"),   Row(mb_Broken, "mb_Broken"),   Row(mv_BoxMin, "mv_BoxMin"),
    Row(mv_BoxMax, "mv_BoxMax"), Row(mi_GridValue, "mi_GridValue"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::barrier
