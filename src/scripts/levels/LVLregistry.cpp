// The level models' registered functions: a row per content key built so far.

#include "ai/AIcompiled.h"
#include "scripts/levels/LVLcontroller0to34.h"
#include "scripts/levels/LVLcontroller2200.h"
#include "scripts/levels/LVLcontroller2400.h"
#include "scripts/levels/LVLcontroller2500.h"
#include "scripts/levels/LVLcarrier.h"
#include "scripts/levels/LVLcontrollers.h"
#include "scripts/levels/LVLcontrollersCompanion.h"
#include "scripts/levels/LVLcontrollersLate.h"
#include "scripts/levels/LVLflags.h"
#include "scripts/levels/LVLforges.h"
#include "scripts/levels/LVLmodels.h"
#include "scripts/levels/LVLprops.h"
#include "scripts/levels/LVLpulse.h"
#include "scripts/levels/LVLtutorial.h"

namespace
{
// Pairs 32-bit content keys with the C++ functions that stand for them and publishes the pairs as
// one table named "levels". It is constant data: nothing runs here, and the rows follow the models
// rather than key order. One function may serve many keys, as Level_Controller_Start and
// Common_EnableMessages do. The last rows come from two list macros, which LVL_ZONE_RULE_ROW turns
// from (name, key) into {key, &Tutorial_Zone_name}. Some keys are also used at run time:
// LVLpulseZone.cpp looks up 0x32003649 and 0x32003653 to switch its tracks, so those rows and its
// constants must change together.
constexpr CompiledEntry kLevelsCompiled[] = {
    {0x320031f3u, &Pulse_Manager_Main},
    {0x320031f6u, &Pulse_Manager_Init},
    {0x320031f8u, &Pulse_Manager_Detach},
    {0x32060a17u, &Pulse_Manager_ResetOnExhausted},
    {0x32003649u, &Pulse_Zone_Listen},
    {0x3200364cu, &Pulse_Zone_Init},
    {0x3200364du, &Pulse_Zone_Start},
    {0x32003653u, &Pulse_Zone_Update},
    // The Start key of each of the 22 level controllers.
    {0x8a000650u, &Level_Controller_Start},
    {0x8a000644u, &Level_Controller_Start},
    {0x8a000482u, &Level_Controller_Start},
    {0x640016e9u, &Level_Controller_Start},
    {0x8a000259u, &Level_Controller_Start},
    {0x8a000283u, &Level_Controller_Start},
    {0x64001456u, &Level_Controller_Start},
    {0x8a0001afu, &Level_Controller_Start},
    {0x8a00021cu, &Level_Controller_Start},
    {0x8a00013bu, &Level_Controller_Start},
    {0x64000b28u, &Level_Controller_Start},
    {0x64000afdu, &Level_Controller_Start},
    {0x8a00001eu, &Level_Controller_Start},
    {0x64000983u, &Level_Controller_Start},
    {0x6400094du, &Level_Controller_Start},
    {0x64000931u, &Level_Controller_Start},
    {0x64000886u, &Level_Controller_Start},
    {0x6400074cu, &Level_Controller_Start},
    {0x640007f6u, &Level_Controller_Start},
    {0x640005ebu, &Level_Controller_Start},
    {0x8a0003f8u, &Level_Controller_Start},
    {0x640014b8u, &Level_Controller_Start},
    // 0x6c000169 and 0x70001af3 are the encounter group's and the proximity
    // opener's own functions, bound by their groups.
    {0x0600309cu, &Common_EnableMessages},
    {0x33001319u, &Common_EnableMessages},
    {0x0b004632u, &Common_EnableMessages},
    {0x3200e5dfu, &Common_EnableMessages},
    {0x3200e604u, &Common_EnableMessages},
    {0x33002802u, &Common_EnableMessages},
    {0x32005824u, &Common_EnableMessages},
    {0x330012d3u, &Common_EnableMessages},
    {0x7000047bu, &Common_EnableMessages},
    {0x3204b0f0u, &Common_EnableMessages},
    {0x32002b54u, &Common_EnableMessages},
    {0x32002bc5u, &Common_EnableMessages},
    {0x700003dau, &Common_EnableMessages},
    // Level_Controller_1500
    {0x8a0018aau, &Level_Controller_1500_Main},
    {0x8a000651u, &Level_Controller_1500_Init},
    {0x8a000652u, &Level_Controller_1500_Exit},
    {0x64008e76u, &Level_Controller_1500_Save},
    // Level_Controller_1300
    {0x8a000714u, &Level_Controller_1300_Main},
    {0x8a000c39u, &Level_Controller_1300_Update},
    {0x8a000643u, &Level_Controller_1300_Init},
    {0x8a000642u, &Level_Controller_1300_Exit},
    // Level_Controller_4000
    {0x8a000480u, &Level_Controller_4000_Main},
    {0x8a000483u, &Level_Controller_4000_Init},
    {0x8a000481u, &Level_Controller_4000_Exit},
    // Level_Controller_3500
    {0x8a00001cu, &Level_Controller_3500_Main},
    {0x8a00001du, &Level_Controller_3500_Update},
    {0x8a00001fu, &Level_Controller_3500_Init},
    {0x8a000020u, &Level_Controller_3500_Exit},
    {0x64008e7cu, &Level_Controller_3500_Save},
    // Level_Controller_200
    {0x8a0003f5u, &Level_Controller_200_Main},
    {0x8a0003f6u, &Level_Controller_200_Exit},
    {0x8a0003f7u, &Level_Controller_200_Init},
    {0x64008e70u, &Level_Controller_200_Save},
    // Level_Controller_2500
    {0x64000748u, &Level_Controller_2500_Main},
    {0x64000749u, &Level_Controller_2500_Update},
    {0x6400074bu, &Level_Controller_2500_Init},
    {0x6400074au, &Level_Controller_2500_Exit},
    {0x64008e72u, &Level_Controller_2500_Save},
    // Level_Controller_2400
    {0x640007f2u, &Level_Controller_2400_Main},
    {0x640007f3u, &Level_Controller_2400_Update},
    {0x640007f5u, &Level_Controller_2400_Init},
    {0x640007f4u, &Level_Controller_2400_Exit},
    {0x64008e67u, &Level_Controller_2400_Save},
    // Level_Controller_2200
    {0x640005f5u, &Level_Controller_2200_Main},
    {0x640005f6u, &Level_Controller_2200_Update},
    {0x640005ecu, &Level_Controller_2200_Init},
    {0x640005edu, &Level_Controller_2200_Exit},
    {0x64008e71u, &Level_Controller_2200_Save},
    // The companion controllers: 6100, 3100, 7400, 1100, 7300, 0to9.
    {0x8a000280u, &Level_Controller_6100_Main},
    {0x8a000281u, &Level_Controller_6100_Update},
    {0x8a000284u, &Level_Controller_6100_Init},
    {0x8a000282u, &Level_Controller_6100_Exit},
    {0x64008e80u, &Level_Controller_6100_Save},
    {0x640016e5u, &Level_Controller_3100_Main},
    {0x640016e6u, &Level_Controller_3100_Update},
    {0x640016e8u, &Level_Controller_3100_Init},
    {0x640016e7u, &Level_Controller_3100_Exit},
    {0x64008e7au, &Level_Controller_3100_Save},
    {0x8a000256u, &Level_Controller_7400_Main},
    {0x8a000257u, &Level_Controller_7400_Update},
    {0x8a00025au, &Level_Controller_7400_Init},
    {0x8a000258u, &Level_Controller_7400_Exit},
    {0x64008e88u, &Level_Controller_7400_Save},
    {0x8a000137u, &Level_Controller_1100_Main},
    {0x8a000138u, &Level_Controller_1100_Update},
    {0x8a00013au, &Level_Controller_1100_Init},
    {0x8a000139u, &Level_Controller_1100_Exit},
    {0x64008e73u, &Level_Controller_1100_Save},
    {0x8a000218u, &Level_Controller_7300_Main},
    {0x8a000219u, &Level_Controller_7300_Update},
    {0x8a00021bu, &Level_Controller_7300_Init},
    {0x8a00021au, &Level_Controller_7300_Exit},
    {0x64008e86u, &Level_Controller_7300_Save},
    {0x64000afbu, &Level_Controller_0to9_Main},
    {0x8a000446u, &Level_Controller_0to9_Update},
    {0x64000afeu, &Level_Controller_0to9_Init},
    {0x64000afcu, &Level_Controller_0to9_Exit},
    // Level controllers 2600, 7200, 6200, 1200 and 5100.
    {0x64001452u, &Level_Controller_2600_Main},
    {0x64001453u, &Level_Controller_2600_Update},
    {0x64001455u, &Level_Controller_2600_Init},
    {0x64001454u, &Level_Controller_2600_Exit},
    {0x6400097fu, &Level_Controller_7200_Main},
    {0x64000982u, &Level_Controller_7200_Init},
    {0x64000981u, &Level_Controller_7200_Exit},
    {0x64008e84u, &Level_Controller_7200_Save},
    {0x6400094au, &Level_Controller_6200_Main},
    {0x64000960u, &Level_Controller_6200_Update},
    {0x6400094cu, &Level_Controller_6200_Init},
    {0x6400094bu, &Level_Controller_6200_Exit},
    {0x64008e82u, &Level_Controller_6200_Save},
    {0x6400092eu, &Level_Controller_1200_Main},
    {0x8a000c37u, &Level_Controller_1200_Update},
    {0x64000930u, &Level_Controller_1200_Init},
    {0x6400092fu, &Level_Controller_1200_Exit},
    {0x64008e6eu, &Level_Controller_1200_Save},
    {0x640014b4u, &Level_Controller_5100_Main},
    {0x640014b5u, &Level_Controller_5100_Update},
    {0x640014b7u, &Level_Controller_5100_Init},
    {0x640014b6u, &Level_Controller_5100_Exit},
    {0x64008e7eu, &Level_Controller_5100_Save},
    // Level_Controller_0to34
    {0x64000882u, &Level_Controller_0to34_Main},
    {0x64000883u, &Level_Controller_0to34_Update},
    {0x64000885u, &Level_Controller_0to34_Init},
    {0x64000884u, &Level_Controller_0to34_Exit},
    {0x64008e78u, &Level_Controller_0to34_Save},
    // Voice banks, mechanisms, repeater, flag setter, area marks, cue.
    {0x640008b7u, &VoiceBank_Registrar_Register},
    {0x640008b8u, &VoiceBank_Registrar_Unregister},
    {0x3200e5e0u, &Mechanism_TwoStep_Init},
    {0x3200e5dcu, &Mechanism_TwoStep_Main},
    {0x3200e5e5u, &Mechanism_TwoStep_Move},
    {0x3200e5e1u, &Mechanism_TwoStep_Save},
    {0x3200e605u, &Mechanism_Toggle_Init},
    {0x3200e601u, &Mechanism_Toggle_Main},
    {0x3200e606u, &Mechanism_Toggle_Save},
    {0x7000049du, &Sound_Repeater_Main},
    {0x700004a0u, &Sound_Repeater_Init},
    {0x700004a8u, &Sound_Repeater_SetSpeaker},
    {0x700004a6u, &Sound_Repeater_Repeat},
    {0x3200e5c5u, &Global_FlagSetter_Main},
    {0x32019b62u, &Area_MarkGlobalFlag_A},
    {0x32011b10u, &Area_MarkGlobalFlag_B},
    {0x8a000707u, &Area_SetGlobalValue8},
    {0x64007831u, &Spawner_Cue},
    // Teleporter, sound trigger, map-change trigger, message drain.
    {0x33001316u, &Level_Teleporter_OnMessage},
    {0x3300131au, &Level_Teleporter_Register},
    {0x3300131cu, &Level_Teleporter_Transfer},
    {0x06003096u, &Level_SoundTrigger_OnMessage},
    {0x03000567u, &Level_MapChangeTrigger_Main},
    {0x0b00460fu, &Common_DrainMessages},
    {0x32019b5eu, &Common_DrainMessages},
    {0x70000478u, &Common_DrainMessages},
    {0x330008a4u, &Common_DrainMessages},
    // The small prop models: bone holder, toggle, spark bone, particle
    // pins, flash and fade (0x32005824 and 0x330012d3 are listed above).
    {0x3200e5aau, &Bone_Holder_Main},
    {0x32005821u, &Toggle_Object_Main},
    {0x32005825u, &Toggle_Object_Init},
    {0x32003797u, &Spark_Bone_Main},
    {0x3200379au, &Spark_Bone_Init},
    {0x330012d0u, &Particle_Pins_Main},
    {0x330012d4u, &Particle_Pins_Off},
    {0x33000d3fu, &Flash_Effect_Init},
    {0x33000d44u, &Flash_Effect_Spawn},
    {0x33000d46u, &Flash_Effect_Expire},
    {0x33000d4fu, &Flash_Effect_Animate},
    {0x330008b1u, &Fade_Object_Init},
    {0x330008b3u, &Fade_Object_Grow},
    {0x330008b7u, &Fade_Object_Fade},
    // Lever_Lock_Switch
    {0x700000dbu, &Lever_Lock_Switch_Init},
    {0x700000d9u, &Lever_Lock_Switch_Messages},
    // Level_Controller_0to4 and Level_Controller_1400
    {0x8a0001adu, &Level_Controller_0to4_Main},
    {0x8a0001aeu, &Level_Controller_0to4_Exit},
    {0x8a0001b0u, &Level_Controller_0to4_Init},
    {0x8a000c35u, &Level_Controller_0to4_Update},
    {0x64008e6fu, &Level_Controller_0to4_Save},
    {0x64000b25u, &Level_Controller_1400_Main},
    {0x64000b26u, &Level_Controller_1400_Exit},
    {0x64000b27u, &Level_Controller_1400_Init},
    {0x64008e89u, &Level_Controller_1400_Save},
    // GP73_Forges
    {0x70000176u, &GP73_Forges_Init},
    {0x70000177u, &GP73_Forges_Main},
    {0x700001d9u, &GP73_Forges_PipeTimer},
    // Carrier_Mechanism
    {0x32002a6cu, &Carrier_Mechanism_Messages},
    {0x32002a6du, &Carrier_Mechanism_Init},
    {0x32002a6eu, &Carrier_Mechanism_Start},
    {0x32002a6fu, &Carrier_Mechanism_Sequence},
    // Tutorials: the manager on the display object, then the zones.
    {0x0b004612u, &Tutorial_Manager_SetPriorities},
    {0x0b004618u, &Tutorial_Manager_Init},
    {0x0b004622u, &Tutorial_Manager_Main},
    {0x0b004778u, &Tutorial_Manager_BuiltInRules},
    {0x0b004779u, &Tutorial_Manager_ClearCounters},
    {0x0b009752u, &Tutorial_Manager_FadeIn},
    {0x0b009753u, &Tutorial_Manager_FadeOut},
    {0x0b00462fu, &Tutorial_Zone_OnMessage},
    {0x0b004640u, &Tutorial_Zone_Wait},
#define LVL_ZONE_RULE_ROW(name, key) {key, &Tutorial_Zone_##name},
    LVL_TUTORIAL_ZONE_RULES(LVL_ZONE_RULE_ROW)
    LVL_TUTORIAL_FIGHT_RULES(LVL_ZONE_RULE_ROW)
#undef LVL_ZONE_RULE_ROW
};
}  // namespace

// A const object at namespace scope has internal linkage in C++. Declaring it extern first gives
// the definition below external linkage; without this line other source files could not link to
// the table.
extern const AI_tdst_CompiledTable kLevelsCompiledTable;
// The row count is worked out from the array's size, so added rows, including those the tutorial
// macros produce, are counted without any edit here. That holds only while kLevelsCompiled is a
// real array in this scope; through a pointer the sizeof division would give a wrong number. The
// rows have static storage, so their address stays valid for the whole run.
const AI_tdst_CompiledTable kLevelsCompiledTable{"levels", kLevelsCompiled,
                                                 sizeof kLevelsCompiled / sizeof kLevelsCompiled[0]};
