#pragma once
// The universe's variables: the variable buffer of the global AI instance
// (content key 0xcc00008e, model `Universe`), word n at byte 4 n. The
// world-list words belong to Universe_trk_ChangeMap and the reload road;
// the game flags to the Global's flag procedures; the other scripts keep
// their own words of the same buffer (read by byte offset where they use
// them).

#include <cstddef>
#include <cstdint>

struct AI_tdst_Instance;

namespace flow
{
constexpr uint32_t kUniverseKey = 0xcc00008eu;
/// World lists the flow names: the first list, loaded at start, and the
/// main menu's (changing to it frees every factory record first).
constexpr uint32_t kFirstListKey = 0x0b015ceau, kMainMenuListKey = 0x0e00016cu;
/// i_ChangeDelay's value at which a pending change loads.
constexpr int32_t kChangeNow = 3;

struct UniverseVars
{
    int32_t i_SpawnId;  ///< spawn point of the last reload request; -1 the level's start points
    uint32_t pad_1[36];
    uint32_t ul_GameFlags;  ///< game flags (Global_fnb_TestGameFlag, Global_fnv_SetGameFlag)
    uint32_t pad_38[3];
    int32_t i_ChangeMarker;  ///< 0 when a change completes while a checkpoint list is set
    uint32_t pad_42[12];
    int32_t b_DebugKeys;   ///< non-zero: the Global's debug button combinations work
    int32_t b_ScriptMode;  ///< the sound engine's script-mode query (0)
    uint32_t pad_56[2];
    int32_t i_StateWord232;  ///< the section number a level controller's init writes
    int32_t i_VisitCounter;  ///< Level_Controller_4000's visit counter (signed)
    uint32_t ul_RequestedWOL;  ///< world list to change to
    uint32_t pad_61[3];
    int32_t i_ChangeDelay;  ///< frames waited by a pending change; kChangeNow loads
    int32_t b_SectorRegistration;  ///< not 0: level controllers register with the Sector_Manager
    int32_t i_ChangeMovie;  ///< cinematic movie after the change; -1 none
    uint32_t pad_67;
    uint32_t ul_CheckpointWOL;  ///< world list of the latest checkpoint; 0xFFFFFFFF none
    int32_t b_ReinitRequest;    ///< asks Global_trk_Main to reinitialise the world
    int32_t b_IoRegistration;   ///< not 0: level controllers register with the IO_Manager
    int32_t i_CameraInsertFrequency;  ///< the camera's insert setting (0..3)
    uint32_t pad_72[2];
    uint32_t ul_CurrentWOL;  ///< world list now loaded; 0 before the first load
    uint32_t pad_75[5];
};
static_assert(offsetof(UniverseVars, ul_GameFlags) == 37 * 4);
static_assert(offsetof(UniverseVars, i_ChangeMarker) == 41 * 4);
static_assert(offsetof(UniverseVars, b_DebugKeys) == 54 * 4);
static_assert(offsetof(UniverseVars, b_ScriptMode) == 55 * 4);
static_assert(offsetof(UniverseVars, i_StateWord232) == 58 * 4);
static_assert(offsetof(UniverseVars, i_VisitCounter) == 59 * 4);
static_assert(offsetof(UniverseVars, ul_RequestedWOL) == 60 * 4);
static_assert(offsetof(UniverseVars, i_ChangeDelay) == 64 * 4);
static_assert(offsetof(UniverseVars, b_SectorRegistration) == 65 * 4);
static_assert(offsetof(UniverseVars, i_ChangeMovie) == 66 * 4);
static_assert(offsetof(UniverseVars, ul_CheckpointWOL) == 68 * 4);
static_assert(offsetof(UniverseVars, b_ReinitRequest) == 69 * 4);
static_assert(offsetof(UniverseVars, b_IoRegistration) == 70 * 4);
static_assert(offsetof(UniverseVars, i_CameraInsertFrequency) == 71 * 4);
static_assert(offsetof(UniverseVars, ul_CurrentWOL) == 74 * 4);
static_assert(sizeof(UniverseVars) == 80 * 4);

/// Words of the buffer that other scripts read and the demo sets at start:
/// byte 172 (the hero carries the sword: 2) and byte 304.
constexpr uint32_t kSwordWordOffset = 172, kLayoutWordOffset = 304;

/// The universe's variables: the global instance's buffer, null without a
/// global instance or when its buffer is shorter than the layout.
UniverseVars* Universe();
UniverseVars* UniverseOf(AI_tdst_Instance* instance);
}  // namespace flow
