#pragma once
// The column manager's variables (model Column_Manager): its block in the
// model's order without gaps. Node j of column i is element [j][i] of the
// two-row tables; the arrays are AI arrays; object references are the
// runtime's 32-bit handles and the network a link-set reference.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::columns
{
constexpr int32_t kMaxColumns = 10, kNodesPerColumn = 2;

inline constexpr Grid<VarType::Obj> aao_Occupants{0, kNodesPerColumn, kMaxColumns};
inline constexpr Var<VarType::I32> i_ColumnCount{88};
inline constexpr Grid<VarType::Obj> aao_Nodes{92, kNodesPerColumn, kMaxColumns};
inline constexpr Arr<VarType::F32> af_Bottoms{180, kMaxColumns};
inline constexpr Arr<VarType::Obj> ao_Columns{224, kMaxColumns};
inline constexpr Arr<VarType::I32> ai_NodeCounts{268, kMaxColumns};
inline constexpr Var<VarType::Net> k_Network{312};
inline constexpr Arr<VarType::F32> af_Tops{316, kMaxColumns};
constexpr uint32_t kBufferSize = 360;

inline constexpr VarRow kVarTable[] = {
    Row(aao_Occupants, "aao_Occupants"), Row(i_ColumnCount, "i_ColumnCount"),
    Row(aao_Nodes, "aao_Nodes"),         Row(af_Bottoms, "af_Bottoms"),
    Row(ao_Columns, "ao_Columns"),       Row(ai_NodeCounts, "ai_NodeCounts"),
    Row(k_Network, "k_Network"),         Row(af_Tops, "af_Tops"),
};

static_assert(RowsArePacked(kVarTable, 0, kBufferSize));

class Vars : public VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace enemy::columns
