// The interactive objects' registered functions: a row per content key.
// Models that build on the registry add their rows here, one block each.

#include "ai/AIcompiled.h"
#include "scripts/objects/IOManagerProcs.h"

namespace
{
constexpr CompiledEntry kObjectsCompiled[] = {
    // The interactive-object registry (IO_Manager).
    {0xb6002476u, &IO_Manager_Trk_Relay},
    {0x32002f9au, &IO_Manager_OnRemove},
    {0x330009e5u, &IO_Manager_Init},
};
}  // namespace

extern const AI_tdst_CompiledTable kObjectsCompiledTable;
const AI_tdst_CompiledTable kObjectsCompiledTable{"objects", kObjectsCompiled,
                                                  sizeof kObjectsCompiled / sizeof kObjectsCompiled[0]};
