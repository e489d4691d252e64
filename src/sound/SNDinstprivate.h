#pragma once
// Records shared by the instance, object-type and pass modules of the 3-D
// sound side (folder-private).

#include "sound/SNDinstance.h"
#include "sound/SNDresource.h"
#include "sound/SNDtimer.h"

#include <cstdint>
#include <vector>

enum : int32_t
{
    SND_C_KindVoice = 1,
    SND_C_KindSwitch = 2,
    SND_C_KindStopNGo = 3,
    SND_C_MaxInstances = 65,
};

/// A fade on a timer; the timer is -2 when none runs.
struct SND_tdst_Fade
{
    SND_tdhTimer h_Timer = SND_C_NoTimer;
    SndReal r_Duration = 0;
    SndReal r_Offset = 0;
    int32_t l_Curve = 0;
};

struct SND_tdst_Instance
{
    int32_t l_Id = 0;  // 0: free slot
    int32_t l_Attached = 1;
    int32_t l_Stopped = 0;
    uint8_t* p_Event = nullptr;
    int32_t l_SubKey = -1;
    SND_tdObject h_Object = SND_C_NoObject;
    int32_t l_Type = 0;
    int32_t l_Kind = 0;
    bool b_InList = false;
    // Voice.
    int32_t l_Group = -1;
    SND_tdhPlayHandle h_Voice = SND_C_NoPlayHandle;
    SndReal r_RandomPitch = SND_C_RealOne;
    SND_tdst_BinRes* p_Res = nullptr;
    // Switch and StopNGo.
    int32_t l_Chosen = -2;
    int32_t l_SubId = 0;  // the sub-instance, 0 none
    std::vector<int32_t> WaitIds;
    SND_tdst_Fade st_FadeIn;
    bool b_WaitingVoice = false;
    SND_tdst_Fade st_Stop;
    bool b_FirstUpdateDone = false;
    int32_t l_PauseFade = 0;  // 1: fading in after a resume
    SND_tdst_Fade st_Resume;
    int32_t l_PauseCount = 0;
    bool b_ResumePending = false;
};

/// A per-object volume of a type.
struct SND_tdst_ObjectVolume
{
    SND_tdObject h_Object;
    SndReal r_Start;
    SndReal r_Target;  // 0: no override
    int32_t l_Direction;
    SND_tdst_Fade st_Fade;
};

/// The engine's record of voice parameters plus the MultiLayer record
/// handed with every start and update.
struct SND_tdst_VoiceParams
{
    SndPar st_Par;  // with the switch values
    int32_t al_Layer[33];  // 32 values, then the switch word
};

// Instances (SNDinstance.cpp).
SND_tdst_Instance* SND_FindInstance(int32_t id);
/// The list, in order.
const std::vector<SND_tdst_Instance*>& SND_InstanceList();
void SND_FreeInstance(SND_tdst_Instance* instance);
void SND_FreeAllInstances();
/// The innermost voice instance (through sub-instances); null none.
SND_tdst_Instance* SND_InnermostVoice(SND_tdst_Instance* instance);
/// Plays record as the sub-instance of parent with prepared parameters.
bool SND_PlaySubEvent(SND_tdst_Instance* parent, uint8_t* record, const SND_tdst_VoiceParams* prepared);
/// Object and event rules (fade in seconds).
void SND_StopObjectRule(SND_tdObject object, int32_t type, int32_t subKey, SndReal fade, int32_t curve);
void SND_StopRuleOne(SND_tdst_Instance* instance, SndReal fade, int32_t curve);
void SND_ResumeOne(SND_tdst_Instance* instance);
/// The event a switch record plays for value: the first choice with it,
/// else the default; null none.
uint8_t* SND_ChooseSwitchEvent(const uint8_t* record, int32_t value);

// Types, lines, microphones (SNDobject.cpp).
/// Shared parameters of (sub key, object, type).
void SND_ComputeSharedParams(int32_t subKey, SND_tdObject object, int32_t type, SND_tdst_VoiceParams* out);
/// The kind-1 voice parameters from a copy of the shared ones.
void SND_ComputeVoiceParams(SND_tdst_Instance* instance, SND_tdst_VoiceParams* params);
/// The stop fade, start fade-in and resume fade-in on the volume; false
/// when the stop fade ended (the instance is to be freed).
bool SND_ApplyInstanceFades(SND_tdst_Instance* instance, SND_tdst_VoiceParams* params);
void SND_ApplyResumeFade(SND_tdst_Instance* instance, SND_tdst_VoiceParams* params);
SND_tdst_ObjectTypeDesc* SND_TypeDesc(int32_t type);
const SND_tdst_TypedCallbacks* SND_TypeTyped(int32_t type);
void SND_SetTypeEvent(int32_t type, uint32_t event);
void SND_ForgetTypeEvent(uint32_t event);
void SND_ResetTypeLevels();
/// The microphone placement of one pass.
void SND_PlaceMicrophones();
/// A fade's elapsed fraction (16.16, at most 1.0).
SndReal SND_FadeProgress(const SND_tdst_Fade& fade);
void SND_DestroyFade(SND_tdst_Fade* fade);

// The pass (SNDsynchro.cpp).
void SND_InstancesPass();
/// Updates a kind-1 instance with parameters; false when it ended.
bool SND_UpdateVoiceInstance(SND_tdst_Instance* instance, SND_tdst_VoiceParams* params, bool paused);
