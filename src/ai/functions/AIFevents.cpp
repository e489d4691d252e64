// AI object event-track functions (see AIFevents.h).

#include "ai/functions/AIFevents.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIfunctions.h"
#include "anim/EVEtrack.h"

namespace
{
// Lets AI scripts drive the event tracks of an object through the EVE_ calls. ListOf turns a list
// lacking its data or its params into null, so callers need a single test, and ParamsOf builds on
// it to check a track index. Whole-list functions pass the result of ListOf on, in some cases even
// when it is null, so those EVE_ calls have to accept null. Start and stop, like pause and
// unpause, are the same EVE_ call with a different bool.
EVE_tdst_TrackList* ListOf(OBJ_tdst_GameObject* object)
{
    EVE_tdst_TrackList* list = EVE_GetObjectTrackList(object);
    return list && list->pst_Data && list->pst_Params ? list : nullptr;
}

/// The params of track n, or null.
EVE_tdst_TrackParams* ParamsOf(OBJ_tdst_GameObject* object, int32_t track)
{
    // Valid indices run from 0 to uw_NumTracks - 1: with 3 tracks, 2 gives the last one, while 3
    // and -1 give null. The count is cast to signed so that it compares with track as a signed
    // number.
    EVE_tdst_TrackList* list = ListOf(object);
    return list && track >= 0 && track < int32_t(list->pst_Data->uw_NumTracks) ? &list->pst_Params[track] : nullptr;
}
}  // namespace

void AI_EvalFunc_EVEObjectStartAll_C(OBJ_tdst_GameObject* object)
{
    EVE_RunAllTracks(ListOf(object), true);
}

void AI_EvalFunc_EVEObjectStopAll_C(OBJ_tdst_GameObject* object)
{
    EVE_RunAllTracks(ListOf(object), false);
}

void AI_EvalFunc_EVEObjectResetAll_C(OBJ_tdst_GameObject* object)
{
    EVE_ResetAllTracks(ListOf(object));
}

void AI_EvalFunc_EVEObjectStartTrack_C(OBJ_tdst_GameObject* object, int32_t track)
{
    if (EVE_tdst_TrackParams* p = ParamsOf(object, track)) EVE_RunTrack(p, true);
}

int32_t AI_EvalFunc_EVEObjectIsTrackStopped_C(OBJ_tdst_GameObject* object, int32_t track)
{
    const EVE_tdst_TrackParams* p = ParamsOf(object, track);
    // Looks only at the running flag, so a running track without events counts as running here
    // although EVEObjectAllStopped skips it.
    return p && (p->uw_Flags & EVE_C_ParamFlag_Running) ? 0 : 1;
}

int32_t AI_EvalFunc_EVEObjectAllStopped_C(OBJ_tdst_GameObject* object)
{
    const EVE_tdst_TrackList* list = ListOf(object);
    // The same index is used for the params, which hold the running state, and for pst_AllTracks,
    // which holds the events. Without a list the loop never starts and the answer is 1.
    for (uint32_t i = 0; list && i < list->pst_Data->uw_NumTracks; i++)
        if ((list->pst_Params[i].uw_Flags & EVE_C_ParamFlag_Running) && list->pst_Data->pst_AllTracks[i].pst_AllEvents)
            return 0;
    return 1;
}

void AI_EvalFunc_EVEObjectSeekTrackToEnd_C(OBJ_tdst_GameObject* object, int32_t track)
{
    // The sign is tested before the cast, since -1 would become 4294967295. The upper bound is
    // left to EVE_SetTrackToEnd.
    if (track >= 0) EVE_SetTrackToEnd(ListOf(object), uint32_t(track));
}

void AI_EvalFunc_EVEObjectSyncToMusic_C(OBJ_tdst_GameObject* object, float offset)
{
    const float t = AI_GetMusicTime() + offset;
    EVE_tdst_TrackList* list = ListOf(object);
    // With the music at 2.0 s, an offset of 0.5 puts the list at 2.5 s, while -3.0 gives -1.0 and
    // leaves the list where it was. Exactly 0 is accepted.
    if (list && t >= 0.0f) EVE_SetListTime(list, t);
}

float AI_EvalFunc_EVEObjectGetTime_C(OBJ_tdst_GameObject* object)
{
    float elapsed = 0.0f;
    // Track 0 stands for the whole list. The null last argument leaves out the total, which
    // GetDuration asks for instead.
    if (const EVE_tdst_TrackList* list = ListOf(object)) EVE_GetTrackTime(list, 0, &elapsed, nullptr);
    return elapsed;
}

