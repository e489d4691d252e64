// The flock's, the swarm's and the bat's registered functions: a row per
// content key.

#include "ai/AIcompiled.h"
#include "scripts/enemies/bats/BatProcs.h"
#include "scripts/enemies/bats/FlockManagerProcs.h"
#include "scripts/enemies/bats/SwarmManagerProcs.h"

namespace
{
// Ties the content's function keys to the compiled functions of the flock manager, the swarm
// manager and the bat, and exports the rows as one table named bats. The managers look up their
// tracks by the same keys, through constants of their own, and BatsCommon.h recognises the models
// by three of them, so a key changed here must change there too.
constexpr CompiledEntry kBatsCompiled[] = {
    // The flock manager.
    {0x0a00060eu, &FlockManager_Init},
    {0x0a00061cu, &FlockManager_Trk_Main},
    {0x0a000668u, &FlockManager_Trk_Messages},
    {0x33000ac1u, &FlockManager_Trk_Generate},
    {0x33000abcu, &FlockManager_Trk_Wake},
    // The swarm manager.
    {0x33000d6cu, &SwarmManager_Trk_Messages},
    {0x33000d6du, &SwarmManager_Init},
    {0x33000d74u, &SwarmManager_Trk_Trigger},
    {0x33000d77u, &SwarmManager_Trk_Generate},
    {0x33000d78u, &SwarmManager_Trk_Attack},
    {0x33000d89u, &SwarmManager_Trk_Flight},
    {0x330057fbu, &SwarmManager_Trk_GoneSound},
    // The bat.
    {0x6c000098u, &Bat_Trk_Dive},
    {0x6c000099u, &Bat_Trk_Frame},
    {0x6c00009bu, &Bat_Trk_Approach},
    {0x6c00009cu, &Bat_Trk_VanishAtEnd},
    {0x6c00009du, &Bat_Trk_Falling},
    {0x6c00009eu, &Bat_Trk_FreeFlight},
    {0x6c00009fu, &Bat_Trk_Hover},
    {0x6c0000a0u, &Bat_Trk_Route},
    {0x6c0000a1u, &Bat_Trk_Swarm},
    {0x6c0000a2u, &Bat_Trk_Hanging},
    {0x6c0000a3u, &Bat_Trk_Destroy},
    {0x6c0000a5u, &Bat_Register},
    {0x6c0000a6u, &Bat_SetUpTrack},
    {0x6c0000a7u, &Bat_Trk_Messages},
};
}  // namespace

// A const object at namespace scope has internal linkage by default; declaring it extern first
// makes the table visible to other source files.
extern const AI_tdst_CompiledTable kBatsCompiledTable;
const AI_tdst_CompiledTable kBatsCompiledTable{"bats", kBatsCompiled, sizeof kBatsCompiled / sizeof kBatsCompiled[0]};
