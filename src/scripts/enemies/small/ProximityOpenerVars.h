/*
 * Fixes the byte positions of the opener's variables and the numbers of its states. The phases
 * share this block: i_Step tells a track whether its action has started, and each handover writes
 * i_State and sets the step back to 0. The hit flag and the times carry over from one phase to the
 * next.
 */
#pragma once
// The proximity opener's variables (model ProximityOpener): its block in
// the model's order without gaps. Object references are the runtime's
// 32-bit handles.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::opener
{
inline constexpr Var<VarType::I32> i_State{0};
// Set by the recovery and cleared by the open phase when its time is up.
inline constexpr Var<VarType::I32> b_Reopened{4};
inline constexpr Var<VarType::I32> b_Hit{8};
inline constexpr Var<VarType::I32> i_Step{12};
inline constexpr Var<VarType::F32> f_HitDelay{16};
inline constexpr Var<VarType::F32> f_HitTime{20};
inline constexpr Var<VarType::F32> f_PhaseTime{24};
inline constexpr Var<VarType::F32> f_StunnedDuration{28};
inline constexpr Var<VarType::F32> f_OpenDuration{32};
inline constexpr Var<VarType::Obj> o_SecondWatched{36};
inline constexpr Var<VarType::Obj> o_FirstWatched{40};
constexpr uint32_t kBufferSize = 44;

inline constexpr VarRow kVarTable[] = {
    Row(i_State, "i_State"),
    Row(b_Reopened, "b_Reopened"),
    Row(b_Hit, "b_Hit"),
    Row(i_Step, "i_Step"),
    Row(f_HitDelay, "f_HitDelay"),
    Row(f_HitTime, "f_HitTime"),
    Row(f_PhaseTime, "f_PhaseTime"),
    Row(f_StunnedDuration, "f_StunnedDuration"),
    Row(f_OpenDuration, "f_OpenDuration"),
    Row(o_SecondWatched, "o_SecondWatched"),
    Row(o_FirstWatched, "o_FirstWatched"),
};

// Position 40 plus a 4-byte handle gives the size of 44.
static_assert(RowsArePacked(kVarTable, 0, kBufferSize));

/// States.
constexpr int32_t kClosed = 0, kOpen = 1, kStunned = 2, kOpening = 3, kClosing = 4, kHit = 5, kRecovering = 6;

class Vars : public VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace enemy::opener
