#pragma once
// Level_Controller_0to34: the controller of a long section the hero crosses
// with the companion. Its sub-ids are the bare indexes (0 to 34 for requests
// 350 and 351, 0 to 29 for request 352), taken only while bit 7 of the
// Actor_Manager's flag word is set.

#include <cstddef>
#include <cstdint>

struct OBJ_tdst_GameObject;

namespace lvl
{
struct LC0to34Vars
{
    float f_Behaviour13Time;
    float f_Behaviour15Time;
    uint32_t ul_Completed;
    float f_Task9Time;
    uint32_t ul_Active;
    float f_Task13Time;
    float f_Task24Time;
    uint32_t ul_Behaviours;
    uint32_t ul_Tasks;
    float f_TimeMark2;
    float f_TimeMark;
    float f_Index29Time;
    uint32_t ul_States;
    uint32_t ul_Started;
    uint32_t o_Receiver;
    int32_t k_SaveKey;
    uint32_t pad_64[2];
    uint32_t o_Spot[17];  ///< `o_Spot1` to `o_Spot17`
    uint32_t pad_140[2];
    uint32_t o_Hero;
    uint32_t o_Companion;
};
static_assert(offsetof(LC0to34Vars, ul_Completed) == 8);
static_assert(offsetof(LC0to34Vars, ul_Active) == 16);
static_assert(offsetof(LC0to34Vars, ul_Behaviours) == 28);
static_assert(offsetof(LC0to34Vars, ul_Tasks) == 32);
static_assert(offsetof(LC0to34Vars, f_TimeMark2) == 36);
static_assert(offsetof(LC0to34Vars, f_Index29Time) == 44);
static_assert(offsetof(LC0to34Vars, ul_States) == 48);
static_assert(offsetof(LC0to34Vars, ul_Started) == 52);
static_assert(offsetof(LC0to34Vars, o_Receiver) == 56);
static_assert(offsetof(LC0to34Vars, k_SaveKey) == 60);
static_assert(offsetof(LC0to34Vars, o_Spot) == 72);
static_assert(offsetof(LC0to34Vars, o_Hero) == 148);
static_assert(sizeof(LC0to34Vars) == 156);

/// The numeric IO keys of the objects the companion walks to or uses.
constexpr int32_t kIoKey0to34Handover = 2, kIoKey0to34Lever4 = 4, kIoKey0to34Lever6 = 6, kIoKey0to34Lever8 = 8,
                  kIoKey0to34Lever10 = 10, kIoKey0to34Object18 = 18;
/// The Actor_Manager's gate bit of this controller.
constexpr int32_t kGateBit0to34 = 7;
}  // namespace lvl

int Level_Controller_0to34_Main();
int Level_Controller_0to34_Update();
int Level_Controller_0to34_Init();
int Level_Controller_0to34_Exit();
int Level_Controller_0to34_Save();
void Level_Controller_0to34_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_0to34_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_0to34_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_0to34_fnv_LoadState(OBJ_tdst_GameObject* controller);
