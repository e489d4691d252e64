/*
 * Maps typed names onto fixed byte offsets in a script instance's variable block. Each constant
 * pairs a value type with an offset, kVarTable lists the same constants with their names, and Vars
 * opens the block of one instance at the expected size. Offsets, table and size have to change
 * together, and the static assertions stop the build when the ends they check disagree. A volley's
 * running state and its tuning ranges share this one block.
 */
#pragma once
// The volley launcher's variables (model IO_VolleyLauncher): their byte
// offsets in its 1920-byte variable block, shared with its variables file.
// Per-projectile values are indexed by the projectile 0 to 49; the speeds
// by [0 horizontal, 1 vertical][projectile].

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::volley
{
using enemy::Arr;
using enemy::Grid;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

// Also fixes the layout: each array below is sized by it, so another value moves the array ends
// and fails the assertions under the table. With groups of five, fifty projectiles take ten frames
// to place.
constexpr int32_t kSlots = 50;
/// Projectiles placed per frame.
constexpr int32_t kGroup = 5;

inline constexpr Var<VarType::I32> mb_Launching{0};
inline constexpr Var<VarType::I32> mi_NextIndex{4};
// Ends at 416: 2 x 50 floats take 400 bytes, and the grid holds 8 bytes more than its elements.
inline constexpr Grid<VarType::F32> maf_Speed{8, 2, kSlots};
/// Horizontal unit direction of each projectile's flight.
inline constexpr Arr<VarType::Vec> mav_Direction{416, kSlots};
inline constexpr Var<VarType::F32> mf_TakeOffTime{1020};
inline constexpr Var<VarType::I32> mb_Flying{1024};
inline constexpr Var<VarType::I32> mi_VolleysFired{1028};
/// -1: endless.
inline constexpr Var<VarType::I32> mi_VolleysToFire{1032};
// Ends at 1640: 50 vectors of 12 bytes plus 4 bytes beyond the elements, 1036 + 604.
inline constexpr Arr<VarType::Vec> mav_StartPos{1036, kSlots};
inline constexpr Var<VarType::I32> mi_VolleysMax{1640};
inline constexpr Var<VarType::I32> mi_Count{1644};
inline constexpr Var<VarType::I32> mk_FlightEndSound{1648};
inline constexpr Var<VarType::I32> mk_LaunchSound{1652};
inline constexpr Var<VarType::F32> mf_PauseMin{1656};
inline constexpr Var<VarType::F32> mf_FlightTime{1660};
inline constexpr Var<VarType::F32> mf_SpeedMin{1664};
inline constexpr Var<VarType::F32> mf_SpeedMax{1668};
inline constexpr Var<VarType::Obj> mo_Template{1672};
inline constexpr Var<VarType::F32> mf_PauseMax{1676};
/// Degrees.
inline constexpr Var<VarType::F32> mf_PitchMax{1680};
inline constexpr Var<VarType::F32> mf_YawMin{1684};
inline constexpr Var<VarType::F32> mf_SpreadMin{1688};
inline constexpr Var<VarType::F32> mf_SpreadMax{1692};
inline constexpr Var<VarType::I32> mi_VolleysMin{1696};
// Unlike the arrays above, this one has no extra bytes: 1704 + 50 x 4 = 1904, where mf_YawMax
// starts. The four bytes from 1700 belong to no variable here.
inline constexpr Words<VarType::Obj> mao_Projectile{1704, kSlots};
inline constexpr Var<VarType::F32> mf_YawMax{1904};
inline constexpr Var<VarType::F32> mf_PitchMin{1908};
/// Gravity = factor x 9.81.
inline constexpr Var<VarType::F32> mf_GravityFactor{1912};
inline constexpr Var<VarType::I32> mb_Endless{1916};
constexpr uint32_t kBufferSize = 1920;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mb_Launching, "mb_Launching"),
    Row(mi_NextIndex, "mi_NextIndex"),
    Row(maf_Speed, "maf_Speed"),
    Row(mav_Direction, "mav_Direction"),
    Row(mf_TakeOffTime, "mf_TakeOffTime"),
    Row(mb_Flying, "mb_Flying"),
    Row(mi_VolleysFired, "mi_VolleysFired"),
    Row(mi_VolleysToFire, "mi_VolleysToFire"),
    Row(mav_StartPos, "mav_StartPos"),
    Row(mi_VolleysMax, "mi_VolleysMax"),
    Row(mi_Count, "mi_Count"),
    Row(mk_FlightEndSound, "mk_FlightEndSound"),
    Row(mk_LaunchSound, "mk_LaunchSound"),
    Row(mf_PauseMin, "mf_PauseMin"),
    Row(mf_FlightTime, "mf_FlightTime"),
    Row(mf_SpeedMin, "mf_SpeedMin"),
    Row(mf_SpeedMax, "mf_SpeedMax"),
    Row(mo_Template, "mo_Template"),
    Row(mf_PauseMax, "mf_PauseMax"),
    Row(mf_PitchMax, "mf_PitchMax"),
    Row(mf_YawMin, "mf_YawMin"),
    Row(mf_SpreadMin, "mf_SpreadMin"),
    Row(mf_SpreadMax, "mf_SpreadMax"),
    Row(mi_VolleysMin, "mi_VolleysMin"),
    Row(mao_Projectile, "mao_Projectile"),
    Row(mf_YawMax, "mf_YawMax"),
    Row(mf_PitchMin, "mf_PitchMin"),
    Row(mf_GravityFactor, "mf_GravityFactor"),
    Row(mb_Endless, "mb_Endless"),
};
// Holds only while the row with the highest offset stays last: mb_Endless at 1916 plus 4 bytes
// gives 1920.
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
static_assert(enemy::RowEnd(Row(maf_Speed, "")) == 416 && enemy::RowEnd(Row(mav_Direction, "")) == 1020);
static_assert(enemy::RowEnd(Row(mav_StartPos, "")) == 1640 && enemy::RowEnd(Row(mao_Projectile, "")) == 1904);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::volley
