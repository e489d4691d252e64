// The encounter managers' registered functions: a row per content key.

#include "ai/AIcompiled.h"
#include "scripts/encounters/managers/FightManagerProcs.h"

namespace
{
constexpr CompiledEntry kEncountersCompiled[] = {
    // The fight manager.
    {0x08001e23u, &Fight_Manager_StartLayouts},
    {0x08001e24u, &Fight_Manager_Trk_Messages},
    {0x08001e25u, &Fight_Manager_Trk_Update},
    {0x0800277eu, &Fight_Manager_Init},
    {0x0800277fu, &Fight_Manager_RegisterRemoval},
    {0x32002fa5u, &Fight_Manager_OnRemove},
    {0x320116f4u, &Fight_Manager_Resync},
};
}  // namespace

extern const AI_tdst_CompiledTable kEncountersCompiledTable;
const AI_tdst_CompiledTable kEncountersCompiledTable{"encounters", kEncountersCompiled,
                                                     sizeof kEncountersCompiled / sizeof kEncountersCompiled[0]};
