/*
 * Describes the villain's block of script variables as typed constants, each pairing a byte offset
 * with a type, so that the scripts read and write the live block through Vars instead of raw
 * pointers. The same offsets appear a second time in kVarTable together with their names, and the
 * compiler checks that this table is packed from byte 0 to kBufferSize. Procedures, tracks and
 * effects share no other state here: one side raises a flag or resets a step in the block, and
 * another picks it up later. A new or resized variable therefore means changing the constant, its
 * row, all later offsets and the size together.
 */
#pragma once
// The villain's variables (model Morcad), by byte offset and type, in block
// order without gaps (int, float and object reference 4 bytes, vector 12;
// ao_Anchors is an AI array of 4 objects, the af_ rows 5 plain floats). The
// combat status at byte 28 is part of the interface: the camera zones'
// scripts ask the same word of their zones.
//
// The effect track's slots: each has a trigger (b_Fx..., 0 off) and either
// a step (i_Fx...Step: 0 start, 1 rise, 2 top, 3 hold, 4 fall, 5 end, 100
// done) or a one-shot guard (i_Fx...Guard: 0 armed, 100 fired). The ramps
// keep their values and per-second rates in the af_ rows (glow parameters
// 0, 3, 10 and a fourth value, then the progress or layer value) and the
// shared layer values V0 and V1 of the material objects.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::villain
{
inline constexpr Var<VarType::I32> i_HitCount{0};
// A vector takes 12 bytes, 4 to 15 here, which is why the next variable starts at 16.
inline constexpr Var<VarType::Vec> v_Sight{4};
inline constexpr Var<VarType::F32> f_VulnerableStart{16};
// Raised by Morcad_fnv_NotifyAttack. Requests A, B and C are separate words, so reports of
// different kinds do not overwrite each other, while two of the same kind merge into one.
inline constexpr Var<VarType::I32> b_ReactRequestA{20};
// Set by Morcad_fnv_OnWeaponHit on each weapon hit, whether or not a taunt is waiting.
inline constexpr Var<VarType::I32> b_CopyEngaged{24};
// Morcad_fni_GetCombatStatus reads this offset from objects of other models too, so moving it
// would break them even if the villain's own code still worked.
inline constexpr Var<VarType::I32> i_CombatStatus{28};
// Raised by Morcad_fnv_NotifyCopyHurt, which also restarts the hit glow.
inline constexpr Var<VarType::I32> b_ReactRequestC{32};
inline constexpr Var<VarType::Obj> o_Copy{36};
inline constexpr Var<VarType::F32> f_VulnerableTime{40};
inline constexpr Var<VarType::Vec> v_CopySight{44};
inline constexpr Var<VarType::I32> b_HeroSpeaking{56};
// Consumed by the next weapon hit: Morcad_fnv_OnWeaponHit clears it and plays the taunt, so
// raising it once gives one line.
inline constexpr Var<VarType::I32> b_TauntPending{60};
inline constexpr Var<VarType::Vec> v_HeroSight{64};
// The ending track stays in its step 0 until this is non-zero.
inline constexpr Var<VarType::I32> b_Defeated{76};
// Raised by Morcad_fnv_NotifyStrike.
inline constexpr Var<VarType::I32> b_ReactRequestB{80};
inline constexpr Var<VarType::Vec> v_Position{84};
inline constexpr Var<VarType::F32> f_TauntDelay{96};
inline constexpr Var<VarType::F32> f_TauntStart{100};
inline constexpr Var<VarType::Vec> v_CopyPosition{104};
inline constexpr Var<VarType::Vec> v_HeroPosition{116};
// Set by Morcad_fnv_OnCopyDeath after the hero has been told to forget the copy.
inline constexpr Var<VarType::I32> b_CopyDefeated{128};
inline constexpr Var<VarType::I32> b_ReactionDone{132};
inline constexpr Var<VarType::I32> b_Introduced{136};
// Progress inside the current phase. The ending track counts it 0, 1, 2 and puts it back to 0 when
// it moves i_Phase on, so the next phase starts from a known step.
inline constexpr Var<VarType::I32> i_Step{140};
inline constexpr Var<VarType::I32> b_AwaitingCopy{144};
// Morcad_Deactivate clears this after switching the villain off.
inline constexpr Var<VarType::I32> b_Vulnerable{148};
inline constexpr Var<VarType::I32> i_CinematicEndCount{152};
// Takes 20 bytes, 156 to 175: the four references need 16, and the AI array uses 4 more. Counting
// only the references would put every later offset 4 too low.
inline constexpr Arr<VarType::Obj> ao_Anchors{156, 4};
// Material objects A, B and C lie apart in the block, at 176, 308 and 340, but
// Morcad_fnv_ResetMaterials resets them together.
inline constexpr Var<VarType::Obj> o_MatObjectA{176};
// The sixteen effect references follow one another from 180 to 240 in steps of 4.
// Morcad_fnv_SetupEffects fills them through kFxVars, in the same order as its key table.
inline constexpr Var<VarType::Obj> o_FxObject1{180};
inline constexpr Var<VarType::Obj> o_FxObject2{184};
inline constexpr Var<VarType::Obj> o_FxObject3{188};
inline constexpr Var<VarType::Obj> o_FxObject4{192};
inline constexpr Var<VarType::Obj> o_FxObject5{196};
inline constexpr Var<VarType::Obj> o_FxObject6{200};
inline constexpr Var<VarType::Obj> o_FxObject7{204};
inline constexpr Var<VarType::Obj> o_FxObject8{208};
inline constexpr Var<VarType::Obj> o_FxObject9{212};
inline constexpr Var<VarType::Obj> o_FxObject10{216};
inline constexpr Var<VarType::Obj> o_FxObject11{220};
inline constexpr Var<VarType::Obj> o_FxObject12{224};
inline constexpr Var<VarType::Obj> o_FxObject13{228};
inline constexpr Var<VarType::Obj> o_FxObject14{232};
inline constexpr Var<VarType::Obj> o_FxObject15{236};
inline constexpr Var<VarType::Obj> o_FxObject16{240};
// Switched on and off with the villain, but only while o_Staff is set: without a staff the prop is
// left alone.
inline constexpr Var<VarType::Obj> o_Prop{244};
// Bone 3 of the villain, stored by Morcad_fnv_SetupEffects.
inline constexpr Var<VarType::Obj> o_HeadBone{248};
// Phase 7 is the ending; its track sets 8 when it has finished.
inline constexpr Var<VarType::I32> i_Phase{252};
inline constexpr Var<VarType::I32> i_CopyCount{256};
inline constexpr Var<VarType::Obj> o_SpeakerBone{260};
// Works with i_FadeStep, which lies apart at 292. Setting the trigger to 1 and the step to 0
// starts the fade from its beginning.
inline constexpr Var<VarType::I32> b_FadeTrigger{264};
// Its step is i_FxHitGlowStep at 328, not the next word. Raising only the trigger would leave the
// step where the last glow stopped.
inline constexpr Var<VarType::I32> b_FxHitGlow{268};
// Bone 50, while o_BoneB is bone 40; the matching position vectors are taken during the effect
// set-up.
inline constexpr Var<VarType::Obj> o_BoneA{272};
inline constexpr Var<VarType::Vec> v_BoneAPos{276};
// Its guard is b_ClashSparkGuard at 348, which must be 0 for the spark to fire again.
inline constexpr Var<VarType::I32> b_ClashSparkTrigger{288};
inline constexpr Var<VarType::I32> i_FadeStep{292};
inline constexpr Var<VarType::Obj> o_CopySpawnPoint{296};
// Also decides whether the prop is switched, see SwitchCarried.
inline constexpr Var<VarType::Obj> o_Staff{300};
inline constexpr Var<VarType::Obj> o_Bone10{304};
inline constexpr Var<VarType::Obj> o_MatObjectB{308};
// Fetched by key in Morcad_Init; Morcad_fnv_OnCopyDeath takes its alert back.
inline constexpr Var<VarType::Obj> o_Speaker{312};
inline constexpr Var<VarType::Obj> o_DefeatReceiver{316};
inline constexpr Var<VarType::I32> k_Phase4Sound{320};
// Gets message 110 from step 1 of the ending track; may be empty.
inline constexpr Var<VarType::Obj> o_EndReceiver{324};
inline constexpr Var<VarType::I32> i_FxHitGlowStep{328};
inline constexpr Var<VarType::Obj> o_FollowerA{332};
inline constexpr Var<VarType::Obj> o_FollowerB{336};
inline constexpr Var<VarType::Obj> o_MatObjectC{340};
// Distance between v_BoneAPos and v_BoneBPos as computed by the effect set-up. Writing new
// positions does not update it.
inline constexpr Var<VarType::F32> f_BoneSpan{344};
inline constexpr Var<VarType::I32> b_ClashSparkGuard{348};
// Main actor 0, looked up once in Morcad_Init; may be empty, so procedures test it before use.
inline constexpr Var<VarType::Obj> o_Hero{352};
inline constexpr Var<VarType::Obj> o_Bone30{356};
inline constexpr Var<VarType::Obj> o_CopyTemplate{360};
inline constexpr Var<VarType::Obj> o_DefeatHideA{364};
inline constexpr Var<VarType::Obj> o_DefeatHideB{368};
// Kept hidden from the initialisation on; stored even when the key finds no object.
inline constexpr Var<VarType::Obj> o_EndingObject{372};
inline constexpr Var<VarType::Obj> o_BoneB{376};
inline constexpr Var<VarType::Vec> v_BoneBPos{380};
// From here to i_FxSpeakerGuard each trigger is directly followed by its own step or guard, for
// example 392 and 396, unlike the fade, hit glow and clash pairs above.
inline constexpr Var<VarType::I32> b_FxCommand1{392};
inline constexpr Var<VarType::I32> i_FxCommand1Guard{396};
inline constexpr Var<VarType::I32> b_FxCommand2{400};
inline constexpr Var<VarType::I32> i_FxCommand2Step{404};
inline constexpr Var<VarType::I32> b_FxCommand3{408};
inline constexpr Var<VarType::I32> i_FxCommand3Step{412};
inline constexpr Var<VarType::I32> b_FxCommand6{416};
inline constexpr Var<VarType::I32> i_FxCommand6Guard{420};
inline constexpr Var<VarType::I32> b_FxShowCopy{424};
inline constexpr Var<VarType::I32> i_FxShowCopyStep{428};
inline constexpr Var<VarType::I32> b_FxShield{432};
inline constexpr Var<VarType::I32> i_FxShieldGuard{436};
inline constexpr Var<VarType::I32> b_FxVulnerable{440};
inline constexpr Var<VarType::I32> i_FxVulnerableGuard{444};
inline constexpr Var<VarType::I32> b_FxPhase{448};
inline constexpr Var<VarType::I32> i_FxPhaseGuard{452};
inline constexpr Var<VarType::I32> b_FxSpeaker{456};
inline constexpr Var<VarType::I32> i_FxSpeakerGuard{460};
inline constexpr Var<VarType::Obj> o_BurstAnchor{464};
inline constexpr Var<VarType::I32> k_ClashSound{468};
inline constexpr Var<VarType::I32> k_FlameOnSound{472};
inline constexpr Var<VarType::I32> k_FlameOffSound{476};
// Entry n changes at the rate in entry n of the row after it: the progress value, entry 4, is at
// 496 and its rate at 516. These rows are plain floats, so 5 entries take exactly 20 bytes,
// without the extra word of an AI array.
inline constexpr Words<VarType::F32> af_HeadGlow{480, 5};
inline constexpr Words<VarType::F32> af_HeadGlowRate{500, 5};
inline constexpr Var<VarType::F32> f_HeadGlowHold{520};
inline constexpr Words<VarType::F32> af_CopyGlow{524, 5};
inline constexpr Words<VarType::F32> af_CopyGlowRate{544, 5};
inline constexpr Var<VarType::F32> f_CopyGlowHold{564};
inline constexpr Words<VarType::F32> af_HitGlow{568, 5};
inline constexpr Words<VarType::F32> af_HitGlowRate{588, 5};
inline constexpr Var<VarType::F32> f_HitGlowHold{608};
inline constexpr Var<VarType::F32> f_LayerV0{612};
inline constexpr Var<VarType::F32> f_LayerV1{616};
inline constexpr Var<VarType::F32> f_FadeRate{620};
// End of the last variable: f_FadeRate at 620 plus its 4 bytes.
constexpr uint32_t kBufferSize = 624;

// Rows must stand in offset order without gaps, since the packing check below walks from the first
// offset to the buffer size. The names identify a variable when the model check fails.
inline constexpr VarRow kVarTable[] = {
    Row(i_HitCount, "i_HitCount"),
    Row(v_Sight, "v_Sight"),
    Row(f_VulnerableStart, "f_VulnerableStart"),
    Row(b_ReactRequestA, "b_ReactRequestA"),
    Row(b_CopyEngaged, "b_CopyEngaged"),
    Row(i_CombatStatus, "i_CombatStatus"),
    Row(b_ReactRequestC, "b_ReactRequestC"),
    Row(o_Copy, "o_Copy"),
    Row(f_VulnerableTime, "f_VulnerableTime"),
    Row(v_CopySight, "v_CopySight"),
    Row(b_HeroSpeaking, "b_HeroSpeaking"),
    Row(b_TauntPending, "b_TauntPending"),
    Row(v_HeroSight, "v_HeroSight"),
    Row(b_Defeated, "b_Defeated"),
    Row(b_ReactRequestB, "b_ReactRequestB"),
    Row(v_Position, "v_Position"),
    Row(f_TauntDelay, "f_TauntDelay"),
    Row(f_TauntStart, "f_TauntStart"),
    Row(v_CopyPosition, "v_CopyPosition"),
    Row(v_HeroPosition, "v_HeroPosition"),
    Row(b_CopyDefeated, "b_CopyDefeated"),
    Row(b_ReactionDone, "b_ReactionDone"),
    Row(b_Introduced, "b_Introduced"),
    Row(i_Step, "i_Step"),
    Row(b_AwaitingCopy, "b_AwaitingCopy"),
    Row(b_Vulnerable, "b_Vulnerable"),
    Row(i_CinematicEndCount, "i_CinematicEndCount"),
    Row(ao_Anchors, "ao_Anchors"),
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
    Row(i_CopyCount, "i_CopyCount"),
    Row(o_SpeakerBone, "o_SpeakerBone"),
    Row(b_FadeTrigger, "b_FadeTrigger"),
    Row(b_FxHitGlow, "b_FxHitGlow"),
    Row(o_BoneA, "o_BoneA"),
    Row(v_BoneAPos, "v_BoneAPos"),
    Row(b_ClashSparkTrigger, "b_ClashSparkTrigger"),
    Row(i_FadeStep, "i_FadeStep"),
    Row(o_CopySpawnPoint, "o_CopySpawnPoint"),
    Row(o_Staff, "o_Staff"),
    Row(o_Bone10, "o_Bone10"),
    Row(o_MatObjectB, "o_MatObjectB"),
    Row(o_Speaker, "o_Speaker"),
    Row(o_DefeatReceiver, "o_DefeatReceiver"),
    Row(k_Phase4Sound, "k_Phase4Sound"),
    Row(o_EndReceiver, "o_EndReceiver"),
    Row(i_FxHitGlowStep, "i_FxHitGlowStep"),
    Row(o_FollowerA, "o_FollowerA"),
    Row(o_FollowerB, "o_FollowerB"),
    Row(o_MatObjectC, "o_MatObjectC"),
    Row(f_BoneSpan, "f_BoneSpan"),
    Row(b_ClashSparkGuard, "b_ClashSparkGuard"),
    Row(o_Hero, "o_Hero"),
    Row(o_Bone30, "o_Bone30"),
    Row(o_CopyTemplate, "o_CopyTemplate"),
    Row(o_DefeatHideA, "o_DefeatHideA"),
    Row(o_DefeatHideB, "o_DefeatHideB"),
    Row(o_EndingObject, "o_EndingObject"),
    Row(o_BoneB, "o_BoneB"),
    Row(v_BoneBPos, "v_BoneBPos"),
    Row(b_FxCommand1, "b_FxCommand1"),
    Row(i_FxCommand1Guard, "i_FxCommand1Guard"),
    Row(b_FxCommand2, "b_FxCommand2"),
    Row(i_FxCommand2Step, "i_FxCommand2Step"),
    Row(b_FxCommand3, "b_FxCommand3"),
    Row(i_FxCommand3Step, "i_FxCommand3Step"),
    Row(b_FxCommand6, "b_FxCommand6"),
    Row(i_FxCommand6Guard, "i_FxCommand6Guard"),
    Row(b_FxShowCopy, "b_FxShowCopy"),
    Row(i_FxShowCopyStep, "i_FxShowCopyStep"),
    Row(b_FxShield, "b_FxShield"),
    Row(i_FxShieldGuard, "i_FxShieldGuard"),
    Row(b_FxVulnerable, "b_FxVulnerable"),
    Row(i_FxVulnerableGuard, "i_FxVulnerableGuard"),
    Row(b_FxPhase, "b_FxPhase"),
    Row(i_FxPhaseGuard, "i_FxPhaseGuard"),
    Row(b_FxSpeaker, "b_FxSpeaker"),
    Row(i_FxSpeakerGuard, "i_FxSpeakerGuard"),
    Row(o_BurstAnchor, "o_BurstAnchor"),
    Row(k_ClashSound, "k_ClashSound"),
    Row(k_FlameOnSound, "k_FlameOnSound"),
    Row(k_FlameOffSound, "k_FlameOffSound"),
    Row(af_HeadGlow, "af_HeadGlow"),
    Row(af_HeadGlowRate, "af_HeadGlowRate"),
    Row(f_HeadGlowHold, "f_HeadGlowHold"),
    Row(af_CopyGlow, "af_CopyGlow"),
    Row(af_CopyGlowRate, "af_CopyGlowRate"),
    Row(f_CopyGlowHold, "f_CopyGlowHold"),
    Row(af_HitGlow, "af_HitGlow"),
    Row(af_HitGlowRate, "af_HitGlowRate"),
    Row(f_HitGlowHold, "f_HitGlowHold"),
    Row(f_LayerV0, "f_LayerV0"),
    Row(f_LayerV1, "f_LayerV1"),
    Row(f_FadeRate, "f_FadeRate"),
};
// Stops the build when a row is missing, out of order or of the wrong size, so a layout slip is
// caught before any script touches the block.
static_assert(RowsArePacked(kVarTable, i_HitCount.offset, kBufferSize), "villain variable layout");
static_assert(i_CombatStatus.offset == 28, "the combat status word others read");

/// Typed access to the villain's live variables.
class Vars : public VarBlock
{
public:
    // Code that starts from the current object tests Valid() before the first Get or Set, as
    // Morcad_Init does.
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};

/// Checks the instance's model descriptor against kVarTable once per load
/// generation and model (fatal, naming the variable).
void CheckModelVars(const AI_tdst_Instance* instance);
}  // namespace enemy::villain
