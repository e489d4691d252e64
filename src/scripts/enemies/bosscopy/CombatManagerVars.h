#pragma once
// The copies' combat manager's variables (model Morcad_Combat_Manager). The
// places are part of the interface: other models read the drone list from
// byte 68, the hero's position at byte 168 and the drone count at byte 288.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::bosscopy::manager
{
constexpr int32_t kMaxDrones = 5;

/// The spot of each drone, by drone index.
inline constexpr Arr<VarType::Vec> av_DroneSpots{0, 5};
/// The drones, packed from entry 0.
inline constexpr Words<VarType::Obj> ao_Drones{68, 5};
/// AI time of the last refresh.
inline constexpr Var<VarType::F32> f_RefreshStart{88};
/// The hero's position at the last placement.
inline constexpr Var<VarType::Vec> v_HeroAtPlacement{92};
inline constexpr Arr<VarType::Vec> av_DroneSights{104, 5};
/// The hero's position and sight, every frame.
inline constexpr Var<VarType::Vec> v_HeroPos{168};
inline constexpr Var<VarType::Vec> v_HeroSight{180};
/// Seconds between refreshes.
inline constexpr Var<VarType::F32> f_RefreshPeriod{192};
/// Main actor 0.
inline constexpr Var<VarType::Obj> o_Hero{220};
/// The position of each drone, every frame.
inline constexpr Arr<VarType::Vec> av_DronePositions{224, 5};
inline constexpr Var<VarType::I32> i_DroneCount{288};
/// The stored spots may be used.
inline constexpr Var<VarType::I32> b_PlacementValid{292};
constexpr uint32_t kBufferSize = 296;

inline constexpr VarRow kVarTable[] = {
    Row(av_DroneSpots, "av_DroneSpots"),         Row(ao_Drones, "ao_Drones"),
    Row(f_RefreshStart, "f_RefreshStart"),       Row(v_HeroAtPlacement, "v_HeroAtPlacement"),
    Row(av_DroneSights, "av_DroneSights"),       Row(v_HeroPos, "v_HeroPos"),
    Row(v_HeroSight, "v_HeroSight"),             Row(f_RefreshPeriod, "f_RefreshPeriod"),
    Row(o_Hero, "o_Hero"),                       Row(av_DronePositions, "av_DronePositions"),
    Row(i_DroneCount, "i_DroneCount"),           Row(b_PlacementValid, "b_PlacementValid"),
};
static_assert(RowEnd(kVarTable[0]) + 4 == ao_Drones.offset && RowEnd(kVarTable[4]) == v_HeroPos.offset &&
              RowEnd(kVarTable[9]) == i_DroneCount.offset && RowEnd(kVarTable[11]) == kBufferSize);

/// Typed access to the manager's live variables.
class Vars : public VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};

/// The manager's model is known by its drone list's name (its key is content's).
bool IsManagerModel(const AI_tdst_Model* model);
/// Checks the instance's model descriptor against kVarTable once per load
/// generation and model (fatal, naming the variable).
void CheckModelVars(const AI_tdst_Instance* instance);
}  // namespace enemy::bosscopy::manager
