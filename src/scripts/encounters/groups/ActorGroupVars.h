#pragma once
// The variables of an encounter group (model Actor_Group, functions
// 0x6c0001xx): the members a spawner announced, the ones recruited to
// engage the hero, the four waiting spots and the four trigger zones. The
// lists are plain words of object references (1 and 2 the main actors).

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"
#include "scripts/enemies/birds/VeshBirdVars.h"

namespace encounters::groups
{
using enemy::Var;
using enemy::VarRow;
using enemy::VarType;
using enemy::Words;

constexpr int32_t kMembers = 10, kSpots = 4, kZones = 4;

inline constexpr Var<VarType::I32> b_Enabled{0};
inline constexpr Var<VarType::Obj> o_Spawner{128};
inline constexpr Words<VarType::Obj> ao_Recruited{136, kMembers};
inline constexpr Var<VarType::I32> i_RecruitedCount{176};
inline constexpr Var<VarType::Vec> v_WaitOffset{180};
inline constexpr Words<VarType::Obj> ao_WaitSlots{196, kSpots};
inline constexpr Var<VarType::I32> i_Capacity{212};
inline constexpr Var<VarType::I32> i_RecruitQuota{216};
inline constexpr Var<VarType::I32> i_MemberCount{220};
inline constexpr Var<VarType::I32> b_GroupMode{224};
inline constexpr Words<VarType::Obj> ao_Members{232, kMembers};
inline constexpr Words<VarType::I32> ai_MemberValues{276, kMembers};
inline constexpr Var<VarType::Obj> o_Hero{316};
inline constexpr Words<VarType::Obj> ao_TriggerZones{324, kZones};
constexpr uint32_t kBufferSize = 340;

inline constexpr VarRow kVarTable[] = {
    enemy::Row(b_Enabled, "b_Enabled"),
    enemy::Row(o_Spawner, "o_Spawner"),
    enemy::Row(ao_Recruited, "ao_Recruited"),
    enemy::Row(i_RecruitedCount, "i_RecruitedCount"),
    enemy::Row(v_WaitOffset, "v_WaitOffset"),
    enemy::Row(ao_WaitSlots, "ao_WaitSlots"),
    enemy::Row(i_Capacity, "i_Capacity"),
    enemy::Row(i_RecruitQuota, "i_RecruitQuota"),
    enemy::Row(i_MemberCount, "i_MemberCount"),
    enemy::Row(b_GroupMode, "b_GroupMode"),
    enemy::Row(ao_Members, "ao_Members"),
    enemy::Row(ai_MemberValues, "ai_MemberValues"),
    enemy::Row(o_Hero, "o_Hero"),
    enemy::Row(ao_TriggerZones, "ao_TriggerZones"),
};
static_assert(enemy::RowEnd(kVarTable[2]) == i_RecruitedCount.offset &&
              enemy::RowEnd(kVarTable[5]) == i_Capacity.offset && enemy::RowEnd(kVarTable[11]) == o_Hero.offset &&
              enemy::RowEnd(kVarTable[13]) == kBufferSize);

/// The member's variables the group writes and reads, named as the member's
/// own block (the flying creature's) names them: the group's numbered words
/// 52, 72, 76, 388, 392 and 404 are o_Owner, i_State, f_Life,
/// b_DissolveOnDeath, f_LifeMax and o_Sector in the member's order (its
/// block lists only the fields its functions use, so its packed positions
/// differ from those numbers).
namespace member
{
using enemy::bird::b_DissolveOnDeath;
using enemy::bird::f_Life;
using enemy::bird::f_LifeMax;
using enemy::bird::i_State;
using enemy::bird::o_Sector;
}  // namespace member

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::groups
