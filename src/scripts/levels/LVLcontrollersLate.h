#pragma once
// Level controllers 2600, 7200, 6200, 1200 and 5100 on the protocol
// (LVLprotocol.h). Each procedure takes the controller object first.

#include <cstdint>

struct OBJ_tdst_GameObject;

namespace lvl
{
struct ControllerBodies;
const ControllerBodies& Bodies2600();
const ControllerBodies& Bodies7200();
const ControllerBodies& Bodies6200();
const ControllerBodies& Bodies1200();
const ControllerBodies& Bodies5100();

constexpr uint32_t kModel5100 = 0x640014dau;
constexpr int32_t kIoKey2601 = 2601;
}  // namespace lvl

// Level_Controller_2600: array words, no record; the companion walked
// between places, sent to the object of IO key 2601, a timed escort.
int Level_Controller_2600_Main();
int Level_Controller_2600_Update();
int Level_Controller_2600_Init();
int Level_Controller_2600_Exit();
void Level_Controller_2600_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_2600_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_2600_fnb_IsStarted(OBJ_tdst_GameObject* controller, int32_t* out, int32_t index);

// Level_Controller_7200: gated by bit 18 of the Actor_Manager's flag word,
// which its request 352 with sub-id 7203 opens.
int Level_Controller_7200_Main();
int Level_Controller_7200_Init();
int Level_Controller_7200_Exit();
int Level_Controller_7200_Save();
void Level_Controller_7200_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_7200_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_7200_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_7200_fnv_LoadState(OBJ_tdst_GameObject* controller);

// Level_Controller_6200: camera and hero lines; requests under any id, no 351.
int Level_Controller_6200_Main();
int Level_Controller_6200_Update();
int Level_Controller_6200_Init();
int Level_Controller_6200_Exit();
int Level_Controller_6200_Save();
void Level_Controller_6200_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_6200_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_6200_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_6200_fnv_LoadState(OBJ_tdst_GameObject* controller);

// Level_Controller_1200: two timed lines waiting for the hero, game flags 6 and 7.
int Level_Controller_1200_Main();
int Level_Controller_1200_Update();
int Level_Controller_1200_Init();
int Level_Controller_1200_Exit();
int Level_Controller_1200_Save();
void Level_Controller_1200_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_1200_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_1200_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_1200_fnv_LoadState(OBJ_tdst_GameObject* controller);

// Level_Controller_5100: the companion's section script (model 0x640014da);
// after a reload it puts her back itself, one part per restore.
int Level_Controller_5100_Main();
int Level_Controller_5100_Update();
int Level_Controller_5100_Init();
int Level_Controller_5100_Exit();
int Level_Controller_5100_Save();
void Level_Controller_5100_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_5100_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_5100_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_5100_fnv_LoadState(OBJ_tdst_GameObject* controller);
void Level_Controller_5100_fnv_UpdateReturnFlags(OBJ_tdst_GameObject* controller);
void Level_Controller_5100_fnv_Restore(OBJ_tdst_GameObject* controller);
/// out := 1 while bit 12 or 13 of `ul_States` says the restore step is to put her in place.
void Level_Controller_5100_fnb_IsReturnPending(OBJ_tdst_GameObject* controller, int32_t* out);
