#pragma once
// C implementations of the sound functions of the scripts: plays on the
// function object by category (0 music, 1 voice, others effects), stops,
// global volume settings, the microphone placement and the voice banks.
// Most library ids of the category call the engine's sound interface
// (engine/Sound/SNDinterface.h) directly; each guards itself and answers its
// neutral value (-1, 0, 0.0) while the sound is off.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Plays event (an editor id) on object in category; the instance id, -1
/// while the sound is off or the play is refused.
int32_t AI_EvalFunc_SNDPlay_C(OBJ_tdst_GameObject* object, int32_t category, int32_t event);
/// As SNDPlay_C; a category-1 play (even a refused one, -1) becomes the
/// front end's tracked voice.
int32_t AI_EvalFunc_SNDPlayTracked_C(OBJ_tdst_GameObject* object, int32_t category, int32_t event);
/// Plays even while effect sounds are switched off (a rewind).
int32_t AI_EvalFunc_SNDPlayForced_C(OBJ_tdst_GameObject* object, int32_t category, int32_t event);
/// Stops every instance with a fade of seconds along curve.
void AI_EvalFunc_SNDStopAll_C(float fade, int32_t curve);
/// dB of the category's volume line; 0.0 while the sound is off.
float AI_EvalFunc_SNDGetCategoryVolume_C(int32_t category);
void AI_EvalFunc_SNDSetCategoryVolume_C(int32_t category, float decibels);
/// Fades the global sound parameter (the pitch of driven events) to target.
void AI_EvalFunc_SNDStartParamFade_C(float target, float seconds);
/// The microphone sits on object (the second object cleared).
void AI_EvalFunc_SNDSetMicrophoneObject_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_SNDSetMicrophoneOrientation_C(OBJ_tdst_GameObject* object);
/// Registers a resident voice bank of owner: the first count ids (at most
/// the ids given; a count below 0 registers none).
void AI_EvalFunc_SNDAddVoiceBank_C(OBJ_tdst_GameObject* owner, int32_t key, int32_t count, const int32_t* ids,
                                   uint32_t idsGiven);
void AI_EvalFunc_SNDRemoveVoiceBank_C(int32_t key);
/// Every sound zone (type-15 modifier) of world n's objects with extended
/// data runs its retrigger; nothing for an index outside the world table.
void AI_EvalFunc_SNDRetriggerWorldSounds_C(int32_t world);
/// 1 with the sound off or in stereo panning.
int32_t AI_EvalFunc_SNDIsOutputModeDefault_C();
/// Back to stereo panning; the argument is not used.
void AI_EvalFunc_SNDSetOutputModeDefault_C(int32_t unused);

// Music manager (slots 0..6; the results -1 and the state 7 while the sound is off).
int32_t AI_EvalFunc_SNDSetStateEvent_C(int32_t slot, int32_t event);
/// Asks for the slot to play (the music manager's PlaySlot).
int32_t AI_EvalFunc_SNDSetState_C(int32_t slot);
void AI_EvalFunc_SNDStopState_C(int32_t slot);
/// Plays the event once beside the slots.
int32_t AI_EvalFunc_SNDPlayMusicEvent_C(int32_t event);
/// The current slot while its instance plays, else 7.
int32_t AI_EvalFunc_SNDGetState_C();
/// Play time (s) of the override; -1.0 when none plays, 0.0 while the sound is off.
float AI_EvalFunc_SNDGetOverrideTime_C();
/// True when the current music plays; writes its instance (-1 when none).
bool SND_MusicSlot_IsPlaying(int32_t* instance);
/// Keeps the override's play time for a later resume (-1.0 when none
/// plays; 0.0 while the sound is off).
void AI_EvalFunc_SNDMusicStoreTime_C();
/// Forgets the kept time (-1.0).
void AI_EvalFunc_SNDMusicClearTime_C();

// Voice manager (neutral while the sound is off: nothing done, queue empty, bank not ready).
void AI_EvalFunc_SNDPlayVoice_C(OBJ_tdst_GameObject* object, int32_t key, int32_t index, int32_t mode, float delay);
void AI_EvalFunc_SNDQueueVoice_C(OBJ_tdst_GameObject* object, int32_t event, int32_t mode, float delay);
int32_t AI_EvalFunc_SNDIsVoiceQueueEmpty_C();
int32_t AI_EvalFunc_SNDIsVoiceBankReady_C(int32_t key);
/// Ends the voice playing now and goes on with the queue.
void AI_EvalFunc_SNDSkipVoice_C();
