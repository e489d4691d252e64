/*
 * Fixes where the variables of two script models lie in their blocks, as compile-time constants to
 * be used with a Vars object opened on an instance. Each namespace holds one model's set: a typed
 * constant for each variable, the block's size, and a table that pairs the constants with their
 * names. The tables are built from the constants, so an offset is written once. Static asserts
 * then tie the array ends and the last row to the layout, so a shifted entry there stops the build
 * instead of reading a neighbour's bytes.
 */
#pragma once
// The particle burst's and the effect cycle's variables (models
// IO_ParticleBurst and IO_EffectCycle): their byte offsets in their 192- and
// 232-byte variable blocks, shared with their variables files. Both keep
// their owner key at 152, which their common restore reads. Generators are
// indexed 0 to 9, sounds 0 to 2.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::particleburst
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

// Sizes the fired words, the references and the delays alike, so one index means the same
// generator in all three. It cannot grow alone: with 11, mao_Particle would end at 56 + 44 = 100,
// inside maf_Delay, and the assert on 96 fails.
constexpr int32_t kGenerators = 10;

inline constexpr Var<VarType::I32> mb_PulsePending{0};
/// AI game time of the trigger.
inline constexpr Var<VarType::F32> mf_TriggerTime{4};
// Ten plain words fill bytes 12 to 51; the word at 52 has no variable here.
inline constexpr Words<VarType::I32> mai_Fired{12, kGenerators};
inline constexpr Words<VarType::Obj> mao_Particle{56, kGenerators};
/// Seconds after the trigger.
inline constexpr Arr<VarType::F32> maf_Delay{96, kGenerators};
// The second amplitude lies before the first, so the two must not be read as an ordered pair.
inline constexpr Var<VarType::F32> mf_ShakeAmplitude2{140};
inline constexpr Var<VarType::F32> mf_ShakeAmplitude1{144};
/// No generators: the object itself is fired.
inline constexpr Var<VarType::I32> mb_NoParticle{148};
inline constexpr Var<VarType::I32> mk_owner{152};
inline constexpr Var<VarType::F32> mf_ShakeAttack{156};
inline constexpr Var<VarType::I32> mi_ParticleCount{160};
inline constexpr Var<VarType::I32> mi_ToFire{164};
inline constexpr Var<VarType::I32> mb_Triggered{168};
/// A trigger is taken again while triggered.
inline constexpr Var<VarType::I32> mb_Retrigger{172};
/// Shake and pulse duration; 0: neither.
inline constexpr Var<VarType::F32> mf_ShakeDuration{176};
inline constexpr Var<VarType::I32> mb_ShakePending{180};
inline constexpr Var<VarType::F32> mf_ShakeRelease{184};
/// 0 none; else 101 to 255 after initialisation.
inline constexpr Var<VarType::I32> mi_PulseValue{188};
// Must stay the end of the last row: mi_PulseValue starts at 188 and takes 4 bytes, which gives
// 192.
constexpr uint32_t kBufferSize = 192;

