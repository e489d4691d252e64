// The flying and ranged models' registered functions: a row per content key.

#include "ai/AIcompiled.h"
#include "scripts/enemies/birds/ProjectileProcs.h"
#include "scripts/enemies/birds/SplitCopyProcs.h"
#include "scripts/enemies/birds/VeshBirdProcs.h"
#include "scripts/enemies/birds/VeshGriffinProcs.h"

namespace
{
// Binds content keys to the native functions of the flying and ranged models, so data that names a
// function by key can reach its code. Rows are grouped by model and not sorted by key, so a search
// must not assume order. One function may serve several keys, as VeshBird_Trk_ActionThenSplitEnd
// does for 0x6c0001b8 and 0x6c0001c7. The projectile code looks up its own tracks by these same
// key values, so a key changed here must change there too.
constexpr CompiledEntry kBirdsCompiled[] = {
    // The projectile.
    {0x32000f90u, &Projectile_Init},
    {0x32000f91u, &Projectile_Start},
    {0x32000f92u, &Projectile_Detach},
    {0x32000f93u, &Projectile_Trk_Launch},
    {0x32000f94u, &Projectile_Trk_Messages},
    {0x32000f95u, &Projectile_Trk_Flight},
    {0x32000f96u, &Projectile_Trk_Stuck},
    {0x32000f97u, &Projectile_Trk_Shatter},
    {0x32001fb7u, &Projectile_Trk_Destroy},
    {0x3200347au, &Projectile_Trk_Visible},
    // The split copy.
    {0x70005da8u, &SplitCopy_Trk_Empty},
    {0x3200180bu, &SplitCopy_Trk_Messages},
    {0x3200180cu, &SplitCopy_Init},
    {0x3200180du, &SplitCopy_Restart},
    {0x32001f83u, &SplitCopy_Trk_Removal},
    {0x32001812u, &SplitCopy_Trk_Playing},
    // The griffin and its station.
    {0x330011afu, &VeshGriffinStation_Register},
    {0x33000e0eu, &VeshGriffin_Init},
    {0x33000e18u, &VeshGriffin_Trk_Wait16},
    {0x0a00078fu, &VeshGriffin_Trk_Weapons},
    {0x33001170u, &VeshGriffin_Register},
    {0x33001176u, &VeshGriffin_Trk_Push},
    {0x330011e3u, &VeshGriffin_Trk_Wait15},
    // The flying creature.
    {0x33000905u, &VeshBird_SpawnSetUp},
    {0x33000906u, &VeshBird_Register},
    {0x3300090au, &VeshBird_Unregister},
    {0x0a0005a3u, &VeshBird_Trk_PathFlight},
    {0x0a0005a4u, &VeshBird_Trk_PerchedIdle},
    {0x0a0005a8u, &VeshBird_Trk_Frame},
    {0x0a0005aeu, &VeshBird_Trk_FallingBody},
    {0x0a0005b7u, &VeshBird_Trk_SplitEnd},
    {0x0a0005b9u, &VeshBird_Trk_Messages},
    {0x3300091cu, &VeshBird_Trk_EngagedFlight},
    {0x3300091eu, &VeshBird_Trk_Dive},
    {0x3300092au, &VeshBird_Trk_Approach},
    {0x0a000652u, &VeshBird_Trk_Destroy},
    {0x6c000226u, &VeshBird_Trk_PatrolDelay},
    {0x330051d1u, &VeshBird_Trk_Empty},
    {0x6c000184u, &VeshBird_Trk_Retreat},
    {0x6c000186u, &VeshBird_Trk_Repelled},
    {0x6c000196u, &VeshBird_Trk_HitReactionEnd},
    {0x6c0001b3u, &VeshBird_Trk_TakeOff},
    {0x6c0001b6u, &VeshBird_Trk_OnGround},
    {0x6c0001b8u, &VeshBird_Trk_ActionThenSplitEnd},
    {0x6c0001beu, &VeshBird_Trk_SuspensionEnd},
    {0x6c0001c1u, &VeshBird_Trk_RepulsionEnd},
    {0x6c0001c7u, &VeshBird_Trk_ActionThenSplitEnd},
    {0x6c0001cdu, &VeshBird_Trk_InteractionEnd},
    {0x6c000220u, &VeshBird_Trk_Dissolving},
    {0x6c0002ccu, &VeshBird_Trk_Split},
    {0x6c00031eu, &VeshBird_Trk_FrontHover},
    {0x6c000320u, &VeshBird_Trk_RearHover},
    {0x6c000351u, &VeshBird_Trk_PerchLook},
    {0x6c000353u, &VeshBird_Trk_PerchBeside},
    {0x6c000355u, &VeshBird_Trk_PerchCountDown},
    {0x6c00038cu, &VeshBird_Trk_PerchJostled},
};
}  // namespace

// A const at namespace scope has internal linkage by default in C++. This extern declaration ahead
// of the definition gives the table external linkage, so that other source files can refer to it.
extern const AI_tdst_CompiledTable kBirdsCompiledTable;
// The row count is worked out from the array's size, so adding or removing a row needs no second
// edit. The table refers to the array above without owning it; both last for the whole program.
const AI_tdst_CompiledTable kBirdsCompiledTable{"birds", kBirdsCompiled,
                                                sizeof kBirdsCompiled / sizeof kBirdsCompiled[0]};
