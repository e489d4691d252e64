#pragma once
// The sector manager's variables (model Sector_Manager, its one instance on
// the object 0x080003e2). The lists are plain words: ab_Inside and
// ao_Sectors are parallel (entry i of one belongs to entry i of the other),
// both packed from entry 0; the tracked actors and the listeners take the
// first free entry. Object entries hold references as given (1 and 2 the
// main actors).

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::sectormanager
{
using enemy::Var;
using enemy::VarRow;
using enemy::VarType;
using enemy::Words;

constexpr int32_t kSectors = 75, kActors = 5, kListeners = 3;

inline constexpr Words<VarType::I32> ab_Inside{4, kSectors};
inline constexpr Var<VarType::I32> i_SaveState{304};
inline constexpr Var<VarType::I32> b_Enabled{312};
inline constexpr Var<VarType::I32> i_ActorCount{316};
inline constexpr Var<VarType::I32> i_SectorCount{320};
inline constexpr Words<VarType::Obj> ao_Sectors{328, kSectors};
inline constexpr Words<VarType::Obj> ao_TrackedActors{632, kActors};
inline constexpr Var<VarType::I32> i_SaveStateCopy{652};
inline constexpr Words<VarType::Obj> ao_Listeners{664, kListeners};
constexpr uint32_t kBufferSize = 676;

inline constexpr VarRow kVarTable[] = {
    enemy::Row(ab_Inside, "ab_Inside"),
    enemy::Row(i_SaveState, "i_SaveState"),
    enemy::Row(b_Enabled, "b_Enabled"),
    enemy::Row(i_ActorCount, "i_ActorCount"),
    enemy::Row(i_SectorCount, "i_SectorCount"),
    enemy::Row(ao_Sectors, "ao_Sectors"),
    enemy::Row(ao_TrackedActors, "ao_TrackedActors"),
    enemy::Row(i_SaveStateCopy, "i_SaveStateCopy"),
    enemy::Row(ao_Listeners, "ao_Listeners"),
};
static_assert(enemy::RowEnd(kVarTable[0]) == i_SaveState.offset && enemy::RowEnd(kVarTable[5]) == 628 &&
              enemy::RowEnd(kVarTable[6]) == i_SaveStateCopy.offset && enemy::RowEnd(kVarTable[8]) == kBufferSize);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::sectormanager
