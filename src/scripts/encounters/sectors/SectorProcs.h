#pragma once
// The sectors and their manager: registered functions (run as the current
// object) and the procedures other scripts call (each makes its first
// argument the current object for its duration).

#include <cstdint>

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- the sector manager (object 0x080003e2)
int Sector_Manager_trk_DrainMessages();
int Sector_Manager_trk_Start();
int Sector_Manager_trk_TestSectors();
int Sector_Manager_trk_Init();
int Sector_Manager_trk_Boot();
int Sector_Manager_trk_OnRemove();

/// Tracks the actor (the first free entry of five); a second add or a full
/// list is refused with a trace.
void Sector_Manager_fnv_AddIO(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object);
/// Stops tracking the actor: the last entry in use moves into its place.
void Sector_Manager_fnv_RemoveIO(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object);
/// Lists the sector (at most 75) with its inside flag clear; listed once.
void Sector_Manager_fnv_AddSector(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* sector);
/// Unlists the sector: the last entry and its inside flag move into its place.
void Sector_Manager_fnv_RemoveSector(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* sector);
/// At most three listeners, each once.
void Sector_Manager_fnv_AddListener(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* listener);
void Sector_Manager_fnv_RemoveListener(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* listener);
/// The checkpoint save state (0 idle, 1 started, 2 waiting for the hero) and its copy.
void Sector_Manager_fni_GetSaveState(OBJ_tdst_GameObject* manager, int32_t* out);
void Sector_Manager_fni_GetSaveStateCopy(OBJ_tdst_GameObject* manager, int32_t* out);
void Sector_Manager_fnv_SetSaveState(OBJ_tdst_GameObject* manager, int32_t state);
/// Message 2 (value 3 the code, value 4 the id of the sector at the index)
/// to every listener; nothing for a sector of id -1.
void Sector_Manager_fnv_NotifyListeners(OBJ_tdst_GameObject* manager, int32_t index, int32_t code);

// ---------------------------------------------------------------- a sector (model 0x080003f0)
int Sector_trk_Messages();
int Sector_trk_EnterAction();
int Sector_trk_LeaveAction();
int Sector_trk_SyncRegistration();
int Sector_trk_Setup();
int Sector_trk_Init();
int Sector_trk_OnRemove();
int Sector_trk_Save();

/// The first object colliding with the sector (at most 5 considered) whose
/// detection zone 2 is tagged neither 4 nor 8; null when none.
void Sector_fno_FindActivator(OBJ_tdst_GameObject* sector, OBJ_tdst_GameObject** out);
/// A checkpoint sector's start of the level from it.
void Sector_fnv_StartAtCheckpoint(OBJ_tdst_GameObject* sector);
/// The status in the factory record of the sector's owner key (none for key -1).
void Sector_fnv_RestoreStatus(OBJ_tdst_GameObject* sector);
void Sector_fnv_SaveStatus(OBJ_tdst_GameObject* sector);
/// Clears finished and fired and runs the enter action.
void Sector_fnv_Activate(OBJ_tdst_GameObject* sector);
void Sector_fnb_IsArmed(OBJ_tdst_GameObject* sector, int32_t* out);
void Sector_fni_GetId(OBJ_tdst_GameObject* sector, int32_t* out);
/// 1 the hero, 2 the companion, 3 both; any other value reads 0.
void Sector_fni_GetIgnoredActors(OBJ_tdst_GameObject* sector, int32_t* out);

/// The game flow's checkpoint trigger: clears bits 0x2001 of the status,
/// runs the enter action and clears design flag 0x4000.
void Checkpoint_fnv_Activate(OBJ_tdst_GameObject* sector);
