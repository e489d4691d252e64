// The tool layer. The sound manager has no code yet, so the holder stays
// null and every entry gives its without-manager answer; StartRenderer then
// reports that no renderer came up.

#include "sound/SNDtool.h"

#include "sound/SNDerror.h"
#include "sound/SNDmaths.h"
#include "sound/SNDresource.h"
#include "sound/SNDthread.h"

#include <cstdint>

SndManager* g_pSndManager = nullptr;

namespace
{
void* const kNoListener = reinterpret_cast<void*>(intptr_t(-1));
}

int32_t StartRenderer(const SND_tdst_InitParameters*)
{
    return 0;  // not built yet: the sound manager and its renderer
}

void StopRenderer() {}

int32_t PlaySampleTool(SND_tdst_BinRes*, const SndPar*, const void*)
{
    return -1;
}

int32_t PlayMultiTrackTool(SND_tdst_BinRes*, const SndPar*, const void*)
{
    return -1;
}

int32_t PlaySilenceTool(SND_tdst_BinRes*, const SndPar*, const void*)
{
    return -1;
}

void PauseVoiceTool(int32_t) {}
void ResumeVoiceTool(int32_t) {}
void StopVoiceTool(int32_t) {}

int32_t IsVoicePlayingTool(int32_t)
{
    return 0;
}

int32_t SetVoiceParametersTool(int32_t, const void*, const void*)
{
    return 0;
}

SndReal GetVoicePositionTool(int32_t)
{
    return SND_C_MinusOne;
}

void SetDefaultRollOffTool(const SND_tdst_RollOff*) {}
void SetDopplerFactorTool(SndReal) {}

int32_t SetProjectDataTool(const void*)
{
    return 0;
}

void SetReverbEffectTool(uint32_t)
{
    SND_fn_vDisplayError(8, "Cannot set effect until Manager has been initialized.");
}

void* AttachListenerTool(const void*)
{
    return kNoListener;
}

void SetListenerTool(void*, const void*) {}
void DetachListenerTool(void*) {}
void EndOfPassTool() {}

int32_t IsProjectReadyTool()
{
    return 1;
}

void CloseProjectTool() {}

void* CreateMttChannelTool(uint32_t)
{
    return nullptr;
}

void ReleaseMttChannelTool(void*) {}

intptr_t BeginVoiceDataJob(const uint8_t*, SND_tdst_BinRes*, const uint8_t*, const uint8_t*)
{
    return -1;
}

int32_t StepVoiceDataJob(intptr_t)
{
    return 1;
}

int32_t ConvertMultiTrackTool(const uint8_t* record, SND_tdst_BinRes* res, const uint8_t* extra)
{
    auto word = [record](uint32_t o) { return SND_RecordWord(record, o); };
    res->p_TrackHeader = extra ? extra + word(12) : nullptr;
    res->ul_TrackCount = word(32);
    res->ul_Loop = word(40);
    return 1;
}

int32_t ConvertSilenceTool(const uint8_t* record, SND_tdst_BinRes* res)
{
    res->r_Duration = SndReal(SND_RecordWord(record, 24));
    return 1;
}

void ReleaseResourceDataTool(SND_tdst_BinRes* res)
{
    if (!res) return;
    if (res->ul_Type == SND_C_ResMultiTrack) res->p_TrackHeader = nullptr;
    res->ul_Data = 0;
}

SndReal GetMultiTrackDurationTool(const SND_tdst_BinRes*)
{
    return SND_C_MinusOne;
}
