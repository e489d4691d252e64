#pragma once
// The small level models: the keyed mechanisms (two-step and toggle), the
// voice bank registrar, the sound repeater, the Global flag setter, the
// area marks and the spawner's last-wave cue. Registered functions run for
// the current object.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_tdst_Message;

namespace lvl
{
/// A trigger word: the message id in the low 16 bits and, when the high 16
/// bits are not 0, the value (signed 16-bit) that value 3 must have.
bool TriggerFires(uint32_t trigger, const AI_tdst_Message& m);
constexpr uint32_t kTwoStepMainKey = 0x3200e5dcu, kTwoStepMoveKey = 0x3200e5e5u;
constexpr uint32_t kToggleMainKey = 0x3200e601u;
constexpr uint32_t kRepeaterMainKey = 0x7000049du, kRepeaterRepeatKey = 0x700004a6u;
constexpr uint32_t kTeleporterMessagesKey = 0x33001316u, kTeleporterStartKey = 0x33001319u,
                   kTeleporterRegisterKey = 0x3300131au, kTeleporterTransferKey = 0x3300131cu;
constexpr uint32_t kSoundTriggerMessagesKey = 0x06003096u, kSoundTriggerStartKey = 0x0600309cu;
constexpr uint32_t kMapChangeMainKey = 0x03000567u;
constexpr uint32_t kLeverLockInitKey = 0x700000dbu, kLeverLockMessagesKey = 0x700000d9u;
constexpr uint32_t kCueOneLeftSound = 0xf00701cau, kCueNoneLeftSound = 0xf00701cdu;
}  // namespace lvl

// Mechanism_TwoStep: actions 1 then 2 on its first trigger, 3 then 4 on its second.
int Mechanism_TwoStep_Init();
int Mechanism_TwoStep_Main();
int Mechanism_TwoStep_Move();
int Mechanism_TwoStep_Save();
void Mechanism_TwoStep_fnv_SaveState(OBJ_tdst_GameObject* mechanism);
void Mechanism_TwoStep_fnv_LoadState(OBJ_tdst_GameObject* mechanism);

// Mechanism_Toggle: action 1 on its forth trigger, 2 on its back trigger.
int Mechanism_Toggle_Init();
int Mechanism_Toggle_Main();
int Mechanism_Toggle_Save();
void Mechanism_Toggle_fnv_SaveState(OBJ_tdst_GameObject* mechanism);
void Mechanism_Toggle_fnv_LoadState(OBJ_tdst_GameObject* mechanism);

// VoiceBank_Registrar.
int VoiceBank_Registrar_Register();
int VoiceBank_Registrar_Unregister();

// Sound_Repeater and Global_FlagSetter.
int Sound_Repeater_Main();
int Sound_Repeater_Init();
int Sound_Repeater_SetSpeaker();
int Sound_Repeater_Repeat();
int Global_FlagSetter_Main();

// Area marks and the last-wave cue.
int Area_MarkGlobalFlag_A();
int Area_MarkGlobalFlag_B();
int Area_SetGlobalValue8();
int Spawner_Cue();

// Lever_Lock_Switch: on its message, hangs two objects on two bones, turns
// an object half a turn, tells two objects and blocks up to two levers.
int Lever_Lock_Switch_Init();
int Lever_Lock_Switch_Messages();

// Level_Teleporter: on message 110 the hero vanishes at the departure and,
// 0.9 s later, the pulse manager brings him back at the arrival.
int Level_Teleporter_OnMessage();
int Level_Teleporter_Register();
int Level_Teleporter_Transfer();
// Level_SoundTrigger: its sounds on request 206.
int Level_SoundTrigger_OnMessage();
// Level_MapChangeTrigger: asks for the main menu's world list every run.
int Level_MapChangeTrigger_Main();
// Empties the current object's message box.
int Common_DrainMessages();
