#pragma once
// The words of a sector (model Sector, key 0x6c00016d) that its flying
// attackers rely on: the offset vector (words 45-47), the four attack-slot
// owners (words 49-52, the four-entry list an actor's removal clears) and
// the anchor object (word 79). Object references are the runtime's 32-bit
// handles (1 and 2 the main actors). The rest of the block is not listed yet.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::sector
{
using enemy::Var;
using enemy::VarType;
using enemy::Words;

inline constexpr Var<VarType::Vec> v_Offset{180};
inline constexpr Words<VarType::Obj> ao_SlotOwners{196, 4};
inline constexpr Var<VarType::Obj> o_Anchor{316};
constexpr int32_t kSlots = 4;
/// The block reaches at least the anchor word.
constexpr uint32_t kBufferSize = 320;

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::sector
