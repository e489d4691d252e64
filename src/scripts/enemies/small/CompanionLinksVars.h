#pragma once
// The order relay's variables (model CompanionOrderRelay): its block in the
// model's order without gaps. Object references are the runtime's 32-bit
// handles.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::relay
{
inline constexpr Var<VarType::F32> f_Delay{0};
inline constexpr Var<VarType::I32> i_Activations{4};
inline constexpr Var<VarType::I32> i_Limit{8};
inline constexpr Var<VarType::I32> i_Kind{12};
inline constexpr Var<VarType::Obj> o_OrderObject{16};
inline constexpr Var<VarType::F32> f_ActivationTime{20};
inline constexpr Var<VarType::Obj> o_Subject{24};
constexpr uint32_t kBufferSize = 28;

inline constexpr VarRow kVarTable[] = {
    Row(f_Delay, "f_Delay"),
    Row(i_Activations, "i_Activations"),
    Row(i_Limit, "i_Limit"),
    Row(i_Kind, "i_Kind"),
    Row(o_OrderObject, "o_OrderObject"),
    Row(f_ActivationTime, "f_ActivationTime"),
    Row(o_Subject, "o_Subject"),
};

static_assert(RowsArePacked(kVarTable, 0, kBufferSize));

class Vars : public VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace enemy::relay