// The rows stand in ascending offset order, and the size check below reads only the last one. A
// new variable therefore goes in at its place by offset; a lower one appended at the end would
// break the check.
inline constexpr enemy::VarRow kVarTable[] = {
    Row(mb_PulsePending, "mb_PulsePending"),
    Row(mf_TriggerTime, "mf_TriggerTime"),
    Row(mai_Fired, "mai_Fired"),
    Row(mao_Particle, "mao_Particle"),
    Row(maf_Delay, "maf_Delay"),
    Row(mf_ShakeAmplitude2, "mf_ShakeAmplitude2"),
    Row(mf_ShakeAmplitude1, "mf_ShakeAmplitude1"),
    Row(mb_NoParticle, "mb_NoParticle"),
    Row(mk_owner, "mk_owner"),
    Row(mf_ShakeAttack, "mf_ShakeAttack"),
    Row(mi_ParticleCount, "mi_ParticleCount"),
    Row(mi_ToFire, "mi_ToFire"),
    Row(mb_Triggered, "mb_Triggered"),
    Row(mb_Retrigger, "mb_Retrigger"),
    Row(mf_ShakeDuration, "mf_ShakeDuration"),
    Row(mb_ShakePending, "mb_ShakePending"),
    Row(mf_ShakeRelease, "mf_ShakeRelease"),
    Row(mi_PulseValue, "mi_PulseValue"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
// Pins the difference between the two array kinds. Words takes just its elements, 56 + 10 * 4 =
// 96, while Arr takes one word more, 96 + 4 + 10 * 4 = 140. Swapping the kinds would shift what
// follows by 4 bytes.
static_assert(enemy::RowEnd(Row(maf_Delay, "")) == 140 && enemy::RowEnd(Row(mao_Particle, "")) == 96);

class Vars : public enemy::VarBlock
{
public:
    // Explicit, so that an instance pointer does not turn silently into the view of one model; the
    // other model's class takes the same pointer but a different size.
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::particleburst

namespace objects::effectcycle
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

constexpr int32_t kGenerators = 10, kSounds = 3;

inline constexpr Var<VarType::F32> mf_Lifetime{4};
inline constexpr Var<VarType::I32> mb_PhaseToBegin{8};
inline constexpr Var<VarType::I32> mb_Fading{12};
/// -1: none.
inline constexpr Var<VarType::F32> mf_StartDelay{20};
inline constexpr Var<VarType::I32> mb_InOnPhase{24};
inline constexpr Var<VarType::F32> mf_PhaseStart{28};
inline constexpr Var<VarType::F32> mf_StartTime{32};
inline constexpr Var<VarType::F32> mf_OffLength{36};
// Several names occur in both namespaces at different offsets. This one is 40 here and 168 in the
// burst, and 168 is where this block keeps its end sounds, so use a constant only with the Vars of
// its own namespace.
inline constexpr Var<VarType::I32> mb_Triggered{40};
inline constexpr Var<VarType::F32> mf_FadeLevel{44};
/// Also the shake's duration.
inline constexpr Var<VarType::F32> mf_OnLength{48};
// The two bounds of a range are mostly not neighbours: on length has 52 and 72, off length 196 and
// 224, shake scale 192 and 216, and for the start delay the maximum at 64 even precedes the
// minimum at 148. Address each by its name.
inline constexpr Var<VarType::F32> mf_OnLengthMin{52};
// One count serves both sound arrays, which have room for three entries each.
inline constexpr Var<VarType::I32> mi_SoundCount{56};
inline constexpr Var<VarType::I32> mb_UseStartDelay{60};
inline constexpr Var<VarType::F32> mf_StartDelayMax{64};
inline constexpr Var<VarType::I32> mb_Shake{68};
inline constexpr Var<VarType::F32> mf_OnLengthMax{72};
inline constexpr Var<VarType::F32> mf_ShakeAmplitude2{76};
inline constexpr Words<VarType::Obj> mao_Particle{84, kGenerators};
inline constexpr Var<VarType::I32> mb_UseLifetime{124};
inline constexpr Arr<VarType::I32> mak_StartSound{128, kSounds};
inline constexpr Var<VarType::I32> mi_PeakLevel{144};
inline constexpr Var<VarType::F32> mf_StartDelayMin{148};
inline constexpr Var<VarType::I32> mk_owner{152};
inline constexpr Var<VarType::I32> mb_Particles{156};
/// Also the shake's attack.
inline constexpr Var<VarType::F32> mf_FadeIn{160};
inline constexpr Var<VarType::I32> mi_ParticleCount{164};
/// As many are played as mi_SoundCount counts start sounds.
inline constexpr Arr<VarType::I32> mak_EndSound{168, kSounds};
inline constexpr Var<VarType::F32> mf_LifetimeMin{184};
inline constexpr Var<VarType::F32> mf_LifetimeMax{188};
inline constexpr Var<VarType::F32> mf_ShakeScaleMin{192};
inline constexpr Var<VarType::F32> mf_OffLengthMin{196};
inline constexpr Var<VarType::F32> mf_ShakeAmplitude1{200};
inline constexpr Var<VarType::I32> mb_StartAtInit{204};
inline constexpr Var<VarType::I32> mb_Sounds{208};
/// Also the shake's release.
inline constexpr Var<VarType::F32> mf_FadeOut{212};
inline constexpr Var<VarType::F32> mf_ShakeScaleMax{216};
inline constexpr Var<VarType::I32> mb_Fade{220};
inline constexpr Var<VarType::F32> mf_OffLengthMax{224};
/// A second level, only checked: repaired to 0 when negative, traced above 0.
inline constexpr Var<VarType::I32> mi_SecondLevel{228};
// The last variable starts at 228 and takes 4 bytes.
constexpr uint32_t kBufferSize = 232;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mf_Lifetime, "mf_Lifetime"),
    Row(mb_PhaseToBegin, "mb_PhaseToBegin"),
    Row(mb_Fading, "mb_Fading"),
    Row(mf_StartDelay, "mf_StartDelay"),
    Row(mb_InOnPhase, "mb_InOnPhase"),
    Row(mf_PhaseStart, "mf_PhaseStart"),
    Row(mf_StartTime, "mf_StartTime"),
    Row(mf_OffLength, "mf_OffLength"),
    Row(mb_Triggered, "mb_Triggered"),
    Row(mf_FadeLevel, "mf_FadeLevel"),
    Row(mf_OnLength, "mf_OnLength"),
    Row(mf_OnLengthMin, "mf_OnLengthMin"),
    Row(mi_SoundCount, "mi_SoundCount"),
    Row(mb_UseStartDelay, "mb_UseStartDelay"),
    Row(mf_StartDelayMax, "mf_StartDelayMax"),
    Row(mb_Shake, "mb_Shake"),
    Row(mf_OnLengthMax, "mf_OnLengthMax"),
    Row(mf_ShakeAmplitude2, "mf_ShakeAmplitude2"),
    Row(mao_Particle, "mao_Particle"),
    Row(mb_UseLifetime, "mb_UseLifetime"),
    Row(mak_StartSound, "mak_StartSound"),
    Row(mi_PeakLevel, "mi_PeakLevel"),
    Row(mf_StartDelayMin, "mf_StartDelayMin"),
    Row(mk_owner, "mk_owner"),
    Row(mb_Particles, "mb_Particles"),
    Row(mf_FadeIn, "mf_FadeIn"),
    Row(mi_ParticleCount, "mi_ParticleCount"),
    Row(mak_EndSound, "mak_EndSound"),
    Row(mf_LifetimeMin, "mf_LifetimeMin"),
    Row(mf_LifetimeMax, "mf_LifetimeMax"),
    Row(mf_ShakeScaleMin, "mf_ShakeScaleMin"),
    Row(mf_OffLengthMin, "mf_OffLengthMin"),
    Row(mf_ShakeAmplitude1, "mf_ShakeAmplitude1"),
    Row(mb_StartAtInit, "mb_StartAtInit"),
    Row(mb_Sounds, "mb_Sounds"),
    Row(mf_FadeOut, "mf_FadeOut"),
    Row(mf_ShakeScaleMax, "mf_ShakeScaleMax"),
    Row(mb_Fade, "mb_Fade"),
    Row(mf_OffLengthMax, "mf_OffLengthMax"),
    Row(mi_SecondLevel, "mi_SecondLevel"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
// Each sound array takes 16 bytes, one word more than its three elements: 128 + 16 = 144 and 168 +
// 16 = 184, the offsets of the variables that follow.
static_assert(enemy::RowEnd(Row(mak_StartSound, "")) == 144 && enemy::RowEnd(Row(mak_EndSound, "")) == 184);
// One restore serves both models with a single offset, so moving the key in one block alone has to
// stop the build.
static_assert(mk_owner.offset == objects::particleburst::mk_owner.offset);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::effectcycle
