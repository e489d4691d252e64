#pragma once
// The engine's sound interface; not built yet.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Set by SND_InitSound when the sound engine started.
extern int SND_gi_EngineRunning;
/// Non-zero while sound is switched off.
extern int SND_gb_SoundOff;

void SND_InitSound();
void SND_CloseSound();
void SND_StopAll();
void SND_PauseAll();
void SND_ResumeAll();
/// Pause and resume of every sound around a full-screen movie.
void SND_UnpauseAll();
/// Plays a sound event on an object (null: without position); the instance
/// id, or -1.
int32_t SND_PlayEventByEditorId(OBJ_tdst_GameObject* object, int kind, uint32_t id, int flags);
/// True while the sound engine still holds the instance.
bool SND_IsPlaying(int32_t instance);
/// Stops one instance with a fade of the given seconds.
void SND_Stop(int32_t instance, float fade);
void SynchroSound();
void SND_StepParamFade();
void SND_TrimRewindSounds();
void UpdateBankLoading();
/// Queue a bank set by name ("0x%08x" with a list key).
void RequestBankSetLoad(const char* name, int flag);
void RequestBankSetUnload(const char* name, int flag);
void SND_StartBankLoader();
/// True while the bank loader has work left.
bool SND_IsBankLoaderBusy();
/// Empties the located-sound table.
void SND_ResetLocatedSounds();
/// Starts a fade of the sound parameters; answers its handle.
int SND_StartParamFade(float target, int mode);

class CMusicManager
{
public:
    static CMusicManager* GetInstance();
    void Update();
    void Reset();
};

class CVoiceManager
{
public:
    static CVoiceManager* GetInstance();
    void Update();
    void Reset();
};
