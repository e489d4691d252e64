/*
 * Fixes the byte offsets through which the griffin and its station are read and written as raw
 * instance blocks. Each variable is declared once as a typed offset and again as a table row; the
 * static assertions test the rows for gaps at compile time, and the tables also feed the layout
 * checks in VeshGriffin.cpp. Inserting or resizing a variable therefore means moving every later
 * offset, the buffer size and the row together.
 */
#pragma once
// The griffin's variables (model VeshGriffin) and its station's (model
// VeshGriffinStation): their blocks in the models' order without gaps.
// Content fields come from the instance data; object references are the
// runtime's 32-bit handles.

#include <cstdint>

#include "scripts/enemies/birds/BirdsVars.h"

namespace enemy::griffin
{
inline constexpr Var<VarType::I32> i_Action{0};
// AI time of the last frame without resistance, or of the last restart.
inline constexpr Var<VarType::F32> f_ResistStart{4};
inline constexpr Var<VarType::Obj> o_Hero{8};
// An Arr takes one word more than its elements: 12 + 4 + 12 * 4 gives the next offset, 64.
inline constexpr Arr<VarType::I32> ab_WeaponActive{12, 12};
inline constexpr Var<VarType::I32> b_Resisting{64};
// Kept between 0 and 6.5 by the push.
inline constexpr Var<VarType::F32> f_PushStrength{68};
// Also the index of the next free entry in ao_HitList.
inline constexpr Var<VarType::I32> i_HitCount{72};
inline constexpr Arr<VarType::Obj> ao_HitList{76, 5};
// From -1 to 1, where 1 is a quarter turn or more.
inline constexpr Var<VarType::F32> f_HeroSide{100};
inline constexpr Var<VarType::I32> i_StationFlag{104};
inline constexpr Var<VarType::Vec> v_RestPosition{108};
inline constexpr Var<VarType::Obj> o_Spot{120};
inline constexpr Var<VarType::Vec> v_RestSight{124};
inline constexpr Var<VarType::I32> i_StationParam{136};
inline constexpr Arr<VarType::Obj> ao_Bones{140, 12};
inline constexpr Arr<VarType::Obj> ao_Weapons{192, 12};
inline constexpr Var<VarType::Obj> o_Station{244};
constexpr uint32_t kBufferSize = 248;
constexpr int32_t kWeapons = 12, kMaxHits = 5;

inline constexpr VarRow kVarTable[] = {
    Row(i_Action, "i_Action"),           Row(f_ResistStart, "f_ResistStart"),
    Row(o_Hero, "o_Hero"),               Row(ab_WeaponActive, "ab_WeaponActive"),
    Row(b_Resisting, "b_Resisting"),     Row(f_PushStrength, "f_PushStrength"),
    Row(i_HitCount, "i_HitCount"),       Row(ao_HitList, "ao_HitList"),
    Row(f_HeroSide, "f_HeroSide"),       Row(i_StationFlag, "i_StationFlag"),
    Row(v_RestPosition, "v_RestPosition"), Row(o_Spot, "o_Spot"),
    Row(v_RestSight, "v_RestSight"),     Row(i_StationParam, "i_StationParam"),
    Row(ao_Bones, "ao_Bones"),           Row(ao_Weapons, "ao_Weapons"),
    Row(o_Station, "o_Station"),
};

static_assert(birds::Contiguous(kVarTable, kBufferSize), "the rows follow each other without gaps");

using Vars = birds::LayoutVars<kBufferSize>;
}  // namespace enemy::griffin

namespace enemy::griffinstation
{
inline constexpr Var<VarType::Obj> o_Griffin{0};
inline constexpr Var<VarType::Obj> o_Spot{4};
// Zero lets the parameter and the spot be copied to the griffin.
inline constexpr Var<VarType::I32> i_Flag{8};
inline constexpr Var<VarType::I32> i_Param{12};
constexpr uint32_t kBufferSize = 16;

inline constexpr VarRow kVarTable[] = {
    Row(o_Griffin, "o_Griffin"), Row(o_Spot, "o_Spot"), Row(i_Flag, "i_Flag"), Row(i_Param, "i_Param"),
};
static_assert(birds::Contiguous(kVarTable, kBufferSize), "the rows follow each other without gaps");

using Vars = birds::LayoutVars<kBufferSize>;
}  // namespace enemy::griffinstation
