#pragma once
// C implementations of the animation functions: the four action-player
// slots of an object's animation data (frequency, frame, flag word, mode),
// its bones and their groups, skeleton sharing, the music lock, and the
// blend channels of the main player. The object comes first. A player slot
// outside 0-3 or empty, a channel beyond the player's block, or an object
// without animation data answers neutrally (0, 0.0 or null) and changes
// nothing.

#include <cstdint>

struct OBJ_tdst_GameObject;

float AI_EvalFunc_ANIGetFrequency_C(OBJ_tdst_GameObject* object, int32_t player);
/// Stores a frequency that differs and recomputes the channel speeds.
void AI_EvalFunc_ANISetFrequency_C(OBJ_tdst_GameObject* object, int32_t player, float frequency);
/// Frames played of track 0 of the player's channel 0.
float AI_EvalFunc_ANIGetFrame_C(OBJ_tdst_GameObject* object, int32_t player);
/// Puts the player at the frame; flags bit 0 / bit 1 evaluate the main /
/// secondary player at once.
void AI_EvalFunc_ANISetFrame_C(OBJ_tdst_GameObject* object, int32_t player, float frame, int32_t flags);
/// Frames of track 0 of the player's channel 0.
int32_t AI_EvalFunc_ANIGetFrameCount_C(OBJ_tdst_GameObject* object, int32_t player);
/// The mode field (bits 1-3) of the player's flag word.
int32_t AI_EvalFunc_ANIGetPlayerMode_C(OBJ_tdst_GameObject* object, int32_t player);
/// Replaces bits 0-3 of the flag word by the mode shifted left by one.
void AI_EvalFunc_ANISetPlayerMode_C(OBJ_tdst_GameObject* object, int32_t player, int32_t mode);
/// OBJ_SetBoneMode by bone number; the mode is taken as a signed byte.
void AI_EvalFunc_ANISetBoneMode_C(OBJ_tdst_GameObject* object, int32_t bone, int32_t mode);
OBJ_tdst_GameObject* AI_EvalFunc_ANIGetBoneObject_C(OBJ_tdst_GameObject* object, int32_t bone);
/// 1 while a transition blend runs.
int32_t AI_EvalFunc_ANIIsTransitionBlending_C(OBJ_tdst_GameObject* object);
/// Every track of the main player's channel 0 at the end of its last event.
void AI_EvalFunc_ANIGoToEnd_C(OBJ_tdst_GameObject* object);
/// Member of the group of the bone's object; member 255 (low byte) takes the
/// bone's selector byte, of which above 240 gives null.
OBJ_tdst_GameObject* AI_EvalFunc_ANIGetBoneGroupObject_C(OBJ_tdst_GameObject* object, int32_t bone, int32_t member);
/// The play time (s) of the music the music manager plays; -1 without music.
float AI_GetMusicTime();
/// Sets the main players of the objects to the music's play time plus the
/// offset (frames at each player's frequency); nothing when that is negative.
void AI_EvalFunc_ANISyncToMusic_C(OBJ_tdst_GameObject* const* objects, int32_t count, float offset);

int32_t AI_EvalFunc_ANIIsBlended_C(OBJ_tdst_GameObject* object);
int32_t AI_EvalFunc_ANIChannelIsValid_C(OBJ_tdst_GameObject* object, int32_t channel);
void AI_EvalFunc_ANIResetChannels_C(OBJ_tdst_GameObject* object);
/// The weight clamped to 0..1.
void AI_EvalFunc_ANISetChannelWeight_C(OBJ_tdst_GameObject* object, int32_t channel, float weight);
float AI_EvalFunc_ANIGetChannelWeight_C(OBJ_tdst_GameObject* object, int32_t channel);
/// keep non-zero sets channel flag 0x04, else clears it; fixed non-zero
/// clears flag 0x08, else sets it.
void AI_EvalFunc_ANISetChannelFlags_C(OBJ_tdst_GameObject* object, int32_t channel, int32_t keep, int32_t fixed);
int32_t AI_EvalFunc_ANIGetChannelFlag4_C(OBJ_tdst_GameObject* object, int32_t channel);
void AI_EvalFunc_ANIUpdateNow_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_ANISetMainChannelFlag_C(OBJ_tdst_GameObject* object, int32_t on);
