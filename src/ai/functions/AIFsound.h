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
