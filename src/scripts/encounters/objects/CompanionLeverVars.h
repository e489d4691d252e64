#pragma once
// The variables of an object the companion works (model IO_CompanionLever,
// key 0x0a0004d2): its registry key, which its notice carries, and the words
// her lever tracks read: a second handle (0 none: one pull), the variant
// (0 pulls with action 24, else 25), the object told of the use and the
// seconds before the second pull.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::companionlever
{
inline constexpr enemy::Var<enemy::VarType::Obj> o_SecondHandle{0};
inline constexpr enemy::Var<enemy::VarType::I32> mk_NoticeKey{8};
inline constexpr enemy::Var<enemy::VarType::I32> i_Variant{12};
inline constexpr enemy::Var<enemy::VarType::Obj> o_Receiver{16};
inline constexpr enemy::Var<enemy::VarType::F32> f_Delay{20};
constexpr uint32_t kBufferSize = 24;
inline constexpr enemy::VarRow kVarTable[] = {Row(o_SecondHandle, "o_SecondHandle"), Row(mk_NoticeKey, "mk_NoticeKey"),
                                              Row(i_Variant, "i_Variant"), Row(o_Receiver, "o_Receiver"),
                                              Row(f_Delay, "f_Delay")};
}  // namespace encounters::companionlever
