#pragma once
// The companion's variables her path step reads and writes (model Talwe),
// by byte offset, until her own layout lands with her scripts.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::talwe
{
inline constexpr Var<VarType::I32> i_PathIndex{108};
/// Set while her last path search found no path.
inline constexpr Var<VarType::I32> b_NoPath{136};
inline constexpr Var<VarType::F32> f_ArrivalDistance{376};
inline constexpr Arr<VarType::Vec> av_Path{384, 100};
/// Bit 0x01: the path ends at the followed object; bit 0x02: arrived.
inline constexpr Var<VarType::I32> ul_MoveFlags{1640};
/// Set while her path crosses a ladder segment.
inline constexpr Var<VarType::I32> b_LadderOnPath{1732};
inline constexpr Var<VarType::Vec> v_PathPoint{1800};
inline constexpr Var<VarType::Obj> o_MoveTarget{1828};
inline constexpr Var<VarType::Vec> v_Pos{1832};
/// The words above lie within this many bytes of her block.
constexpr uint32_t kWordsBytes = 1844;

class Companion : public VarBlock
{
public:
    explicit Companion(AI_tdst_Instance* instance) : VarBlock(instance, kWordsBytes) {}
};
}  // namespace enemy::talwe
