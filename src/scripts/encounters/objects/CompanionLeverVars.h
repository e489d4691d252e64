#pragma once
// The variables of an object the companion works (model IO_CompanionLever):
// its registry key, which its notice carries.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::companionlever
{
inline constexpr enemy::Var<enemy::VarType::I32> mk_NoticeKey{8};
constexpr uint32_t kBufferSize = 12;
inline constexpr enemy::VarRow kVarTable[] = {Row(mk_NoticeKey, "mk_NoticeKey")};
}  // namespace encounters::companionlever
