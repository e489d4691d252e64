#pragma once
// The flock manager's variables (model FlockManager): its block in the
// model's order without gaps. The bats are object references (the runtime's
// 32-bit handles) in an AI array of 25; entries from the bat count on are
// 0. The link set is a network reference.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::flock
{
constexpr int32_t kMaxBats = 25;

inline constexpr Var<VarType::I32> i_LeaderIndex{0};
inline constexpr Var<VarType::F32> f_HitTime{4};
inline constexpr Var<VarType::I32> b_Inactive{8};
inline constexpr Var<VarType::I32> i_Generated{12};
inline constexpr Var<VarType::F32> f_HitInterval{16};
inline constexpr Arr<VarType::Obj> ao_Bats{20, kMaxBats};
inline constexpr Var<VarType::I32> i_BatCount{124};
inline constexpr Var<VarType::F32> f_AgitationTime{128};
inline constexpr Var<VarType::I32> i_FlockFlags{132};
inline constexpr Var<VarType::Obj> o_Centre{136};
inline constexpr Var<VarType::F32> f_WakeDistance{140};
inline constexpr Var<VarType::Net> k_LinkSet{144};
inline constexpr Var<VarType::I32> i_Mode{148};
inline constexpr Var<VarType::I32> i_Total{152};
inline constexpr Var<VarType::I32> b_HasLeader{156};
constexpr uint32_t kBufferSize = 160;

inline constexpr VarRow kVarTable[] = {
    Row(i_LeaderIndex, "i_LeaderIndex"), Row(f_HitTime, "f_HitTime"),
    Row(b_Inactive, "b_Inactive"),       Row(i_Generated, "i_Generated"),
    Row(f_HitInterval, "f_HitInterval"), Row(ao_Bats, "ao_Bats"),
    Row(i_BatCount, "i_BatCount"),       Row(f_AgitationTime, "f_AgitationTime"),
    Row(i_FlockFlags, "i_FlockFlags"),   Row(o_Centre, "o_Centre"),
    Row(f_WakeDistance, "f_WakeDistance"), Row(k_LinkSet, "k_LinkSet"),
    Row(i_Mode, "i_Mode"),               Row(i_Total, "i_Total"),
    Row(b_HasLeader, "b_HasLeader"),
};

static_assert(RowsArePacked(kVarTable, 0, kBufferSize));

/// Flock flags.
constexpr int32_t kAgitated = 0x1, kCalmedDown = 0x2;

class Vars : public VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace enemy::flock
