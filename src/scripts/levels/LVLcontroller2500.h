#pragma once
// Level_Controller_2500 (model 0x6400076d): the escort of a section with
// 45 activation and 25 completion indexes, whose flag sets are 64-bit pairs
// (index n >= 32 is bit n - 32 of the high word), kept in two factory
// records: its own (`k_SaveKey`) for the low words and the keeper object's
// (the key in the keeper's word 0) for the high words and two marks.

#include <cstddef>
#include <cstdint>

struct OBJ_tdst_GameObject;

namespace lvl
{
struct LC2500Vars
{
    float f_TimeMark4;
    float f_TimeMark3;
    uint32_t ul_BehavioursHigh;
    uint32_t ul_TasksHigh;
    uint32_t ul_CompletedHigh;
    uint32_t ul_Completed;
    uint32_t ul_ActiveHigh;
    uint32_t ul_Active;
    uint32_t ul_Behaviours;
    uint32_t ul_Tasks;
    uint32_t ul_StartedHigh;
    uint32_t ul_StatesHigh;
    uint32_t ul_States;
    float f_TimeMark;
    uint32_t ul_Started;
    float f_TimeMark2;
    uint32_t o_SaveKeeper;
    uint32_t o_Receiver1;
    int32_t k_SaveKey;
    int32_t b_Restore;
    uint32_t pad_80;
    uint32_t o_Spot[30];  ///< `o_Spot1` to `o_Spot30`
    uint32_t o_Hero;
    uint32_t o_Companion;
    uint32_t o_Receiver2;
};
static_assert(offsetof(LC2500Vars, ul_Completed) == 20);
static_assert(offsetof(LC2500Vars, ul_States) == 48);
static_assert(offsetof(LC2500Vars, ul_Started) == 56);
static_assert(offsetof(LC2500Vars, o_SaveKeeper) == 64);
static_assert(offsetof(LC2500Vars, k_SaveKey) == 72);
static_assert(offsetof(LC2500Vars, b_Restore) == 76);
static_assert(offsetof(LC2500Vars, o_Spot) == 84);
static_assert(offsetof(LC2500Vars, o_Hero) == 204);
static_assert(offsetof(LC2500Vars, o_Receiver2) == 212);
static_assert(sizeof(LC2500Vars) == 216);

constexpr uint32_t kModel2500 = 0x6400076du;
constexpr int32_t kIoKey2504 = 2504, kIoKey2506 = 2506, kIoKey2508 = 2508, kIoKey2511 = 2511, kIoKey2512 = 2512,
                  kIoKey2513 = 2513, kIoKey2519 = 2519;
}  // namespace lvl

int Level_Controller_2500_Main();
int Level_Controller_2500_Update();
int Level_Controller_2500_Init();
int Level_Controller_2500_Exit();
int Level_Controller_2500_Save();
void Level_Controller_2500_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_2500_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_2500_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_2500_fnv_LoadState(OBJ_tdst_GameObject* controller);
void Level_Controller_2500_fnv_UpdateReturnFlag(OBJ_tdst_GameObject* controller);
void Level_Controller_2500_fnv_Restore(OBJ_tdst_GameObject* controller);
/// out := 1 while bit 21 of `ul_States` is set.
void Level_Controller_2500_fnb_IsReturnPending(OBJ_tdst_GameObject* controller, int32_t* out);

// The pair procedures: bit n of the pair (n from 0 to 63; others change and test nothing).
void Level_Controller_2500_fnv_SetCompleted(OBJ_tdst_GameObject* controller, int32_t n, int32_t flag);
void Level_Controller_2500_fnb_IsCompleted(OBJ_tdst_GameObject* controller, int32_t* out, int32_t n);
void Level_Controller_2500_fnv_SetActive(OBJ_tdst_GameObject* controller, int32_t n, int32_t flag);
void Level_Controller_2500_fnb_IsActive(OBJ_tdst_GameObject* controller, int32_t* out, int32_t n);
void Level_Controller_2500_fnb_IsBehaviour(OBJ_tdst_GameObject* controller, int32_t* out, int32_t n);
void Level_Controller_2500_fnv_SetTask(OBJ_tdst_GameObject* controller, int32_t n, int32_t flag);
void Level_Controller_2500_fnb_IsTask(OBJ_tdst_GameObject* controller, int32_t* out, int32_t n);
void Level_Controller_2500_fnv_SetStarted(OBJ_tdst_GameObject* controller, int32_t n, int32_t flag);
void Level_Controller_2500_fnb_IsStarted(OBJ_tdst_GameObject* controller, int32_t* out, int32_t n);
void Level_Controller_2500_fnv_SetState(OBJ_tdst_GameObject* controller, int32_t n, int32_t flag);
void Level_Controller_2500_fnb_IsState(OBJ_tdst_GameObject* controller, int32_t* out, int32_t n);

// The keeper's record (target = the keeper; its word 0 is the record's key,
// 0 or -1: none). A get without a stored record answers 0.
void Level_Controller_2500_fnv_KeeperSetValue(OBJ_tdst_GameObject* keeper, int32_t slot, int32_t value);
void Level_Controller_2500_fnv_KeeperSetValueFloat(OBJ_tdst_GameObject* keeper, int32_t slot, float value);
void Level_Controller_2500_fnv_KeeperGetValue(OBJ_tdst_GameObject* keeper, int32_t* out, int32_t slot);
void Level_Controller_2500_fnv_KeeperGetValueFloat(OBJ_tdst_GameObject* keeper, float* out, int32_t slot);