namespace
{
void PauseAll(OBJ_tdst_GameObject* o)
{
    EVE_PauseAllTracks(ListOf(o), true);
}

void UnpauseAll(OBJ_tdst_GameObject* o)
{
    EVE_PauseAllTracks(ListOf(o), false);
}

void StopTrack(OBJ_tdst_GameObject* o, int32_t track)
{
    // A bad index gives null from ParamsOf and the call does nothing, as in the other single-track
    // functions built on it.
    if (EVE_tdst_TrackParams* p = ParamsOf(o, track)) EVE_RunTrack(p, false);
}

void PauseTrack(OBJ_tdst_GameObject* o, int32_t track)
{
    if (EVE_tdst_TrackParams* p = ParamsOf(o, track)) EVE_PauseTrack(p, true);
}

void UnpauseTrack(OBJ_tdst_GameObject* o, int32_t track)
{
    if (EVE_tdst_TrackParams* p = ParamsOf(o, track)) EVE_PauseTrack(p, false);
}

void ResetTrack(OBJ_tdst_GameObject* o, int32_t track)
{
    // Hands over the list and index instead of the track's params, so ParamsOf is not used and
    // only negative indices are stopped here.
    if (track >= 0) EVE_ResetTrack(ListOf(o), uint32_t(track));
}

void SetTime(OBJ_tdst_GameObject* o, float seconds)
{
    // Takes the seconds as given; the test for a negative time exists only in
    // EVEObjectSyncToMusic.
    if (EVE_tdst_TrackList* list = ListOf(o)) EVE_SetListTime(list, seconds);
}

float GetDuration(OBJ_tdst_GameObject* o)
{
    float total = 0.0f;
    // Mirror of EVEObjectGetTime: the elapsed time is left out and only the total of track 0 is
    // asked for, staying 0 without a list.
    if (const EVE_tdst_TrackList* list = ListOf(o)) EVE_GetTrackTime(list, 0, nullptr, &total);
    return total;
}

// The ids run without a gap from 0x3b60 to 0x3b70. Functions from the unnamed namespace are
// reachable from outside only through these rows.
const AI_tdst_FunctionRow kEventsRows[] = {
    AI_ROW(0x3b60, EVEObjectStartAll, AI_ObjHandler<AI_EvalFunc_EVEObjectStartAll_C>),
    AI_ROW(0x3b61, EVEObjectStopAll, AI_ObjHandler<AI_EvalFunc_EVEObjectStopAll_C>),
    AI_ROW(0x3b62, EVEObjectPauseAll, AI_ObjHandler<PauseAll>),
    AI_ROW(0x3b63, EVEObjectUnpauseAll, AI_ObjHandler<UnpauseAll>),
    AI_ROW(0x3b64, EVEObjectStartTrack, AI_ObjHandler<AI_EvalFunc_EVEObjectStartTrack_C>),
    AI_ROW(0x3b65, EVEObjectStopTrack, AI_ObjHandler<StopTrack>),
    AI_ROW(0x3b66, EVEObjectPauseTrack, AI_ObjHandler<PauseTrack>),
    AI_ROW(0x3b67, EVEObjectUnpauseTrack, AI_ObjHandler<UnpauseTrack>),
    AI_ROW(0x3b68, EVEObjectResetAll, AI_ObjHandler<AI_EvalFunc_EVEObjectResetAll_C>),
    AI_ROW(0x3b69, EVEObjectResetTrack, AI_ObjHandler<ResetTrack>),
    AI_ROW(0x3b6a, EVEObjectIsTrackStopped, AI_ObjHandler<AI_EvalFunc_EVEObjectIsTrackStopped_C>),
    AI_ROW(0x3b6b, EVEObjectAllStopped, AI_ObjHandler<AI_EvalFunc_EVEObjectAllStopped_C>),
    AI_ROW(0x3b6c, EVEObjectSeekTrackToEnd, AI_ObjHandler<AI_EvalFunc_EVEObjectSeekTrackToEnd_C>),
    AI_ROW(0x3b6d, EVEObjectSetTime, AI_ObjHandler<SetTime>),
    AI_ROW(0x3b6e, EVEObjectGetDuration, AI_ObjHandler<GetDuration>),
    AI_ROW(0x3b6f, EVEObjectGetTime, AI_ObjHandler<AI_EvalFunc_EVEObjectGetTime_C>),
    AI_ROW(0x3b70, EVEObjectSyncToMusic, AI_ObjHandler<AI_EvalFunc_EVEObjectSyncToMusic_C>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_EventFunctions{"AIFevents.cpp", kEventsRows, sizeof kEventsRows / sizeof kEventsRows[0]};
