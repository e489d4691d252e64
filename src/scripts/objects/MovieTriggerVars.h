#pragma once
// The movie trigger's variables (model MovieTrigger): their byte offsets in
// its 40-byte variable block, shared with its variables file. The word at
// 16 is not used.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::movie
{
using enemy::Var;
using enemy::VarType;
using enemy::Words;

/// 0 disables the trigger.
inline constexpr Var<VarType::I32> i_MovieNumber{0};
/// Low 16 bits the message id; above 0xFFFF the high 16 bits must equal the
/// message's value 3.
inline constexpr Var<VarType::I32> i_AwaitedMessage{4};
/// Low 16 bits the id, high 16 bits the value 3 of the message sent afterwards.
inline constexpr Var<VarType::I32> i_MessageToSend{8};
inline constexpr Var<VarType::I32> b_StartSelf{12};
/// Two plain object words; 0 entries are skipped.
inline constexpr Words<VarType::Obj> ao_Receivers{20, 2};
/// Added to 10 x the movie number.
inline constexpr Var<VarType::I32> i_NumberOffset{28};
inline constexpr Var<VarType::I32> b_Done{32};
/// The player's movie kind: 0 vision, 1 cinematic, 2 interstitial.
inline constexpr Var<VarType::I32> i_MovieKind{36};
constexpr uint32_t kBufferSize = 40;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(i_MovieNumber, "i_MovieNumber"),
    Row(i_AwaitedMessage, "i_AwaitedMessage"),
    Row(i_MessageToSend, "i_MessageToSend"),
    Row(b_StartSelf, "b_StartSelf"),
    Row(ao_Receivers, "ao_Receivers"),
    Row(i_NumberOffset, "i_NumberOffset"),
    Row(b_Done, "b_Done"),
    Row(i_MovieKind, "i_MovieKind"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
static_assert(enemy::RowEnd(Row(b_StartSelf, "")) == 16 && enemy::RowEnd(Row(ao_Receivers, "")) == 28);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::movie
