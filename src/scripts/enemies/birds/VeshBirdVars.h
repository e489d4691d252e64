/*
 * Fixes the byte offset, type and name of each variable in a bird's instance block, and the values
 * its state fields take. Procedures reach the block through Vars, which is bound to the block
 * size, and pass one of the typed descriptors to name a field. Tracks keep their progress in these
 * fields between frames, and other birds and the managers' services read or write the same block.
 * The descriptors, the name table and the size must change together; a compile-time check compares
 * the table with the size.
 */
#pragma once
// The flying creature's variables (model VeshBird, key 0x33000908): its
// block in the model's order without gaps. Content fields come from the
// instance data. Object references are the runtime's 32-bit handles (0
// none, 1 and 2 the main actors); k_PathNetwork holds the handle of the
// node whose first link set is the patrolled network (a network record has
// no 32-bit name of its own).

#include <cstdint>

#include "scripts/enemies/birds/BirdsVars.h"

namespace enemy::bird
{
// The braces give offset and element count. An array takes one word more than its elements: 4 + 6
// * 4 = 28, which is where f_WaitTime begins.
inline constexpr Arr<VarType::F32> af_WoundMarkTime{0, 6};
// Length in seconds of the wait that began at f_WaitStart.
inline constexpr Var<VarType::F32> f_WaitTime{28};
// A vector fills 12 bytes, so the next field starts at 32 + 12 = 44.
inline constexpr Var<VarType::Vec> v_PrevVelocity{32};
// Action of the way back, played once for each step counted in i_PerchCount.
inline constexpr Var<VarType::I32> i_PerchActionA{44};
// Emptied when the bird leaves its owner or is told to forget that object. It is held apart from
// o_Sector, which leaving the owner does not clear.
inline constexpr Var<VarType::Obj> o_Owner{48};
// Set by the hero's retrieve request and cleared by its cancellation.
inline constexpr Var<VarType::I32> b_KeepGrounded{52};
// Played once when the sideways look has hit something.
inline constexpr Var<VarType::I32> i_PerchActionB{56};
// Shared by several uses: the perch tracks store the last sighting of a neighbour here, and
// leaving the perch restarts it for the patrol delay.
inline constexpr Var<VarType::F32> f_WaitStart{60};
inline constexpr Var<VarType::F32> f_SlowStart{64};
// Stays 0 until the bird is given one of the states below; VeshBird_fnv_FirstSetUp relies on that
// to recognise a new bird.
inline constexpr Var<VarType::I32> i_State{68};
inline constexpr Var<VarType::F32> f_Life{72};
// The node the bird sits on while perched. Leaving the perch replaces it with the next node and
// copies that node's position to v_Target.
inline constexpr Var<VarType::Obj> o_PathNode{76};
inline constexpr Var<VarType::F32> f_NodeHeight{80};
inline constexpr Var<VarType::Vec> v_Velocity{84};
inline constexpr Var<VarType::F32> f_DiveSpeed{96};
// Repeated while the sideways look finds nothing, and also the pose of a jostled bird. A neighbour
// may overwrite it through Jostle.
inline constexpr Var<VarType::I32> i_PerchActionC{100};
// Same shape as af_WoundMarkTime: 104 + 4 + 24 = 132.
inline constexpr Arr<VarType::I32> ai_WoundMark{104, 6};
inline constexpr Var<VarType::F32> f_TimeFactor{132};
inline constexpr Var<VarType::F32> f_PhaseStart{136};
inline constexpr Var<VarType::Vec> v_Target{140};
inline constexpr Var<VarType::F32> f_Bank{152};
inline constexpr Var<VarType::I32> i_SubState{156};
inline constexpr Var<VarType::I32> i_StateCode{160};
// Sideways steps still to be undone before the bird is back at its node.
inline constexpr Var<VarType::I32> i_PerchCount{164};
inline constexpr Var<VarType::I32> i_PerchSide{168};
inline constexpr Var<VarType::I32> i_HitCount{172};
// Three handles and the extra array word: 176 + 4 + 12 = 192.
inline constexpr Arr<VarType::Obj> ao_HitList{176, 3};
inline constexpr Var<VarType::F32> f_FlapFrequency{192};
// A bit set, so change single bits and keep the others.
inline constexpr Var<VarType::I32> i_Flags{196};
inline constexpr Var<VarType::F32> f_DeathTime{200};
inline constexpr Var<VarType::Obj> k_PathNetwork{204};
inline constexpr Var<VarType::Obj> o_HitParticles{208};
inline constexpr Var<VarType::Obj> o_RepulseParticles{212};
inline constexpr Var<VarType::F32> f_WaitMin{216};
// The neighbour to jostle, or 0 when there is none or it has already been jostled.
inline constexpr Var<VarType::Obj> o_PerchTrigger{220};
inline constexpr Var<VarType::Vec> v_Position{224};
inline constexpr Var<VarType::F32> f_WaitMax{236};
inline constexpr Var<VarType::I32> b_Managed{240};
inline constexpr Var<VarType::F32> f_PathSpeedMin{244};
inline constexpr Var<VarType::F32> f_GroundTime{248};
inline constexpr Var<VarType::F32> f_PathSpeedMax{252};
inline constexpr Var<VarType::Obj> o_SplitTemplate{256};
inline constexpr Var<VarType::Vec> v_Sight{260};
inline constexpr Var<VarType::Obj> o_Pelvis{272};
inline constexpr Var<VarType::F32> f_AttackSpeedMax{276};
inline constexpr Var<VarType::F32> f_BrakeDistance{280};
// While nonzero, the look, beside and countdown tracks try to leave the perch.
inline constexpr Var<VarType::I32> b_Engaged{284};
inline constexpr Var<VarType::F32> f_Damage{288};
// Without it VeshBird_fnv_Kill leaves the bird's state alone.
inline constexpr Var<VarType::I32> b_DissolveOnDeath{292};
inline constexpr Var<VarType::F32> f_LifeMax{296};
inline constexpr Var<VarType::F32> f_AttackSpeedMin{300};
inline constexpr Var<VarType::Obj> o_Sector{304};
// End of the last field: o_Sector at 304 plus 4 bytes.
constexpr uint32_t kBufferSize = 308;

// Rows stand in offset order, which the check below depends on. A new field needs a descriptor, a
// row in the same place and new offsets for everything after it.
inline constexpr VarRow kVarTable[] = {
    Row(af_WoundMarkTime, "af_WoundMarkTime"), Row(f_WaitTime, "f_WaitTime"),
    Row(v_PrevVelocity, "v_PrevVelocity"),     Row(i_PerchActionA, "i_PerchActionA"),
    Row(o_Owner, "o_Owner"),                   Row(b_KeepGrounded, "b_KeepGrounded"),
    Row(i_PerchActionB, "i_PerchActionB"),     Row(f_WaitStart, "f_WaitStart"),
    Row(f_SlowStart, "f_SlowStart"),           Row(i_State, "i_State"),
    Row(f_Life, "f_Life"),                     Row(o_PathNode, "o_PathNode"),
    Row(f_NodeHeight, "f_NodeHeight"),         Row(v_Velocity, "v_Velocity"),
    Row(f_DiveSpeed, "f_DiveSpeed"),           Row(i_PerchActionC, "i_PerchActionC"),
    Row(ai_WoundMark, "ai_WoundMark"),         Row(f_TimeFactor, "f_TimeFactor"),
    Row(f_PhaseStart, "f_PhaseStart"),         Row(v_Target, "v_Target"),
    Row(f_Bank, "f_Bank"),                     Row(i_SubState, "i_SubState"),
    Row(i_StateCode, "i_StateCode"),           Row(i_PerchCount, "i_PerchCount"),
    Row(i_PerchSide, "i_PerchSide"),           Row(i_HitCount, "i_HitCount"),
    Row(ao_HitList, "ao_HitList"),             Row(f_FlapFrequency, "f_FlapFrequency"),
    Row(i_Flags, "i_Flags"),                   Row(f_DeathTime, "f_DeathTime"),
    Row(k_PathNetwork, "k_PathNetwork"),       Row(o_HitParticles, "o_HitParticles"),
    Row(o_RepulseParticles, "o_RepulseParticles"), Row(f_WaitMin, "f_WaitMin"),
    Row(o_PerchTrigger, "o_PerchTrigger"),     Row(v_Position, "v_Position"),
    Row(f_WaitMax, "f_WaitMax"),               Row(b_Managed, "b_Managed"),
    Row(f_PathSpeedMin, "f_PathSpeedMin"),     Row(f_GroundTime, "f_GroundTime"),
    Row(f_PathSpeedMax, "f_PathSpeedMax"),     Row(o_SplitTemplate, "o_SplitTemplate"),
    Row(v_Sight, "v_Sight"),                   Row(o_Pelvis, "o_Pelvis"),
    Row(f_AttackSpeedMax, "f_AttackSpeedMax"), Row(f_BrakeDistance, "f_BrakeDistance"),
    Row(b_Engaged, "b_Engaged"),               Row(f_Damage, "f_Damage"),
    Row(b_DissolveOnDeath, "b_DissolveOnDeath"), Row(f_LifeMax, "f_LifeMax"),
    Row(f_AttackSpeedMin, "f_AttackSpeedMin"), Row(o_Sector, "o_Sector"),
};

// Stops the build when a row is missing or an offset is wrong. Moving f_WaitTime from 28 to 32,
// for example, would leave a gap after the first array.
static_assert(birds::Contiguous(kVarTable, kBufferSize), "the rows follow each other without gaps");

using Vars = birds::LayoutVars<kBufferSize>;

/// i_State values.
constexpr int32_t kPerched = 1, kPatrol = 2, kAttack = 3, kHurt = 4, kRemoved = 6;
/// i_SubState values (the combat status the managers read).
constexpr int32_t kFlying = 0, kGrounded = 2, kReacting = 4, kUntouchable = 8, kDead = 64, kTakingOff = 128,
                  kSuspended = 256;
/// i_Flags bit of the time slow.
constexpr int32_t kSlowed = 0x2;
}  // namespace enemy::bird
