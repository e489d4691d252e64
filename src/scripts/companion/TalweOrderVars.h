#pragma once
// The words of an order object that the companion reads and writes, by byte
// offset in the order object's own variable block (the order objects'
// models are content; every such model keeps these words here).

#include "scripts/enemies/EnemyVars.h"

namespace talwe::order
{
using enemy::Var;
using enemy::VarType;

/// End of the time-scale ramp, as a fraction of the action's duration (mode 3).
inline constexpr Var<VarType::F32> f_RampEnd{4};
/// Seconds she stands before the order's action (counted down).
inline constexpr Var<VarType::F32> f_HoldTime{8};
/// -1 none; a wait counted down while she has arrived (the order releases
/// itself below 0); for an order of kind 7 the action to play.
inline constexpr Var<VarType::F32> f_WaitTime{12};
/// 0 none, 1 fixed, 2 ramp, 3 rise and fall.
inline constexpr Var<VarType::I32> i_TimeScaleMode{16};
/// Peak of the mode-3 ramp, as a fraction of the duration.
inline constexpr Var<VarType::F32> f_RampPeak{20};
/// The order's priority; 200 or more: no combat entry from her main track.
inline constexpr Var<VarType::I32> i_CombatBlock{28};
inline constexpr Var<VarType::I32> i_TimeScalePercent{40};
/// With i_OrderKind 0: she runs to the very end of her path.
inline constexpr Var<VarType::I32> b_KeepRunning48{48};
/// 0 go to, 1 use, 2 follow, 5 place, 6 release all, 7 play an action.
inline constexpr Var<VarType::I32> i_OrderKind{60};
inline constexpr Var<VarType::Obj> o_OrderObject{64};
/// 1: her run frequency is held at 15.
inline constexpr Var<VarType::I32> b_SlowRun{76};
inline constexpr Var<VarType::Obj> o_OrderTarget{80};
/// 1 when the order's release is requested.
inline constexpr Var<VarType::I32> b_Released{88};
}  // namespace talwe::order
