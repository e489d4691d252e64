#pragma once
// The trap's variables (model IO_Traps): their byte offsets in its 260-byte
// variable block, shared with its variables file and saved games. Object
// words are the runtime's 32-bit references (0 none, 1 and 2 the main
// actors, else a handle), never addresses.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace objects::trap
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

constexpr uint32_t kBufferSize = 260;
constexpr int32_t kVictims = 2, kLinked = 3;

/// Wanted state of the hit zone (1 armed); the follower applies it.
inline constexpr Var<VarType::I32> mb_HitZoneOn{0};
/// When a kind-1 active phase began.
inline constexpr Var<VarType::F32> mf_KindTime{4};
inline constexpr Var<VarType::I32> mi_Clear8{8};
/// Rest position plus the travel along the sight.
inline constexpr Var<VarType::Vec> mv_SlidePos{12};
/// When each victim slot was filled.
inline constexpr Arr<VarType::F32> maf_VictimTime{24, kVictims};
inline constexpr Words<VarType::Obj> mao_Victim{40, kVictims};
/// Cycle state 0 to 9.
inline constexpr Var<VarType::I32> mi_State{48};
/// Start requests to run again after the current cycle.
inline constexpr Var<VarType::I32> mi_Retrigger{52};
/// Stamp of the current state (0: not yet stamped in state 6).
inline constexpr Var<VarType::F32> mf_StateTime{56};
inline constexpr Var<VarType::F32> mf_TravelTarget{68};
inline constexpr Var<VarType::F32> mf_Travel{72};
inline constexpr Var<VarType::I32> mb_StopRequested{76};
inline constexpr Var<VarType::I32> mi_StopCount{80};
/// Multiplier of animation player 0's frequency, moving toward mf_SpeedTarget.
inline constexpr Var<VarType::F32> mf_SpeedFactor{84};
inline constexpr Var<VarType::F32> mf_BaseFrequency{88};
inline constexpr Var<VarType::F32> mf_SpeedTarget{92};
/// The actor that started the trap (the hero when none was given).
inline constexpr Var<VarType::Obj> mo_TriggerActor{96};
inline constexpr Var<VarType::Vec> mv_RestSight{100};
/// Wanted state of the type-15 modifiers and particle objects (1 off).
inline constexpr Var<VarType::I32> mb_FxOff{112};
inline constexpr Var<VarType::Vec> mv_RestPos{116};
/// Value 4 of the hurt message of kinds 3 and 8.
inline constexpr Var<VarType::I32> mi_HitVariant{128};
inline constexpr Var<VarType::F32> mf_TravelSpeed{132};
inline constexpr Var<VarType::I32> mi_HurtSide{136};
inline constexpr Var<VarType::I32> mi_HurtType{140};
/// The weapon on bone channel 10 at 148, the one on channel 20 at 156.
inline constexpr Words<VarType::Obj> mao_Linked{148, kLinked};
inline constexpr Var<VarType::I32> mb_Trace{160};
inline constexpr Var<VarType::I32> mi_Kind{164};
inline constexpr Var<VarType::I32> mb_GrabVictims{168};
inline constexpr Var<VarType::F32> mf_RehitDelay{172};
inline constexpr Var<VarType::Obj> mo_Fx1{176};
inline constexpr Var<VarType::F32> mf_EndDelay{180};
inline constexpr Var<VarType::Obj> mo_Fx2{184};
inline constexpr Var<VarType::I32> mb_FxOffApplied{188};
inline constexpr Var<VarType::I32> mb_AutoStart{192};
inline constexpr Var<VarType::I32> mb_StartAction{196};
inline constexpr Var<VarType::F32> mf_ActiveSpeed{200};
inline constexpr Var<VarType::Obj> mo_Fx3{204};
inline constexpr Var<VarType::F32> mf_ActiveDelay{212};
inline constexpr Var<VarType::F32> mf_StartDelay{216};
/// BladeWall side A; other kinds: loop action 0x80000005.
inline constexpr Var<VarType::I32> mb_SideA{220};
inline constexpr Var<VarType::F32> mf_RearmDelay{224};
inline constexpr Var<VarType::I32> mb_HitZoneApplied{232};
/// Factory key of the run state; -1 none.
inline constexpr Var<VarType::I32> mk_owner{236};
inline constexpr Var<VarType::I32> mi_FrameCount{240};
inline constexpr Var<VarType::I32> mb_EndAction{244};
inline constexpr Var<VarType::F32> mf_TravelDistance{248};
/// BladeWall side B; other kinds: play action 0x80000004.
inline constexpr Var<VarType::I32> mb_SideB{252};
inline constexpr Var<VarType::F32> mf_RepeatPause{256};

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mb_HitZoneOn, "mb_HitZoneOn"),
    Row(mf_KindTime, "mf_KindTime"),
    Row(mi_Clear8, "mi_Clear8"),
    Row(mv_SlidePos, "mv_SlidePos"),
    Row(maf_VictimTime, "maf_VictimTime"),
    Row(mao_Victim, "mao_Victim"),
    Row(mi_State, "mi_State"),
    Row(mi_Retrigger, "mi_Retrigger"),
    Row(mf_StateTime, "mf_StateTime"),
    Row(mf_TravelTarget, "mf_TravelTarget"),
    Row(mf_Travel, "mf_Travel"),
    Row(mb_StopRequested, "mb_StopRequested"),
    Row(mi_StopCount, "mi_StopCount"),
    Row(mf_SpeedFactor, "mf_SpeedFactor"),
    Row(mf_BaseFrequency, "mf_BaseFrequency"),
    Row(mf_SpeedTarget, "mf_SpeedTarget"),
    Row(mo_TriggerActor, "mo_TriggerActor"),
    Row(mv_RestSight, "mv_RestSight"),
    Row(mb_FxOff, "mb_FxOff"),
    Row(mv_RestPos, "mv_RestPos"),
    Row(mi_HitVariant, "mi_HitVariant"),
    Row(mf_TravelSpeed, "mf_TravelSpeed"),
    Row(mi_HurtSide, "mi_HurtSide"),
    Row(mi_HurtType, "mi_HurtType"),
    Row(mao_Linked, "mao_Linked"),
    Row(mb_Trace, "mb_Trace"),
    Row(mi_Kind, "mi_Kind"),
    Row(mb_GrabVictims, "mb_GrabVictims"),
    Row(mf_RehitDelay, "mf_RehitDelay"),
    Row(mo_Fx1, "mo_Fx1"),
    Row(mf_EndDelay, "mf_EndDelay"),
    Row(mo_Fx2, "mo_Fx2"),
    Row(mb_FxOffApplied, "mb_FxOffApplied"),
    Row(mb_AutoStart, "mb_AutoStart"),
    Row(mb_StartAction, "mb_StartAction"),
    Row(mf_ActiveSpeed, "mf_ActiveSpeed"),
    Row(mo_Fx3, "mo_Fx3"),
    Row(mf_ActiveDelay, "mf_ActiveDelay"),
    Row(mf_StartDelay, "mf_StartDelay"),
    Row(mb_SideA, "mb_SideA"),
    Row(mf_RearmDelay, "mf_RearmDelay"),
    Row(mb_HitZoneApplied, "mb_HitZoneApplied"),
    Row(mk_owner, "mk_owner"),
    Row(mi_FrameCount, "mi_FrameCount"),
    Row(mb_EndAction, "mb_EndAction"),
    Row(mf_TravelDistance, "mf_TravelDistance"),
    Row(mb_SideB, "mb_SideB"),
    Row(mf_RepeatPause, "mf_RepeatPause"),
};
static_assert(maf_VictimTime.offset + 4 == 28 && mao_Victim.offset == 40, "victim times at 28 and 32");

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::trap
