/*
 * Lays out the block of memory that carries a bat's state from one track call to the next. Each
 * constant ties a type to a byte offset, and code reads or writes the block by passing such a
 * constant to Get or Set on a Vars built from the object's instance. The table repeats the same
 * variables with their names, and a compile-time check holds it to the block's size. A new or
 * resized variable therefore means changing its constant, its row, the offsets after it and the
 * size together.
 */
#pragma once
// The bat's variables (model Bat): its block in the model's order without
// gaps. Content fields come from the instance data; the flock manager
// writes the flight values (f_FlightSpeedMin, f_FlightSpeedMax,
// f_SteerSpeedMax), the wake flag, and reads the removed state (i_State 6)
// and the slowed mark (i_Flags 0x2). Object references are the runtime's
// 32-bit handles; the link set is a network reference.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::bat
{
constexpr int32_t kRouteLength = 8, kMaxHits = 3;

// Counts down along the route; the route flight lowers it at each arrival.
inline constexpr Var<VarType::I32> i_RouteIndex{0};
inline constexpr Var<VarType::Vec> v_PrevVelocity{4};
inline constexpr Var<VarType::Obj> o_Watcher{16};
inline constexpr Var<VarType::F32> f_SlowStart{20};
inline constexpr Var<VarType::I32> i_State{24};
inline constexpr Var<VarType::F32> f_Life{28};
inline constexpr Var<VarType::Obj> o_Node{32};
inline constexpr Var<VarType::F32> f_AttackDelay{36};
inline constexpr Var<VarType::F32> f_NodeHeight{40};
inline constexpr Var<VarType::Vec> v_Velocity{44};
inline constexpr Var<VarType::F32> f_DiveSpeed{56};
inline constexpr Var<VarType::F32> f_SeparationRadius{60};
// Scales both the steering step in Seek and the swarm's final speed, so 1 leaves them unchanged.
inline constexpr Var<VarType::F32> f_TimeFactor{64};
inline constexpr Var<VarType::I32> b_Wake{68};
inline constexpr Var<VarType::F32> f_HoverStart{72};
// A world position in the node flights and the attack, but an offset in the camera's axes once the
// bat is released.
inline constexpr Var<VarType::Vec> v_Target{76};
// In radians, eased from frame to frame.
inline constexpr Var<VarType::F32> f_Bank{88};
inline constexpr Var<VarType::I32> i_StateCode{92};
inline constexpr Var<VarType::F32> f_SwarmSpeedMin{96};
inline constexpr Var<VarType::F32> f_SwarmSpeedMax{100};
// The next variable starts at 140, so the array takes 36 bytes: eight handles of 4 bytes and one
// more word. The hit list likewise takes 16 bytes for three handles.
inline constexpr Arr<VarType::Obj> ao_Route{104, kRouteLength};
inline constexpr Var<VarType::I32> i_HitCount{140};
inline constexpr Arr<VarType::Obj> ao_HitList{144, kMaxHits};
inline constexpr Var<VarType::F32> f_FlapFrequency{160};
inline constexpr Var<VarType::I32> i_Flags{164};
inline constexpr Var<VarType::F32> f_DeathTime{168};
inline constexpr Var<VarType::F32> f_HoverTime{172};
inline constexpr Var<VarType::F32> f_AttackDelayStart{176};
inline constexpr Var<VarType::Net> k_LinkSet{180};
inline constexpr Var<VarType::Obj> o_Owner{184};
// The arrival test measures from this copy, so it has to be kept up to date for the node flights
// to advance.
inline constexpr Var<VarType::Vec> v_Position{188};
inline constexpr Var<VarType::I32> b_Managed{200};
// Kind 1 has a tighter arrival radius, steeper fall limits for its actions and a higher base flap
// frequency.
inline constexpr Var<VarType::I32> i_Kind{204};
inline constexpr Var<VarType::F32> f_FlightSpeedMin{208};
inline constexpr Var<VarType::F32> f_FlightSpeedMax{212};
inline constexpr Var<VarType::Vec> v_Sight{216};
inline constexpr Var<VarType::F32> f_SteerSpeedMax{228};
// Zero or less means no slowing down before the target.
inline constexpr Var<VarType::F32> f_BrakeDistance{232};
inline constexpr Var<VarType::F32> f_Damage{236};
inline constexpr Var<VarType::F32> f_LifeMax{240};
// Also the floor in Seek for bats that are not leaders, unless braking asks for less than the
// bat's present speed.
inline constexpr Var<VarType::F32> f_LeaderSpeedMin{244};
inline constexpr Var<VarType::F32> f_LeaderSpeedMax{248};
// The last variable starts at 248 and takes 4 bytes.
constexpr uint32_t kBufferSize = 252;

inline constexpr VarRow kVarTable[] = {
    Row(i_RouteIndex, "i_RouteIndex"),     Row(v_PrevVelocity, "v_PrevVelocity"),
    Row(o_Watcher, "o_Watcher"),           Row(f_SlowStart, "f_SlowStart"),
    Row(i_State, "i_State"),               Row(f_Life, "f_Life"),
    Row(o_Node, "o_Node"),                 Row(f_AttackDelay, "f_AttackDelay"),
    Row(f_NodeHeight, "f_NodeHeight"),     Row(v_Velocity, "v_Velocity"),
    Row(f_DiveSpeed, "f_DiveSpeed"),       Row(f_SeparationRadius, "f_SeparationRadius"),
    Row(f_TimeFactor, "f_TimeFactor"),     Row(b_Wake, "b_Wake"),
    Row(f_HoverStart, "f_HoverStart"),     Row(v_Target, "v_Target"),
    Row(f_Bank, "f_Bank"),                 Row(i_StateCode, "i_StateCode"),
    Row(f_SwarmSpeedMin, "f_SwarmSpeedMin"), Row(f_SwarmSpeedMax, "f_SwarmSpeedMax"),
    Row(ao_Route, "ao_Route"),             Row(i_HitCount, "i_HitCount"),
    Row(ao_HitList, "ao_HitList"),         Row(f_FlapFrequency, "f_FlapFrequency"),
    Row(i_Flags, "i_Flags"),               Row(f_DeathTime, "f_DeathTime"),
    Row(f_HoverTime, "f_HoverTime"),       Row(f_AttackDelayStart, "f_AttackDelayStart"),
    Row(k_LinkSet, "k_LinkSet"),           Row(o_Owner, "o_Owner"),
    Row(v_Position, "v_Position"),         Row(b_Managed, "b_Managed"),
    Row(i_Kind, "i_Kind"),                 Row(f_FlightSpeedMin, "f_FlightSpeedMin"),
    Row(f_FlightSpeedMax, "f_FlightSpeedMax"), Row(v_Sight, "v_Sight"),
    Row(f_SteerSpeedMax, "f_SteerSpeedMax"), Row(f_BrakeDistance, "f_BrakeDistance"),
    Row(f_Damage, "f_Damage"),             Row(f_LifeMax, "f_LifeMax"),
    Row(f_LeaderSpeedMin, "f_LeaderSpeedMin"), Row(f_LeaderSpeedMax, "f_LeaderSpeedMax"),
};

// Stops the build when a gap, an overlap or a wrong total size creeps into the rows.
static_assert(RowsArePacked(kVarTable, 0, kBufferSize));

/// States and flags the flock manager and the bat share.
constexpr int32_t kStateFlying = 2, kStateDead = 4, kStateSwarming = 5, kStateVanished = 6, kStateReleased = 7,
                  kStateCinematic = 20;
// kFlagSetUp is the sign bit, so i_Flags is negative while it is set; test flags with a mask, not
// by comparing with zero.
constexpr int32_t kFlagReleased = 0x1, kFlagSlowed = 0x2, kFlagSetUp = int32_t(0x80000000u);

class Vars : public VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace enemy::bat
