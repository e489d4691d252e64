#pragma once
// The fight manager's variables (the one instance on the object
// 0x08002717) that the attack layouts and the hero's fight procedures read:
// their byte offsets in the manager's variable block, which the saved games
// and the variables file share. The variables of the rest of the block
// (fight state, fighter lists, attack timers, waves) are not listed yet.
//
// Layouts: two layout targets (index 0 and 1), one ring each, at most five
// slots a ring, two probes a slot (0 the wall probe, 1 the ground probe).
// Arrays of several dimensions are AI arrays, outermost dimension first:
// [layout][ring][slot], [layout][slot][probe], [layout][ring], and the
// slot markers [layout][slot] of four slots a layout (a fifth slot has no
// marker). ai_LayoutCell and ao_LayoutTargets are plain pairs of words.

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
constexpr uint32_t kBufferSize = 1808;

// ---------------------------------------------------------------- variables, in block order
inline constexpr Arr<VarType::F32> af_LayoutStartTime{168, kLayouts};
inline constexpr Words<VarType::I32> ai_LayoutCell{308, kLayouts};
inline constexpr Cube<VarType::F32> aaaf_SlotTime{368, kLayouts, kRings, kSlots};
inline constexpr Arr<VarType::F32> af_RingLengthCfg{440, 1};
inline constexpr Cube<VarType::Vec> aaav_SlotDir{448, kLayouts, kRings, kSlots};
inline constexpr Grid<VarType::Obj> aao_SlotMarker{592, kLayouts, kMarkers};
inline constexpr Grid<VarType::F32> aaf_RingAngle{632, kLayouts, kRings};
inline constexpr Cube<VarType::Obj> aaao_RayHit{700, kLayouts, kSlots, kProbes};
inline constexpr Var<VarType::Vec> v_SlotPos{792};
inline constexpr Var<VarType::I32> b_LayoutDebug{808};
/// The manager's own object: the mark of a blocked slot.
inline constexpr Var<VarType::Obj> o_SlotBlocked{812};
inline constexpr Var<VarType::I32> i_SlotsPerRing{904};
inline constexpr Words<VarType::Obj> ao_LayoutTargets{916, kLayouts};
inline constexpr Grid<VarType::I32> aai_SlotCount{924, kLayouts, kRings};
inline constexpr Var<VarType::Vec> v_SlotDest{940};
inline constexpr Var<VarType::I32> i_SlotIndex{952};
inline constexpr Cube<VarType::Obj> aaao_SlotOccupant{968, kLayouts, kRings, kSlots};
inline constexpr Var<VarType::I32> i_NextSlotIndex{1020};
inline constexpr Var<VarType::F32> f_SlotAngleRatio{1028};
inline constexpr Grid<VarType::F32> aaf_RingLength{1036, kLayouts, kRings};
inline constexpr Grid<VarType::F32> aaf_RingSpin{1052, kLayouts, kRings};
inline constexpr Cube<VarType::F32> aaaf_SlotMarkTime{1124, kLayouts, kRings, kSlots};
inline constexpr Var<VarType::F32> f_SlotRadial{1176};
inline constexpr Var<VarType::I32> i_SlotRing{1180};
inline constexpr Var<VarType::F32> f_SlotOffset{1192};
inline constexpr Cube<VarType::Vec> aaav_RayNormal{1200, kLayouts, kSlots, kProbes};
inline constexpr Cube<VarType::I32> aaai_SlotMark{1452, kLayouts, kRings, kSlots};
inline constexpr Arr<VarType::F32> af_RingRadiusCfg{1508, 1};
inline constexpr Cube<VarType::Vec> aaav_RayPoint{1516, kLayouts, kSlots, kProbes};
inline constexpr Var<VarType::I32> i_RayCursor{1768};
inline constexpr Grid<VarType::F32> aaf_RingRadius{1784, kLayouts, kRings};

// ---------------------------------------------------------------- the layout as a table
inline constexpr enemy::VarRow kVarTable[] = {
    Row(af_LayoutStartTime, "af_LayoutStartTime"),
    Row(ai_LayoutCell, "ai_LayoutCell"),
    Row(aaaf_SlotTime, "aaaf_SlotTime"),
    Row(af_RingLengthCfg, "af_RingLengthCfg"),
    Row(aaav_SlotDir, "aaav_SlotDir"),
    Row(aao_SlotMarker, "aao_SlotMarker"),
    Row(aaf_RingAngle, "aaf_RingAngle"),
    Row(aaao_RayHit, "aaao_RayHit"),
    Row(v_SlotPos, "v_SlotPos"),
    Row(b_LayoutDebug, "b_LayoutDebug"),
    Row(o_SlotBlocked, "o_SlotBlocked"),
    Row(i_SlotsPerRing, "i_SlotsPerRing"),
    Row(ao_LayoutTargets, "ao_LayoutTargets"),
    Row(aai_SlotCount, "aai_SlotCount"),
    Row(v_SlotDest, "v_SlotDest"),
    Row(i_SlotIndex, "i_SlotIndex"),
    Row(aaao_SlotOccupant, "aaao_SlotOccupant"),
    Row(i_NextSlotIndex, "i_NextSlotIndex"),
    Row(f_SlotAngleRatio, "f_SlotAngleRatio"),
    Row(aaf_RingLength, "aaf_RingLength"),
    Row(aaf_RingSpin, "aaf_RingSpin"),
    Row(aaaf_SlotMarkTime, "aaaf_SlotMarkTime"),
    Row(f_SlotRadial, "f_SlotRadial"),
    Row(i_SlotRing, "i_SlotRing"),
    Row(f_SlotOffset, "f_SlotOffset"),
    Row(aaav_RayNormal, "aaav_RayNormal"),
    Row(aaai_SlotMark, "aaai_SlotMark"),
    Row(af_RingRadiusCfg, "af_RingRadiusCfg"),
    Row(aaav_RayPoint, "aaav_RayPoint"),
    Row(i_RayCursor, "i_RayCursor"),
    Row(aaf_RingRadius, "aaf_RingRadius"),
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
static_assert(o_SlotBlocked.offset == 812 && ao_LayoutTargets.offset == 916 && aai_SlotCount.offset == 924 &&
              aaao_SlotOccupant.offset == 968);
static_assert(enemy::RowEnd(Row(aaao_RayHit, "")) == v_SlotPos.offset &&
              enemy::RowEnd(Row(aaav_RayNormal, "")) == aaai_SlotMark.offset &&
              enemy::RowEnd(Row(aaav_RayPoint, "")) == i_RayCursor.offset);

/// Typed access to the manager's live variables.
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::fight
