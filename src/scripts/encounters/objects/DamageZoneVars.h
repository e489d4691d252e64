#pragma once
// The damage zone's variables (model IO_DamageZone): their byte offsets in
// its 56-byte variable block, shared with its variables file.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::damagezone
{
using enemy::Var;
using enemy::VarType;

inline constexpr Var<VarType::F32> mf_LastHitTime{0};
/// Switched on; stored as bit 4 (16) of the factory integer.
inline constexpr Var<VarType::I32> mb_Active{4};
/// Low 16 bits a message id; from 0x10000 on, value 3 must equal the high 16 bits.
inline constexpr Var<VarType::I32> mi_OnMessage{8};
inline constexpr Var<VarType::I32> mb_CustomMessages{12};
inline constexpr Var<VarType::F32> mf_HitValue1{16};
inline constexpr Var<VarType::I32> mi_OffMessage{20};
inline constexpr Var<VarType::F32> mf_HitPeriod{24};
/// Kind 1: value 3 of the hit is 0x20d014 + 256 x this value.
inline constexpr Var<VarType::I32> mi_HitCode{28};
/// 1, 2 or another value (0 becomes 12 at start).
inline constexpr Var<VarType::I32> mi_Kind{36};
inline constexpr Var<VarType::I32> mk_owner{40};
inline constexpr Var<VarType::I32> mi_HitValue4{44};
/// Kind 2: one-unit cells along the zone's x and y axes.
inline constexpr Var<VarType::I32> mi_GridX{48};
inline constexpr Var<VarType::I32> mi_GridY{52};
constexpr uint32_t kBufferSize = 56;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mf_LastHitTime, "mf_LastHitTime"), Row(mb_Active, "mb_Active"),
    Row(mi_OnMessage, "mi_OnMessage"),     Row(mb_CustomMessages, "mb_CustomMessages"),
    Row(mf_HitValue1, "mf_HitValue1"),     Row(mi_OffMessage, "mi_OffMessage"),
    Row(mf_HitPeriod, "mf_HitPeriod"),     Row(mi_HitCode, "mi_HitCode"),
    Row(mi_Kind, "mi_Kind"),               Row(mk_owner, "mk_owner"),
    Row(mi_HitValue4, "mi_HitValue4"),     Row(mi_GridX, "mi_GridX"),
    Row(mi_GridY, "mi_GridY"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::damagezone
