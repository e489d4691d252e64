#pragma once
// The two-input gate's variables (model IO_InputGate): their byte offsets
// in its 72-byte variable block, shared with its variables file.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::inputgate
{
using enemy::Var;
using enemy::VarType;
using enemy::Words;

/// Input states: 1 off, 8 on.
constexpr int32_t kOff = 1, kOn = 8;

inline constexpr Var<VarType::I32> mb_On{0};
inline constexpr Words<VarType::I32> mai_InputState{8, 2};
/// Per target: 0 sends 110, 1 sends 111, 2 sends 2/206, 3 sends 2/207.
inline constexpr Words<VarType::I32> mai_OnCode{20, 2};
inline constexpr Words<VarType::I32> mai_OffCode{32, 2};
inline constexpr Words<VarType::Obj> mao_Inputs{44, 2};
inline constexpr Var<VarType::I32> mb_OneShot{52};
inline constexpr Words<VarType::Obj> mao_Targets{60, 2};
inline constexpr Var<VarType::I32> mk_owner{68};
constexpr uint32_t kBufferSize = 72;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mb_On, "mb_On"),           Row(mai_InputState, "mai_InputState"), Row(mai_OnCode, "mai_OnCode"),
    Row(mai_OffCode, "mai_OffCode"), Row(mao_Inputs, "mao_Inputs"),       Row(mb_OneShot, "mb_OneShot"),
    Row(mao_Targets, "mao_Targets"), Row(mk_owner, "mk_owner"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::inputgate
