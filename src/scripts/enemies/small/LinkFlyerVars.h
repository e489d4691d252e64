/*
 * Describes the flyer's 100-byte variable block as typed offsets, a table that pairs them with
 * their names, and a Vars class that binds them to one instance. The flyer's functions pass state
 * to each other through this block: the main track stores the position, and the flight track reads
 * it to steer. A new variable needs an offset, a table row and a larger kBufferSize together.
 */
#pragma once
// The link-network flyer's variables: its block in the model's order
// without gaps. Object and link set references are the runtime's 32-bit
// handles.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::flyer
{
inline constexpr Var<VarType::Vec> v_PrevVelocity{0};
inline constexpr Var<VarType::F32> f_SlowStart{12};
inline constexpr Var<VarType::Obj> o_Node{16};
inline constexpr Var<VarType::F32> f_NodeHeight{20};
inline constexpr Var<VarType::Vec> v_Velocity{24};
inline constexpr Var<VarType::F32> f_TimeFactor{36};
inline constexpr Var<VarType::Vec> v_FlyTarget{40};
inline constexpr Var<VarType::F32> f_Bank{52};
inline constexpr Var<VarType::F32> f_AnimFreq{56};
inline constexpr Var<VarType::I32> i_Flags{60};
inline constexpr Var<VarType::Net> k_LinkSet{64};
inline constexpr Var<VarType::Vec> v_Pos{68};
inline constexpr Var<VarType::F32> f_MinSpeed{80};
inline constexpr Var<VarType::F32> f_MaxSpeed{84};
inline constexpr Var<VarType::Vec> v_Sight{88};
constexpr uint32_t kBufferSize = 100;

inline constexpr VarRow kVarTable[] = {
    Row(v_PrevVelocity, "v_PrevVelocity"),
    Row(f_SlowStart, "f_SlowStart"),
    Row(o_Node, "o_Node"),
    Row(f_NodeHeight, "f_NodeHeight"),
    Row(v_Velocity, "v_Velocity"),
    Row(f_TimeFactor, "f_TimeFactor"),
    Row(v_FlyTarget, "v_FlyTarget"),
    Row(f_Bank, "f_Bank"),
    Row(f_AnimFreq, "f_AnimFreq"),
    Row(i_Flags, "i_Flags"),
    Row(k_LinkSet, "k_LinkSet"),
    Row(v_Pos, "v_Pos"),
    Row(f_MinSpeed, "f_MinSpeed"),
    Row(f_MaxSpeed, "f_MaxSpeed"),
    Row(v_Sight, "v_Sight"),
};

// Stops the build when offsets and table drift apart: v_Pos takes 12 bytes from 68, so f_MinSpeed
// has to start at 80.
static_assert(RowsArePacked(kVarTable, 0, kBufferSize));

/// Flags: slowing down; set at initialisation.
constexpr int32_t kSlowing = 0x2;
// Unsigned because bit 31 lies outside the positive range of int32_t; i_Flags is converted before
// the two are combined.
constexpr uint32_t kInitialised = 0x80000000u;

class Vars : public VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace enemy::flyer
