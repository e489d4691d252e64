/*
 * Describes the lever's variable buffer as typed byte offsets, which the procedures pass to a Vars
 * block to read and write single fields. The flags, angle, notch and applied angle form the state
 * shared between turning, its watcher, grip and saving; the other fields are mostly settings. A
 * table repeats each field with its name, and compile-time checks tie its offsets to the buffer
 * size. A field that moves must therefore be changed here, in the table and in the checks
 * together.
 */
#pragma once
// The variables of a rotating lever (model IO_RotatingLever): a lever,
// capstan or wheel the hero turns about the vertical. Angles in radians
// once set up (the content gives the limits in degrees); arrays are AI
// arrays (a count word, then the elements).

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::lever
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;

// Both the capacity of the arrays and the bound of the loops over them, so a wrong count can't
// read past the last element.
constexpr int32_t kTargets = 10, kFollowers = 10;
/// mi_Flags.
constexpr int32_t kGrabbed = 0x01, kTurning = 0x02, kAtNotch = 0x04, kAtUpper = 0x08, kAtLower = 0x10,
                  kLocked = 0x20;

inline constexpr Var<VarType::F32> mf_MaxAngle{0};
// Radians really turned by the latest step; the turn watcher resets it to 0 to notice when steps
// stop coming.
inline constexpr Var<VarType::F32> mf_AppliedAngle{4};
inline constexpr Var<VarType::F32> mf_MinAngle{8};
// The angle at which the running turn will stop; it is chosen when a turn starts and moved when
// the turn reverses.
inline constexpr Var<VarType::F32> mf_NotchAngle{12};
inline constexpr Var<VarType::I32> mi_Flags{16};
inline constexpr Var<VarType::F32> mf_Angle{20};
// An array takes 4 bytes of count and 4 per element: 24 + 4 + 10 * 4 = 68, where the next field
// begins.
inline constexpr Arr<VarType::F32> maf_TargetDelays{24, kTargets};
inline constexpr Var<VarType::I32> mk_SoundLeaveUpper{68};
inline constexpr Var<VarType::I32> mk_SoundLower{72};
inline constexpr Var<VarType::I32> mb_Register{80};
inline constexpr Var<VarType::I32> mk_SoundUpper{84};
inline constexpr Var<VarType::I32> mk_SoundStop{88};
inline constexpr Var<VarType::I32> mi_Key{92};
inline constexpr Var<VarType::I32> mb_SendMessages{96};
inline constexpr Var<VarType::I32> mi_TargetCount{100};
inline constexpr Var<VarType::I32> mi_LeverType{104};
inline constexpr Var<VarType::I32> mb_HoldMessages{108};
// The sight at rest, from which the lever's orientation is worked out.
inline constexpr Var<VarType::Vec> mv_RefSight{112};
inline constexpr Arr<VarType::I32> mai_UpperCodes{124, kTargets};
inline constexpr Var<VarType::I32> mi_SoundKind{168};
inline constexpr Var<VarType::I32> mk_SoundLeaveLower{172};
inline constexpr Var<VarType::F32> mf_DeltaRatio{180};
inline constexpr Arr<VarType::I32> mai_TurnEndCodes{188, kTargets};
// Key of the record that keeps the state; with -1 nothing is saved or restored.
inline constexpr Var<VarType::I32> mk_owner{232};
inline constexpr Arr<VarType::Obj> mao_Followers{236, kFollowers};
inline constexpr Var<VarType::I32> mb_DeltaMode{280};
// 1 locks the lever on reaching the upper limit, 2 on reaching the lower.
inline constexpr Var<VarType::I32> mi_LockOnArrival{284};
inline constexpr Arr<VarType::Obj> mao_Targets{288, kTargets};
inline constexpr Var<VarType::F32> mf_GrabTime{332};
inline constexpr Var<VarType::I32> mb_Notched{336};
inline constexpr Var<VarType::I32> mi_FollowerCount{344};
inline constexpr Var<VarType::I32> mk_SoundTurnPlus{348};
inline constexpr Var<VarType::I32> mk_SoundTurnMinus{352};
inline constexpr Arr<VarType::I32> mai_LowerCodes{356, kTargets};
inline constexpr Var<VarType::I32> mb_TurnMessages{400};
// Measured against the same clock as mf_GrabTime; 0 or less sends the hold event at the moment of
// the grip.
inline constexpr Var<VarType::F32> mf_HoldDelay{404};
inline constexpr Var<VarType::I32> mi_TurnEndKey{408};
constexpr uint32_t kBufferSize = 412;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mf_MaxAngle, "mf_MaxAngle"),           Row(mf_AppliedAngle, "mf_AppliedAngle"),
    Row(mf_MinAngle, "mf_MinAngle"),           Row(mf_NotchAngle, "mf_NotchAngle"),
    Row(mi_Flags, "mi_Flags"),                 Row(mf_Angle, "mf_Angle"),
    Row(maf_TargetDelays, "maf_TargetDelays"), Row(mk_SoundLeaveUpper, "mk_SoundLeaveUpper"),
    Row(mk_SoundLower, "mk_SoundLower"),       Row(mb_Register, "mb_Register"),
    Row(mk_SoundUpper, "mk_SoundUpper"),       Row(mk_SoundStop, "mk_SoundStop"),
    Row(mi_Key, "mi_Key"),                     Row(mb_SendMessages, "mb_SendMessages"),
    Row(mi_TargetCount, "mi_TargetCount"),     Row(mi_LeverType, "mi_LeverType"),
    Row(mb_HoldMessages, "mb_HoldMessages"),   Row(mv_RefSight, "mv_RefSight"),
    Row(mai_UpperCodes, "mai_UpperCodes"),     Row(mi_SoundKind, "mi_SoundKind"),
    Row(mk_SoundLeaveLower, "mk_SoundLeaveLower"), Row(mf_DeltaRatio, "mf_DeltaRatio"),
    Row(mai_TurnEndCodes, "mai_TurnEndCodes"), Row(mk_owner, "mk_owner"),
    Row(mao_Followers, "mao_Followers"),       Row(mb_DeltaMode, "mb_DeltaMode"),
    Row(mi_LockOnArrival, "mi_LockOnArrival"), Row(mao_Targets, "mao_Targets"),
    Row(mf_GrabTime, "mf_GrabTime"),           Row(mb_Notched, "mb_Notched"),
    Row(mi_FollowerCount, "mi_FollowerCount"), Row(mk_SoundTurnPlus, "mk_SoundTurnPlus"),
    Row(mk_SoundTurnMinus, "mk_SoundTurnMinus"), Row(mai_LowerCodes, "mai_LowerCodes"),
    Row(mb_TurnMessages, "mb_TurnMessages"),   Row(mf_HoldDelay, "mf_HoldDelay"),
    Row(mi_TurnEndKey, "mi_TurnEndKey"),
};
// Works only while the row with the highest offset stays last: 408 + 4 = 412.
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
// Checks that each of these arrays, count word included, ends exactly where the next field starts.
static_assert(enemy::RowEnd(Row(maf_TargetDelays, "")) == 68 && enemy::RowEnd(Row(mao_Targets, "")) == 332 &&
              enemy::RowEnd(Row(mai_LowerCodes, "")) == 400 && enemy::RowEnd(Row(mao_Followers, "")) == 280);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::lever
