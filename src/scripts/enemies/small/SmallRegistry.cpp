// The small models' registered functions: a row per content key.

#include "ai/AIcompiled.h"
#include "scripts/enemies/small/CompanionLinksProcs.h"
#include "scripts/enemies/small/LinkFlyerProcs.h"
#include "scripts/enemies/small/MenuWatchersProcs.h"
#include "scripts/enemies/small/PathConvoyProcs.h"
#include "scripts/enemies/small/ProximityOpenerProcs.h"

namespace
{
// Ties each content key to the function that runs for it. The scripts name their next track by
// key, so a key here must equal the constant used there: kTravelKey in the path convoy is
// 0x010000a4, the row of PathConvoy_Trk_Travel. Rows are grouped by model and not sorted by key.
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
    // The companion links.
    {0x64008ca4u, &Talwe_HeldObject_Release},
    {0x64008ca5u, &Talwe_HeldObject_Take},
    {0x64000504u, &FightListObject_Leave},
    {0x64000505u, &FightListObject_Enter},
    {0x0a000552u, &CompanionOrderRelay_Trk_Messages},
    {0x0a000554u, &CompanionOrderRelay_Trk_Relay},
    {0x0a000555u, &CompanionOrderRelay_Init},
    // The path convoy.
    {0x010000a1u, &PathConvoy_Init},
    {0x010000a2u, &PathConvoy_Place},
    {0x010000a3u, &PathConvoy_Trk_Messages},
    {0x010000a4u, &PathConvoy_Trk_Travel},
    {0x320029c1u, &PathConvoy_Launch},
    {0x32002ee0u, &PathConvoy_CleanUp},
    // The link-network flyer.
    {0x6c000303u, &LinkFlyer_Trk_Main},
    {0x6c000305u, &LinkFlyer_Init},
    {0x6c000306u, &LinkFlyer_Trk_Flight},
    // The in-game menu object's fade watchers.
    {0x0b01d628u, &Menus_Trk_WatchFadeClear},
    {0x0b01d62au, &Menus_Trk_WatchFadePause},
    {0x0b01d62cu, &Menus_Trk_WatchFadeOpening},
};
}  // namespace

// A const object at namespace scope has internal linkage in C++. This declaration gives the table
// external linkage, so other source files can refer to it.
extern const AI_tdst_CompiledTable kSmallCompiledTable;
// The row count is the array's size divided by that of one row, so it follows when rows are added
// or removed.
const AI_tdst_CompiledTable kSmallCompiledTable{"small", kSmallCompiled, sizeof kSmallCompiled / sizeof kSmallCompiled[0]};
