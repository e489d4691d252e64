#pragma once
// A vision save point (model VeshVision): registered functions (run as the
// current object) and the procedures other scripts call (each makes the
// vision the current object for its duration).

#include <cstdint>

struct OBJ_tdst_GameObject;

int VeshVision_trk_Messages();
int VeshVision_trk_Init();
int VeshVision_trk_Start();
int VeshVision_trk_Main();
int VeshVision_trk_Save();
int VeshVision_trk_SaveAndClear();

/// One more spawner reports to the vision.
void VeshVision_fnv_AddSpawner(OBJ_tdst_GameObject* vision);
/// The spawner's slot (a new one takes the first empty slot); -1 when the three are taken.
int32_t VeshVision_fni_GetSpawnerSlot(OBJ_tdst_GameObject* vision, OBJ_tdst_GameObject* spawner);
/// Every used slot's fraction is at least 1 (true with none used).
int32_t VeshVision_fnb_AllSpawnersDone(OBJ_tdst_GameObject* vision);
/// The used slots' fractions summed, over the spawner count (over the used
/// slots while no spawner was added).
float VeshVision_fnf_GetProgress(OBJ_tdst_GameObject* vision);
int32_t VeshVision_fnb_IsHeroInside(OBJ_tdst_GameObject* vision);
/// One step of a camera-path run; 1 once the run is complete.
int32_t VeshVision_fnb_RunPathsBefore(OBJ_tdst_GameObject* vision);
int32_t VeshVision_fnb_RunPathsAfter(OBJ_tdst_GameObject* vision);
void VeshVision_fnv_PlayVision(OBJ_tdst_GameObject* vision);
int32_t VeshVision_fnb_IsMovieUnplayed(OBJ_tdst_GameObject* vision);
void VeshVision_fnv_ActivateSector(OBJ_tdst_GameObject* vision);
void VeshVision_fnv_OpenSaveBox(OBJ_tdst_GameObject* vision, int32_t flag);
void VeshVision_fnv_AnimatePieceA(OBJ_tdst_GameObject* vision);
void VeshVision_fnv_SaveStatus(OBJ_tdst_GameObject* vision);
void VeshVision_fnv_RestoreStatus(OBJ_tdst_GameObject* vision);
void VeshVision_fnv_DestroyPieces(OBJ_tdst_GameObject* vision);
