#pragma once
// The actor launcher's variables (model IO_ActorLauncher): their byte
// offsets in its 120-byte variable block, shared with its variables file.
// The pool and the launched list hold five copies each.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::actorlauncher
{
using enemy::Var;
using enemy::VarType;
using enemy::Words;

constexpr int32_t kCopies = 5;

/// Copies ready for launch.
inline constexpr Words<VarType::Obj> mao_Pool{4, kCopies};
inline constexpr Var<VarType::I32> mi_CopiesMade{24};
inline constexpr Var<VarType::I32> mb_Running{28};
inline constexpr Var<VarType::F32> mf_LastLaunchTime{32};
inline constexpr Var<VarType::I32> mb_StopAsked{36};
/// Copies in play.
inline constexpr Words<VarType::Obj> mao_Launched{44, kCopies};
/// No further trigger is taken.
inline constexpr Var<VarType::I32> mb_Disabled{64};
/// Launches per second.
inline constexpr Var<VarType::F32> mf_Rate{68};
inline constexpr Var<VarType::Obj> mo_Target{72};
inline constexpr Var<VarType::I32> mb_RunFromStart{76};
/// The hero when empty at initialisation.
inline constexpr Var<VarType::Obj> mo_Centre{80};
inline constexpr Var<VarType::F32> mf_Distance{84};
inline constexpr Var<VarType::Obj> mo_Template{88};
/// The launch message's first vector is (x, y, 0).
inline constexpr Var<VarType::F32> mf_MessageX{108};
inline constexpr Var<VarType::F32> mf_OffsetScale{112};
inline constexpr Var<VarType::F32> mf_MessageY{116};
constexpr uint32_t kBufferSize = 120;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mao_Pool, "mao_Pool"),
    Row(mi_CopiesMade, "mi_CopiesMade"),
    Row(mb_Running, "mb_Running"),
    Row(mf_LastLaunchTime, "mf_LastLaunchTime"),
    Row(mb_StopAsked, "mb_StopAsked"),
    Row(mao_Launched, "mao_Launched"),
    Row(mb_Disabled, "mb_Disabled"),
    Row(mf_Rate, "mf_Rate"),
    Row(mo_Target, "mo_Target"),
    Row(mb_RunFromStart, "mb_RunFromStart"),
    Row(mo_Centre, "mo_Centre"),
    Row(mf_Distance, "mf_Distance"),
    Row(mo_Template, "mo_Template"),
    Row(mf_MessageX, "mf_MessageX"),
    Row(mf_OffsetScale, "mf_OffsetScale"),
    Row(mf_MessageY, "mf_MessageY"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
static_assert(enemy::RowEnd(Row(mao_Pool, "")) == 24 && enemy::RowEnd(Row(mao_Launched, "")) == 64);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::actorlauncher
