// The engine's sound interface; placeholders until sound lands.

#include "engine/ENGine/pending/ENGpendingSound.h"

#include "sdk/MATHs/MATHvector.h"

int SND_gi_EngineRunning = 0;
int SND_gb_SoundOff = 0;
int SND_gi_EditorIdFlag = 0;
int SND_gi_SoundAllowed = 1;

void SND_InitSound() {}         // not built yet
void SND_CloseSound() {}        // not built yet
void SND_StopAll() {}           // not built yet
void SND_PauseAll() {}          // not built yet
void SND_ResumeAll() {}         // not built yet
void SND_UnpauseAll() {}        // not built yet
int32_t SND_PlayEventByEditorId(OBJ_tdst_GameObject*, int, uint32_t, int) { return -1; }  // not built yet
bool SND_IsPlaying(int32_t) { return false; }                                           // not built yet
void SND_Stop(int32_t, float) {}                                                        // not built yet
void SND_StepParamFade() {}     // not built yet
int SND_PlayLocatedSound(uint32_t, OBJ_tdst_GameObject*, const MATH_tdst_Vector*) { return 0; }  // not built yet
void SND_TrimRewindSounds() {}  // not built yet
void SND_ResetLocatedSounds() {}                // not built yet
// not built yet
int SND_StartParamFade(float, int)
{
    return 0;
}

// not built yet
CMusicManager* CMusicManager::GetInstance()
{
    static CMusicManager s_Instance;
    return &s_Instance;
}
void CMusicManager::Update() {}  // not built yet
void CMusicManager::Reset() {}   // not built yet

// not built yet
CVoiceManager* CVoiceManager::GetInstance()
{
    static CVoiceManager s_Instance;
    return &s_Instance;
}
void CVoiceManager::Reset() {}  // not built yet
void CVoiceManager::Update() {}  // not built yet
// not built yet
int SND_PlayEventKeyed(int, OBJ_tdst_GameObject*, int, uint32_t, int)
{
    return -1;
}
// not built yet
void SND_GetMicrophonePosition(MATH_tdst_Vector* out)
{
    out->x = out->y = out->z = 0.0f;
}
void CMusicManager::SetSlotEvent(int, uint32_t) {}  // not built yet
// not built yet
bool CVoiceManager::AddBank(OBJ_tdst_GameObject*, uint32_t, uint32_t, const uint32_t*, int)
{
    return false;
}
void CVoiceManager::RemoveBank(uint32_t) {}  // not built yet
void SND_StopRewoundSounds() {}                  // not built yet
void CMusicManager::RestartIfStopped() {}        // not built yet
void CVoiceManager::DropFutureRequests() {}      // not built yet
