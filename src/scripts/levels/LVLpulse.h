#pragma once
// The pulse manager (one instance, on object 0x320031fa) and the pulse
// zones. Gameplay scripts queue short pulses on the manager and zones feed it
// a level while the hero stands near them; once a frame the manager adds
// everything up and drives the pad's two pulse outputs (a switch and a
// strength from 0 to 255), then ages its queue. It also carries one-shot
// effect commands sent to it by message 8.

#include <cstddef>
#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace lvl
{
constexpr uint32_t kPulseManagerKey = 0x320031fau;
constexpr int32_t kPulseQueueSize = 10;

/// The variable buffer of model `Pulse_Manager`; its three AI arrays are
/// parallel (entry i of each is pulse i; 0 to i_PulseCount - 1 are live).
struct PulseManagerVars
{
    int32_t i_PulseCount;
    int32_t l_StrengthDim;
    float af_PulseStrength[kPulseQueueSize];
    int32_t b_SwitchRequest;
    int32_t l_OverlapDim;
    float af_PulseOverlap[kPulseQueueSize];
    int32_t i_LevelMode;
    float f_SwitchTimer;
    int32_t i_Cleared104;  ///< cleared with the queue; nothing reads it
    uint32_t o_Marker;
    int32_t i_OtherMode;
    int32_t i_LevelSum;
    int32_t l_TimeDim;
    float af_PulseTime[kPulseQueueSize];
};
static_assert(offsetof(PulseManagerVars, af_PulseStrength) == 8);
static_assert(offsetof(PulseManagerVars, b_SwitchRequest) == 48);
static_assert(offsetof(PulseManagerVars, af_PulseOverlap) == 56);
static_assert(offsetof(PulseManagerVars, i_LevelMode) == 96);
static_assert(offsetof(PulseManagerVars, o_Marker) == 108);
static_assert(offsetof(PulseManagerVars, i_LevelSum) == 116);
static_assert(offsetof(PulseManagerVars, af_PulseTime) == 124);
static_assert(sizeof(PulseManagerVars) == 164);

/// The variable buffer of model `Pulse_Zone`.
struct PulseZoneVars
{
    int32_t i_LastSwitch;
    int32_t i_EdgeLevel;
    MATH_tdst_Vector v_LastHeroPos;
    uint32_t ul_StartMessage;
    float f_Phase;
    uint32_t ul_StopMessage;
    uint32_t pad_32;
    int32_t b_StartOn;
    float f_Radius;
    int32_t i_LastLevel;
    int32_t i_ZoneMode;
    int32_t i_ZoneOutput;
    uint32_t pad_56;
    int32_t i_CentreLevel;
};
static_assert(offsetof(PulseZoneVars, ul_StartMessage) == 20);
static_assert(offsetof(PulseZoneVars, b_StartOn) == 36);
static_assert(offsetof(PulseZoneVars, i_ZoneMode) == 48);
static_assert(offsetof(PulseZoneVars, i_CentreLevel) == 60);
static_assert(sizeof(PulseZoneVars) == 64);

/// The pad's pulse outputs. The platform's input layer drives no motor, so
/// the outputs keep what pad 0 was last asked (the switch frames and the
/// last strength) for a device that has one.
struct PadPulse
{
    uint32_t ul_SwitchCalls = 0;    ///< calls of the switch output
    uint32_t ul_StrengthCalls = 0;  ///< calls of the strength output
    int32_t l_Strength = 0;         ///< the last strength asked
    int32_t l_Mode = 0;             ///< the last mode word
};
extern PadPulse g_PadPulse;
void PadPulseSwitch(int32_t pad, int32_t mode);
void PadPulseStrength(int32_t pad, int32_t strength, int32_t mode);
}  // namespace lvl

// Procedures of the manager (the target is the manager's object; nothing
// happens on an object without the manager's variables).
void fnv_AddTimedPulse(OBJ_tdst_GameObject* manager, int32_t kind, float duration, float strength, float overlap);
void Pulse_Manager_fnv_AddLevel(OBJ_tdst_GameObject* manager, int32_t kind, int32_t mode, float amount,
                                int32_t edge);
void Pulse_Manager_fnb_IsSwitchTimerOn(OBJ_tdst_GameObject* manager, int32_t* out);
void Pulse_Manager_fni_SumQueue(OBJ_tdst_GameObject* manager, int32_t* out, int32_t levelPresent);
void Pulse_Manager_fnv_Output(OBJ_tdst_GameObject* manager);
void Pulse_Manager_fnv_Age(OBJ_tdst_GameObject* manager);
void Pulse_Manager_fnv_Reset(OBJ_tdst_GameObject* manager);
void Pulse_Manager_fnv_Clear(OBJ_tdst_GameObject* manager);
void Pulse_Manager_fnv_SendCameraPulse(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* camera, float x, float y,
                                       float z);

// Registered functions.
int Pulse_Manager_Main();
int Pulse_Manager_Init();
int Pulse_Manager_Detach();
int Pulse_Manager_ResetOnExhausted();
int Pulse_Zone_Listen();
int Pulse_Zone_Init();
int Pulse_Zone_Start();
int Pulse_Zone_Update();
