#pragma once
// C implementations of the object event-track functions: they start, stop,
// pause, reset and seek the track list of the object's extended data, ask
// whether its tracks run, read its time and lock it to the music. An object
// without track list, or a track index beyond the list, changes nothing
// and answers as if nothing ran (0.0 seconds; a missing track is stopped).

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Tracks that do not run start from their beginning; running ones go on.
void AI_EvalFunc_EVEObjectStartAll_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_EVEObjectStopAll_C(OBJ_tdst_GameObject* object);
/// Every track as the list data has it at reset.
void AI_EvalFunc_EVEObjectResetAll_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_EVEObjectStartTrack_C(OBJ_tdst_GameObject* object, int32_t track);
int32_t AI_EvalFunc_EVEObjectIsTrackStopped_C(OBJ_tdst_GameObject* object, int32_t track);
/// 0 while a track with events runs, else 1.
int32_t AI_EvalFunc_EVEObjectAllStopped_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_EVEObjectSeekTrackToEnd_C(OBJ_tdst_GameObject* object, int32_t track);
/// Puts every track at the music's play time plus the offset; nothing when that is negative.
void AI_EvalFunc_EVEObjectSyncToMusic_C(OBJ_tdst_GameObject* object, float offset);
/// Seconds played of track 0.
float AI_EvalFunc_EVEObjectGetTime_C(OBJ_tdst_GameObject* object);
