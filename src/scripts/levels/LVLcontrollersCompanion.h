#pragma once
// The companion level controllers built on the protocol (LVLprotocol.h):
// 6100, 3100, 7400, 1100, 7300, 0to9 and 2600, and the later ones of the
// same family. Each procedure takes the controller object first.

#include <cstdint>

struct OBJ_tdst_GameObject;

namespace lvl
{
struct ControllerDesc;
struct ControllerBodies;
/// The bodies of a controller of this family by its row (null for none).
const ControllerBodies* CompanionBodiesOf(const ControllerDesc& row);
const ControllerBodies& Bodies6100();
const ControllerBodies& Bodies3100();
const ControllerBodies& Bodies7400();
const ControllerBodies& Bodies1100();
const ControllerBodies& Bodies7300();
const ControllerBodies& Bodies0to9();

constexpr int32_t kIoKey6105 = 6105;
}  // namespace lvl

// Level_Controller_6100: the companion handed over to the object of IO key
// 6105 (model 0x8a000292); after a reload it puts her back itself.
int Level_Controller_6100_Main();
int Level_Controller_6100_Update();
int Level_Controller_6100_Init();
int Level_Controller_6100_Exit();
int Level_Controller_6100_Save();
void Level_Controller_6100_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_6100_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_6100_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_6100_fnv_LoadState(OBJ_tdst_GameObject* controller);
void Level_Controller_6100_fnv_Restore(OBJ_tdst_GameObject* controller);
/// out := 1 while the restore step is still to put the companion in place.
void Level_Controller_6100_fnb_IsReturnPending(OBJ_tdst_GameObject* controller, int32_t* out);

// Level_Controller_3100: the companion walked between places by timed
// tasks, with timed dialogue.
int Level_Controller_3100_Main();
int Level_Controller_3100_Update();
int Level_Controller_3100_Init();
int Level_Controller_3100_Exit();
int Level_Controller_3100_Save();
void Level_Controller_3100_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_3100_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_3100_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_3100_fnv_LoadState(OBJ_tdst_GameObject* controller);

// Level_Controller_7400: the companion follows, at most two reminders 30 s
// apart, her comments on the hero's actions.
int Level_Controller_7400_Main();
int Level_Controller_7400_Update();
int Level_Controller_7400_Init();
int Level_Controller_7400_Exit();
int Level_Controller_7400_Save();
void Level_Controller_7400_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_7400_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_7400_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_7400_fnv_LoadState(OBJ_tdst_GameObject* controller);

// Level_Controller_1100: the companion guided between ten places; hero
// lines and narrated hints, each hint once per game under a game flag.
int Level_Controller_1100_Main();
int Level_Controller_1100_Update();
int Level_Controller_1100_Init();
int Level_Controller_1100_Exit();
int Level_Controller_1100_Save();
void Level_Controller_1100_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_1100_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_1100_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_1100_fnv_LoadState(OBJ_tdst_GameObject* controller);

// Level_Controller_7300: the companion joins the fight; a reset of the
// Actor_Manager's flag word arms the first actions of indexes 0 and 5 again.
int Level_Controller_7300_Main();
int Level_Controller_7300_Update();
int Level_Controller_7300_Init();
int Level_Controller_7300_Exit();
int Level_Controller_7300_Save();
void Level_Controller_7300_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_7300_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_7300_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_7300_fnv_LoadState(OBJ_tdst_GameObject* controller);

// Level_Controller_0to9: the companion's hand-over with a change of the
// objects she carries; its sub-ids are the indexes. Its exit saves.
int Level_Controller_0to9_Main();
int Level_Controller_0to9_Update();
int Level_Controller_0to9_Init();
int Level_Controller_0to9_Exit();
void Level_Controller_0to9_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_0to9_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_0to9_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_0to9_fnv_LoadState(OBJ_tdst_GameObject* controller);
