#pragma once
// The view pool's variables (model IO_ViewPool): their byte offsets in its
// 1116-byte variable block, shared with its variables file. Group i runs
// from 0 to 4, pooled object j from 0 to 4, spot c from 0 to 19; the
// two-dimensional arrays are indexed [j][i] and [c][i].

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::viewpool
{
using enemy::Arr;
using enemy::Grid;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

constexpr int32_t kGroups = 5, kPooled = 5, kSpots = 20;

/// Scratch: squared distance from the camera to pooled object j of the group served.
inline constexpr Arr<VarType::F32> maf_DistanceSq{0, kPooled};
/// [j][i]: the spot pooled object j of group i stands on, -1 none.
inline constexpr Grid<VarType::I32> mai_SpotOfPooled{24, kPooled, kGroups};
inline constexpr Words<VarType::I32> mi_SpotCount{136, kGroups};
inline constexpr Var<VarType::I32> mi_GroupCount{156};
inline constexpr Var<VarType::I32> mb_Running{160};
inline constexpr Words<VarType::I32> mi_PooledCount{168, kGroups};
/// [c][i]: the pooled object standing on spot c of group i, -1 none.
inline constexpr Grid<VarType::I32> mai_PooledOnSpot{188, kSpots, kGroups};
inline constexpr Grid<VarType::Obj> mao_Pooled{596, kPooled, kGroups};
inline constexpr Grid<VarType::Obj> mao_Spot{704, kSpots, kGroups};
inline constexpr Var<VarType::I32> mb_RunFromStart{1112};
constexpr uint32_t kBufferSize = 1116;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(maf_DistanceSq, "maf_DistanceSq"),
    Row(mai_SpotOfPooled, "mai_SpotOfPooled"),
    Row(mi_SpotCount, "mi_SpotCount"),
    Row(mi_GroupCount, "mi_GroupCount"),
    Row(mb_Running, "mb_Running"),
    Row(mi_PooledCount, "mi_PooledCount"),
    Row(mai_PooledOnSpot, "mai_PooledOnSpot"),
    Row(mao_Pooled, "mao_Pooled"),
    Row(mao_Spot, "mao_Spot"),
    Row(mb_RunFromStart, "mb_RunFromStart"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
static_assert(enemy::RowEnd(Row(mai_SpotOfPooled, "")) == 132 && enemy::RowEnd(Row(mai_PooledOnSpot, "")) == 596 &&
              enemy::RowEnd(Row(mao_Spot, "")) == 1112);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::viewpool
