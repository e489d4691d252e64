// The interactive objects' registered functions: a row per content key.
// Models that build on the registry add their rows here, one block each.

#include "ai/AIcompiled.h"
#include "scripts/encounters/objects/BoxProcs.h"
#include "scripts/encounters/objects/BreakableProcs.h"
#include "scripts/encounters/objects/BreakableBarrierProcs.h"
#include "scripts/encounters/objects/CollapsingFloorProcs.h"
#include "scripts/encounters/objects/DamageZoneProcs.h"
#include "scripts/encounters/objects/EventTrackTriggerProcs.h"
#include "scripts/encounters/objects/InputGateProcs.h"
#include "scripts/encounters/objects/MoverProcs.h"
#include "scripts/encounters/objects/EventSequenceProcs.h"
#include "scripts/encounters/objects/PowerReservoirProcs.h"
#include "scripts/encounters/objects/SmallObjectsProcs.h"
#include "scripts/encounters/objects/ThreeHitBreakableProcs.h"
#include "scripts/encounters/objects/SwingPoleProcs.h"
#include "scripts/encounters/objects/TrapProcs.h"
#include "scripts/objects/ActorLauncherProcs.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/objects/MovieTriggerProcs.h"
#include "scripts/objects/ViewPoolProcs.h"
#include "scripts/objects/VolleyLauncherProcs.h"
#include "scripts/objects/ParticleBurstProcs.h"
#include "scripts/objects/RailRiderProcs.h"
#include "scripts/objects/RisingPlatformProcs.h"

