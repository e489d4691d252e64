#pragma once
// The game's way into the sound engine: small guarded wrappers that do
// nothing (and answer -1, 0, 0.0 or false) while the sound is off. They turn
// the game's sound categories (0 music, 1 voice, others effects) into object
// types and volume lines, event editor ids into handles, record effect
// sounds for the time rewind, and keep the four located sounds and the
// global parameter fade that drives Extra_Pitch sounds. Main thread.

#include <cstdint>

struct MATH_tdst_Vector;
struct OBJ_tdst_GameObject;
struct OBJ_tdst_ParamRecord;

/// Set by SND_InitSound when the engine started and the project loaded.
extern int SND_gi_EngineRunning;
/// Non-zero while sound is switched off.
extern int SND_gb_SoundOff;
/// Set once the game names sound events by editor id (end of the sound
/// start-up): content readers then keep editor ids as they are.
extern int SND_gi_EditorIdFlag;
/// Cleared by the time recorder while it rewinds: only forced plays go on.
extern int SND_gi_SoundAllowed;

/// True while the wrappers work.
bool SND_IsSoundOn();

// Start-up and shutdown.
void SND_InitSound();
void SND_CloseSound();

// Playing: the instance id, -1 refused, 0 failed.
/// event: an editor id once the interface is ready, a handle before.
int32_t SND_PlayEvent(OBJ_tdst_GameObject* object, int category, uint32_t event, int forced);
int32_t SND_PlayEventByEditorId(OBJ_tdst_GameObject* object, int category, uint32_t id, int forced);
/// Category 0 or sub key -1 plays without object.
int SND_PlayEventKeyed(int subKey, OBJ_tdst_GameObject* object, int category, uint32_t event, int forced);
int SND_PlayEventKeyedByEditorId(int subKey, OBJ_tdst_GameObject* object, int category, uint32_t id, int forced);

// Instances.
bool SND_IsPlaying(int32_t instance);
void SND_Stop(int32_t instance, float fade);
/// Stops the object's sounds in the category and removes its own volume.
void SND_StopObjectSounds(OBJ_tdst_GameObject* object, int category);
void SND_StopAll();
void SND_StopAllFade(float fade, int curve);
void SND_StopCategory(int category);

// Pause and resume (counted per instance).
void SND_PauseAll();
void SND_ResumeAll();
void SND_ResumeAllFade(float fade, int curve);
/// Pause and resume of every sound around a full-screen movie.
void SND_UnpauseAll();
void SND_PauseCategory(int category);
void SND_ResumeCategory(int category);
void SND_PauseObjectCategory(OBJ_tdst_GameObject* object, int category);
void SND_ResumeObjectCategory(OBJ_tdst_GameObject* object, int category);

// Volumes (dB).
float SND_GetCategoryVolume(int category);
void SND_SetCategoryVolume(int category, float decibels);
float SND_GetCategoryLevel(int category);
/// Category 7 sets the music, voice and effects levels together.
void SND_SetCategoryLevel(int category, float decibels);
float SND_GetObjectVolume(OBJ_tdst_GameObject* object, int category);
/// 0 removes the object's own volume.
void SND_SetObjectVolume(OBJ_tdst_GameObject* object, int category, float decibels);

// Queries.
/// Seconds; 0.0 for an unknown event, -1.0 for events without resource.
float SND_GetEventDuration(uint32_t id);
/// True when the event's voices include a streamed one (false for an unknown event).
bool SND_IsEventStreamed(uint32_t id);
/// True for a StopNGo event (an editor id once the interface is ready, a handle before).
bool SND_IsStopNGoEvent(uint32_t event);
/// Editor id of the category's last event, -1 none.
int32_t SND_GetCategoryEventId(int category);

// Parameter fade (the pitch value of driven events).
/// Starts a fade of the parameter to target over seconds; answers 0.
int SND_StartParamFade(float target, float seconds);
void SND_StepParamFade();
float SND_GetParamFadeValue();

// Game value 1 and roll-off of an object: its parameter record (identity
// bit 29), loaded with the object. Word 0 holds the flags (bit 0: no own
// roll-off; bit 1: no clamp distance), words 1 and 2 the saturation and
// clamp distances (float bits), the two floats the transition and inaudible
// distances, the last word game value 1 (never read from a file).
using SND_tdst_SoundParam = OBJ_tdst_ParamRecord;
/// The object's sound parameters; null without.
SND_tdst_SoundParam* SND_GetSoundParam(const OBJ_tdst_GameObject* object);
/// Gives an object with extended data its sound parameters when it has none
/// (no own roll-off, distances 0 and -1.0) and answers them.
SND_tdst_SoundParam* SND_AllocSoundParam(OBJ_tdst_GameObject* object);
/// Frees the object's sound parameters and clears its pointer.
void SND_FreeSoundParam(OBJ_tdst_GameObject* object);
/// Stores game value 1; "The SoundParam not allocated." without parameters.
void SND_SetObjectSoundParam(OBJ_tdst_GameObject* object, int32_t value);

// Located sounds: four slots, one an object.
/// Plays the event at a world position on behalf of object; 1 when it took a slot.
int SND_PlayLocatedSound(uint32_t id, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position);
void SND_ResetLocatedSounds();
/// The stored position turned by the object's matrix; the object itself when it has no slot.
void SND_GetLocatedSoundPosition(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);

// Rewind.
/// Enters an instance in the rewind ring (not stop events; a full ring drops it).
void SND_RecordRewindSound(uint32_t event, int32_t instance);
/// Stops the sounds started in the time a rewind took back.
void SND_StopRewoundSounds();
/// Forgets entries older than 9 s.
void SND_TrimRewindSounds();
/// The ring's entries, oldest first.
uint32_t SND_GetRewindCount();

/// The listener position ((0, 0, 0) without microphone).
void SND_GetMicrophonePosition(MATH_tdst_Vector* out);
/// The microphone sits on object (null: nowhere).
void SND_SetMicrophoneObject(OBJ_tdst_GameObject* object);
/// The microphone sits between a and b: blend 1 at a, 0 at b.
void SND_SetMicrophoneBetween(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, float blend);
void SND_SetMicrophoneOrientation(OBJ_tdst_GameObject* object);

/// Object types and volume lines of the categories (-1 / null until start-up).
int32_t SND_CategoryType(int category);

// Script-side settings.
/// Stops the category's sounds at once (level back to 0), under the sound lock.
void SND_ResetCategory(int category);
/// Pauses or resumes the sounds of every category but this one.
void SND_PauseAllButCategory(int category);
void SND_ResumeAllButCategory(int category);
/// Removes the object's own volume in the category.
void SND_ClearObjectVolume(OBJ_tdst_GameObject* object, int category);
/// The doppler factor of the engine and the renderer (0: no doppler).
void SND_SetDopplerFactor(float factor);
/// Switches the loaded map to its submap; false with the sound off or on failure.
bool SND_ChangeSubmap(int32_t submap);
/// True with the sound off or while the output pans in stereo (mode 1).
bool SND_IsOutputModeDefault();
/// Switches the output back to stereo panning (mode 1); the argument is not
/// used. 1 done; 0 with the sound off or refused.
int32_t SND_SetOutputModeDefault(int32_t unused);
/// Layer group 0's parameter at index takes value (both values 16.16 for
/// the sound manager); nothing with the sound off.
void SND_SetLayerParam(float value, float second, int32_t index);
