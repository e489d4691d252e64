// The hero model's registered functions: a row per content key, and the
// message-sound model registered among them.

#include "ai/AIcompiled.h"
#include "scripts/hero/HeroLever.h"
#include "scripts/hero/HeroMessageSound.h"
#include "scripts/hero/HeroProcs.h"

namespace
{
// Pairs content keys with the hero's functions, so that content and scripts can name a behaviour
// by number instead of by symbol. Rope swinging shows the path: its code asks for key 0xbb000024
// to return to the hold on the line, and that key's row here is Kaelor_Bhv_HangOnLine. The
// functions take no arguments; the rope and jump-search ones fetch the hero from
// AI_gpst_CurrentGameObject and do nothing when it is not him. Helpers with parameters, such as
// Kaelor_fn_FindHangPoint, are called directly and have no row. Rows are not sorted by key, so a
// lookup must not assume order, and no key appears twice.
constexpr CompiledEntry kHeroCompiled[] = {
    {0xbb000011u, &Kaelor_Init},
    {0x0a000420u, &Kaelor_Trk_Setup},
    {0xbb000030u, &Kaelor_PreFrame},
    {0x330001bbu, &Kaelor_PostFrame},
    {0xbb000020u, &Kaelor_ProcessMessages},
    {0x33000819u, &Kaelor_Trk_ScriptControl},
    {0xbb00002fu, &Kaelor_Trk_Input},
    {0xbb000013u, &Kaelor_Bhv_GroundMovement},
    {0xbb000014u, &Kaelor_Bhv_OrientToObject},
    {0x057ccb4du, &Kaelor_Bhv_Combat},
    {0xbb000028u, &Kaelor_Bhv_TakeOff},
    {0xbb000016u, &Kaelor_Bhv_Air},
    {0x3300581bu, &Kaelor_Trk_AirLanding},
    {0xbb00001cu, &Kaelor_Bhv_WallRun},
    {0x057cca46u, &Kaelor_Bhv_BeamWalk},
    {0x057cc9a6u, &Kaelor_fn_SearchJumpTarget},
    {0x0a00077du, &Kaelor_fn_SearchJumpTargetNear},
    {0xbb000017u, &Kaelor_Bhv_Rewind},
    {0x33001341u, &Kaelor_Bhv_LifeGain},
    {0x33000fe7u, &Kaelor_Bhv_GotoArrived},
    {0x3300581du, &Kaelor_Trk_ReleaseHeld},
    {0x33001309u, &Kaelor_fn_TrapContact},
    {0x33000f7eu, &Kaelor_Bhv_TimedPower},
    {0x33000f22u, &Kaelor_Bhv_WallVault},
    {0x330008d9u, &Kaelor_Bhv_KnockDown},
    {0x33000dbeu, &Kaelor_Bhv_AttackPose},
    {0x33000926u, &Kaelor_Bhv_PoleAttack},
    {0x33000d26u, &Kaelor_Bhv_HangAttack},
    {0x33000dd2u, &Kaelor_Bhv_BeamAttack},
    {0x330008c2u, &Kaelor_Bhv_DropLanding},
    {0x33001303u, &Kaelor_fn_DeathWatch},
    {0xbb000019u, &Kaelor_Bhv_Hang},
    {0x057ccadbu, &Kaelor_Bhv_ClimbOver},
    {0x4e000910u, &Kaelor_Bhv_NarrowLedge},
    {0x330009f6u, &Kaelor_Bhv_LeverTurn},
    {0xbb00001au, &Kaelor_Bhv_LeverHold},
    {0x0a0007b9u, &Kaelor_Bhv_GrabObject},
    {0x057cc71eu, &Kaelor_Bhv_PushObject},
    {0xbb00002au, &Kaelor_fn_ProbeCornerGround},
    {0x057ccbbcu, &Kaelor_Bhv_WeaponCharge},
    {0x057ccc10u, &Kaelor_Bhv_UseLifeSource},
    {0x330007ecu, &Kaelor_Bhv_LedgeHop},
    {0x057ccad7u, &Kaelor_Bhv_ClimbCycle},
    {0x057cc994u, &Kaelor_Bhv_RunOff},
    {0x330005a0u, &Kaelor_Bhv_LadderAlign},
    {0x33000bb9u, &Kaelor_Bhv_ColumnRelease},
    {0x33001127u, &Kaelor_Trk_RestoreState},
    {0x0a000434u, &Kaelor_HandTargetsTrack},
    {0xbb000021u, &Kaelor_Bhv_FreeFlight},
    {0xbb000023u, &Kaelor_DebugGroundProbes},
    // Registered functions whose bodies later work writes.
    {0xbb000024u, &Kaelor_Bhv_HangOnLine},
    {0x057cc848u, &Kaelor_Bhv_Column},
    {0x057cc96fu, &Kaelor_Bhv_ApproachLineEvent},
    {0x057cc9cbu, &Kaelor_Bhv_LedgeHang},
    {0x0a0001fau, &Kaelor_Bhv_DropCatch},
    {0x33000166u, &Kaelor_Bhv_VaultOverActor},
    {0x0a000529u, &Kaelor_Bhv_ActorHold},
    {0x33000b82u, &Kaelor_Bhv_ColumnAttack},
    {0x33000641u, &Kaelor_Bhv_RopeSwing},
    {0x33000c23u, &Kaelor_Bhv_Drop},
    {0x33000f20u, &Kaelor_Bhv_PushOffWall},
    {0x3204b0edu, &MessageSound_Track},
};
}  // namespace

// A const object at namespace scope is local to its file by default; declaring it extern first
// gives the definition below external linkage, so other files can link to it.
extern const AI_tdst_CompiledTable kHeroCompiledTable;
// The row count is the array's size in bytes over that of one row, 62 at present, so it follows
// when rows are added or removed.
const AI_tdst_CompiledTable kHeroCompiledTable{"hero", kHeroCompiled, sizeof kHeroCompiled / sizeof kHeroCompiled[0]};
