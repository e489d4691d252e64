/*
 * Lays out one 184-byte block as compile-time constants that pair a value type with a byte offset.
 * Code reaches a value by handing one of these constants to the Vars accessor at the end, which is
 * sized by kBufferSize. The row table lists the same constants with their names, and the assertion
 * after it ties the rows and the size together at build time. A field that is added, moved or
 * resized therefore needs its offset, the offsets behind it, its row and the size changed
 * together.
 */
#pragma once
// The projectile's variables (model Projectile, key 0x32000f85): its block in
// the model's order without gaps. Content fields come from the instance
// data, launch fields from the launch messages. Object references are the
// runtime's 32-bit handles (0 none, 1 and 2 the main actors); the bone
// numbers are two plain words each.

#include <cstdint>

#include "scripts/enemies/birds/BirdsVars.h"

namespace enemy::projectile
{
inline constexpr Var<VarType::Obj> o_TargetObject{0};
inline constexpr Var<VarType::F32> f_LaunchTime{4};
inline constexpr Var<VarType::I32> i_LaunchFlags{8};
// A vector takes three words, so the next field begins 12 bytes further on: 12 + 12 = 24 for
// f_Distance.
inline constexpr Var<VarType::Vec> v_ControlPoint{12};
inline constexpr Var<VarType::F32> f_Distance{24};
inline constexpr Var<VarType::F32> f_Travelled{28};
inline constexpr Var<VarType::Vec> v_Start{32};
// A yes/no value fills a whole 32-bit word like the integers, which puts f_ImpactTime at 44 + 4 =
// 48.
inline constexpr Var<VarType::I32> b_FromActor{44};
inline constexpr Var<VarType::F32> f_ImpactTime{48};
inline constexpr Var<VarType::Vec> v_TargetPoint{52};
inline constexpr Var<VarType::F32> f_Speed{64};
inline constexpr Var<VarType::Vec> v_PrevPosition{68};
inline constexpr Var<VarType::Obj> o_Thrower{80};
inline constexpr Var<VarType::Obj> o_ImpactParticles{84};
// The pair has no extra word in front or behind: 88 + 2 * 4 = 96, where f_FallDistance begins.
inline constexpr Words<VarType::I32> ai_MeshBones{88, 2};
inline constexpr Var<VarType::F32> f_FallDistance{96};
inline constexpr Var<VarType::F32> f_Damage{100};
inline constexpr Words<VarType::I32> ai_TrailBones{104, 2};
inline constexpr Var<VarType::F32> f_MaxRange{112};
inline constexpr Var<VarType::F32> f_SpreadMin{116};
inline constexpr Var<VarType::F32> f_ArcHeight{120};
inline constexpr Var<VarType::F32> f_SpreadMax{124};
inline constexpr Var<VarType::I32> b_Trail{128};
inline constexpr Var<VarType::I32> i_SoundKind{132};
inline constexpr Var<VarType::F32> f_Gravity{136};
inline constexpr Var<VarType::Vec> v_TargetOffset{140};
inline constexpr Var<VarType::I32> k_ImpactSound{152};
inline constexpr Var<VarType::I32> i_LaunchType{156};
inline constexpr Var<VarType::F32> f_LaunchSpeed{160};
inline constexpr Var<VarType::I32> b_ShatterOnHit{164};
inline constexpr Var<VarType::I32> k_LaunchSound{168};
inline constexpr Var<VarType::I32> b_ShakeCamera{172};
inline constexpr Var<VarType::Obj> o_LaunchParticles{176};
inline constexpr Var<VarType::I32> k_ImpactSound2{180};
// The end of the last field, 180 + 4.
constexpr uint32_t kBufferSize = 184;

// The rows must stand in offset order, since each one has to begin where the row before it ends.
inline constexpr VarRow kVarTable[] = {
    Row(o_TargetObject, "o_TargetObject"),   Row(f_LaunchTime, "f_LaunchTime"),
    Row(i_LaunchFlags, "i_LaunchFlags"),     Row(v_ControlPoint, "v_ControlPoint"),
    Row(f_Distance, "f_Distance"),           Row(f_Travelled, "f_Travelled"),
    Row(v_Start, "v_Start"),                 Row(b_FromActor, "b_FromActor"),
    Row(f_ImpactTime, "f_ImpactTime"),       Row(v_TargetPoint, "v_TargetPoint"),
    Row(f_Speed, "f_Speed"),                 Row(v_PrevPosition, "v_PrevPosition"),
    Row(o_Thrower, "o_Thrower"),             Row(o_ImpactParticles, "o_ImpactParticles"),
    Row(ai_MeshBones, "ai_MeshBones"),       Row(f_FallDistance, "f_FallDistance"),
    Row(f_Damage, "f_Damage"),               Row(ai_TrailBones, "ai_TrailBones"),
    Row(f_MaxRange, "f_MaxRange"),           Row(f_SpreadMin, "f_SpreadMin"),
    Row(f_ArcHeight, "f_ArcHeight"),         Row(f_SpreadMax, "f_SpreadMax"),
    Row(b_Trail, "b_Trail"),                 Row(i_SoundKind, "i_SoundKind"),
    Row(f_Gravity, "f_Gravity"),             Row(v_TargetOffset, "v_TargetOffset"),
    Row(k_ImpactSound, "k_ImpactSound"),     Row(i_LaunchType, "i_LaunchType"),
    Row(f_LaunchSpeed, "f_LaunchSpeed"),     Row(b_ShatterOnHit, "b_ShatterOnHit"),
    Row(k_LaunchSound, "k_LaunchSound"),     Row(b_ShakeCamera, "b_ShakeCamera"),
    Row(o_LaunchParticles, "o_LaunchParticles"), Row(k_ImpactSound2, "k_ImpactSound2"),
};

// Stops the build when an offset, a type or a row no longer agrees with its neighbours; for
// example v_Start at 32 is 12 bytes long, so b_FromActor has to be at 44.
static_assert(birds::Contiguous(kVarTable, kBufferSize), "the rows follow each other without gaps");

using Vars = birds::LayoutVars<kBufferSize>;
}  // namespace enemy::projectile
