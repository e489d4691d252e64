/*
 * Fixes the byte layout of the climbing creature's variable block as typed offsets, and names the
 * values kept in its state and flag words. Each handle pairs a type with an offset, and Vars
 * passes the block's total size to VarBlock when it is opened on an instance. The handles are
 * listed a second time in kVarTable, which the compile-time check reads, so a variable added to
 * one list has to be added to the other.
 */
#pragma once
// The climbing creature's variables (model VeshKomodo): its block in the
// model's order without gaps. Content fields (the column manager, the
// network, the damage) come from the instance data; the network is a link-set
// reference, object references are the runtime's 32-bit handles.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::komodo
{
inline constexpr Var<VarType::Vec> v_LinePosition{0};
inline constexpr Var<VarType::F32> f_JumpTime{12};
inline constexpr Var<VarType::Obj> o_Manager{16};
inline constexpr Var<VarType::I32> i_ClimbSign{20};
// Takes the values kSpawned to kDead below. They are not contiguous (no constant is 4), so they
// cannot serve as a dense table index.
inline constexpr Var<VarType::I32> i_State{24};
inline constexpr Var<VarType::F32> f_DownTime{28};
inline constexpr Var<VarType::Obj> o_Node{32};
inline constexpr Var<VarType::F32> f_IdleTime{36};
inline constexpr Var<VarType::F32> f_TargetHeight{40};
inline constexpr Var<VarType::F32> f_IdleDuration{44};
inline constexpr Var<VarType::F32> f_Bottom{48};
inline constexpr Var<VarType::I32> i_HitCount{52};
// The array takes 16 bytes, not 12: one 4-byte dimension word and three 4-byte handles, so 56 + 4
// + 12 = 72 is where o_Spawner starts.
inline constexpr Arr<VarType::Obj> ao_HitList{56, 3};
inline constexpr Var<VarType::Obj> o_Spawner{72};
inline constexpr Var<VarType::I32> i_Flags{76};
inline constexpr Var<VarType::F32> f_Top{80};
inline constexpr Var<VarType::I32> i_IdleVariantAction{84};
inline constexpr Var<VarType::Vec> v_Position{88};
inline constexpr Var<VarType::F32> f_PendingDamage{100};
inline constexpr Var<VarType::I32> b_OnLadder{104};
inline constexpr Var<VarType::Obj> o_HeadBone{108};
inline constexpr Var<VarType::Net> k_Network{112};
inline constexpr Var<VarType::F32> f_Life{116};
inline constexpr Var<VarType::Vec> v_Sight{120};
inline constexpr Var<VarType::I32> i_HurtAction{132};
inline constexpr Var<VarType::F32> f_Damage{136};
inline constexpr Var<VarType::I32> i_ClimbAction{140};
inline constexpr Var<VarType::I32> i_TurnAction{144};
inline constexpr Var<VarType::I32> i_IdleAction{148};
// End of the last variable: i_IdleAction at 148 plus its 4 bytes. It must grow with any variable
// appended.
constexpr uint32_t kBufferSize = 152;

inline constexpr VarRow kVarTable[] = {
    Row(v_LinePosition, "v_LinePosition"),
    Row(f_JumpTime, "f_JumpTime"),
    Row(o_Manager, "o_Manager"),
    Row(i_ClimbSign, "i_ClimbSign"),
    Row(i_State, "i_State"),
    Row(f_DownTime, "f_DownTime"),
    Row(o_Node, "o_Node"),
    Row(f_IdleTime, "f_IdleTime"),
    Row(f_TargetHeight, "f_TargetHeight"),
    Row(f_IdleDuration, "f_IdleDuration"),
    Row(f_Bottom, "f_Bottom"),
    Row(i_HitCount, "i_HitCount"),
    Row(ao_HitList, "ao_HitList"),
    Row(o_Spawner, "o_Spawner"),
    Row(i_Flags, "i_Flags"),
    Row(f_Top, "f_Top"),
    Row(i_IdleVariantAction, "i_IdleVariantAction"),
    Row(v_Position, "v_Position"),
    Row(f_PendingDamage, "f_PendingDamage"),
    Row(b_OnLadder, "b_OnLadder"),
    Row(o_HeadBone, "o_HeadBone"),
    Row(k_Network, "k_Network"),
    Row(f_Life, "f_Life"),
    Row(v_Sight, "v_Sight"),
    Row(i_HurtAction, "i_HurtAction"),
    Row(f_Damage, "f_Damage"),
    Row(i_ClimbAction, "i_ClimbAction"),
    Row(i_TurnAction, "i_TurnAction"),
    Row(i_IdleAction, "i_IdleAction"),
};

// Stops the build when the rows, in table order, do not fill the block from 0 to kBufferSize;
// inserting a variable therefore means shifting every offset after it.
static_assert(RowsArePacked(kVarTable, 0, kBufferSize));

class Vars : public VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};

/// i_State values.
constexpr int32_t kSpawned = 0, kIdle = 1, kMoving = 2, kAttacking = 3, kJumping = 5, kFalling = 6, kOnGround = 7,
                  kDying = 8, kDead = 9;
/// i_Flags bits.
constexpr int32_t kDamagePending = 0x1, kHeroCollisionSet = 0x2, kStayDown = 0x4, kJumpingBack = 0x8,
                  kKilledOnGround = 0x10;
}  // namespace enemy::komodo
