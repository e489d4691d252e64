#pragma once
// The swing pole's variables (model SwingPole, 0x33000f88): their byte
// offsets in its 36-byte variable block, shared with its variables file.
// The hero's model writes the scale, amplitude, push direction and phase
// when it catches or leaves a pole, and reads the rest sight.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace objects::pole
{
using enemy::Var;
using enemy::VarType;

constexpr uint32_t kBufferSize = 36;

/// Scale of the swing: 1.0 gives 5 degrees at full amplitude.
inline constexpr Var<VarType::F32> mf_WobbleScale{0};
/// 1.0 when a wobble starts; falls by 2 a second to 0.
inline constexpr Var<VarType::F32> mf_WobbleAmplitude{4};
/// The swing turns about rest sight x this direction.
inline constexpr Var<VarType::Vec> mv_PushDir{8};
/// Radians, kept within one turn.
inline constexpr Var<VarType::F32> mf_WobblePhase{20};
/// The pole's sight at initialisation.
inline constexpr Var<VarType::Vec> mv_RestSight{24};

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mf_WobbleScale, "mf_WobbleScale"), Row(mf_WobbleAmplitude, "mf_WobbleAmplitude"),
    Row(mv_PushDir, "mv_PushDir"),         Row(mf_WobblePhase, "mf_WobblePhase"),
    Row(mv_RestSight, "mv_RestSight"),
};
static_assert(enemy::RowsArePacked(kVarTable, 0, kBufferSize));

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::pole
