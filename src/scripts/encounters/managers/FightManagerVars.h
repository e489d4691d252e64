#pragma once
// The fight manager's variables (the one instance on the object
// 0x08002717): their byte offsets in the manager's variable block, which the
// saved games and the variables file share. Per-target arrays are indexed by
// the layout-target index 0 or 1.
//
// Layouts: two layout targets (index 0 and 1), one ring each, at most five
// slots a ring, two probes a slot (0 the wall probe, 1 the ground probe).
// Arrays of several dimensions are AI arrays, outermost dimension first:
// the slot arrays [slot][ring][target], the per-target ring values
// [ring][target], the slot markers [slot][target] of four slots a layout (a
// fifth slot has no marker), and the probe scratch [target][slot][probe].
// ai_TargetCellValue and ao_LayoutTargets are plain pairs of words.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::fight
{
using enemy::Arr;
using enemy::Cube;
using enemy::Grid;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

constexpr int32_t kLayouts = 2, kRings = 1, kSlots = 5, kProbes = 2, kMarkers = 4;
constexpr int32_t kTargets = 5, kAttackers = 20, kWatchers = 10, kAttackTimers = 4;
constexpr uint32_t kBufferSize = 1808;

// ---------------------------------------------------------------- variables, in block order
/// Copy of b_FightOn; the resynchronisation brings b_FightOn back to it.
inline constexpr Var<VarType::I32> b_FightStateCopy{0};
inline constexpr Var<VarType::I32> i_WaveState{8};
/// [attack][target]: start time plus duration of each running attack (0 free).
inline constexpr Grid<VarType::F32> af_AttackTimers{116, kAttackTimers, kLayouts};
inline constexpr Var<VarType::I32> i_WaveSent{156};
inline constexpr Var<VarType::I32> b_EngageDeclared{160};
inline constexpr Var<VarType::F32> f_AttackRecovery{164};
/// Per target, AI time of the last engagement near it (0 never).
inline constexpr Arr<VarType::F32> af_TargetEngageTime{168, kLayouts};
inline constexpr Words<VarType::I32> ab_AttackOpen{184, kLayouts};
inline constexpr Var<VarType::F32> f_LastTeleportTime{192};
inline constexpr Var<VarType::F32> f_RecoveryPhase{196};
inline constexpr Var<VarType::F32> f_HitSeriesStart{204};
inline constexpr Var<VarType::I32> b_StopRequested{208};
inline constexpr Arr<VarType::Vec> av_TargetCells{212, kLayouts};
inline constexpr Arr<VarType::F32> af_TargetHitTime{240, kLayouts};
inline constexpr Arr<VarType::F32> af_TargetCooldown{284, kLayouts};
inline constexpr Var<VarType::I32> b_EndRequested{296};
inline constexpr Var<VarType::I32> i_FighterCount{300};
/// Per target, the value of the grid cell under it (32 off the grid).
inline constexpr Words<VarType::I32> ai_TargetCellValue{308, kLayouts};
inline constexpr Words<VarType::Obj> ao_Watchers{320, kWatchers};
inline constexpr Var<VarType::I32> i_WaveSlot{360};
inline constexpr Var<VarType::F32> f_LastHitTime{364};
inline constexpr Cube<VarType::F32> af_SlotTime{368, kSlots, kRings, kLayouts};
inline constexpr Var<VarType::F32> f_EnemyStamp{420};
inline constexpr Var<VarType::I32> i_EnemyData{424};
inline constexpr Var<VarType::I32> b_EndWhenCleared{428};
inline constexpr Var<VarType::F32> f_HeroLastHitTime{432};
inline constexpr Var<VarType::I32> i_DefaultMaxAttacks{436};
inline constexpr Arr<VarType::F32> af_LayoutParamA{440, 1};
inline constexpr Cube<VarType::Vec> av_SlotDirections{448, kSlots, kRings, kLayouts};
inline constexpr Words<VarType::I32> ai_TargetHits{584, kLayouts};
inline constexpr Grid<VarType::Obj> ao_TemplateCopies{592, kMarkers, kLayouts};
inline constexpr Grid<VarType::F32> af_LayoutAngle{632, kRings, kLayouts};
inline constexpr Words<VarType::Obj> ao_Targets{664, kTargets};
/// The decision token of this eight-frame cycle is taken.
inline constexpr Var<VarType::I32> b_TokenTaken{684};
/// Enemies hold their attacks (Fight_Manager_fnv_SetFightSuspended).
inline constexpr Var<VarType::I32> b_FightSuspended{688};
inline constexpr Var<VarType::I32> b_RunUpdateAtStart{696};
inline constexpr Cube<VarType::Obj> aaao_RayHit{700, kLayouts, kSlots, kProbes};
inline constexpr Var<VarType::Vec> v_SlotPos{792};
inline constexpr Var<VarType::I32> i_EventCountB{804};
inline constexpr Var<VarType::I32> b_DebugDraw{808};
/// The manager's own object: the mark of a blocked slot.
inline constexpr Var<VarType::Obj> o_Self{812};
inline constexpr Words<VarType::Obj> ao_Attackers{820, kAttackers};
inline constexpr Var<VarType::I32> i_LayoutCapacity{904};
inline constexpr Words<VarType::Obj> ao_LayoutTargets{916, kLayouts};
inline constexpr Grid<VarType::I32> ai_SlotCount{924, kRings, kLayouts};
inline constexpr Var<VarType::Vec> v_SlotDest{940};
inline constexpr Var<VarType::I32> i_SlotIndex{952};
inline constexpr Words<VarType::I32> ai_MaxAttacks{960, kLayouts};
inline constexpr Cube<VarType::Obj> ao_SlotOccupant{968, kSlots, kRings, kLayouts};
inline constexpr Var<VarType::I32> i_NextSlotIndex{1020};
inline constexpr Var<VarType::F32> f_SlotAngleRatio{1028};
inline constexpr Var<VarType::I32> b_SlowMotion{1032};
inline constexpr Grid<VarType::F32> af_LayoutWidth{1036, kRings, kLayouts};
inline constexpr Grid<VarType::F32> af_LayoutSpin{1052, kRings, kLayouts};
inline constexpr Cube<VarType::I32> ai_SlotTurn{1072, kSlots, kRings, kLayouts};
inline constexpr Cube<VarType::F32> af_SlotReadyTime{1124, kSlots, kRings, kLayouts};
inline constexpr Var<VarType::F32> f_SlotRadial{1176};
inline constexpr Var<VarType::I32> i_SlotRing{1180};
inline constexpr Var<VarType::Obj> o_SlowMotionCause{1184};
inline constexpr Var<VarType::Obj> o_CopyTemplate{1188};
inline constexpr Var<VarType::F32> f_SlotOffset{1192};
inline constexpr Var<VarType::I32> b_FightOn{1196};
inline constexpr Cube<VarType::Vec> aaav_RayNormal{1200, kLayouts, kSlots, kProbes};
inline constexpr Cube<VarType::I32> ab_SlotReady{1452, kSlots, kRings, kLayouts};
/// Cleared whenever the fight state changes.
inline constexpr Var<VarType::I32> i_FightScratch{1504};
inline constexpr Arr<VarType::F32> af_LayoutParamB{1508, 1};
inline constexpr Cube<VarType::Vec> aaav_RayPoint{1516, kLayouts, kSlots, kProbes};
inline constexpr Var<VarType::I32> i_FrameCount16{1768};
inline constexpr Var<VarType::F32> f_FightStartTime{1772};
/// AI time since which no attacker is engaged (0 not quiet).
inline constexpr Var<VarType::F32> f_QuietSince{1776};
/// The throttled work of the next update frame runs at once.
inline constexpr Var<VarType::I32> b_ForceUpdate{1780};
inline constexpr Grid<VarType::F32> af_SlotRadius{1784, kRings, kLayouts};
inline constexpr Var<VarType::I32> i_EventCountA{1800};
/// Update frames modulo 8; the decision token is free when it is 0.
inline constexpr Var<VarType::I32> i_FrameCount8{1804};

// ---------------------------------------------------------------- the layout as a table
inline constexpr enemy::VarRow kVarTable[] = {
    Row(b_FightStateCopy, "b_FightStateCopy"),
    Row(i_WaveState, "i_WaveState"),
    Row(af_AttackTimers, "af_AttackTimers"),
    Row(i_WaveSent, "i_WaveSent"),
    Row(b_EngageDeclared, "b_EngageDeclared"),
    Row(f_AttackRecovery, "f_AttackRecovery"),
    Row(af_TargetEngageTime, "af_TargetEngageTime"),
    Row(ab_AttackOpen, "ab_AttackOpen"),
    Row(f_LastTeleportTime, "f_LastTeleportTime"),
    Row(f_RecoveryPhase, "f_RecoveryPhase"),
    Row(f_HitSeriesStart, "f_HitSeriesStart"),
    Row(b_StopRequested, "b_StopRequested"),
    Row(av_TargetCells, "av_TargetCells"),
    Row(af_TargetHitTime, "af_TargetHitTime"),
    Row(af_TargetCooldown, "af_TargetCooldown"),
    Row(b_EndRequested, "b_EndRequested"),
    Row(i_FighterCount, "i_FighterCount"),
    Row(ai_TargetCellValue, "ai_TargetCellValue"),
    Row(ao_Watchers, "ao_Watchers"),
    Row(i_WaveSlot, "i_WaveSlot"),
    Row(f_LastHitTime, "f_LastHitTime"),
    Row(af_SlotTime, "af_SlotTime"),
    Row(f_EnemyStamp, "f_EnemyStamp"),
    Row(i_EnemyData, "i_EnemyData"),
    Row(b_EndWhenCleared, "b_EndWhenCleared"),
    Row(f_HeroLastHitTime, "f_HeroLastHitTime"),
    Row(i_DefaultMaxAttacks, "i_DefaultMaxAttacks"),
    Row(af_LayoutParamA, "af_LayoutParamA"),
    Row(av_SlotDirections, "av_SlotDirections"),
    Row(ai_TargetHits, "ai_TargetHits"),
    Row(ao_TemplateCopies, "ao_TemplateCopies"),
    Row(af_LayoutAngle, "af_LayoutAngle"),
    Row(ao_Targets, "ao_Targets"),
    Row(b_TokenTaken, "b_TokenTaken"),
    Row(b_FightSuspended, "b_FightSuspended"),
    Row(b_RunUpdateAtStart, "b_RunUpdateAtStart"),
    Row(aaao_RayHit, "aaao_RayHit"),
    Row(v_SlotPos, "v_SlotPos"),
    Row(i_EventCountB, "i_EventCountB"),
    Row(b_DebugDraw, "b_DebugDraw"),
    Row(o_Self, "o_Self"),
    Row(ao_Attackers, "ao_Attackers"),
    Row(i_LayoutCapacity, "i_LayoutCapacity"),
    Row(ao_LayoutTargets, "ao_LayoutTargets"),
    Row(ai_SlotCount, "ai_SlotCount"),
    Row(v_SlotDest, "v_SlotDest"),
    Row(i_SlotIndex, "i_SlotIndex"),
    Row(ai_MaxAttacks, "ai_MaxAttacks"),
    Row(ao_SlotOccupant, "ao_SlotOccupant"),
    Row(i_NextSlotIndex, "i_NextSlotIndex"),
    Row(f_SlotAngleRatio, "f_SlotAngleRatio"),
    Row(b_SlowMotion, "b_SlowMotion"),
    Row(af_LayoutWidth, "af_LayoutWidth"),
    Row(af_LayoutSpin, "af_LayoutSpin"),
    Row(ai_SlotTurn, "ai_SlotTurn"),
    Row(af_SlotReadyTime, "af_SlotReadyTime"),
    Row(f_SlotRadial, "f_SlotRadial"),
    Row(i_SlotRing, "i_SlotRing"),
    Row(o_SlowMotionCause, "o_SlowMotionCause"),
    Row(o_CopyTemplate, "o_CopyTemplate"),
    Row(f_SlotOffset, "f_SlotOffset"),
    Row(b_FightOn, "b_FightOn"),
    Row(aaav_RayNormal, "aaav_RayNormal"),
    Row(ab_SlotReady, "ab_SlotReady"),
    Row(i_FightScratch, "i_FightScratch"),
    Row(af_LayoutParamB, "af_LayoutParamB"),
    Row(aaav_RayPoint, "aaav_RayPoint"),
    Row(i_FrameCount16, "i_FrameCount16"),
    Row(f_FightStartTime, "f_FightStartTime"),
    Row(f_QuietSince, "f_QuietSince"),
    Row(b_ForceUpdate, "b_ForceUpdate"),
    Row(af_SlotRadius, "af_SlotRadius"),
    Row(i_EventCountA, "i_EventCountA"),
    Row(i_FrameCount8, "i_FrameCount8"),
};

/// Each variable ends before the next begins, and the last inside the block.
constexpr bool InBlockOrder()
{
    for (size_t i = 1; i < std::size(kVarTable); ++i)
        if (enemy::RowEnd(kVarTable[i - 1]) > kVarTable[i].offset) return false;
    return enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) <= kBufferSize;
}
static_assert(InBlockOrder());
// The places other readers rely on: the hero's fight procedures read the
// manager's own object, the targets, the slot counts and the occupants.
static_assert(o_Self.offset == 812 && ao_LayoutTargets.offset == 916 && ai_SlotCount.offset == 924 &&
              ao_SlotOccupant.offset == 968);
static_assert(af_AttackTimers.offset == 116 && af_SlotTime.offset == 368 && av_SlotDirections.offset == 448 &&
              ai_SlotTurn.offset == 1072 && af_SlotReadyTime.offset == 1124 && ab_SlotReady.offset == 1452 &&
              ao_Targets.offset == 664 && ao_Attackers.offset == 820);
static_assert(enemy::RowEnd(Row(af_SlotRadius, "")) == i_EventCountA.offset &&
              enemy::RowEnd(Row(i_FrameCount8, "")) == kBufferSize);
static_assert(enemy::RowEnd(Row(aaao_RayHit, "")) == v_SlotPos.offset &&
              enemy::RowEnd(Row(aaav_RayNormal, "")) == ab_SlotReady.offset &&
              enemy::RowEnd(Row(aaav_RayPoint, "")) == i_FrameCount16.offset);

/// Typed access to the manager's live variables.
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::fight
