#pragma once
// The interactive-object registry's variables (the one instance on the
// object 0xb60024a9): their byte offsets in the manager's variable block,
// shared with its variables file. Arrays are AI arrays (a count word, then
// the elements); object words are the runtime's 32-bit references (0 free,
// 1 and 2 the main actors).
//
// The object list is packed: entries 0 to mi_ObjectCount - 1 of mao_Objects
// and mai_IOTypes describe the same registered object; entries past the
// count are 0. The key table (mai_Keys, mao_KeyObjects) is not packed: an
// entry whose object is 0 is free.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::io
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;

constexpr int32_t kMaxObjects = 100, kMaxKeys = 100, kMaxListeners = 3;
constexpr uint32_t kBufferSize = 1668;

inline constexpr Arr<VarType::I32> mai_IOTypes{0, kMaxObjects};
inline constexpr Arr<VarType::I32> mai_Keys{404, kMaxKeys};
inline constexpr Var<VarType::I32> mi_ObjectCount{808};
inline constexpr Arr<VarType::Obj> mao_KeyObjects{812, kMaxKeys};
inline constexpr Arr<VarType::Obj> mao_Listeners{1216, kMaxListeners};
inline constexpr Arr<VarType::Obj> mao_Objects{1232, kMaxObjects};
/// Results of the last grab search; kept until the next one.
inline constexpr Var<VarType::Vec> mv_GrabPoint{1640};
inline constexpr Var<VarType::F32> mf_GrabEdgeLength{1652};
inline constexpr Var<VarType::Vec> mv_GrabNormal{1656};

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mai_IOTypes, "mai_IOTypes"),       Row(mai_Keys, "mai_Keys"),
    Row(mi_ObjectCount, "mi_ObjectCount"), Row(mao_KeyObjects, "mao_KeyObjects"),
    Row(mao_Listeners, "mao_Listeners"),   Row(mao_Objects, "mao_Objects"),
    Row(mv_GrabPoint, "mv_GrabPoint"),     Row(mf_GrabEdgeLength, "mf_GrabEdgeLength"),
    Row(mv_GrabNormal, "mv_GrabNormal"),
};

constexpr bool InBlockOrder()
{
    for (size_t i = 1; i < std::size(kVarTable); ++i)
        if (enemy::RowEnd(kVarTable[i - 1]) > kVarTable[i].offset) return false;
    return enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize;
}
static_assert(InBlockOrder());
// Where the elements lie: the types from 4, the key objects from 816, the
// listeners from 1220 and the objects from 1236.
static_assert(enemy::RowEnd(Row(mai_IOTypes, "")) == mai_Keys.offset && mai_Keys.offset == 404 &&
              enemy::RowEnd(Row(mai_Keys, "")) == mi_ObjectCount.offset &&
              enemy::RowEnd(Row(mao_KeyObjects, "")) == mao_Listeners.offset &&
              enemy::RowEnd(Row(mao_Listeners, "")) == mao_Objects.offset && mao_Objects.offset + 4 == 1236);

/// Typed access to the manager's live variables.
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::io
