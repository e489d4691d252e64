#pragma once
// Room visibility, bone distance levels and the side activator.
//
// Room_Visibility: each room object owns a group of objects and an object
// list (the objects the AI pass files under the room's volume). The room in
// which the camera of view 0 or the room's visitor stands becomes the
// current room (kept by the Global object); it votes other rooms hidden or
// forces them visible. Every room then hides its group and list while it has
// hide votes, or culls them through the current room's portals.
//
// Bone_DistanceLOD: the bones of the object take the mode of the distance
// level the camera of view 0 stands in.
//
// Group_SideActivator: the object's group becomes active or inactive by the
// zone the hero touches at the start, then by the side on which he leaves one
// of the gates. Registered functions run for the current object.

#include <cstddef>
#include <cstdint>

namespace lvl
{
constexpr int32_t kRoomPortals = 20, kRoomLinks = 20, kLodLevels = 10, kSideGates = 20;

/// The variable buffer of model `Room_Visibility`; each list ends at its
/// first null entry.
struct RoomVisibilityVars
{
    int32_t i_HideVotes;  ///< votes of this frame; 0 after every update
    uint32_t l_PortalDim;
    uint32_t o_Portal[kRoomPortals];
    int32_t b_ForceVisible;  ///< set by the current room: shown this frame
    uint32_t o_Group;        ///< the object whose group the room shows and hides
    float f_MaxDistance;     ///< not 0: a camera farther away votes the room hidden
    int32_t i_ListSlot;      ///< the room's object list; -1 or 0xffff for none
    int32_t b_PortalCull;
    uint32_t o_Visitor;  ///< besides the camera, its presence makes the room current
    uint32_t l_ShowRoomDim;
    uint32_t o_ShowRoom[kRoomLinks];
    uint32_t l_ExtraPortalDim;
    uint32_t o_ExtraPortal[kRoomPortals];
    uint32_t l_HideRoomDim;
    uint32_t o_HideRoom[kRoomLinks];
};
static_assert(offsetof(RoomVisibilityVars, o_Portal) == 8);
static_assert(offsetof(RoomVisibilityVars, b_ForceVisible) == 88);
static_assert(offsetof(RoomVisibilityVars, o_Group) == 92);
static_assert(offsetof(RoomVisibilityVars, f_MaxDistance) == 96);
static_assert(offsetof(RoomVisibilityVars, i_ListSlot) == 100);
static_assert(offsetof(RoomVisibilityVars, b_PortalCull) == 104);
static_assert(offsetof(RoomVisibilityVars, o_Visitor) == 108);
static_assert(offsetof(RoomVisibilityVars, o_ShowRoom) == 116);
static_assert(offsetof(RoomVisibilityVars, o_ExtraPortal) == 200);
static_assert(offsetof(RoomVisibilityVars, o_HideRoom) == 284);
static_assert(sizeof(RoomVisibilityVars) == 364);

/// The variable buffer of model `Bone_DistanceLOD`.
struct BoneDistanceLODVars
{
    int32_t i_BoneCount;
    uint32_t l_LodDistanceDim;
    float af_LodDistance[kLodLevels];  ///< increasing; the list ends at the first 0
};
static_assert(offsetof(BoneDistanceLODVars, af_LodDistance) == 8);
static_assert(sizeof(BoneDistanceLODVars) == 48);

/// The variable buffer of model `Group_SideActivator`.
struct SideActivatorVars
{
    int32_t i_GateCount;
    uint32_t l_GateDim;
    uint32_t o_Gate[kSideGates];
    int32_t b_InGate;  ///< the hero touched a gate at the last check
    uint32_t o_LastGate;
    uint32_t o_ActivateZone;
    int32_t b_StartActive;
    uint32_t o_DeactivateZone;
};
static_assert(offsetof(SideActivatorVars, o_Gate) == 8);
static_assert(offsetof(SideActivatorVars, b_InGate) == 88);
static_assert(offsetof(SideActivatorVars, o_LastGate) == 92);
static_assert(offsetof(SideActivatorVars, o_ActivateZone) == 96);
static_assert(offsetof(SideActivatorVars, b_StartActive) == 100);
static_assert(offsetof(SideActivatorVars, o_DeactivateZone) == 104);
static_assert(sizeof(SideActivatorVars) == 108);

constexpr uint32_t kRoomInitKey = 0x0e00107bu, kRoomEnterKey = 0x0e00107du, kRoomUpdateKey = 0x0e001077u,
                   kRoomVoteKey = 0x0e001079u, kRoomExitKey = 0x0d01176bu;
constexpr uint32_t kLodUpdateKey = 0x0e001088u;
constexpr uint32_t kSideInitKey = 0x0e001083u, kSideWatchKey = 0x0e001085u;
/// The Global object's word that holds the current room (0: none).
constexpr uint32_t kCurrentRoomWord = 556;
}  // namespace lvl

int Room_Visibility_Init();
int Room_Visibility_Enter();
int Room_Visibility_Update();
int Room_Visibility_Vote();
int Room_Visibility_Exit();
int Bone_DistanceLOD_Update();
int Group_SideActivator_Init();
int Group_SideActivator_Watch();
