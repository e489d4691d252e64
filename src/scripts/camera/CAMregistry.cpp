// The camera models' registered functions (the Camera, the camera manager
// and the camera zones): a row per content key built so far.

#include "ai/AIcompiled.h"
#include "scripts/camera/CAMsmallModels.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/camera/CAMcombat.h"

namespace
{
// Each row ties a content key to a function that takes no arguments. Rows are grouped by model,
// not sorted: 0x3200366e follows 0x3300577a, so a search can't rely on key order. Some keys are
// repeated as constants where scripts bind them. CAMscriptedPath.cpp binds 0x3200026b to slot 0
// and 0x32000274 to slot 2, and looks up 0x03011bdb for its removal event. Change such a key in
// both places, or the binding and the row no longer name the same function.
constexpr CompiledEntry kCameraCompiled[] = {
    // The small models.
    {0x0300203du, &CAM_FreeFly_trk_Fly},
    {0x03002045u, &CAM_FreeFly_trk_Init},
    {0x33005767u, &FX_ActorParticleZone_trk_Wait},
    {0x33005768u, &FX_ActorParticleZone_trk_Emit},
    {0x3300577au, &FX_ActorParticleZone_trk_Init},
    {0x3200366eu, &NavBlocker_trk_Run},
    {0x32003671u, &NavBlocker_trk_Init},
    {0x32003672u, &NavBlocker_trk_Start},
    {0x33001182u, &IO_HitLinkedObject_trk_ProcessMessages},
    // The Camera, the manager and the zones.
    {0x32000eb1u, &Camera_trk_Control},
    {0x08000010u, &Camera_bhv_ChangeZone},
    {0xb60025bdu, &Camera_bhv_CutToZone},
    {0xb6002512u, &Camera_bhv_FollowZone},
    {0x080009c9u, &Camera_bhv_FollowFromReference},
    {0x32000454u, &CAM_Manager_trk_Start},
    {0x32000455u, &CAM_Manager_trk_StartCamera},
    {0x32002f96u, &CAM_Manager_evt_Removed},
    {0xb60024f7u, &CAM_Manager_trk_StateRequests},
    {0xb60024f8u, &CAM_Manager_bhv_Idle},
    {0xb6002509u, &CAM_Manager_bhv_FollowZones},
    {0x08000398u, &CAM_Manager_bhv_Wait},
    {0x320002edu, &CAM_Manager_bhv_ScriptedCamera},
    {0x55000124u, &CAM_Manager_bhv_ReturnDelay},
    {0xb60024e6u, &CAM_Zone_trk_Init},
    {0xb60024e7u, &CAM_Zone_trk_ProcessMessages},
    {0x3200000fu, &CAM_Zone_trk_ComputeBounds},
    {0x32000010u, &CAM_Zone_fnv_Register},
    {0x32000f3fu, &CAM_Zone_fnv_OnRemove},
    {0x32001f8au, &CAM_Zone_fnv_Unregister},
    {0x55000018u, &Camera_bhv_FreeCam},
    {0x55000048u, &Camera_bhv_TargetCamera},
    {0x55000040u, &Camera_bhv_Transition},
    {0x3200043du, &Camera_trk_Start},
    {0x5500003cu, &Camera_evt_Removed},
    {0xb60024dfu, &Camera_trk_ClearBehaviours},
    {0x5500004eu, &Camera_bhv_Rewind},
    {0x32000451u, &Camera_bhv_Hold},
    {0x33004aa4u, &Camera_trk_DebugFrustum},
    {0xb60024ddu, &Camera_trk_DebugChecks},
    {0x3200043eu, &Camera_trk_Init},
    {0xb60024e0u, &Camera_trk_ProcessMessages},
    {0x5500001au, &Camera_trk_Effects},
    {0x9000114bu, &Camera_trk_SpecialView},
    {0x5500003eu, &Camera_bhv_Combat},
    {0x5500002du, &Camera_bhv_FirstPersonLook},
    {0xb6002511u, &Camera_bhv_ManualOrbit},
    {0x08002787u, &Camera_bhv_DebugFly},
    // Camera sequences and scripted cameras.
    {0x030040c2u, &CAM_Sequence_trk_Arm},
    {0x030040c9u, &CAM_Sequence_trk_Main},
    {0x55000113u, &CAM_Sequence_bhv_Timed},
    {0x320024ffu, &CAM_Sequence_trk_SaveOnRequest},
    {0x3200475eu, &CAM_Sequence_trk_Save},
    {0x3200666au, &CAM_Sequence_trk_Load},
    {0x32000269u, &ScriptedPath_trk_Init},
    {0x3200026au, &ScriptedPath_trk_Restore},
    {0x3200026bu, &ScriptedPath_trk_ProcessMessages},
    {0x32000274u, &ScriptedPath_bhv_Play},
    {0x03011bdbu, &ScriptedPath_fnv_OnRemove},
    {0x32043f13u, &ScriptedPath_trk_Save},
    {0x32000268u, &ScriptedPath_trk_StopSlot2},
};
}  // namespace

// A const object at namespace scope has internal linkage by default in C++. Declaring it extern
// first gives the definition below external linkage, so other source files can refer to the table.
extern const AI_tdst_CompiledTable kCameraCompiledTable;
// The row count is the array's size divided by the size of one row, so adding or removing a row
// needs no other edit. The table points at the array and does not copy it, which works because the
// array has static storage and lives as long as the program.
const AI_tdst_CompiledTable kCameraCompiledTable{"camera", kCameraCompiled,
                                                 sizeof kCameraCompiled / sizeof kCameraCompiled[0]};
