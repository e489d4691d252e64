#pragma once
// The breakable object's variables (model IO_Breakable): their byte offsets
// in its 64-byte variable block, shared with its variables file. The
// per-kind values are set at initialisation for the content; no logic of
// the model reads them.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace objects::breakable
{
using enemy::Var;
using enemy::VarType;

constexpr uint32_t kBufferSize = 64;

/// AI time of the break; 0 while intact.
inline constexpr Var<VarType::F32> mf_BreakTime{0};
inline constexpr Var<VarType::F32> mf_BreakParam4{4};
/// 10, 50, 200 or 1000 by kind.
inline constexpr Var<VarType::F32> mf_BreakValue{8};
/// 0 to 11.
inline constexpr Var<VarType::I32> mi_BreakKind{20};
inline constexpr Var<VarType::F32> mf_BreakParam24{24};
/// The grid cell under the object holds its mark (32).
inline constexpr Var<VarType::I32> mb_GridMarked{28};
/// Factory key of the broken state (its integer 1 when broken); -1 none.
inline constexpr Var<VarType::I32> mk_owner{44};
/// Sound editor id of the break.
inline constexpr Var<VarType::I32> mk_BreakSound{60};

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mf_BreakTime, "mf_BreakTime"),   Row(mf_BreakParam4, "mf_BreakParam4"),
    Row(mf_BreakValue, "mf_BreakValue"), Row(mi_BreakKind, "mi_BreakKind"),
    Row(mf_BreakParam24, "mf_BreakParam24"), Row(mb_GridMarked, "mb_GridMarked"),
    Row(mk_owner, "mk_owner"),           Row(mk_BreakSound, "mk_BreakSound"),
};

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::breakable
