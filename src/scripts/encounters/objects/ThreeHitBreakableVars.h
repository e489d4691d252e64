#pragma once
// The three-hit breakable's variables (model IO_ThreeHitBreakable): their
// byte offsets in its 712-byte variable block, shared with its variables
// file. The stage arrays are [stage 0..2][source slot 0..9].

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::threehit
{
using enemy::Grid;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

constexpr int32_t kStages = 3, kSources = 10, kLooks = 3;
/// The break sequence's last step.
constexpr int32_t kBrokenStep = 12;

inline constexpr Grid<VarType::F32> maf_SourceTime{0, kStages, kSources};
/// Alternate look shown (message 104); stored as the factory integer.
inline constexpr Var<VarType::I32> mb_AltLook{128};
/// 90 at start; stored as the x of the factory position.
inline constexpr Var<VarType::F32> mf_Health{132};
/// Break sequence step 0 to 12 (12 = broken).
inline constexpr Var<VarType::I32> mi_Step{136};
inline constexpr Grid<VarType::I32> mai_SourceDone{140, kStages, kSources};
inline constexpr Grid<VarType::F32> maf_SourceDelay{268, kStages, kSources};
inline constexpr Var<VarType::I32> mk_StageSound{396};
inline constexpr Var<VarType::I32> mk_BreakStateSound{400};
/// Value 4 of the notice sent when broken (-1: none).
inline constexpr Var<VarType::I32> mk_NoticeKey{404};
inline constexpr Words<VarType::Obj> mao_LookA{412, kLooks};
/// Flag number given to the hero at the last stage (-1: none).
inline constexpr Var<VarType::I32> mi_HeroFlag{424};
inline constexpr Grid<VarType::Obj> mao_SourceEmitter{428, kStages, kSources};
/// The object source i of stage a is attached to (0 = no source).
inline constexpr Grid<VarType::Obj> mao_SourceObject{556, kStages, kSources};
inline constexpr Words<VarType::Obj> mao_LookB{688, kLooks};
inline constexpr Var<VarType::I32> mk_owner{700};
inline constexpr Var<VarType::I32> mk_BreakSound{704};
/// What the hero's strike compares with its weapon when its ray meets the object.
inline constexpr Var<VarType::I32> mi_HeroLimit{708};
constexpr uint32_t kBufferSize = 712;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(maf_SourceTime, "maf_SourceTime"),       Row(mb_AltLook, "mb_AltLook"),
    Row(mf_Health, "mf_Health"),                 Row(mi_Step, "mi_Step"),
    Row(mai_SourceDone, "mai_SourceDone"),       Row(maf_SourceDelay, "maf_SourceDelay"),
    Row(mk_StageSound, "mk_StageSound"),         Row(mk_BreakStateSound, "mk_BreakStateSound"),
    Row(mk_NoticeKey, "mk_NoticeKey"),           Row(mao_LookA, "mao_LookA"),
    Row(mi_HeroFlag, "mi_HeroFlag"),             Row(mao_SourceEmitter, "mao_SourceEmitter"),
    Row(mao_SourceObject, "mao_SourceObject"),   Row(mao_LookB, "mao_LookB"),
    Row(mk_owner, "mk_owner"),                   Row(mk_BreakSound, "mk_BreakSound"),
    Row(mi_HeroLimit, "mi_HeroLimit"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
static_assert(enemy::RowEnd(Row(maf_SourceTime, "")) == 128);
static_assert(enemy::RowEnd(Row(mao_SourceObject, "")) == 684);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::threehit
