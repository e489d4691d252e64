// The level models' registered functions: a row per content key built so far.

#include "ai/AIcompiled.h"
#include "scripts/levels/LVLpulse.h"

namespace
{
constexpr CompiledEntry kLevelsCompiled[] = {
    {0x320031f3u, &Pulse_Manager_Main},
    {0x320031f6u, &Pulse_Manager_Init},
    {0x320031f8u, &Pulse_Manager_Detach},
    {0x32060a17u, &Pulse_Manager_ResetOnExhausted},
    {0x32003649u, &Pulse_Zone_Listen},
    {0x3200364cu, &Pulse_Zone_Init},
    {0x3200364du, &Pulse_Zone_Start},
    {0x32003653u, &Pulse_Zone_Update},
};
}  // namespace

extern const AI_tdst_CompiledTable kLevelsCompiledTable;
const AI_tdst_CompiledTable kLevelsCompiledTable{"levels", kLevelsCompiled,
                                                 sizeof kLevelsCompiled / sizeof kLevelsCompiled[0]};
