/*
 * Describes the models' variable blocks as structs, so that a member access through one lands on
 * the byte the variables file assigns to it. Each struct stands alone and holds only 32-bit
 * members, so the compiler adds no hidden gaps and a member's offset is four times the number of
 * words before it. The pad members keep their positions occupied and must stay. The static_asserts
 * stop the build when an edit moves a checked member or changes a size, but two unchecked
 * neighbours can change places unnoticed, so the order needs care.
 */
#pragma once
// The level models' variables, by byte position and type, as their
// variables files lay them out. Object references and content keys are
// 32-bit words (object handles, 1 and 2 for the main actors); flag words
// are u32; an AI array starts with its count word.

#include <cstddef>
#include <cstdint>

namespace lvl
{
/// `Level_Controller_1500`.
struct LC1500Vars
{
    uint32_t ul_Completed;
    uint32_t pad_4;
    // Two words stand before the key, which gives 2 * 4 = 8. Its position differs between
    // controllers (4 in LC200Vars, 12 in LC1300Vars), so one controller's struct cannot be laid
    // over another's variables.
    int32_t k_SaveKey;
    uint32_t o_Hero;
    uint32_t pad_16;
    uint32_t o_Companion;
};
static_assert(offsetof(LC1500Vars, k_SaveKey) == 8);
static_assert(offsetof(LC1500Vars, o_Companion) == 20);
static_assert(sizeof(LC1500Vars) == 24);

/// `Level_Controller_1300`.
struct LC1300Vars
{
    uint32_t ul_Active;
    uint32_t ul_Pending;
    uint32_t ul_Started;
    int32_t k_SaveKey;
    uint32_t pad_16[3];
    uint32_t o_Hero;
};
static_assert(offsetof(LC1300Vars, k_SaveKey) == 12);
static_assert(offsetof(LC1300Vars, o_Hero) == 28);
static_assert(sizeof(LC1300Vars) == 32);

/// `Level_Controller_4000` (array form: one 32-bit boolean per index).
struct LC4000Vars
{
    uint32_t pad_0;
    // Index i stands at byte 4 + 4 * i, so index 6 ends at byte 31. Each element takes a whole
    // word, where a flag word would take one bit.
    int32_t b_Active[7];
    uint32_t pad_32;
    // Index i stands at byte 36 + 4 * i, 32 bytes after the same index of b_Active: index 2 has
    // its pair at 12 and 44. Both arrays need the same length for the indices to match.
    int32_t b_Started[7];
    uint32_t o_Hero;
};
static_assert(offsetof(LC4000Vars, b_Active) == 4);
static_assert(offsetof(LC4000Vars, b_Started) == 36);
static_assert(offsetof(LC4000Vars, o_Hero) == 64);
static_assert(sizeof(LC4000Vars) == 68);

/// `Level_Controller_200`.
struct LC200Vars
{
    uint32_t ul_Completed;
    int32_t k_SaveKey;
    uint32_t o_Hero;
};
static_assert(sizeof(LC200Vars) == 12);

/// `Level_Controller_3500`.
struct LC3500Vars
{
    uint32_t ul_Completed;
    uint32_t ul_Active;
    uint32_t ul_Behaviours;
    uint32_t ul_Tasks;
    uint32_t ul_States;
    float f_TimeMark;
    uint32_t ul_Started;
    float f_DialogueTime;
    float f_RemarkDraw;
    uint32_t o_Receiver1;
    float f_RemarkDelay;
    int32_t k_SaveKey;
    int32_t b_Restore;
    uint32_t pad_52;
    // The number in the name is one above the index: `o_Spot3` is o_Spot[2] at byte 56 + 2 * 4 =
    // 64. The last one ends at byte 75, just before o_Hero.
    uint32_t o_Spot[5];  ///< `o_Spot1` to `o_Spot5`
    uint32_t o_Hero;
    uint32_t o_Companion;
    uint32_t o_Receiver2;
};
static_assert(offsetof(LC3500Vars, ul_States) == 16);
static_assert(offsetof(LC3500Vars, ul_Started) == 24);
static_assert(offsetof(LC3500Vars, o_Receiver1) == 36);
static_assert(offsetof(LC3500Vars, k_SaveKey) == 44);
static_assert(offsetof(LC3500Vars, b_Restore) == 48);
static_assert(offsetof(LC3500Vars, o_Spot) == 56);
static_assert(offsetof(LC3500Vars, o_Hero) == 76);
static_assert(offsetof(LC3500Vars, o_Companion) == 80);
static_assert(offsetof(LC3500Vars, o_Receiver2) == 84);
static_assert(sizeof(LC3500Vars) == 88);

/// `Level_Controller_6100`.
struct LC6100Vars
{
    uint32_t pad_0;
    float f_SkipMark;
    uint32_t ul_Completed;
    uint32_t ul_Active;
    uint32_t ul_Remarks;
    uint32_t ul_Tasks;
    uint32_t ul_States;
    float f_TimeMark;
    uint32_t ul_Started;
    float f_RemarkMark;
    int32_t k_SaveKey;
    int32_t b_Restore;
    uint32_t pad_48;
    // `o_Place11` is o_Place[10] at byte 52 + 10 * 4 = 92, and the eleven words end where o_Hero
    // starts, at 96. A change of the length moves both actors' references.
    uint32_t o_Place[11];  ///< `o_Place1` to `o_Place11`
    uint32_t o_Hero;
    uint32_t o_Companion;
};
static_assert(offsetof(LC6100Vars, f_SkipMark) == 4);
static_assert(offsetof(LC6100Vars, ul_States) == 24);
static_assert(offsetof(LC6100Vars, ul_Started) == 32);
static_assert(offsetof(LC6100Vars, k_SaveKey) == 40);
static_assert(offsetof(LC6100Vars, b_Restore) == 44);
static_assert(offsetof(LC6100Vars, o_Place) == 52);
static_assert(offsetof(LC6100Vars, o_Hero) == 96);
static_assert(sizeof(LC6100Vars) == 104);

/// `Level_Controller_3100`.
struct LC3100Vars
{
    // The three task marks are not neighbours: they stand at bytes 0, 24 and 32, so they cannot be
    // reached by an index from this one.
    float f_TaskMark0;
    uint32_t ul_Completed;
    uint32_t ul_Active;
    uint32_t pad_12;
    uint32_t ul_Tasks;
    uint32_t ul_States;
    float f_TaskMark1;
    uint32_t ul_Started;
    float f_TaskMark2;
    int32_t b_Prompt;
    uint32_t o_Receiver;
    int32_t k_SaveKey;
    uint32_t pad_48;
    uint32_t o_Place[6];  ///< `o_Place1` to `o_Place6`
    uint32_t o_Hero;
    uint32_t o_Companion;
};
static_assert(offsetof(LC3100Vars, ul_Tasks) == 16);
static_assert(offsetof(LC3100Vars, b_Prompt) == 36);
static_assert(offsetof(LC3100Vars, k_SaveKey) == 44);
static_assert(offsetof(LC3100Vars, o_Place) == 52);
static_assert(offsetof(LC3100Vars, o_Hero) == 76);
static_assert(sizeof(LC3100Vars) == 84);

/// `Level_Controller_7400`.
struct LC7400Vars
{
    float f_ReminderCount;
    uint32_t ul_Completed;
    uint32_t ul_Active;
    // Dropping this word would pull ul_Tasks and every member after it four bytes forward, so it
    // must stay.
    uint32_t ul_Kept12;  ///< kept in the record, not otherwise used
    uint32_t ul_Tasks;
    uint32_t ul_States;
    float f_TimeMark;
    uint32_t ul_Started;
    int32_t k_SaveKey;
    uint32_t pad_36;
    uint32_t o_Place1;
    uint32_t o_Hero;
    uint32_t o_Companion;
};
static_assert(offsetof(LC7400Vars, f_TimeMark) == 24);
static_assert(offsetof(LC7400Vars, k_SaveKey) == 32);
static_assert(offsetof(LC7400Vars, o_Place1) == 40);
static_assert(sizeof(LC7400Vars) == 52);

/// `Level_Controller_1100`.
struct LC1100Vars
{
    uint32_t pad_0;
    uint32_t ul_Completed;
    uint32_t ul_Active;
    uint32_t ul_Tasks;
    uint32_t ul_States;
    float f_TimeMark;
    uint32_t ul_Started;
    float f_TimeMark2;
    uint32_t pad_32;
    int32_t k_SaveKey;
    uint32_t pad_40;
    uint32_t o_Place[10];  ///< `o_Place1` to `o_Place10`
    uint32_t o_Hero;
    uint32_t o_Companion;
};
static_assert(offsetof(LC1100Vars, ul_Started) == 24);
static_assert(offsetof(LC1100Vars, k_SaveKey) == 36);
static_assert(offsetof(LC1100Vars, o_Place) == 44);
static_assert(offsetof(LC1100Vars, o_Hero) == 84);
static_assert(sizeof(LC1100Vars) == 92);

/// `Level_Controller_7300`.
struct LC7300Vars
{
    uint32_t ul_Completed;
    uint32_t ul_Active;
    uint32_t pad_8;
    uint32_t ul_Tasks;
    uint32_t ul_States;
    float f_TimeMark;
    uint32_t ul_Started;
    int32_t k_SaveKey;
    uint32_t pad_32;
    // Five references as in LC0to9Vars, but eight bytes further on, 36 against 28, because this
    // layout has two more words before them.
    uint32_t o_Spot[5];  ///< `o_Spot1` to `o_Spot5`
    uint32_t o_Hero;
    uint32_t o_Companion;
};
static_assert(offsetof(LC7300Vars, ul_Started) == 24);
static_assert(offsetof(LC7300Vars, k_SaveKey) == 28);
static_assert(offsetof(LC7300Vars, o_Spot) == 36);
static_assert(offsetof(LC7300Vars, o_Hero) == 56);
static_assert(sizeof(LC7300Vars) == 64);

/// `Level_Controller_0to9`.
struct LC0to9Vars
{
    uint32_t ul_Completed;
    uint32_t ul_Active;
    uint32_t ul_Tasks;
    uint32_t ul_Started;
    float f_TimeMark;
    int32_t k_SaveKey;
    uint32_t pad_24;
    uint32_t o_Spot[5];  ///< `o_Spot1` to `o_Spot5`
    uint32_t o_Hero;
    uint32_t o_Companion;
};
static_assert(offsetof(LC0to9Vars, k_SaveKey) == 20);
static_assert(offsetof(LC0to9Vars, o_Spot) == 28);
static_assert(offsetof(LC0to9Vars, o_Hero) == 48);
static_assert(sizeof(LC0to9Vars) == 56);

/// `Mechanism_TwoStep`.
struct TwoStepVars
{
    int32_t i_State;
    uint32_t ul_Trigger;
    int32_t k_OwnerKey;
};
static_assert(sizeof(TwoStepVars) == 12);

/// `Mechanism_Toggle`.
struct ToggleVars
{
    int32_t i_State;
    uint32_t ul_TriggerBack;
    uint32_t ul_TriggerForth;
    int32_t k_OwnerKey;
};
static_assert(sizeof(ToggleVars) == 16);

/// `VoiceBank_Registrar`: the bank number and an AI array of sound events
/// of which only elements 0 to 59 are looked at.
constexpr int32_t kRegistrarLines = 60;
struct RegistrarVars
{
    int32_t i_VoiceBank;
    uint32_t l_VoiceEventsCount;  ///< the array's count word
    // Element i is at byte 8 + 4 * i, so element 59 is at 244 and the struct ends at 248. Nothing
    // here ties the count word to 60, so a loop has to stay below kRegistrarLines whatever the
    // count says.
    int32_t a_VoiceEvents[kRegistrarLines];
};
static_assert(offsetof(RegistrarVars, a_VoiceEvents) == 8);
static_assert(sizeof(RegistrarVars) == 248);

/// `Sound_Repeater`.
struct RepeaterVars
{
    int32_t k_RepeatSound;
    int32_t b_On;
    float f_LastPlay;
    uint32_t o_Speaker;
    int32_t k_StartSound;
};
static_assert(sizeof(RepeaterVars) == 20);

/// `Spawner_Cue`.
struct SpawnerCueVars
{
    uint32_t pad_0;
    int32_t b_LastOnePlayed;
    uint32_t pad_8[2];
    int32_t k_Spawner;
};
static_assert(offsetof(SpawnerCueVars, k_Spawner) == 16);
static_assert(sizeof(SpawnerCueVars) == 20);
/// `Lever_Lock_Switch`: object words are references; the AI arrays' count
/// words stand before their elements.
struct LeverLockVars
{
    uint32_t o_Skeleton;
    uint32_t l_LeverCount;
    // The elements start one word after their count: count at 4, levers at 8. The same step comes
    // back for the bones (16, then 20) and the attached objects (36, then 40), so an array's own
    // position is not that of its first element.
    uint32_t ao_Lever[2];
    uint32_t l_BoneCount;
    int32_t ai_Bone[2];
    uint32_t o_Turned;
    uint32_t o_Notified;
    uint32_t l_AttachedCount;
    uint32_t ao_Attached[2];
};
static_assert(offsetof(LeverLockVars, ao_Lever) == 8);
static_assert(offsetof(LeverLockVars, ai_Bone) == 20);
static_assert(offsetof(LeverLockVars, o_Turned) == 28);
static_assert(offsetof(LeverLockVars, o_Notified) == 32);
static_assert(offsetof(LeverLockVars, ao_Attached) == 40);
static_assert(sizeof(LeverLockVars) == 48);
/// `Level_Teleporter`.
constexpr int32_t kTeleporterSounds = 5;
struct TeleporterVars
{
    uint32_t o_Arrival;
    uint32_t o_Notify;
    int32_t i_HeroValue;
    float f_MessageTime;
    int32_t i_EventId;
    uint32_t o_Switch;
    uint32_t l_SoundsCount;  ///< the array's count word
    int32_t ak_Sounds[kTeleporterSounds];
    uint32_t o_Departure;
    int32_t i_ArrivalWorld;
    uint32_t pad_56[2];
    // As long as ak_Sounds but 36 bytes after it: index 1 stands at 68 here and at 32 there. One
    // constant sizes both, so raising it moves every member after ak_Sounds.
    int32_t ai_SoundKinds[kTeleporterSounds];
};
static_assert(offsetof(TeleporterVars, ak_Sounds) == 28);
static_assert(offsetof(TeleporterVars, o_Departure) == 48);
static_assert(offsetof(TeleporterVars, ai_SoundKinds) == 64);
static_assert(sizeof(TeleporterVars) == 84);

/// `Level_SoundTrigger`.
constexpr int32_t kSoundTriggerSounds = 4;
struct SoundTriggerVars
{
    uint32_t pad_0;
    // Here the kinds come before the sounds, the reverse of TeleporterVars: kinds at bytes 4 to
    // 19, the count word at 20, sounds from 24.
    int32_t ai_SoundKinds[kSoundTriggerSounds];
    uint32_t l_SoundsCount;  ///< the array's count word
    int32_t ak_Sounds[kSoundTriggerSounds];
};
static_assert(offsetof(SoundTriggerVars, ak_Sounds) == 24);
static_assert(sizeof(SoundTriggerVars) == 40);
}  // namespace lvl
