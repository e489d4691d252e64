#pragma once
// The variables of the small placed-object models (a screen flash, frame
// counters, a back-and-forth mover, a soldier watch): their byte offsets in
// each model's variable block, shared with its variables file.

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
