#pragma once
// The power reservoir's variables (model IO_PowerReservoir): their byte
// offsets in its 112-byte variable block, shared with its variables file.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::reservoir
{
using enemy::Var;
using enemy::VarType;
using enemy::Words;

constexpr int32_t kEffects = 5;

/// Material layer shown by the layer cycle (0 to 3).
inline constexpr Var<VarType::I32> mi_Layer{0};
/// Set by the hero's model when it goes for a kind-2 reservoir.
inline constexpr Var<VarType::I32> mb_Claimed{4};
/// Start of the fade-in (kind 2), or time of the last layer step.
inline constexpr Var<VarType::F32> mf_FadeTime{8};
inline constexpr Var<VarType::I32> mb_Removed{12};
/// 0 until used; the time of use, then the end of the dissolve.
inline constexpr Var<VarType::F32> mf_UsedTime{16};
inline constexpr Var<VarType::F32> mf_FloatTime{20};
/// Told 2/223 when the dissolve ends.
inline constexpr Var<VarType::Obj> mo_UseTarget{24};
/// Progress 0 to 1 of the current size pulse.
inline constexpr Var<VarType::F32> mf_PulseT{28};
inline constexpr Var<VarType::F32> mf_PulseScaleB{32};
inline constexpr Var<VarType::F32> mf_PulseScaleA{36};
/// Camera zone object that 2/206 and 2/207 are relayed to.
inline constexpr Var<VarType::Obj> mo_ZoneObject{40};
/// 0 amount 50; 1 amount -1 (all at once); 2 single use with effects; 3 amount 1.
inline constexpr Var<VarType::I32> mi_Kind{48};
inline constexpr Var<VarType::I32> mi_Clear52{52};
/// The body [0], three emitters [1..3] and the burst emitter [4] of kind 2.
inline constexpr Words<VarType::Obj> mao_Fx{60, kEffects};
inline constexpr Var<VarType::F32> mf_PulseTime{80};
/// Power left; -1 gives everything at once.
inline constexpr Var<VarType::F32> mf_Amount{84};
/// Divisor of the float offsets (larger = smaller motion).
inline constexpr Var<VarType::F32> mf_FloatDivisor{88};
inline constexpr Var<VarType::I32> mk_owner{92};
inline constexpr Var<VarType::Vec> mv_FloatBase{96};
/// Bit 0: emitters switched on; bit 1: the burst emitter placed.
inline constexpr Var<VarType::I32> mi_FxBits{108};
constexpr uint32_t kBufferSize = 112;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mi_Layer, "mi_Layer"),           Row(mb_Claimed, "mb_Claimed"),
    Row(mf_FadeTime, "mf_FadeTime"),     Row(mb_Removed, "mb_Removed"),
    Row(mf_UsedTime, "mf_UsedTime"),     Row(mf_FloatTime, "mf_FloatTime"),
    Row(mo_UseTarget, "mo_UseTarget"),   Row(mf_PulseT, "mf_PulseT"),
    Row(mf_PulseScaleB, "mf_PulseScaleB"), Row(mf_PulseScaleA, "mf_PulseScaleA"),
    Row(mo_ZoneObject, "mo_ZoneObject"), Row(mi_Kind, "mi_Kind"),
    Row(mi_Clear52, "mi_Clear52"),       Row(mao_Fx, "mao_Fx"),
    Row(mf_PulseTime, "mf_PulseTime"),   Row(mf_Amount, "mf_Amount"),
    Row(mf_FloatDivisor, "mf_FloatDivisor"), Row(mk_owner, "mk_owner"),
    Row(mv_FloatBase, "mv_FloatBase"),   Row(mi_FxBits, "mi_FxBits"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::reservoir
