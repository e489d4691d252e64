#pragma once
// The time-rewind manager's variables (the one instance on the VCR object
// 0x0a000411): their byte offsets in its 48-byte variable block, shared
// with its variables file and saved games. Words 0 and 4 are not used.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::vcr
{
using enemy::Var;
using enemy::VarType;

constexpr uint32_t kBufferSize = 48;

/// AI time the last rewind ended (the same as mf_RewindEndTime).
inline constexpr Var<VarType::F32> mf_LastRewindTime{8};
/// Current rewind speed factor; 0.01 when a rewind starts.
inline constexpr Var<VarType::F32> mf_RewindSpeed{12};
/// 1 once the running rewind has ended (its track then does nothing).
inline constexpr Var<VarType::I32> mb_RewindDone{16};
/// The rewind screen effect's id; -1 for none.
inline constexpr Var<VarType::I32> mi_EffectId{20};
inline constexpr Var<VarType::F32> mf_RewindStartTime{24};
/// 1: the rewind lasts while the player holds input action 4 and the
/// first stick steers its speed.
inline constexpr Var<VarType::I32> mb_PlayerControlled{28};
/// Seconds left of the no-rewind window.
inline constexpr Var<VarType::F32> mf_AvailableTime{32};
/// 1: the recorder's stored time is emptied when the rewind ends.
inline constexpr Var<VarType::I32> mb_ClearRecordAtEnd{36};
inline constexpr Var<VarType::F32> mf_RewindEndTime{40};
/// The requested length (10 for 0); stored, not read.
inline constexpr Var<VarType::F32> mf_RewindLength{44};

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mf_LastRewindTime, "mf_LastRewindTime"),
    Row(mf_RewindSpeed, "mf_RewindSpeed"),
    Row(mb_RewindDone, "mb_RewindDone"),
    Row(mi_EffectId, "mi_EffectId"),
    Row(mf_RewindStartTime, "mf_RewindStartTime"),
    Row(mb_PlayerControlled, "mb_PlayerControlled"),
    Row(mf_AvailableTime, "mf_AvailableTime"),
    Row(mb_ClearRecordAtEnd, "mb_ClearRecordAtEnd"),
    Row(mf_RewindEndTime, "mf_RewindEndTime"),
    Row(mf_RewindLength, "mf_RewindLength"),
};
static_assert(enemy::RowsArePacked(kVarTable, 8, kBufferSize));
static_assert(mf_AvailableTime.offset == 32, "the game flow lowers the window through position 32");

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::vcr
