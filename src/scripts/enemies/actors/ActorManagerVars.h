#pragma once
// The actor manager's variables (model Actor_Manager, its one instance on
// the object 0x080003b6). Their places are part of the interface: the
// cameras read the count of active enemies at byte 224 and the active lists
// at byte 856, the level scripts the flag word at byte 212. Bytes 0 to 207
// and the words at 232 and 852 are not used by the model's functions (the
// layout leaves them to fillers).
//
// The lists are two-dimensional AI arrays of object references, 3 actor
// types x 50 slots (dimension words 3 and 50): the slots of one type are one
// run of 50 entries. The counts are AI arrays of three ints, one per type.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::actors
{
constexpr int32_t kTypes = 3, kSlots = 50;

inline constexpr Var<VarType::F32> f_TimerStart{208};
inline constexpr Var<VarType::I32> i_Flags{212};
inline constexpr Arr<VarType::I32> ai_ActiveCount{216, 3};
inline constexpr Var<VarType::F32> f_TimerDuration{236};
inline constexpr Grid<VarType::Obj> ao_InactiveActors{240, 3, 50};
inline constexpr Var<VarType::I32> i_FactoryKey{848};
inline constexpr Grid<VarType::Obj> ao_ActiveActors{856, 3, 50};
inline constexpr Arr<VarType::I32> ai_InactiveCount{1464, 3};
constexpr uint32_t kBufferSize = 1480;

inline constexpr VarRow kVarTable[] = {
    Row(f_TimerStart, "f_TimerStart"),
    Row(i_Flags, "i_Flags"),
    Row(ai_ActiveCount, "ai_ActiveCount"),
    Row(f_TimerDuration, "f_TimerDuration"),
    Row(ao_InactiveActors, "ao_InactiveActors"),
    Row(i_FactoryKey, "i_FactoryKey"),
    Row(ao_ActiveActors, "ao_ActiveActors"),
    Row(ai_InactiveCount, "ai_InactiveCount"),
};

// The words the other scripts read: word 53 the flags, word 56 the count of
// type 1, word 214 the active lists (their first dimension word).
static_assert(i_Flags.offset == 4 * 53 && ai_ActiveCount.offset + 4 + 4 * 1 == 224 && ao_ActiveActors.offset == 856);
static_assert(RowEnd(kVarTable[4]) == i_FactoryKey.offset && RowEnd(kVarTable[6]) == ai_InactiveCount.offset &&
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
}  // namespace enemy::actors
