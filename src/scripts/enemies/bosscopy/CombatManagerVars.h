#pragma once
// The copies' combat manager's variables (model Morcad_Combat_Manager). The
// places are part of the interface: other models read the drone list from
// byte 68, the target position at byte 168 and the drone count at byte 288.
// The words at 88 and 180..223 are the manager's tracks' (refresh time,
// hero sight, refresh period, hero), not the drone procedures' (the layout
// leaves them to fillers).

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::bosscopy::manager
{
constexpr int32_t kMaxDrones = 5;

inline constexpr Arr<VarType::Vec> av_SlotPositions{4, 5};
inline constexpr Words<VarType::Obj> ao_Drones{68, 5};
inline constexpr Var<VarType::Vec> v_SlotTargetPos{92};
inline constexpr Arr<VarType::Vec> av_DroneVectorsB{104, 5};
inline constexpr Var<VarType::Vec> v_TargetPos{168};
inline constexpr Arr<VarType::Vec> av_DroneVectorsA{224, 5};
inline constexpr Var<VarType::I32> i_DroneCount{288};
inline constexpr Var<VarType::I32> b_SlotsValid{292};
constexpr uint32_t kBufferSize = 296;

inline constexpr VarRow kVarTable[] = {
    Row(av_SlotPositions, "av_SlotPositions"), Row(ao_Drones, "ao_Drones"),
    Row(v_SlotTargetPos, "v_SlotTargetPos"),   Row(av_DroneVectorsB, "av_DroneVectorsB"),
    Row(v_TargetPos, "v_TargetPos"),           Row(av_DroneVectorsA, "av_DroneVectorsA"),
    Row(i_DroneCount, "i_DroneCount"),         Row(b_SlotsValid, "b_SlotsValid"),
};
static_assert(RowEnd(kVarTable[0]) == ao_Drones.offset && RowEnd(kVarTable[1]) + 4 == v_SlotTargetPos.offset &&
              RowEnd(kVarTable[3]) == v_TargetPos.offset && RowEnd(kVarTable[5]) == i_DroneCount.offset &&
              RowEnd(kVarTable[7]) == kBufferSize);

/// Typed access to the manager's live variables.
class Vars : public VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};

/// Checks the instance's model descriptor against kVarTable once per load
/// generation and model (fatal, naming the variable).
void CheckModelVars(const AI_tdst_Instance* instance);
}  // namespace enemy::bosscopy::manager
