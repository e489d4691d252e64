#pragma once
// The combat post's variables (model Combat_Post): their byte offsets in
// its 16-byte variable block, shared with its variables file.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::post
{
using enemy::Var;
using enemy::VarType;

/// A free area: the fighter goes to a point on a circle around the post.
constexpr int32_t kFreeArea = 2;
constexpr float kMinRadius = 8.0f;

/// Network posts: the post's first link set, taken at start-up.
inline constexpr Var<VarType::Net> p_LinkSet{0};
/// Free areas: the circle's radius, at least 8 after start-up.
inline constexpr Var<VarType::F32> f_Radius{4};
/// 2 a free area, anything else a network post.
inline constexpr Var<VarType::I32> i_PostKind{12};
constexpr uint32_t kBufferSize = 16;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(p_LinkSet, "p_LinkSet"),
    Row(f_Radius, "f_Radius"),
    Row(i_PostKind, "i_PostKind"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::post
