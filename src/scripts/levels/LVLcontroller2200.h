#pragma once
// Level_Controller_2200 (model 0x640005ee): the escort of a section gated by
// bit 8 of the Actor_Manager's flag word, with 31 activation and 25
// completion indexes; request 352 also carries a value (and a data word)
// the drop hints read; the restore puts the companion at `o_Spot7` and
// completes step 14 through the object of IO key 2201.

#include <cstddef>
#include <cstdint>

struct OBJ_tdst_GameObject;

namespace lvl
{
struct LC2200Vars
{
    int32_t i_HintCount;
    float f_FullTime;
    int32_t i_DropCount;
    uint32_t ul_Completed;
    float f_RequestValue;
    uint32_t ul_Active;
    uint32_t ul_RequestData;
    uint32_t ul_Behaviours;
    uint32_t ul_Tasks;
    uint32_t ul_States;
    float f_TimeMark;
    uint32_t ul_Started;
    float f_TimeMark2;
    uint32_t o_Receiver;
    int32_t k_SaveKey;
    int32_t b_Restore;
    uint32_t l_SpotCount;  ///< the count word of the places' array
    uint32_t o_Spot[15];   ///< `o_Spot1` to `o_Spot15`
    uint32_t o_Hero;
    uint32_t o_Companion;
};
static_assert(offsetof(LC2200Vars, ul_Completed) == 12);
static_assert(offsetof(LC2200Vars, ul_RequestData) == 24);
static_assert(offsetof(LC2200Vars, ul_States) == 36);
static_assert(offsetof(LC2200Vars, ul_Started) == 44);
static_assert(offsetof(LC2200Vars, k_SaveKey) == 56);
static_assert(offsetof(LC2200Vars, b_Restore) == 60);
static_assert(offsetof(LC2200Vars, o_Spot) == 68);
static_assert(offsetof(LC2200Vars, o_Hero) == 128);
static_assert(sizeof(LC2200Vars) == 136);

constexpr uint32_t kModel2200 = 0x640005eeu;
constexpr int32_t kIoKey2201 = 2201, kIoKey2205 = 2205, kIoKey2212 = 2212, kIoKey2214 = 2214, kIoKey2216 = 2216;
}  // namespace lvl

int Level_Controller_2200_Main();
int Level_Controller_2200_Update();
int Level_Controller_2200_Init();
int Level_Controller_2200_Exit();
int Level_Controller_2200_Save();
void Level_Controller_2200_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_2200_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_2200_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_2200_fnv_LoadState(OBJ_tdst_GameObject* controller);
void Level_Controller_2200_fnv_UpdateReturnFlag(OBJ_tdst_GameObject* controller);
void Level_Controller_2200_fnv_Restore(OBJ_tdst_GameObject* controller);
/// out := 1 while bit 27 of `ul_States` is set.
void Level_Controller_2200_fnb_IsReturnPending(OBJ_tdst_GameObject* controller, int32_t* out);
void Level_Controller_2200_fnv_TaskWaitLines(OBJ_tdst_GameObject* controller);
void Level_Controller_2200_fnv_TaskReminder(OBJ_tdst_GameObject* controller);
void Level_Controller_2200_fnv_TaskDropHints(OBJ_tdst_GameObject* controller);
void Level_Controller_2200_fnv_TaskLead(OBJ_tdst_GameObject* controller);
