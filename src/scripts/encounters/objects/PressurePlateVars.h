/*
 * Lays out the variable buffer of one plate as typed constants, each holding a byte offset and,
 * for arrays, an element count. Vars binds these offsets to the buffer of one AI instance.
 * kVarTable pairs the same constants with their names, and the compile-time checks tie the table
 * to the buffer size. An offset, its neighbours, the table and the checks therefore have to change
 * together.
 */
#pragma once
// The variables of a pressure plate (model IO_PressurePlate): a plate the
// hero or the companion presses by standing on it. Arrays are AI arrays.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::plate
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;

// Shared length of maf_DeactTest, mao_Targets and maf_Delays. Changing it moves the end of all
// three and fails the checks on 84, 152 and 196.
constexpr int32_t kTargets = 5;
/// States: idle, pressed, sinking, down and occupied, released (waiting
/// for deactivation), rising, back at rest.
enum State : int32_t
{
    kIdle = 0,
    kPressed = 1,
    kSinking = 2,
    kDown = 3,
    kReleased = 4,
    kRising = 5,
    kBack = 6,
};

inline constexpr Var<VarType::I32> mi_Waiting{0};
inline constexpr Var<VarType::I32> mi_OnCount{4};
inline constexpr Var<VarType::I32> mb_Disabled{8};
inline constexpr Var<VarType::I32> mb_DeactRequest{12};
inline constexpr Var<VarType::I32> mb_SinkFromHere{16};
inline constexpr Var<VarType::Obj> mo_Presser{20};
inline constexpr Var<VarType::I32> mi_State{24};
inline constexpr Var<VarType::F32> mf_TimeMark{28};
// The array starts with a count word, so five floats take 4 + 5 * 4 = 24 bytes and end at 84,
// where mi_Key begins.
inline constexpr Arr<VarType::F32> maf_DeactTest{60, kTargets};
inline constexpr Var<VarType::I32> mi_Key{84};
inline constexpr Var<VarType::I32> mb_Active{88};
inline constexpr Var<VarType::Vec> mv_Down{116};
inline constexpr Arr<VarType::Obj> mao_Targets{128, kTargets};
inline constexpr Var<VarType::I32> mk_owner{152};
inline constexpr Var<VarType::I32> mi_RaiseKey{156};
inline constexpr Var<VarType::Vec> mv_Rest{160};
inline constexpr Arr<VarType::F32> maf_Delays{172, kTargets};
inline constexpr Var<VarType::Vec> mv_ZoneCentre{196};
inline constexpr Var<VarType::F32> mf_TravelTime{220};
constexpr uint32_t kBufferSize = 224;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mi_Waiting, "mi_Waiting"),       Row(mi_OnCount, "mi_OnCount"),       Row(mb_Disabled, "mb_Disabled"),
    Row(mb_DeactRequest, "mb_DeactRequest"), Row(mb_SinkFromHere, "mb_SinkFromHere"), Row(mo_Presser, "mo_Presser"),
    Row(mi_State, "mi_State"),           Row(mf_TimeMark, "mf_TimeMark"),     Row(maf_DeactTest, "maf_DeactTest"),
    Row(mi_Key, "mi_Key"),               Row(mb_Active, "mb_Active"),         Row(mv_Down, "mv_Down"),
    Row(mao_Targets, "mao_Targets"),     Row(mk_owner, "mk_owner"),           Row(mi_RaiseKey, "mi_RaiseKey"),
    Row(mv_Rest, "mv_Rest"),             Row(maf_Delays, "maf_Delays"),       Row(mv_ZoneCentre, "mv_ZoneCentre"),
    Row(mf_TravelTime, "mf_TravelTime"),
};
// Looks at the last row alone, so the variable with the highest offset must stay last: 220 + 4 =
// 224.
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
static_assert(enemy::RowEnd(Row(maf_DeactTest, "")) == 84 && enemy::RowEnd(Row(mao_Targets, "")) == 152 &&
              enemy::RowEnd(Row(maf_Delays, "")) == 196);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::plate
