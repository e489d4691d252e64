#pragma once
// The level controllers built on the protocol (LVLprotocol.h): their
// registered functions and named procedures. Each procedure takes the
// controller object first.

#include <cstdint>

struct OBJ_tdst_GameObject;

namespace lvl
{
struct ControllerDesc;
struct ControllerBodies;
/// The bodies of a built controller by its row's name (null for none).
const ControllerBodies* BodiesOf(const ControllerDesc& row);

constexpr uint32_t kCameraObjectKey = 0xcc000403u;
constexpr int32_t kIoKey3501 = 3501, kIoKey3502 = 3502, kIoKey3503 = 3503;
}  // namespace lvl

// Level_Controller_1500: request 352 only; completion 0 sends the companion back to the hero.
int Level_Controller_1500_Main();
int Level_Controller_1500_Init();
int Level_Controller_1500_Exit();
int Level_Controller_1500_Save();
void Level_Controller_1500_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_1500_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_1500_fnv_LoadState(OBJ_tdst_GameObject* controller);

// Level_Controller_1300: one hero line, played once he is free to speak.
int Level_Controller_1300_Main();
int Level_Controller_1300_Update();
int Level_Controller_1300_Init();
int Level_Controller_1300_Exit();
void Level_Controller_1300_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_1300_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_1300_fnv_LoadState(OBJ_tdst_GameObject* controller);

// Level_Controller_4000: hero lines chosen by the game state's visit counter (word 236).
int Level_Controller_4000_Main();
int Level_Controller_4000_Init();
int Level_Controller_4000_Exit();
void Level_Controller_4000_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);

// Level_Controller_200: one camera line once per game (game flag 4).
int Level_Controller_200_Main();
int Level_Controller_200_Init();
int Level_Controller_200_Exit();
int Level_Controller_200_Save();
void Level_Controller_200_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_200_fnv_CameraLine(OBJ_tdst_GameObject* controller);
void Level_Controller_200_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_200_fnv_LoadState(OBJ_tdst_GameObject* controller);

// Level_Controller_3500: the companion escort (model 0x8a000006).
int Level_Controller_3500_Main();
int Level_Controller_3500_Update();
int Level_Controller_3500_Init();
int Level_Controller_3500_Exit();
int Level_Controller_3500_Save();
void Level_Controller_3500_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_3500_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_3500_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_3500_fnv_LoadState(OBJ_tdst_GameObject* controller);
void Level_Controller_3500_fnv_Restore(OBJ_tdst_GameObject* controller);
/// out := 1 while the restore step is still to put the companion in place.
void Level_Controller_3500_fnb_IsReturnPending(OBJ_tdst_GameObject* controller, int32_t* out);

// Level_Controller_0to4: narrated hints once per game, and the hero's direction for the tutorial display.
int Level_Controller_0to4_Main();
int Level_Controller_0to4_Update();
int Level_Controller_0to4_Init();
int Level_Controller_0to4_Exit();
int Level_Controller_0to4_Save();
void Level_Controller_0to4_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_0to4_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_0to4_fnv_LoadState(OBJ_tdst_GameObject* controller);

// Level_Controller_1400: hero remarks and one narrated hint once per game.
int Level_Controller_1400_Main();
int Level_Controller_1400_Init();
int Level_Controller_1400_Exit();
int Level_Controller_1400_Save();
void Level_Controller_1400_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_1400_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_1400_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_1400_fnv_LoadState(OBJ_tdst_GameObject* controller);
