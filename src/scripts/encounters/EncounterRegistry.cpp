// The encounter managers' registered functions: a row per content key.

#include "ai/AIcompiled.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/groups/ActorGroupProcs.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/encounters/vision/VeshVisionProcs.h"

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

extern const AI_tdst_CompiledTable kEncountersCompiledTable;
const AI_tdst_CompiledTable kEncountersCompiledTable{"encounters", kEncountersCompiled,
                                                     sizeof kEncountersCompiled / sizeof kEncountersCompiled[0]};
