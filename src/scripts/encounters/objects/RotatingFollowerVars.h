#pragma once
// The variables of a rotating follower (model IO_RotatingFollower): an
// object turned about the vertical by a lever's message 213, by a gear
// ratio, between an upper and a lower limit (degrees in the content).

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::follower
{
using enemy::Var;
using enemy::VarType;

/// mi_TurnFlags.
constexpr int32_t kTurning = 0x1, kAtUpper = 0x2, kAtLower = 0x4;

inline constexpr Var<VarType::Vec> mv_BaseSight{0};
inline constexpr Var<VarType::I32> mi_TurnFlags{12};
inline constexpr Var<VarType::F32> mf_Angle{16};
inline constexpr Var<VarType::F32> mf_MaxAngle{20};
inline constexpr Var<VarType::F32> mf_Ratio{24};
inline constexpr Var<VarType::F32> mf_MinAngle{28};
inline constexpr Var<VarType::I32> mk_owner{32};
constexpr uint32_t kBufferSize = 36;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mv_BaseSight, "mv_BaseSight"), Row(mi_TurnFlags, "mi_TurnFlags"), Row(mf_Angle, "mf_Angle"),
    Row(mf_MaxAngle, "mf_MaxAngle"),   Row(mf_Ratio, "mf_Ratio"),         Row(mf_MinAngle, "mf_MinAngle"),
    Row(mk_owner, "mk_owner"),
};
static_assert(enemy::RowsArePacked(kVarTable, 0, kBufferSize));

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::follower
