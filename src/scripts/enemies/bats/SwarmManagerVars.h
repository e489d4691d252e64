/*
 * Lays out the swarm manager's variable block as typed byte offsets, so that code reads and writes
 * each value through a Vars object instead of a struct. The offsets, the element counts and the
 * name table describe the same 520 bytes, and a compile-time check ties the table to the block
 * size. A change to one entry therefore has to be carried through the offsets behind it, the table
 * and the size.
 */
#pragma once
// The swarm manager's variables (model SwarmManager): its block in the
// model's order without gaps. Its bats are no objects: bat i is element i
// of the position and velocity arrays (AI arrays of 15) and record i of
// the manager's type-31 modifier. The source objects are the modifier's
// five objects (the runtime's 32-bit handles).

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::swarm
{
// Sizes both the position and the velocity array, so changing it moves the offsets behind each of
// them.
constexpr int32_t kMaxBats = 15;
constexpr int32_t kSources = 5;

inline constexpr Var<VarType::I32> b_Active{0};
inline constexpr Var<VarType::F32> f_KillTime{4};
inline constexpr Var<VarType::F32> f_HitTime{8};
inline constexpr Var<VarType::I32> i_State{12};
inline constexpr Var<VarType::I32> i_Generated{16};
inline constexpr Var<VarType::I32> i_StrikeCount{20};
inline constexpr Var<VarType::F32> f_HitInterval{24};
inline constexpr Var<VarType::F32> f_SteerFactor{28};
// The array takes 184 bytes, from 32 to 216: 15 vectors of 12 bytes make 180, and the array itself
// adds 4 more.
inline constexpr Arr<VarType::Vec> av_Positions{32, kMaxBats};
inline constexpr Var<VarType::I32> b_StrikeLatch{216};
inline constexpr Var<VarType::I32> i_Killed{220};
inline constexpr Var<VarType::I32> i_BatCount{224};
inline constexpr Var<VarType::I32> i_Cursor{228};
inline constexpr Var<VarType::I32> i_ToGenerate{232};
inline constexpr Var<VarType::F32> f_StrikeTime{236};
inline constexpr Var<VarType::F32> f_SpeedMin{240};
inline constexpr Var<VarType::F32> f_ModeTime{244};
inline constexpr Var<VarType::F32> f_SpeedMax{248};
inline constexpr Var<VarType::F32> f_Separation{252};
// Index i here belongs to the same bat as index i in av_Positions, so a bat that changes its index
// must move in both arrays.
inline constexpr Arr<VarType::Vec> av_Velocities{256, kMaxBats};
inline constexpr Var<VarType::I32> i_SwarmFlags{440};
inline constexpr Var<VarType::Obj> o_Centre{444};
inline constexpr Var<VarType::F32> f_TriggerDistance{448};
inline constexpr Var<VarType::Vec> v_RiseOffset{452};
inline constexpr Var<VarType::F32> f_SteerSpeedMax{464};
inline constexpr Var<VarType::F32> f_ArrivalDistance{468};
inline constexpr Var<VarType::I32> i_Mode{472};
inline constexpr Var<VarType::I32> i_FactoryKey{476};
inline constexpr Var<VarType::F32> f_ForceFactor{480};
inline constexpr Var<VarType::I32> i_Total{484};
inline constexpr Var<VarType::F32> f_SteerSpeedMin{488};
inline constexpr Var<VarType::I32> i_MaxAtOnce{492};
// Last entry of the block: 496 plus 4 bytes for the array and 5 handles of 4 bytes gives 520, the
// value of kBufferSize.
inline constexpr Arr<VarType::Obj> ao_Sources{496, kSources};
constexpr uint32_t kBufferSize = 520;

// Rows stand in ascending offset order, each pairing a variable with its name as text. A new
// variable needs a row at the place its offset gives it.
inline constexpr VarRow kVarTable[] = {
    Row(b_Active, "b_Active"),
    Row(f_KillTime, "f_KillTime"),
    Row(f_HitTime, "f_HitTime"),
    Row(i_State, "i_State"),
    Row(i_Generated, "i_Generated"),
    Row(i_StrikeCount, "i_StrikeCount"),
    Row(f_HitInterval, "f_HitInterval"),
    Row(f_SteerFactor, "f_SteerFactor"),
    Row(av_Positions, "av_Positions"),
    Row(b_StrikeLatch, "b_StrikeLatch"),
    Row(i_Killed, "i_Killed"),
    Row(i_BatCount, "i_BatCount"),
    Row(i_Cursor, "i_Cursor"),
    Row(i_ToGenerate, "i_ToGenerate"),
    Row(f_StrikeTime, "f_StrikeTime"),
    Row(f_SpeedMin, "f_SpeedMin"),
    Row(f_ModeTime, "f_ModeTime"),
    Row(f_SpeedMax, "f_SpeedMax"),
    Row(f_Separation, "f_Separation"),
    Row(av_Velocities, "av_Velocities"),
    Row(i_SwarmFlags, "i_SwarmFlags"),
    Row(o_Centre, "o_Centre"),
    Row(f_TriggerDistance, "f_TriggerDistance"),
    Row(v_RiseOffset, "v_RiseOffset"),
    Row(f_SteerSpeedMax, "f_SteerSpeedMax"),
    Row(f_ArrivalDistance, "f_ArrivalDistance"),
    Row(i_Mode, "i_Mode"),
    Row(i_FactoryKey, "i_FactoryKey"),
    Row(f_ForceFactor, "f_ForceFactor"),
    Row(i_Total, "i_Total"),
    Row(f_SteerSpeedMin, "f_SteerSpeedMin"),
    Row(i_MaxAtOnce, "i_MaxAtOnce"),
    Row(ao_Sources, "ao_Sources"),
};

// Stops the build when the rows don't fill the range from 0 to kBufferSize without a gap or
// overlap.
static_assert(RowsArePacked(kVarTable, 0, kBufferSize));

/// States.
constexpr int32_t kRunning = 0, kFleeing = 1, kIdle = 2;
/// Swarm flags.
constexpr int32_t kCircling = 0x1, kAttacking = 0x2;

// Binds the offsets above to one AI instance and hands the block size to VarBlock. It adds no
// state of its own.
class Vars : public VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace enemy::swarm
