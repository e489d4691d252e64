#pragma once
// The engine's sound interface; not built yet.

#include <cstdint>

struct MATH_tdst_Vector;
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
struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;
/// Plays a sound event at a world position on behalf of object (one slot an
/// object, four in all); 1 when it took a slot.
int SND_PlayLocatedSound(uint32_t eventKey, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position);
/// Empties the located-sound table.
void SND_ResetLocatedSounds();
/// Starts a fade of the sound parameters; answers its handle.
int SND_StartParamFade(float target, int mode);

/// Cleared by the time recorder while it rewinds: new sounds are refused.
extern int SND_gi_SoundAllowed;
/// Stops the sounds started in the time a rewind took back.
void SND_StopRewoundSounds();
/// While set, content readers keep sound editor ids as they are instead of
/// converting them to event handles.
extern int SND_gi_EditorIdFlag;
/// Plays an event on the object (key other than -1) or without position;
/// answers the instance or -1.
int SND_PlayEventKeyed(int key, OBJ_tdst_GameObject* object, int category, uint32_t event, int exitFlag);
/// The listener position ((0, 0, 0) without microphone).
void SND_GetMicrophonePosition(MATH_tdst_Vector* out);

class CMusicManager
{
public:
    static CMusicManager* GetInstance();
    void Update();
    void Reset();
    /// Sets the music event of slot 0 to 6.
    void SetSlotEvent(int slot, uint32_t event);
    /// Restarts the current music event when it no longer plays.
    void RestartIfStopped();
};

class CVoiceManager
{
public:
    static CVoiceManager* GetInstance();
    void Update();
    void Reset();
    /// Registers a bank (the ids are copied); refuses a twentieth.
    bool AddBank(OBJ_tdst_GameObject* owner, uint32_t key, uint32_t count, const uint32_t* ids, int flag);
    void RemoveBank(uint32_t key);
    /// Drops the voice requests queued after the present game time.
    void DropFutureRequests();
};
