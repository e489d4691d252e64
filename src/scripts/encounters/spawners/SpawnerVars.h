/*
 * Maps a fixed block of 1528 bytes onto typed handles, one for each variable, so that spawner code
 * reads and writes by name instead of by raw offset. A Vars object bound to an AI instance takes a
 * handle, with an index for the tables, and reads or writes the word it describes. The same
 * handles fill kVarTable together with their names, and the static_assert after it checks the
 * table against the offsets. The block lasts from one track run to the next, which is why the
 * generation track keeps its counts and its delay timer here.
 */
#pragma once
// The variables of a spawner (model Spawner, functions 0x320008xx): its
// counts, its per-index tables (templates, spots, groups, rules, delays:
// index = order of generation), its spots, listeners and cinematic. Object
// words are references (1 and 2 the main actors); the float tables marked
// as arrays are AI arrays (their count word first), the others plain words.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::spawners
{
using enemy::Arr;
using enemy::Var;
using enemy::VarRow;
using enemy::VarType;
using enemy::Words;

// Table sizes in entries. The generation code clamps i_Total and i_AltSpotCount to these before
// indexing, and the offsets below depend on them.
constexpr int32_t kIndexes = 40, kAltSpots = 10, kListeners = 2, kCineIndexes = 6;

inline constexpr Var<VarType::I32> b_CinematicPlaying{0};
// Raised by the generation track for each index it handles; at i_MaxAlive the track makes no more.
inline constexpr Var<VarType::I32> i_AliveCount{4};
inline constexpr Var<VarType::I32> b_SavedAlert{8};
inline constexpr Var<VarType::I32> b_Generating{12};
inline constexpr Var<VarType::I32> b_RestartPending{16};
inline constexpr Var<VarType::I32> i_CinematicState{20};
// Time at which the current delay began; 0 means that no delay is being waited for.
inline constexpr Var<VarType::F32> f_DelayStart{24};
inline constexpr Var<VarType::I32> i_KilledCount{28};
// Also the next index to generate, and so the entry of the per-index tables that is used next.
inline constexpr Var<VarType::I32> i_GeneratedCount{32};
// Spawner_fnv_SetAlerted, defined with the soldier's services, is tied to this offset 36, so the
// word cannot move on its own.
inline constexpr Var<VarType::I32> b_Alerted{36};
inline constexpr Var<VarType::I32> i_SpawnKind{40};
// An Arr spends one word on its count before the entries: 44 + 4 + 40 * 4 = 208.
inline constexpr Arr<VarType::F32> af_IndexDelay{44, kIndexes};
inline constexpr Words<VarType::Obj> ao_AltSpots{212, kAltSpots};
inline constexpr Words<VarType::Obj> ao_Listeners{256, kListeners};
inline constexpr Var<VarType::I32> b_StopOnSignal{264};
inline constexpr Var<VarType::I32> i_Total{268};
inline constexpr Arr<VarType::F32> af_CineFrequency{272, kCineIndexes};
// Indexed like ao_AltSpots, with the time at which each spot was last used for a creation.
inline constexpr Arr<VarType::F32> af_AltSpotLastUse{300, kAltSpots};
inline constexpr Var<VarType::I32> i_ClearedNotice{344};
inline constexpr Var<VarType::I32> i_TwoThirdsNotice{348};
// An entry that still resolves to an object is reused by the track rather than created again.
inline constexpr Words<VarType::Obj> ao_Children{356, kIndexes};
inline constexpr Var<VarType::I32> b_AutoStart{516};
inline constexpr Var<VarType::I32> i_MaxAlive{520};
inline constexpr Words<VarType::Obj> ao_ChildGroup{528, kIndexes};
inline constexpr Var<VarType::Obj> o_Cinematic{688};
inline constexpr Words<VarType::I32> ai_ChildRules{696, kIndexes};
// Indexes below this count look in ao_FixedSpots first; with a count of 3, index 3 goes straight
// to the alternates.
inline constexpr Var<VarType::I32> i_FixedSpotCount{856};
inline constexpr Var<VarType::I32> i_SoldierParamA{860};
inline constexpr Words<VarType::I32> ai_CineAnim{868, kCineIndexes};
inline constexpr Var<VarType::I32> i_AltSpotCount{892};
inline constexpr Arr<VarType::F32> af_ChildAlertDelay{896, kIndexes};
inline constexpr Words<VarType::Obj> ao_FixedSpots{1064, kIndexes};
inline constexpr Var<VarType::I32> k_SpawnerKey{1228};
inline constexpr Var<VarType::I32> i_SoldierParamB{1232};
inline constexpr Words<VarType::Obj> ao_Templates{1240, kIndexes};
inline constexpr Var<VarType::I32> b_EndCameraSequence{1400};
inline constexpr Var<VarType::I32> b_Stopped{1404};
inline constexpr Var<VarType::F32> f_GenerationStart{1408};
inline constexpr Arr<VarType::F32> af_CineValue{1412, kCineIndexes};
inline constexpr Arr<VarType::F32> af_ListenerDelay{1440, kListeners};
inline constexpr Words<VarType::I32> ai_CineValue4{1456, kCineIndexes};
inline constexpr Var<VarType::Obj> o_ProgressDisplay{1480};
inline constexpr Words<VarType::I32> ai_ListenerMode{1488, kListeners};
inline constexpr Var<VarType::I32> b_AlertAtStart{1496};
inline constexpr Words<VarType::I32> ai_CineSlot{1504, kCineIndexes};
// End of the last table, 1504 + 6 * 4 = 1528; Vars hands this size to VarBlock.
constexpr uint32_t kBufferSize = 1528;

// Rows follow the order of the offsets, and the checks below pick them by position, so a row put
// in between shifts the numbers used there.
inline constexpr VarRow kVarTable[] = {
    enemy::Row(b_CinematicPlaying, "b_CinematicPlaying"),
    enemy::Row(i_AliveCount, "i_AliveCount"),
    enemy::Row(b_SavedAlert, "b_SavedAlert"),
    enemy::Row(b_Generating, "b_Generating"),
    enemy::Row(b_RestartPending, "b_RestartPending"),
    enemy::Row(i_CinematicState, "i_CinematicState"),
    enemy::Row(f_DelayStart, "f_DelayStart"),
    enemy::Row(i_KilledCount, "i_KilledCount"),
    enemy::Row(i_GeneratedCount, "i_GeneratedCount"),
    enemy::Row(b_Alerted, "b_Alerted"),
    enemy::Row(i_SpawnKind, "i_SpawnKind"),
    enemy::Row(af_IndexDelay, "af_IndexDelay"),
    enemy::Row(ao_AltSpots, "ao_AltSpots"),
    enemy::Row(ao_Listeners, "ao_Listeners"),
    enemy::Row(b_StopOnSignal, "b_StopOnSignal"),
    enemy::Row(i_Total, "i_Total"),
    enemy::Row(af_CineFrequency, "af_CineFrequency"),
    enemy::Row(af_AltSpotLastUse, "af_AltSpotLastUse"),
    enemy::Row(i_ClearedNotice, "i_ClearedNotice"),
    enemy::Row(i_TwoThirdsNotice, "i_TwoThirdsNotice"),
    enemy::Row(ao_Children, "ao_Children"),
    enemy::Row(b_AutoStart, "b_AutoStart"),
    enemy::Row(i_MaxAlive, "i_MaxAlive"),
    enemy::Row(ao_ChildGroup, "ao_ChildGroup"),
    enemy::Row(o_Cinematic, "o_Cinematic"),
    enemy::Row(ai_ChildRules, "ai_ChildRules"),
    enemy::Row(i_FixedSpotCount, "i_FixedSpotCount"),
    enemy::Row(i_SoldierParamA, "i_SoldierParamA"),
    enemy::Row(ai_CineAnim, "ai_CineAnim"),
    enemy::Row(i_AltSpotCount, "i_AltSpotCount"),
    enemy::Row(af_ChildAlertDelay, "af_ChildAlertDelay"),
    enemy::Row(ao_FixedSpots, "ao_FixedSpots"),
    enemy::Row(k_SpawnerKey, "k_SpawnerKey"),
    enemy::Row(i_SoldierParamB, "i_SoldierParamB"),
    enemy::Row(ao_Templates, "ao_Templates"),
    enemy::Row(b_EndCameraSequence, "b_EndCameraSequence"),
    enemy::Row(b_Stopped, "b_Stopped"),
    enemy::Row(f_GenerationStart, "f_GenerationStart"),
    enemy::Row(af_CineValue, "af_CineValue"),
    enemy::Row(af_ListenerDelay, "af_ListenerDelay"),
    enemy::Row(ai_CineValue4, "ai_CineValue4"),
    enemy::Row(o_ProgressDisplay, "o_ProgressDisplay"),
    enemy::Row(ai_ListenerMode, "ai_ListenerMode"),
    enemy::Row(b_AlertAtStart, "b_AlertAtStart"),
    enemy::Row(ai_CineSlot, "ai_CineSlot"),
};
// The checks add up tables and compare each end with what has to follow: af_CineFrequency ends at
// 272 + 4 + 6 * 4 = 300, where af_AltSpotLastUse begins. A changed table size that would run into
// its checked neighbour stops the build.
static_assert(enemy::RowEnd(kVarTable[11]) == 208 && enemy::RowEnd(kVarTable[13]) == b_StopOnSignal.offset &&
              enemy::RowEnd(kVarTable[16]) == af_AltSpotLastUse.offset &&
              enemy::RowEnd(kVarTable[17]) == i_ClearedNotice.offset &&
              enemy::RowEnd(kVarTable[20]) == b_AutoStart.offset && enemy::RowEnd(kVarTable[23]) == o_Cinematic.offset &&
              enemy::RowEnd(kVarTable[25]) == i_FixedSpotCount.offset &&
              enemy::RowEnd(kVarTable[28]) == i_AltSpotCount.offset &&
              enemy::RowEnd(kVarTable[34]) == b_EndCameraSequence.offset &&
              enemy::RowEnd(kVarTable[38]) == af_ListenerDelay.offset &&
              enemy::RowEnd(kVarTable[40]) == o_ProgressDisplay.offset &&
              enemy::RowEnd(kVarTable[44]) == kBufferSize);

/// The saved-state integer of the factory record: the killed count in bits
/// 0..24, then the restart, stopped and cinematic-finished bits.
constexpr int32_t kSavedKilledMask = 0x1ffffff, kSavedRestart = int32_t(0x80000000u), kSavedStopped = 0x40000000,
                  kSavedCineDone = 0x20000000;

// Adds nothing to VarBlock but the block size, so one can be made on the spot for an instance. Ask
// Valid() before the first Get or Set.
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::spawners
