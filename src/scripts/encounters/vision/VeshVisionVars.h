/*
 * Maps the variable buffer of a vision save point by tying each name to a type and a byte offset.
 * Those descriptors fill kVarTable, whose rows carry the name and extent of a variable, and a
 * compile-time check compares the ends of several array rows with the offsets that follow them.
 * Vars then binds an AI instance to a buffer of that total size. Offsets are written by hand, so
 * moving or resizing one variable means revisiting the ones behind it.
 */
#pragma once
// The variables of a vision save point (model VeshVision, functions
// 0x320026xx): the spawners that report to it and their fractions, the
// pieces its build phase makes, the camera paths of its save sequence and
// its steps.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::vision
{
using enemy::Arr;
using enemy::Var;
using enemy::VarRow;
using enemy::VarType;
using enemy::Words;

// Each constant sizes more than one array, so a change moves several ends at once. With
// kSpawnerSlots at 4, ao_Spawners would end at 20 instead of 16 and the static_assert would stop
// the build.
constexpr int32_t kSpawnerSlots = 3, kPaths = 4;

// Words takes just its elements, with no extra word: 4 + 3 * 4 = 16, where f_Progress begins.
inline constexpr Words<VarType::Obj> ao_Spawners{4, kSpawnerSlots};
inline constexpr Var<VarType::F32> f_Progress{16};
// Arr occupies one word more than its elements: 20 + 4 + 3 * 4 = 36, where i_SpawnerCount begins.
// Swapping Arr for Words here would shorten the row by 4 bytes and break the check below.
inline constexpr Arr<VarType::F32> af_SpawnerProgress{20, kSpawnerSlots};
inline constexpr Var<VarType::I32> i_SpawnerCount{36};
inline constexpr Var<VarType::Obj> o_PieceTop{40};
inline constexpr Var<VarType::I32> i_Chapter{44};
inline constexpr Var<VarType::I32> b_NeedsSpawners{48};
inline constexpr Var<VarType::F32> f_PieceATime{52};
inline constexpr Var<VarType::Obj> o_PieceBase{56};
inline constexpr Var<VarType::F32> f_VisionTime{60};
inline constexpr Var<VarType::I32> i_EndNotice{64};
// Ends at 72 + 4 * 4 = 88, while the next array starts at 92, so the word at 88 has no descriptor.
// Offsets can't be derived by simply adding up sizes.
inline constexpr Words<VarType::Obj> ao_PathsAfter{72, kPaths};
inline constexpr Words<VarType::Obj> ao_PathsBefore{92, kPaths};
inline constexpr Var<VarType::I32> i_ArrivalNotice{108};
inline constexpr Var<VarType::I32> b_Started{112};
inline constexpr Var<VarType::I32> i_BuildStep{116};
// Another Arr: 120 + 4 + 4 * 4 = 140, the offset of b_StartAtOnce.
inline constexpr Arr<VarType::F32> af_PathDelays{120, kPaths};
inline constexpr Var<VarType::I32> b_StartAtOnce{140};
inline constexpr Var<VarType::I32> i_Flags{144};
inline constexpr Var<VarType::I32> i_VisionIndex{148};
inline constexpr Var<VarType::I32> i_HoldCount{152};
inline constexpr Var<VarType::I32> b_MoviePlayed{156};
inline constexpr Var<VarType::I32> k_OwnerKey{160};
inline constexpr Var<VarType::I32> i_VisionStep{164};
inline constexpr Var<VarType::I32> b_ReplayOnRelease{168};
inline constexpr Var<VarType::Obj> o_PieceA{172};
inline constexpr Var<VarType::Obj> o_PieceB{176};
inline constexpr Var<VarType::Obj> o_PieceC{180};
inline constexpr Var<VarType::Obj> o_OnComplete{184};
inline constexpr Var<VarType::Obj> o_Sector{188};
inline constexpr Var<VarType::Obj> o_PieceD{192};
inline constexpr Var<VarType::F32> f_PathTime{196};
inline constexpr Words<VarType::I32> ai_PathsAfterState{204, kPaths};
inline constexpr Var<VarType::Obj> o_PieceE{220};
// o_PieceE ends at 224, so bytes 224 to 239 are left unnamed in front of this one.
inline constexpr Var<VarType::Obj> o_PieceF{240};
inline constexpr Words<VarType::I32> ai_PathsBeforeState{248, kPaths};
// The end of the last array: 248 + 4 * 4 = 264. A variable added behind it must raise this value
// too.
constexpr uint32_t kBufferSize = 264;

// Rows stand in rising offset order, and the static_assert picks them by position. Inserting or
// removing a row shifts the later indices, which must then be renumbered there.
inline constexpr VarRow kVarTable[] = {
    enemy::Row(ao_Spawners, "ao_Spawners"),
    enemy::Row(f_Progress, "f_Progress"),
    enemy::Row(af_SpawnerProgress, "af_SpawnerProgress"),
    enemy::Row(i_SpawnerCount, "i_SpawnerCount"),
    enemy::Row(o_PieceTop, "o_PieceTop"),
    enemy::Row(i_Chapter, "i_Chapter"),
    enemy::Row(b_NeedsSpawners, "b_NeedsSpawners"),
    enemy::Row(f_PieceATime, "f_PieceATime"),
    enemy::Row(o_PieceBase, "o_PieceBase"),
    enemy::Row(f_VisionTime, "f_VisionTime"),
    enemy::Row(i_EndNotice, "i_EndNotice"),
    enemy::Row(ao_PathsAfter, "ao_PathsAfter"),
    enemy::Row(ao_PathsBefore, "ao_PathsBefore"),
    enemy::Row(i_ArrivalNotice, "i_ArrivalNotice"),
    enemy::Row(b_Started, "b_Started"),
    enemy::Row(i_BuildStep, "i_BuildStep"),
    enemy::Row(af_PathDelays, "af_PathDelays"),
    enemy::Row(b_StartAtOnce, "b_StartAtOnce"),
    enemy::Row(i_Flags, "i_Flags"),
    enemy::Row(i_VisionIndex, "i_VisionIndex"),
    enemy::Row(i_HoldCount, "i_HoldCount"),
    enemy::Row(b_MoviePlayed, "b_MoviePlayed"),
    enemy::Row(k_OwnerKey, "k_OwnerKey"),
    enemy::Row(i_VisionStep, "i_VisionStep"),
    enemy::Row(b_ReplayOnRelease, "b_ReplayOnRelease"),
    enemy::Row(o_PieceA, "o_PieceA"),
    enemy::Row(o_PieceB, "o_PieceB"),
    enemy::Row(o_PieceC, "o_PieceC"),
    enemy::Row(o_OnComplete, "o_OnComplete"),
    enemy::Row(o_Sector, "o_Sector"),
    enemy::Row(o_PieceD, "o_PieceD"),
    enemy::Row(f_PathTime, "f_PathTime"),
    enemy::Row(ai_PathsAfterState, "ai_PathsAfterState"),
    enemy::Row(o_PieceE, "o_PieceE"),
    enemy::Row(o_PieceF, "o_PieceF"),
    enemy::Row(ai_PathsBeforeState, "ai_PathsBeforeState"),
};
// Only array rows are checked, since their ends depend on an element count and on the Words or Arr
// form. Row 12, ao_PathsBefore, ends at 92 + 16 = 108, the offset of i_ArrivalNotice.
static_assert(enemy::RowEnd(kVarTable[0]) == f_Progress.offset &&
              enemy::RowEnd(kVarTable[2]) == i_SpawnerCount.offset &&
              enemy::RowEnd(kVarTable[12]) == i_ArrivalNotice.offset &&
              enemy::RowEnd(kVarTable[16]) == b_StartAtOnce.offset &&
              enemy::RowEnd(kVarTable[32]) == o_PieceE.offset && enemy::RowEnd(kVarTable[35]) == kBufferSize);

/// The status bits of the factory record.
constexpr int32_t kStatusStarted = 0x40000000, kStatusBuilt = int32_t(0x80000000u), kStatusMovie = 0x20000000,
                  kStatusVisited = 0x10000000;

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::vision
