#pragma once
// The rising platform's variables (model IO_RisingPlatform): their byte
// offsets in its 120-byte variable block, shared with its variables file.
// Loop objects are indexed 0 to 2.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::risingplatform
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

constexpr int32_t kLoops = 3, kTurnAngles = 4;
/// Phases.
constexpr int32_t kStart = 0, kTurning = 1, kLoop = 2, kFinalRise = 3;

/// The platform's turn, 0 to pi.
inline constexpr Var<VarType::F32> mf_Angle{0};
inline constexpr Var<VarType::I32> mi_Phase{4};
/// The loop object to recycle next.
inline constexpr Var<VarType::I32> mi_LoopIndex{8};
inline constexpr Var<VarType::F32> mf_HalfTurnTime{12};
/// Loop passes counted after the stop request.
inline constexpr Var<VarType::I32> mi_StopPasses{16};
inline constexpr Var<VarType::Obj> mo_Platform{20};
inline constexpr Var<VarType::F32> mf_FirstStop{24};
inline constexpr Var<VarType::F32> mf_FinalStop{28};
/// The platform's sight at initialisation.
inline constexpr Var<VarType::Vec> mv_Sight{32};
inline constexpr Var<VarType::Obj> mo_SwitchOn{44};
inline constexpr Var<VarType::F32> mf_LoopBottom{48};
inline constexpr Arr<VarType::F32> maf_TurnAngles{52, kTurnAngles};
inline constexpr Var<VarType::I32> mk_StartSound2{72};
inline constexpr Var<VarType::I32> mk_EndSound{76};
inline constexpr Var<VarType::Obj> mo_SwitchOff{80};
inline constexpr Var<VarType::F32> mf_PosX{84};
/// The distance unit of a frame: 4 x this is the lift.
inline constexpr Var<VarType::F32> mf_Step{88};
inline constexpr Var<VarType::F32> mf_PosY{92};
inline constexpr Var<VarType::I32> mb_StopAsked{96};
inline constexpr Var<VarType::I32> mk_StartSound{100};
inline constexpr Words<VarType::Obj> mao_Loop{108, kLoops};
constexpr uint32_t kBufferSize = 120;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mf_Angle, "mf_Angle"),
    Row(mi_Phase, "mi_Phase"),
    Row(mi_LoopIndex, "mi_LoopIndex"),
    Row(mf_HalfTurnTime, "mf_HalfTurnTime"),
    Row(mi_StopPasses, "mi_StopPasses"),
    Row(mo_Platform, "mo_Platform"),
    Row(mf_FirstStop, "mf_FirstStop"),
    Row(mf_FinalStop, "mf_FinalStop"),
    Row(mv_Sight, "mv_Sight"),
    Row(mo_SwitchOn, "mo_SwitchOn"),
    Row(mf_LoopBottom, "mf_LoopBottom"),
    Row(maf_TurnAngles, "maf_TurnAngles"),
    Row(mk_StartSound2, "mk_StartSound2"),
    Row(mk_EndSound, "mk_EndSound"),
    Row(mo_SwitchOff, "mo_SwitchOff"),
    Row(mf_PosX, "mf_PosX"),
    Row(mf_Step, "mf_Step"),
    Row(mf_PosY, "mf_PosY"),
    Row(mb_StopAsked, "mb_StopAsked"),
    Row(mk_StartSound, "mk_StartSound"),
    Row(mao_Loop, "mao_Loop"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
static_assert(enemy::RowEnd(Row(maf_TurnAngles, "")) == 72);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::risingplatform
