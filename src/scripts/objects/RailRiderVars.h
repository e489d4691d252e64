#pragma once
// The rail rider's variables (model IO_RailRider): their byte offsets in its
// 156-byte variable block, shared with its variables file. The current
// segment runs from node A over control node B to node C.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::railrider
{
using enemy::Var;
using enemy::VarType;

inline constexpr Var<VarType::Obj> mo_NodeA{0};
inline constexpr Var<VarType::Obj> mo_NodeB{16};
/// 0: none.
inline constexpr Var<VarType::Obj> mo_PrevStart{20};
inline constexpr Var<VarType::Vec> mv_NodeCPos{24};
inline constexpr Var<VarType::Obj> mo_NodeC{36};
inline constexpr Var<VarType::Vec> mv_NodeAPos{40};
/// The end of the path was reached.
inline constexpr Var<VarType::I32> mb_Done{52};
inline constexpr Var<VarType::Obj> mo_PrevEnd{56};
inline constexpr Var<VarType::Vec> mv_PrevStartPos{60};
inline constexpr Var<VarType::Vec> mv_PrevEndPos{72};
inline constexpr Var<VarType::Vec> mv_NodeBPos{84};
inline constexpr Var<VarType::Obj> mo_Bone2{96};
inline constexpr Var<VarType::Obj> mo_Notify1{104};
inline constexpr Var<VarType::Obj> mo_Notify2{108};
/// 1: the end notice is 104, otherwise 110.
inline constexpr Var<VarType::I32> mi_NotifyKind{112};
/// Set by other models or content.
inline constexpr Var<VarType::I32> mb_Moving{116};
/// Start again from the network's root at the next step.
inline constexpr Var<VarType::I32> mb_Restart{132};
/// The curve parameter of the current segment, 0 to 1.
inline constexpr Var<VarType::F32> mf_CurveT{136};
inline constexpr Var<VarType::I32> mk_owner{140};
inline constexpr Var<VarType::Net> mk_Network{148};
inline constexpr Var<VarType::Obj> mo_Bone1{152};
constexpr uint32_t kBufferSize = 156;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mo_NodeA, "mo_NodeA"),
    Row(mo_NodeB, "mo_NodeB"),
    Row(mo_PrevStart, "mo_PrevStart"),
    Row(mv_NodeCPos, "mv_NodeCPos"),
    Row(mo_NodeC, "mo_NodeC"),
    Row(mv_NodeAPos, "mv_NodeAPos"),
    Row(mb_Done, "mb_Done"),
    Row(mo_PrevEnd, "mo_PrevEnd"),
    Row(mv_PrevStartPos, "mv_PrevStartPos"),
    Row(mv_PrevEndPos, "mv_PrevEndPos"),
    Row(mv_NodeBPos, "mv_NodeBPos"),
    Row(mo_Bone2, "mo_Bone2"),
    Row(mo_Notify1, "mo_Notify1"),
    Row(mo_Notify2, "mo_Notify2"),
    Row(mi_NotifyKind, "mi_NotifyKind"),
    Row(mb_Moving, "mb_Moving"),
    Row(mb_Restart, "mb_Restart"),
    Row(mf_CurveT, "mf_CurveT"),
    Row(mk_owner, "mk_owner"),
    Row(mk_Network, "mk_Network"),
    Row(mo_Bone1, "mo_Bone1"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
static_assert(enemy::RowEnd(Row(mv_NodeBPos, "")) == 96 && enemy::RowEnd(Row(mv_NodeAPos, "")) == 52);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::railrider
