#pragma once
// The object mover's variables (model IO_Mover): their byte offsets in its
// 608-byte variable block, shared with its variables file. Per-target values
// are indexed by the target slot 0 to 4.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::mover
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

constexpr int32_t kTargets = 5;
/// Target states.
constexpr int32_t kToStart = 2, kMoving = 16, kArrived = 8;
/// Move types.
constexpr int32_t kSlide = 0, kTurn = 1;

/// Fraction of each move done, 0 to 1.
inline constexpr Arr<VarType::F32> maf_Progress{0, kTargets};
inline constexpr Var<VarType::F32> mf_StartTime{24};
inline constexpr Var<VarType::I32> mb_Finished{28};
/// 2 to start, 16 moving, 8 arrived.
inline constexpr Words<VarType::I32> mai_TargetState{36, kTargets};
/// Runs after the first (repeatable movers).
inline constexpr Var<VarType::I32> mi_RunCount{56};
inline constexpr Words<VarType::I32> mai_MoveType{64, kTargets};
inline constexpr Words<VarType::I32> mai_GridFlagA{88, kTargets};
inline constexpr Words<VarType::I32> mai_GridValueB{112, kTargets};
/// Seconds a move takes.
inline constexpr Arr<VarType::F32> maf_Duration{132, kTargets};
inline constexpr Words<VarType::I32> mai_EndSoundKind{160, kTargets};
/// 1, 2, 3: x, y, z of the target's own axes; negative: the opposite way.
inline constexpr Words<VarType::I32> mai_AxisCode{184, kTargets};
inline constexpr Arr<VarType::F32> maf_Distance{204, kTargets};
inline constexpr Words<VarType::Obj> mao_Targets{232, kTargets};
inline constexpr Words<VarType::I32> mai_GridFlagB{256, kTargets};
inline constexpr Var<VarType::I32> mb_Repeatable{276};
/// Degrees in the content, radians after initialisation.
inline constexpr Arr<VarType::F32> maf_Angle{280, kTargets};
inline constexpr Arr<VarType::I32> mak_StartSoundB{304, kTargets};
inline constexpr Arr<VarType::I32> mak_EndSound{328, kTargets};
inline constexpr Var<VarType::I32> mk_owner{352};
inline constexpr Words<VarType::I32> mai_StartSoundKindA{360, kTargets};
inline constexpr Words<VarType::I32> mai_GridValueA{384, kTargets};
inline constexpr Arr<VarType::I32> mak_StartSoundA{404, kTargets};
inline constexpr Arr<VarType::Vec> mav_StartPos{428, kTargets};
inline constexpr Words<VarType::I32> mai_StartSoundKindB{496, kTargets};
inline constexpr Words<VarType::I32> mai_CollisionOnMove{520, kTargets};
/// Unit axis built from mai_AxisCode at initialisation.
inline constexpr Arr<VarType::Vec> mav_Axis{540, kTargets};
inline constexpr Var<VarType::I32> mb_KeepPlace{604};
constexpr uint32_t kBufferSize = 608;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(maf_Progress, "maf_Progress"),
    Row(mf_StartTime, "mf_StartTime"),
    Row(mb_Finished, "mb_Finished"),
    Row(mai_TargetState, "mai_TargetState"),
    Row(mi_RunCount, "mi_RunCount"),
    Row(mai_MoveType, "mai_MoveType"),
    Row(mai_GridFlagA, "mai_GridFlagA"),
    Row(mai_GridValueB, "mai_GridValueB"),
    Row(maf_Duration, "maf_Duration"),
    Row(mai_EndSoundKind, "mai_EndSoundKind"),
    Row(mai_AxisCode, "mai_AxisCode"),
    Row(maf_Distance, "maf_Distance"),
    Row(mao_Targets, "mao_Targets"),
    Row(mai_GridFlagB, "mai_GridFlagB"),
    Row(mb_Repeatable, "mb_Repeatable"),
    Row(maf_Angle, "maf_Angle"),
    Row(mak_StartSoundB, "mak_StartSoundB"),
    Row(mak_EndSound, "mak_EndSound"),
    Row(mk_owner, "mk_owner"),
    Row(mai_StartSoundKindA, "mai_StartSoundKindA"),
    Row(mai_GridValueA, "mai_GridValueA"),
    Row(mak_StartSoundA, "mak_StartSoundA"),
    Row(mav_StartPos, "mav_StartPos"),
    Row(mai_StartSoundKindB, "mai_StartSoundKindB"),
    Row(mai_CollisionOnMove, "mai_CollisionOnMove"),
    Row(mav_Axis, "mav_Axis"),
    Row(mb_KeepPlace, "mb_KeepPlace"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
static_assert(enemy::RowEnd(Row(mav_StartPos, "")) == 492 && enemy::RowEnd(Row(mav_Axis, "")) == 604);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::mover
