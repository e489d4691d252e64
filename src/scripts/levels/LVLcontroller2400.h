#pragma once
// Level_Controller_2400 (model 0x64000818): the escort of a section gated by
// bit 9 of the Actor_Manager's flag word, with 31 activation and 30
// completion indexes, three marks the companion counts, two hero-action
// counters and a restore in two parts (completion 17; the object of IO key
// 2425 and completion 14).

#include <cstddef>
#include <cstdint>

struct OBJ_tdst_GameObject;

namespace lvl
{
struct LC2400Vars
{
    int32_t i_Action593Count;
    uint32_t ul_Completed;
    uint32_t ul_Active;
    int32_t i_Action88Count;
    uint32_t ul_Behaviours;
    uint32_t ul_Tasks;
    uint32_t ul_States;
    float f_TimeMark;
    uint32_t ul_Started;
    float f_TimeMark2;
    uint32_t pad_40;
    int32_t k_SaveKey;
    int32_t b_Restore;
    uint32_t pad_52;
    uint32_t o_Spot[20];  ///< `o_Spot1` to `o_Spot20`
    uint32_t o_Hero;
    uint32_t o_Companion;
};
static_assert(offsetof(LC2400Vars, ul_States) == 24);
static_assert(offsetof(LC2400Vars, ul_Started) == 32);
static_assert(offsetof(LC2400Vars, k_SaveKey) == 44);
static_assert(offsetof(LC2400Vars, b_Restore) == 48);
static_assert(offsetof(LC2400Vars, o_Spot) == 56);
static_assert(offsetof(LC2400Vars, o_Hero) == 136);
static_assert(offsetof(LC2400Vars, o_Companion) == 140);
static_assert(sizeof(LC2400Vars) == 144);

constexpr uint32_t kModel2400 = 0x64000818u;
constexpr int32_t kIoKey2402 = 2402, kIoKey2412 = 2412, kIoKey2414 = 2414, kIoKey2417 = 2417, kIoKey2425 = 2425;
}  // namespace lvl

int Level_Controller_2400_Main();
int Level_Controller_2400_Update();
int Level_Controller_2400_Init();
int Level_Controller_2400_Exit();
int Level_Controller_2400_Save();
void Level_Controller_2400_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on);
void Level_Controller_2400_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index);
void Level_Controller_2400_fnv_SaveState(OBJ_tdst_GameObject* controller);
void Level_Controller_2400_fnv_LoadState(OBJ_tdst_GameObject* controller);
void Level_Controller_2400_fnv_UpdateReturnFlags(OBJ_tdst_GameObject* controller);
void Level_Controller_2400_fnv_Restore(OBJ_tdst_GameObject* controller);
/// out := 1 while bit 22 of `ul_States` is set.
void Level_Controller_2400_fnb_IsReturnPending(OBJ_tdst_GameObject* controller, int32_t* out);
/// out := how many of bits 13, 14 and 15 of `ul_States` are set.
void Level_Controller_2400_fni_CountMarks(OBJ_tdst_GameObject* controller, int32_t* out);
