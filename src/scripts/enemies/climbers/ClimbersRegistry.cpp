// The climbing models' registered functions: a row per content key.

#include "ai/AIcompiled.h"
#include "scripts/enemies/climbers/ColumnManagerProcs.h"

namespace
{
constexpr CompiledEntry kClimbersCompiled[] = {
    // The column manager.
    {0x0a00071eu, &Column_Manager_Init},
    {0x0a000722u, &Column_Manager_Trk_Frame},
};
}  // namespace

extern const AI_tdst_CompiledTable kClimbersCompiledTable;
const AI_tdst_CompiledTable kClimbersCompiledTable{"climbers", kClimbersCompiled,
                                                   sizeof kClimbersCompiled / sizeof kClimbersCompiled[0]};
