// The encounter managers' registered functions: a row per content key.

#include "ai/AIcompiled.h"
#include "scripts/encounters/managers/CombatPostProcs.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/SmallEffectsProcs.h"
#include "scripts/encounters/managers/MorcadCombatManagerProcs.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/groups/ActorGroupProcs.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/encounters/vision/VeshVisionProcs.h"

namespace
{
// Binds 32-bit content keys to the C++ functions that run for them, as constant rows of key and
// function address, and publishes the rows as one named table. Rows are grouped by feature and not
// sorted by key: 0x33000b9f is followed by 0x32000f52. Some keys are repeated as constants
// elsewhere: ActorGroup.cpp looks up 0x6c000171, 0x6c000172 and 0x03089b38 to switch its track and
// register its removal, and CombatPost.cpp looks up 0x0800287e for its object check. Changing such
// a key here means changing it there too, or the lookup no longer leads to the same function.
constexpr CompiledEntry kEncountersCompiled[] = {
    // The small placed-object models.
    {0x33000b93u, &Screen_Flash_trk_Follow},
    {0x33000b9du, &Screen_Flash_trk_Destroy},
    {0x33000b9fu, &Screen_Flash_trk_Fade},
    {0x32000f52u, &Frame_Counters_trk_Count},
    {0x057cc968u, &Bone_Attachment_trk_Attach},
    {0x3300011au, &Actor_Registration_trk_Register},
    {0x0a00018eu, &PingPong_Mover_trk_Start},
    {0x0a00018fu, &PingPong_Mover_trk_OnFrame},
    {0x3202a4fbu, &Soldier_Watch_trk_Clear},
    {0x3202a4fcu, &Soldier_Watch_trk_Check},
    {0x7b00142eu, &Hero_ActionGrant_trk_Merge},
    {0x7b00142fu, &Hero_ActionGrant_trk_Unmerge},
    {0x3300108du, &Hero_WeaponGrant_trk_Equip},
    {0x0e000898u, &Burst_Flash_trk_Wait},
    {0x0e000899u, &Burst_Flash_trk_Run},
    {0x057ccbafu, &Shock_Rings_trk_Start},
    {0x057ccbb0u, &Shock_Rings_trk_Run},
    {0x33000154u, &Shock_Rings_trk_End},
    // The fight manager.
    {0x08001e23u, &Fight_Manager_StartLayouts},
    {0x08001e24u, &Fight_Manager_Trk_Messages},
    {0x08001e25u, &Fight_Manager_Trk_Update},
    {0x0800277eu, &Fight_Manager_Init},
    {0x0800277fu, &Fight_Manager_RegisterRemoval},
    {0x32002fa5u, &Fight_Manager_OnRemove},
    {0x320116f4u, &Fight_Manager_Resync},
    // The combat posts.
    {0x0800287eu, &Combat_Post_trk_Init},
    {0x0800287fu, &Combat_Post_trk_AtRest},
    // The drones' combat manager (its message drain and opening are the
    // shared bodies 0x70000478 and 0x7000047b).
    {0x7000047cu, &Morcad_Combat_Manager_trk_SetHero},
    {0x7000137eu, &Morcad_Combat_Manager_trk_Update},
    // The encounter groups.
    {0x6c000168u, &Actor_Group_trk_Boot},
    {0x6c000169u, &Actor_Group_trk_ReceiveMessages},
    {0x6c000171u, &Actor_Group_trk_Engaged},
    {0x6c000172u, &Actor_Group_trk_Idle},
    {0x6c00017au, &Actor_Group_trk_Messages},
    {0x03089b38u, &Actor_Group_trk_OnRemove},
    // The sectors.
    {0x080003ebu, &Sector_trk_Messages},
    {0x080003f6u, &Sector_trk_EnterAction},
    {0x080003f7u, &Sector_trk_LeaveAction},
    {0x6400782bu, &Sector_trk_SyncRegistration},
    {0x08002823u, &Sector_trk_Setup},
    {0x08002824u, &Sector_trk_Init},
    {0x32000f9cu, &Sector_trk_OnRemove},
    {0x32041f0fu, &Sector_trk_Save},
    // The sector manager.
    {0x080003cdu, &Sector_Manager_trk_DrainMessages},
    {0x080003d0u, &Sector_Manager_trk_Start},
    {0x080003d1u, &Sector_Manager_trk_TestSectors},
    {0x08002827u, &Sector_Manager_trk_Init},
    {0x08002828u, &Sector_Manager_trk_Boot},
    {0x32002f98u, &Sector_Manager_trk_OnRemove},
    // Levers, doors, followers, plates, triggers, handles, companion levers, gates.
    {0x0a00068fu, &IO_RotatingLever_Setup},
    {0x0a000694u, &IO_RotatingLever_Trk_Messages},
    {0x0a000697u, &IO_RotatingLever_Register},
    {0x0a000698u, &IO_RotatingLever_OnRemove},
    {0x33000b5bu, &IO_RotatingLever_Trk_TurnWatch},
    {0x70005db1u, &IO_RotatingLever_Trk_HoldTimer},
    {0x080013d8u, &IO_Door_Trk_Messages},
    {0x080013dau, &IO_Door_Trk_Move},
    {0x3200115eu, &IO_Door_OnRemove},
    {0x7b000a07u, &IO_Door_Resync},
    {0x3200e618u, &IO_Door_GeometrySetup},
    {0x3200e619u, &IO_Door_Setup},
    {0x32040aa2u, &IO_Door_Save},
    {0x330009ecu, &IO_RotatingFollower_Trk_Messages},
    {0x330009f1u, &IO_RotatingFollower_Init},
    {0x330009f2u, &IO_RotatingFollower_OnRemove},
    {0x08001388u, &IO_PressurePlate_Trk_Messages},
    {0x08001389u, &IO_PressurePlate_Setup},
    {0x640006e1u, &IO_PressurePlate_OnRemove},
    {0x080013cdu, &IO_PressurePlate_Trk_Main},
    {0x320476d0u, &IO_PressurePlate_Save},
    {0x3200256du, &IO_TrapezeTrigger_Start},
    {0x3200256eu, &IO_TrapezeTrigger_Remove},
    {0x3200256fu, &IO_TrapezeTrigger_Trk_Main},
    {0x32002570u, &IO_TrapezeTrigger_Trk_Messages},
    {0x080015a8u, &IO_HangTrigger_Trk_Messages},
    {0x080015a9u, &IO_HangTrigger_Setup},
    {0x080015aau, &IO_HangTrigger_Trk_Main},
    {0x3200115cu, &IO_HangTrigger_OnRemove},
    {0x08001410u, &IO_PullHandle_Trk_Messages},
    {0x08001412u, &IO_PullHandle_Trk_Main},
    {0x32001169u, &IO_PullHandle_OnRemove},
    {0x3201685cu, &IO_PullHandle_Init},
    {0x3201685du, &IO_PullHandle_Start},
    {0x3200288cu, &IO_CompanionLever_OnRemove},
    {0x0a0004feu, &IO_CompanionLever_Register},
    {0x320028d9u, &IO_TeleportGate_Trk_Messages},
    {0x320028dau, &IO_TeleportGate_Init},
    {0x320028dbu, &IO_TeleportGate_Start},
    {0x320028deu, &IO_TeleportGate_Trk_Main},
    // The spawners.
    {0x32000850u, &Spawner_trk_Init},
    {0x32000851u, &Spawner_trk_Start},
    {0x01000034u, &Spawner_trk_OnRemove},
    {0x32000853u, &Spawner_trk_Messages},
    {0x32000859u, &Spawner_trk_Generate},
    {0x320389f5u, &Spawner_trk_Save},
    // The vision save points.
    {0x32002670u, &VeshVision_trk_Messages},
    {0x32002671u, &VeshVision_trk_Init},
    {0x32002672u, &VeshVision_trk_Start},
    {0x32002673u, &VeshVision_trk_Main},
    {0x32050167u, &VeshVision_trk_Save},
    {0x320029cbu, &VeshVision_trk_SaveAndClear},
};
}  // namespace

// A const object at namespace scope has internal linkage in C++ by default. This declaration comes
// first to give the table external linkage, so that other translation units can refer to it by
// name; without a prior extern declaration the definition below would be private to this source
// file, and such references would fail to link. The row array itself stays in the unnamed
// namespace and is reached from outside through this table.
extern const AI_tdst_CompiledTable kEncountersCompiledTable;
// The table holds a name, the address of the first row and the row count. The count is the array's
// size in bytes divided by the size of one row, so adding or deleting a row needs no second edit:
// three rows of 16 bytes would give 48 / 16 = 3. The division works because kEncountersCompiled is
// a true array here; a pointer in its place would give a wrong count. The array has static storage
// duration, so the stored address stays valid for the whole run.
const AI_tdst_CompiledTable kEncountersCompiledTable{"encounters", kEncountersCompiled,
                                                     sizeof kEncountersCompiled / sizeof kEncountersCompiled[0]};
