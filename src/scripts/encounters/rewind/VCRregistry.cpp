// The time-rewind manager's registered functions: a row per content key.

#include "ai/AIcompiled.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"

namespace
{
// Binds content keys to the functions; VCRManager.cpp looks up three of these keys to install its
// tracks, so both places must agree.
constexpr CompiledEntry kRewindCompiled[] = {
    {0x3200582fu, &VCR_Manager_AvailableTimeTrack},
    {0x0a00040du, &VCR_Manager_RewindTrack},
    {0x0a000410u, &VCR_Manager_Init},
    {0x3200e5f6u, &VCR_ClearGameStateFlag},
    {0x24020a2au, &VCR_Manager_MessageTrack},
};
}  // namespace

// Declared extern first because a const would otherwise be local to this file.
extern const AI_tdst_CompiledTable kRewindCompiledTable;
const AI_tdst_CompiledTable kRewindCompiledTable{"rewind", kRewindCompiled,
                                                 sizeof kRewindCompiled / sizeof kRewindCompiled[0]};
