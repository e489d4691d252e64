/*
 * Maps the event sequence's variable block: typed constants give the byte offsets, kVarTable gives
 * them names, and Vars applies them to one AI instance. Much of the block is parallel arrays,
 * where one index ties an entry to its kind, flags, messages and delays, and another ties a
 * particle object to its bone and switches. Part of the block is set by content and read by the
 * code; the rest, such as mb_Running, mai_EntryState and mo_FxObject, is written as the sequence
 * runs. The assertions guard the total size and the less obvious array sizes.
 */
#pragma once
// The event sequence's variables (model IO_EventSequence): their byte
// offsets in its 1404-byte variable block, shared with its variables file
// and the saved game. Entries are indexed 0 to 14, sounds 0 to 2 and
// particle objects 0 to 4.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::sequence
{
using enemy::Arr;
using enemy::Grid;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

// These counts serve both as array sizes here and as loop bounds in the code. Raising one shifts
// the offsets behind it: fifteen words take 60 bytes, as from 784 to 844.
constexpr int32_t kEntries = 15, kSounds = 3, kParticles = 5;
/// Entry states.
constexpr int32_t kIdle = 0, kSetGoing = 1, kFinished = 2;
/// Entry kinds.
constexpr int32_t kAction = 1, kEventTracks = 2, kMessage = 3;

// Set by Start before anything is set going; a second trigger is refused while it is nonzero.
inline constexpr Var<VarType::I32> mb_Running{0};
/// Saved and restored through the owner key.
inline constexpr Var<VarType::I32> mb_Done{4};
// Starts at 12 although mb_Done ends at 8; the offsets leave such words uncovered in several
// places, and they have to stay.
inline constexpr Words<VarType::I32> mai_EntryState{12, kEntries};
// The spawned copy, or 0 when there is none. SpawnFx writes it; Setup and Finish clear it.
inline constexpr Var<VarType::Obj> mo_FxObject{76};
inline constexpr Words<VarType::Obj> mao_ColOnAtReset{84, kEntries};
// Gets a 110 in the end step, except in restore mode.
inline constexpr Var<VarType::Obj> mo_EndTarget{144};
inline constexpr Var<VarType::Obj> mo_Notified1{152};
inline constexpr Var<VarType::Obj> mo_Notified2{156};
/// [0][i] the id (0 none), [1][i] the value.
inline constexpr Grid<VarType::I32> mai_StartMessage{160, 2, kEntries};
inline constexpr Words<VarType::I32> mai_ParticleOnAtReset{292, kParticles};
// Laid out like mai_StartMessage: [0][i] the id, [1][i] the value.
inline constexpr Grid<VarType::I32> mai_EndMessage{312, 2, kEntries};
/// 0 music, 1 voice, 2 effects.
inline constexpr Words<VarType::I32> mai_SoundCategory{444, kSounds};
/// 1 also gives the particle object a generator of its own at reset.
inline constexpr Words<VarType::I32> mai_ParticleOnAtStart{460, kParticles};
// An Arr needs one word beyond its elements: 480 + 3 * 4 + 4 = 496, the next offset.
inline constexpr Arr<VarType::I32> mak_EndSound{480, kSounds};
/// 1: the notified objects get 104, otherwise 110.
inline constexpr Var<VarType::I32> mi_NotifyKind{496};
inline constexpr Words<VarType::I32> mai_ParticleOnAtEnd{504, kParticles};
inline constexpr Var<VarType::I32> mb_StartAtInit{524};
// Compared with exactly 1; then a save made during the wait already stores done.
inline constexpr Var<VarType::I32> mb_SaveDoneWhileWaiting{528};
inline constexpr Words<VarType::I32> mai_InactiveAtReset{536, kEntries};
// The same object and category serve the start and the end sound of an index.
inline constexpr Words<VarType::Obj> mao_SoundObject{600, kSounds};
inline constexpr Words<VarType::I32> mai_InactiveAtEnd{616, kEntries};
/// 0 or less: the particle object itself.
inline constexpr Words<VarType::I32> mai_ParticleBone{680, kParticles};
inline constexpr Arr<VarType::I32> mak_StartSound{700, kSounds};
// The reference at index i decides whether the entry arrays' values at i are used at all; 0 leaves
// the entry out. The reset collision lists are the exception.
inline constexpr Words<VarType::Obj> mao_Entry{720, kEntries};
inline constexpr Words<VarType::Obj> mao_ColOffAtEnd{784, kEntries};
inline constexpr Arr<VarType::F32> maf_EndMessageDelay{844, kEntries};
inline constexpr Var<VarType::Obj> mo_FxTemplate{912};
// The key the done state is stored under; -1 means nothing is saved or restored.
inline constexpr Var<VarType::I32> mk_owner{916};
// Read only for entries of kind kAction, which then go to action 2.
inline constexpr Words<VarType::I32> mai_EndActionFlag{924, kEntries};
inline constexpr Words<VarType::Obj> mao_Particle{988, kParticles};
/// The entry is set going by the trigger and waited for.
inline constexpr Words<VarType::I32> mai_WaitFlag{1012, kEntries};
inline constexpr Words<VarType::Obj> mao_ColOffAtReset{1076, kEntries};
inline constexpr Arr<VarType::F32> maf_StartMessageDelay{1136, kEntries};
inline constexpr Words<VarType::I32> mai_RestartAtReset{1204, kEntries};
inline constexpr Words<VarType::I32> mai_EntryKind{1268, kEntries};
inline constexpr Words<VarType::Obj> mao_ColOnAtEnd{1332, kEntries};
// The object whose target Setup hands to the entries.
inline constexpr Var<VarType::Obj> mo_TargetSource{1392};
// Where the effect copy is placed and what it is attached to; without it no copy is made.
inline constexpr Var<VarType::Obj> mo_FxWaypoint{1400};
constexpr uint32_t kBufferSize = 1404;

// Kept in offset order, since the size check reads the last row only.
inline constexpr enemy::VarRow kVarTable[] = {
    Row(mb_Running, "mb_Running"),
    Row(mb_Done, "mb_Done"),
    Row(mai_EntryState, "mai_EntryState"),
    Row(mo_FxObject, "mo_FxObject"),
    Row(mao_ColOnAtReset, "mao_ColOnAtReset"),
    Row(mo_EndTarget, "mo_EndTarget"),
    Row(mo_Notified1, "mo_Notified1"),
    Row(mo_Notified2, "mo_Notified2"),
    Row(mai_StartMessage, "mai_StartMessage"),
    Row(mai_ParticleOnAtReset, "mai_ParticleOnAtReset"),
    Row(mai_EndMessage, "mai_EndMessage"),
    Row(mai_SoundCategory, "mai_SoundCategory"),
    Row(mai_ParticleOnAtStart, "mai_ParticleOnAtStart"),
    Row(mak_EndSound, "mak_EndSound"),
    Row(mi_NotifyKind, "mi_NotifyKind"),
    Row(mai_ParticleOnAtEnd, "mai_ParticleOnAtEnd"),
    Row(mb_StartAtInit, "mb_StartAtInit"),
    Row(mb_SaveDoneWhileWaiting, "mb_SaveDoneWhileWaiting"),
    Row(mai_InactiveAtReset, "mai_InactiveAtReset"),
    Row(mao_SoundObject, "mao_SoundObject"),
    Row(mai_InactiveAtEnd, "mai_InactiveAtEnd"),
    Row(mai_ParticleBone, "mai_ParticleBone"),
    Row(mak_StartSound, "mak_StartSound"),
    Row(mao_Entry, "mao_Entry"),
    Row(mao_ColOffAtEnd, "mao_ColOffAtEnd"),
    Row(maf_EndMessageDelay, "maf_EndMessageDelay"),
    Row(mo_FxTemplate, "mo_FxTemplate"),
    Row(mk_owner, "mk_owner"),
    Row(mai_EndActionFlag, "mai_EndActionFlag"),
    Row(mao_Particle, "mao_Particle"),
    Row(mai_WaitFlag, "mai_WaitFlag"),
    Row(mao_ColOffAtReset, "mao_ColOffAtReset"),
    Row(maf_StartMessageDelay, "maf_StartMessageDelay"),
    Row(mai_RestartAtReset, "mai_RestartAtReset"),
    Row(mai_EntryKind, "mai_EntryKind"),
    Row(mao_ColOnAtEnd, "mao_ColOnAtEnd"),
    Row(mo_TargetSource, "mo_TargetSource"),
    Row(mo_FxWaypoint, "mo_FxWaypoint"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
// Thirty words are 120 bytes and a Grid adds 8 more: 160 + 128 = 288 and 312 + 128 = 440.
static_assert(enemy::RowEnd(Row(mai_StartMessage, "")) == 288 && enemy::RowEnd(Row(mai_EndMessage, "")) == 440);
// Fifteen floats and the extra word take 64 bytes: 844 + 64 = 908 and 1136 + 64 = 1200.
static_assert(enemy::RowEnd(Row(maf_EndMessageDelay, "")) == 908 && enemy::RowEnd(Row(maf_StartMessageDelay, "")) == 1200);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::sequence