namespace
{
// Each row pairs a content key with the address of the function that answers it. Rows are grouped
// by object and are not sorted: 0xb6002476 stands before 0x32002f9a, so a binary search over this
// array would miss rows. Keys and functions are not one to one either, as IO_CollapsingFloor_Save
// answers both 0x320017a0 and 0x32034337. Some keys are repeated as constants where a model looks
// up its own tracks, for example 0x320036c3 in MovieTrigger.cpp and 0x700000bc in
// ParticleBurst.cpp, so a key changed here must be changed there too. Helpers with fnv_ in their
// names have no row; C++ code calls them directly.
constexpr CompiledEntry kObjectsCompiled[] = {
    // The interactive-object registry (IO_Manager).
    {0xb6002476u, &IO_Manager_Trk_Relay},
    {0x32002f9au, &IO_Manager_OnRemove},
    {0x330009e5u, &IO_Manager_Init},
    // Traps, swing poles, boxes, breakables and collapsing floors.
    {0x080000ddu, &IO_Traps_Handler},
    {0x320029c5u, &IO_Traps_Setup},
    {0x080000deu, &IO_Traps_ActiveTrack},
    {0x32001fd2u, &IO_Traps_OnRemove},
    {0x32000009u, &IO_Traps_Init},
    {0x3200000au, &IO_Traps_Start},
    {0x32001c0cu, &IO_Traps_StartUpTrack},
    {0x32001c0du, &IO_Traps_EndingTrack},
    {0x330057cbu, &IO_Traps_Follower},
    {0x320389f6u, &IO_Traps_Save},
    {0x080013e7u, &IO_CollapsingFloor_Setup},
    {0x080013e8u, &IO_CollapsingFloor_MessageTrack},
    {0x080013e9u, &IO_CollapsingFloor_MainTrack},
    {0x320017a0u, &IO_CollapsingFloor_Save},
    {0x32003475u, &IO_CollapsingFloor_Resync},
    {0x32034337u, &IO_CollapsingFloor_Save},
    {0x33000f8du, &SwingPole_Init},
    {0x33000f9bu, &SwingPole_WobbleTrack},
    {0x0800146au, &IO_Breakable_MessageTrack},
    {0x0800146bu, &IO_Breakable_Init},
    {0x3200c22cu, &IO_Breakable_ApplyState},
    {0x3300015fu, &IO_Breakable_PiecesTrack},
    {0x32001165u, &IO_Breakable_OnRemove},
    {0x32034339u, &IO_Breakable_Save},
    // The movable box (IO_Box).
    {0xb6002469u, &IO_Box_Init},
    {0xb600246au, &IO_Box_Handler},
    {0xb600246bu, &IO_Box_FallTrack},
    {0xb600246cu, &IO_Box_PushedTrack},
    {0x32001160u, &IO_Box_OnRemove},
    {0x7b01b361u, &IO_Box_TipTrack},
    {0x7b01b374u, &IO_Box_GroundStep},
    {0x7b029981u, &IO_Box_DelayedDropTrack},
    {0x32054729u, &IO_Box_Save},
    // Power reservoirs, two-input gates, breakable barriers, event-track
    // triggers, damage zones and three-hit breakables.
    {0x320000d7u, &IO_PowerReservoir_Start},
    {0x320000d8u, &IO_PowerReservoir_Init},
    {0x320000d9u, &IO_PowerReservoir_Setup},
    {0x320000dau, &IO_PowerReservoir_MessageTrack},
    {0x3300012cu, &IO_PowerReservoir_FloatTrack},
    {0x3300012eu, &IO_PowerReservoir_WaitRemove},
    {0x32001167u, &IO_PowerReservoir_OnRemove},
    {0x330007a0u, &IO_PowerReservoir_FadeTrack},
    {0x24017af8u, &IO_PowerReservoir_DissolveTrack},
    {0x3203fb35u, &IO_PowerReservoir_Save},
    {0x32001310u, &IO_InputGate_MessageTrack},
    {0x32001315u, &IO_InputGate_Init},
    {0x32001317u, &IO_InputGate_Start},
    {0x32001319u, &IO_InputGate_OnRemove},
    {0x3200258au, &IO_BreakableBarrier_MessageTrack},
    {0x3200258bu, &IO_BreakableBarrier_Setup},
    {0x3200258cu, &IO_BreakableBarrier_Init},
    {0x3200258du, &IO_BreakableBarrier_Break},
    {0x3200289au, &IO_BreakableBarrier_SaveTrack},
    {0x01000010u, &IO_EventTrackTrigger_Init},
    {0x01000011u, &IO_EventTrackTrigger_Start},
    {0x01000022u, &IO_EventTrackTrigger_PlayTrack},
    {0x01000012u, &IO_EventTrackTrigger_MessageTrack},
    {0x32002496u, &IO_DamageZone_MessageTrack},
    {0x32002497u, &IO_DamageZone_ActiveTrack},
    {0x3200249au, &IO_DamageZone_Init},
    {0x3200249bu, &IO_DamageZone_Start},
    {0x3201c926u, &IO_DamageZone_Save},
    {0x32002a3au, &IO_ThreeHitBreakable_MessageTrack},
    {0x32002a3bu, &IO_ThreeHitBreakable_Start},
    {0x32002a3du, &IO_ThreeHitBreakable_BreakTrack},
    {0x32002a43u, &IO_ThreeHitBreakable_Save},
    {0x3200e610u, &IO_ThreeHitBreakable_Resync},
    // The object mover.
    {0x3200111eu, &IO_Mover_MessageTrack},
    {0x32001125u, &IO_Mover_MoveTrack},
    {0x32001126u, &IO_Mover_Init},
    {0x32001127u, &IO_Mover_Start},
    {0x32001128u, &IO_Mover_Save},
    // The event sequence.
    {0x320028a6u, &IO_EventSequence_Setup},
    {0x320028a7u, &IO_EventSequence_Init},
    {0x320028a8u, &IO_EventSequence_WaitTrack},
    {0x320028aau, &IO_EventSequence_MessageTrack},
    {0x320028acu, &IO_EventSequence_SaveTrack},
    {0x3204b0fau, &IO_EventSequence_RewindEndTrack},
    // The volley launcher, the actor launcher (row 920 is the levels' shared
    // body that lets an object receive messages) and the view pool.
    {0x7000026au, &IO_VolleyLauncher_Start},
    {0x700013a9u, &IO_VolleyLauncher_DestroyProjectiles},
    {0x70000270u, &IO_VolleyLauncher_Loop},
    {0x7000027cu, &IO_VolleyLauncher_CreateProjectiles},
    {0x32002bc2u, &IO_ActorLauncher_MessageTrack},
    {0x32002bc6u, &IO_ActorLauncher_Init},
    {0x32002bc7u, &IO_ActorLauncher_DestroyCopies},
    {0x32002bcbu, &IO_ActorLauncher_Loop},
    {0x70000151u, &IO_ViewPool_MessageTrack},
    {0x70000152u, &IO_ViewPool_Init},
    {0x70000153u, &IO_ViewPool_Update},
    // Proximity glows, curve previews, tilting posts, motion sounds.
    {0x33000ffau, &IO_ProximityGlow_GlowTrack},
    {0x33001003u, &IO_ProximityGlow_Init},
    {0x33000ffdu, &IO_ProximityGlow_IdleTrack},
    {0x0a000443u, &IO_CurvePreview_Start},
    {0x0a000447u, &IO_CurvePreview_DrawTrack},
    {0x057cca7eu, &IO_TiltingPost_LeanTrack},
    {0x057cca7fu, &IO_TiltingPost_StraightenTrack},
    {0x057cca80u, &IO_TiltingPost_Init},
    {0x057cca81u, &IO_TiltingPost_TurnTrack},
    {0x057cca82u, &IO_TiltingPost_MessageTrack},
    {0x057cca9fu, &IO_TiltingPost_WobbleTrack},
    {0x060015dcu, &IO_MotionSound_FrameTrack},
    {0x060015ddu, &IO_MotionSound_Setup},
    // Glow fades, pose followers, relays, the recorder query, hover
    // followers, chance sets.
    {0x330057eeu, &IO_GlowFade_MessageTrack},
    {0x330057f1u, &IO_GlowFade_Init},
    {0x330011f3u, &IO_PoseFollower_Update},
    {0x700003d7u, &IO_MessageRelay_MessageTrack},
    {0x320702f1u, &IO_RecorderQuery},
    {0x700000f9u, &IO_HoverFollower_MessageTrack},
    {0x700000fau, &IO_ChanceSet_Init},
    {0x700000fbu, &IO_HoverFollower_Update},
    // Paired animators (their row 901 is the shared message enabler) and
    // world portals.
    {0x32002b5au, &IO_PairedAnimator_MessageTrack},
    {0x32002b55u, &IO_PairedAnimator_Init},
    {0x32002b5cu, &IO_PairedAnimator_Run},
    {0x03001e43u, &IO_WorldPortal_Init},
    {0x2b014dc3u, &IO_WorldPortal_MessageTrack},
    {0x32014ba7u, &IO_WorldPortal_SaveTrack},
    // Particle bursts, effect cycles, rail riders and rising platforms.
    {0x700000b8u, &IO_ParticleBurst_MessageTrack},
    {0x700000bbu, &IO_ParticleBurst_Init},
    {0x700000bcu, &IO_ParticleBurst_FireTrack},
    {0x32035abbu, &IO_ParticleBurst_SaveTrack},
    {0x70000119u, &IO_EffectCycle_MessageTrack},
    {0x7000011au, &IO_EffectCycle_Init},
    {0x7000011du, &IO_EffectCycle_Cycle},
    {0x32035abdu, &IO_EffectCycle_SaveTrack},
    {0x320702efu, &IO_EffectCycle_RewindEndTrack},
    {0x320028efu, &IO_RailRider_Reset},
    {0x320028f0u, &IO_RailRider_Init},
    {0x320028f1u, &IO_RailRider_Update},
    {0x32002bdfu, &IO_RailRider_Remainder},
    {0x700001a3u, &IO_RisingPlatform_MessageTrack},
    {0x700001a4u, &IO_RisingPlatform_Init},
    {0x700001a5u, &IO_RisingPlatform_Run},
    {0x700001d7u, &IO_RisingPlatform_Stop},
    // Movie triggers (their one-shot enable, row 709, is the game flow's
    // save-point enable).
    {0x320036c3u, &MovieTrigger_trk_Wait},
    {0x320036c7u, &MovieTrigger_trk_Start},
};
}  // namespace

// A const object at namespace scope has internal linkage in C++. This declaration ahead of the
// definition gives the table external linkage; with neither it nor an earlier extern declaration
// in a header, another source file naming the table would fail to link.
extern const AI_tdst_CompiledTable kObjectsCompiledTable;
// The row count is the array's size in bytes divided by the size of one row, so adding or removing
// a row above needs no other edit here. The division works because kObjectsCompiled is a real
// array at this point; on a pointer it would give a wrong count. The table refers to the array
// without copying the rows, which holds because the array has static storage and lives as long as
// the program.
const AI_tdst_CompiledTable kObjectsCompiledTable{"objects", kObjectsCompiled,
                                                  sizeof kObjectsCompiled / sizeof kObjectsCompiled[0]};
