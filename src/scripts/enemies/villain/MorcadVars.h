#pragma once
// The villain's variables (model Morcad) that his procedures, set-up and ending use,
// by byte offset and type. The combat status at byte 28 is part of the
// interface: the camera zones' scripts ask the same word of their zones. The
// words before it and between the rows below are the villain's phases' (the
// layout leaves them to fillers).

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::villain
{
inline constexpr Var<VarType::I32> b_ReactRequestA{20};
inline constexpr Var<VarType::I32> b_CopyEngaged{24};
inline constexpr Var<VarType::I32> i_CombatStatus{28};
inline constexpr Var<VarType::I32> b_ReactRequestC{32};
inline constexpr Var<VarType::Obj> o_Copy{36};
inline constexpr Var<VarType::I32> b_HeroSpeaking{40};
inline constexpr Var<VarType::I32> b_TauntPending{44};
inline constexpr Var<VarType::I32> b_Defeated{48};
inline constexpr Var<VarType::I32> b_ReactRequestB{52};
inline constexpr Var<VarType::I32> b_CopyDefeated{56};
inline constexpr Var<VarType::I32> i_Step{60};
inline constexpr Var<VarType::I32> b_Vulnerable{64};
inline constexpr Var<VarType::Obj> o_MatObjectA{68};
inline constexpr Var<VarType::Obj> o_FxObject1{72};
inline constexpr Var<VarType::Obj> o_FxObject2{76};
inline constexpr Var<VarType::Obj> o_FxObject3{80};
inline constexpr Var<VarType::Obj> o_FxObject4{84};
inline constexpr Var<VarType::Obj> o_FxObject5{88};
inline constexpr Var<VarType::Obj> o_FxObject6{92};
inline constexpr Var<VarType::Obj> o_FxObject7{96};
inline constexpr Var<VarType::Obj> o_FxObject8{100};
inline constexpr Var<VarType::Obj> o_FxObject9{104};
inline constexpr Var<VarType::Obj> o_FxObject10{108};
inline constexpr Var<VarType::Obj> o_FxObject11{112};
inline constexpr Var<VarType::Obj> o_FxObject12{116};
inline constexpr Var<VarType::Obj> o_FxObject13{120};
inline constexpr Var<VarType::Obj> o_FxObject14{124};
inline constexpr Var<VarType::Obj> o_FxObject15{128};
inline constexpr Var<VarType::Obj> o_FxObject16{132};
inline constexpr Var<VarType::Obj> o_Prop{136};
inline constexpr Var<VarType::Obj> o_HeadBone{140};
inline constexpr Var<VarType::I32> i_Phase{144};
inline constexpr Var<VarType::I32> b_FadeTrigger{148};
inline constexpr Var<VarType::I32> b_FxHitGlow{152};
inline constexpr Var<VarType::Obj> o_BoneA{156};
inline constexpr Var<VarType::Vec> v_BoneAPos{160};
inline constexpr Var<VarType::I32> b_ClashSparkTrigger{172};
inline constexpr Var<VarType::I32> i_FadeStep{176};
inline constexpr Var<VarType::Obj> o_Staff{180};
inline constexpr Var<VarType::Obj> o_MatObjectB{184};
inline constexpr Var<VarType::Obj> o_Speaker{188};
inline constexpr Var<VarType::Obj> o_EndReceiver{192};
inline constexpr Var<VarType::I32> i_FxHitGlowStep{196};
inline constexpr Var<VarType::Obj> o_MatObjectC{200};
inline constexpr Var<VarType::F32> f_BoneSpan{204};
inline constexpr Var<VarType::I32> b_ClashSparkGuard{208};
inline constexpr Var<VarType::Obj> o_Hero{212};
inline constexpr Var<VarType::Obj> o_EndingObject{216};
inline constexpr Var<VarType::Obj> o_BoneB{220};
inline constexpr Var<VarType::Vec> v_BoneBPos{224};
constexpr uint32_t kBufferSize = 236;

inline constexpr VarRow kVarTable[] = {
    Row(b_ReactRequestA, "b_ReactRequestA"),
    Row(b_CopyEngaged, "b_CopyEngaged"),
    Row(i_CombatStatus, "i_CombatStatus"),
    Row(b_ReactRequestC, "b_ReactRequestC"),
    Row(o_Copy, "o_Copy"),
    Row(b_HeroSpeaking, "b_HeroSpeaking"),
    Row(b_TauntPending, "b_TauntPending"),
    Row(b_Defeated, "b_Defeated"),
    Row(b_ReactRequestB, "b_ReactRequestB"),
    Row(b_CopyDefeated, "b_CopyDefeated"),
    Row(i_Step, "i_Step"),
    Row(b_Vulnerable, "b_Vulnerable"),
    Row(o_MatObjectA, "o_MatObjectA"),
    Row(o_FxObject1, "o_FxObject1"),
    Row(o_FxObject2, "o_FxObject2"),
    Row(o_FxObject3, "o_FxObject3"),
    Row(o_FxObject4, "o_FxObject4"),
    Row(o_FxObject5, "o_FxObject5"),
    Row(o_FxObject6, "o_FxObject6"),
    Row(o_FxObject7, "o_FxObject7"),
    Row(o_FxObject8, "o_FxObject8"),
    Row(o_FxObject9, "o_FxObject9"),
    Row(o_FxObject10, "o_FxObject10"),
    Row(o_FxObject11, "o_FxObject11"),
    Row(o_FxObject12, "o_FxObject12"),
    Row(o_FxObject13, "o_FxObject13"),
    Row(o_FxObject14, "o_FxObject14"),
    Row(o_FxObject15, "o_FxObject15"),
    Row(o_FxObject16, "o_FxObject16"),
    Row(o_Prop, "o_Prop"),
    Row(o_HeadBone, "o_HeadBone"),
    Row(i_Phase, "i_Phase"),
    Row(b_FadeTrigger, "b_FadeTrigger"),
    Row(b_FxHitGlow, "b_FxHitGlow"),
    Row(o_BoneA, "o_BoneA"),
    Row(v_BoneAPos, "v_BoneAPos"),
    Row(b_ClashSparkTrigger, "b_ClashSparkTrigger"),
    Row(i_FadeStep, "i_FadeStep"),
    Row(o_Staff, "o_Staff"),
    Row(o_MatObjectB, "o_MatObjectB"),
    Row(o_Speaker, "o_Speaker"),
    Row(o_EndReceiver, "o_EndReceiver"),
    Row(i_FxHitGlowStep, "i_FxHitGlowStep"),
    Row(o_MatObjectC, "o_MatObjectC"),
    Row(f_BoneSpan, "f_BoneSpan"),
    Row(b_ClashSparkGuard, "b_ClashSparkGuard"),
    Row(o_Hero, "o_Hero"),
    Row(o_EndingObject, "o_EndingObject"),
    Row(o_BoneB, "o_BoneB"),
    Row(v_BoneBPos, "v_BoneBPos"),
};
static_assert(RowsArePacked(kVarTable, b_ReactRequestA.offset, kBufferSize), "villain variable layout");

/// Typed access to the villain's live variables.
class Vars : public VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};

/// Checks the instance's model descriptor against kVarTable once per load
/// generation and model (fatal, naming the variable).
void CheckModelVars(const AI_tdst_Instance* instance);
}  // namespace enemy::villain
