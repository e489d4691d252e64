// The small models' registered functions: a row per content key.

#include "ai/AIcompiled.h"
#include "scripts/enemies/small/ProximityOpenerProcs.h"

namespace
{
constexpr CompiledEntry kSmallCompiled[] = {
    // The proximity opener.
    {0x70001ae9u, &ProximityOpener_Trk_Messages},
    {0x70001af3u, &ProximityOpener_Init},
    {0x70001b04u, &ProximityOpener_InitWatched},
    {0x70001af7u, &ProximityOpener_Trk_Closed},
    {0x70001aefu, &ProximityOpener_Trk_Opening},
    {0x70001af8u, &ProximityOpener_Trk_Open},
    {0x70001af0u, &ProximityOpener_Trk_Closing},
    {0x70001af1u, &ProximityOpener_Trk_Hit},
    {0x70001af9u, &ProximityOpener_Trk_Stunned},
    {0x70001b02u, &ProximityOpener_Trk_StunnedAlt},
    {0x70001af2u, &ProximityOpener_Trk_Recovery},
};
}  // namespace

extern const AI_tdst_CompiledTable kSmallCompiledTable;
const AI_tdst_CompiledTable kSmallCompiledTable{"small", kSmallCompiled, sizeof kSmallCompiled / sizeof kSmallCompiled[0]};
