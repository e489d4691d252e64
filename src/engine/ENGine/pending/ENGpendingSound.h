#pragma once
// The engine's sound interface; not built yet.

#include <cstdint>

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
void SND_PlayEventByEditorId(int object, int kind, uint32_t id, int flags);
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
struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;
/// Plays a sound event at a world position on behalf of object (one slot an
/// object, four in all); 1 when it took a slot.
int SND_PlayLocatedSound(uint32_t eventKey, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position);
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
