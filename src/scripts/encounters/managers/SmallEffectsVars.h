#pragma once
// The variables of the small placed-object models (a screen flash, frame
// counters, a back-and-forth mover, a soldier watch, the hero's weapon
// grant, a burst flash, a shock wave of rings): their byte offsets in each
// model's variable block, shared with its variables file.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::flash
{
using enemy::Var;
using enemy::VarType;
using enemy::Words;

/// Seconds since the fade began.
inline constexpr Var<VarType::F32> f_FlashTime{0};
/// The object's projected position: x, y and the projection's third value.
inline constexpr Words<VarType::F32> af_ScreenPos{4, 3};
constexpr uint32_t kBufferSize = 16;

inline constexpr enemy::VarRow kVarTable[] = {Row(f_FlashTime, "f_FlashTime"), Row(af_ScreenPos, "af_ScreenPos")};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::flash

namespace encounters::counters
{
using enemy::VarType;
using enemy::Words;

constexpr int32_t kCounters = 16;
inline constexpr Words<VarType::I32> ai_Counters{0, kCounters};
constexpr uint32_t kBufferSize = 64;

inline constexpr enemy::VarRow kVarTable[] = {Row(ai_Counters, "ai_Counters")};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::counters

namespace encounters::pingpong
{
using enemy::Var;
using enemy::VarType;

/// Start and end of the current leg.
inline constexpr Var<VarType::Vec> v_PointA{0};
inline constexpr Var<VarType::Vec> v_PointB{12};
/// Length of a leg and speed along it.
inline constexpr Var<VarType::F32> f_Distance{24};
inline constexpr Var<VarType::F32> f_Speed{28};
constexpr uint32_t kBufferSize = 32;

inline constexpr enemy::VarRow kVarTable[] = {Row(v_PointA, "v_PointA"), Row(v_PointB, "v_PointB"),
                                              Row(f_Distance, "f_Distance"), Row(f_Speed, "f_Speed")};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::pingpong

namespace encounters::watch
{
using enemy::Var;
using enemy::VarType;

inline constexpr Var<VarType::Obj> o_Watched{0};
constexpr uint32_t kBufferSize = 4;

inline constexpr enemy::VarRow kVarTable[] = {Row(o_Watched, "o_Watched")};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::watch

namespace encounters::weapongrant
{
using enemy::Var;
using enemy::VarType;

/// The weapon object the hero is given.
inline constexpr Var<VarType::Obj> o_Weapon{28};
constexpr uint32_t kBufferSize = 32;

inline constexpr enemy::VarRow kVarTable[] = {Row(o_Weapon, "o_Weapon")};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::weapongrant

namespace encounters::burst
{
using enemy::Var;
using enemy::VarType;

/// Start time, then advanced by the frame time.
inline constexpr Var<VarType::F32> f_Clock{0};
inline constexpr Var<VarType::F32> f_Param5{4};
inline constexpr Var<VarType::F32> f_Curve{8};
inline constexpr Var<VarType::I32> i_Alpha{12};
inline constexpr Var<VarType::I32> b_Trigger{16};
inline constexpr Var<VarType::F32> f_StartTime{20};
inline constexpr Var<VarType::F32> f_Param7{24};
inline constexpr Var<VarType::F32> f_Scale{28};
inline constexpr Var<VarType::F32> f_Param6{32};
constexpr uint32_t kBufferSize = 36;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(f_Clock, "f_Clock"),         Row(f_Param5, "f_Param5"), Row(f_Curve, "f_Curve"),
    Row(i_Alpha, "i_Alpha"),         Row(b_Trigger, "b_Trigger"), Row(f_StartTime, "f_StartTime"),
    Row(f_Param7, "f_Param7"),       Row(f_Scale, "f_Scale"),   Row(f_Param6, "f_Param6"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::burst

namespace encounters::rings
{
using enemy::Var;
using enemy::VarType;

/// Scale of the core object and size of zone 3.
inline constexpr Var<VarType::F32> f_CoreScale{0};
inline constexpr Var<VarType::Obj> o_Ring1{4};
inline constexpr Var<VarType::Obj> o_Ring2{8};
inline constexpr Var<VarType::Obj> o_Ring3{12};
inline constexpr Var<VarType::F32> f_Ring1Scale{16};
inline constexpr Var<VarType::Obj> o_Ring4{20};
inline constexpr Var<VarType::F32> f_Ring2Scale{24};
inline constexpr Var<VarType::Obj> o_Ring5{28};
inline constexpr Var<VarType::F32> f_Ring3Scale{32};
inline constexpr Var<VarType::F32> f_Ring4Scale{36};
inline constexpr Var<VarType::F32> f_Ring5Scale{40};
inline constexpr Var<VarType::Vec> v_ScreenPos{44};
inline constexpr Var<VarType::F32> f_RingTime{56};
constexpr uint32_t kBufferSize = 60;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(f_CoreScale, "f_CoreScale"),   Row(o_Ring1, "o_Ring1"),         Row(o_Ring2, "o_Ring2"),
    Row(o_Ring3, "o_Ring3"),           Row(f_Ring1Scale, "f_Ring1Scale"), Row(o_Ring4, "o_Ring4"),
    Row(f_Ring2Scale, "f_Ring2Scale"), Row(o_Ring5, "o_Ring5"),         Row(f_Ring3Scale, "f_Ring3Scale"),
    Row(f_Ring4Scale, "f_Ring4Scale"), Row(f_Ring5Scale, "f_Ring5Scale"), Row(v_ScreenPos, "v_ScreenPos"),
    Row(f_RingTime, "f_RingTime"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::rings
