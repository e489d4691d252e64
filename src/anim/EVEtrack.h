#pragma once
// Run-time state of event tracks and the operations on tracks and their key
// data: reset, start, stop, pause, durations, time look-ups, ring tracks of
// the time recorder, copies and the reference-counted release of shared list
// data; decoding of key records (positions, rotations in every stored form,
// end values and time-warp tables).

#include "sdk/EVEnts/EVEload.h"
#include "sdk/MATHs/MATHmatrix.h"

#include <cstdint>

struct OBJ_tdst_GameObject;
struct EVE_tdst_ObjectTracks;

enum : uint16_t
{
    EVE_C_EventFlag_RunOnce = 0x0001,
    EVE_C_EventFlag_WaitFalse = 0x0008,
    EVE_C_EventFlag_WaitTrue = 0x0010,
    EVE_C_EventFlag_Hold = 0x0800,
    EVE_C_EventFlag_LabelMask = 0xF000,
    EVE_C_EventType_Wait = 0x0000,
    EVE_C_EventType_Snapshot = 0x0100,
    EVE_C_EventType_GotoLabel = 0x0200,
    EVE_C_EventType_GotoLabelAll = 0x0400,
    EVE_C_EventType_Record = 0x1000,

    EVE_C_TrackFlag_AutoStart = 0x0001,
    EVE_C_TrackFlag_Loop = 0x0002,
    EVE_C_TrackFlag_HoldAtEnd = 0x0004,
    EVE_C_TrackFlag_AnyChannelAI = 0x0008,
    EVE_C_TrackFlag_Ring = 0x0040,

    EVE_C_ListFlag_KeepReference = 0x0001,

    EVE_C_ParamFlag_Running = 0x0001,
    EVE_C_ParamFlag_Paused = 0x0002,
    EVE_C_ParamFlag_Entered = 0x0004,

    EVE_C_NoBone = 0xFFFF,
};

/// One second of event time in duration units.
constexpr float EVE_Cf_UnitsPerSecond = 60.0f;
/// One frame (the shortest remainder an event keeps in EVE_LocateTime).
constexpr float EVE_Cf_OneFrame = 0.016666668f;

/// Run-time state of one track.
struct EVE_tdst_TrackParams
{
    float f_Time;            ///< seconds spent in the current event
    uint16_t uw_RingCapacity;
    uint16_t uw_RingStart;   ///< ring tracks: index of the oldest event
    uint16_t uw_CurrentEvent;
    uint16_t uw_Flags;       ///< EVE_C_ParamFlag_*
};

/// What an object or a blend channel holds: shared data and its own params.
struct EVE_tdst_TrackList
{
    EVE_tdst_TrackListData* pst_Data;
    EVE_tdst_TrackParams* pst_Params;
    uint16_t uw_ParamsCapacity;
};

void EVE_ResetTrack(EVE_tdst_TrackList* list, uint32_t index);
void EVE_ResetAllTracks(EVE_tdst_TrackList* list);
void EVE_RunTrack(EVE_tdst_TrackParams* params, bool on);
void EVE_RunAllTracks(EVE_tdst_TrackList* list, bool on);
void EVE_PauseTrack(EVE_tdst_TrackParams* params, bool on);
void EVE_PauseAllTracks(EVE_tdst_TrackList* list, bool on);

/// The event at index; ring tracks (capacity not 0) count from the ring start.
EVE_tdst_Event* EVE_GetEvent(EVE_tdst_Track* track, const EVE_tdst_TrackParams* params, uint32_t index);
/// The slot after the last event of a ring track (index n from the ring
/// start), duration 0; the count grows to the capacity, then the oldest event
/// is dropped. Null for a track without capacity.
EVE_tdst_Event* EVE_AppendRingEvent(EVE_tdst_Track* track, EVE_tdst_TrackParams* params, uint32_t n);

/// Sum of the event durations (1/60 s, wrapping at 16 bits); 0 without data.
uint16_t EVE_GetTrackDuration(const EVE_tdst_TrackListData* data, uint32_t track);
/// Elapsed and total time of a track in seconds; either output may be null.
void EVE_GetTrackTime(const EVE_tdst_TrackList* list, uint32_t track, float* elapsed, float* total);
void EVE_SetListTime(EVE_tdst_TrackList* list, float t);
void EVE_SetTracksToEnd(EVE_tdst_TrackList* list);
/// Track index at the end of its last event; a track without events, or an
/// index beyond the list, is left alone.
void EVE_SetTrackToEnd(EVE_tdst_TrackList* list, uint32_t index);
/// Index of the first non-go-to event with the label nibble, and the time
/// before it; -1 when none.
int32_t EVE_FindLabel(const EVE_tdst_Track* track, uint16_t label, float* timeBefore);
/// Index of the event containing *t (the remainder in *t); less than one
/// frame left gives the next event at 0; past the end the last event and its
/// length. -1 for a track without events.
int32_t EVE_LocateTime(const EVE_tdst_Track* track, float* t);

/// Gives the object an extra reference matrix when it has none and copies m into it.
void EVE_StoreReferenceMatrix(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* m);

void EVE_InitTrackParams(EVE_tdst_TrackList* list, EVE_tdst_TrackListData* data);
void EVE_CreateEmptyTrackList(OBJ_tdst_GameObject* object);
/// A recorder list (not shared): fast tracks then slow ones, ring capacities
/// set, bone index 0xFFFF, no events yet, reference count 1.
EVE_tdst_TrackList* EVE_CreateRecordTrackList(uint32_t fastCount, uint32_t fastCapacity, uint32_t slowCount,
                                              uint32_t slowCapacity);
EVE_tdst_TrackList* EVE_CopyTrackListData(const EVE_tdst_TrackList* list);
/// Drops one reference (while quitting a count above 1,000,000 first loses
/// 1,000,000); frees the data at zero.
void EVE_ReleaseTrackList(EVE_tdst_TrackListData* data);
void EVE_FreeObjectTrackList(OBJ_tdst_GameObject* object);
void EVE_FreeTrackList(EVE_tdst_TrackList* list);

/// Frees an object's event-track record and its list (null is ignored).
void EVE_FreeObjectTracks(EVE_tdst_ObjectTracks* tracks);
/// A new list on the same list data (one more reference) with its own params; null for null.
EVE_tdst_TrackList* EVE_DuplicateTrackList(const EVE_tdst_TrackList* list);
/// The object's own track list (extended data), or null.
EVE_tdst_TrackList* EVE_GetObjectTrackList(OBJ_tdst_GameObject* object);

// ------------------------------------------------------------ key data

/// Decoded view of a key event's data.
struct EVE_tdst_KeyView
{
    uint16_t uw_Flags;        ///< key flags; 0xFFFF when the event has no data
    const uint8_t* pc_Payload;
    bool b_Mirror;            ///< event flag 0x20: x and quaternion y, z negated
};
EVE_tdst_KeyView EVE_GetKey(const EVE_tdst_Track* track, const EVE_tdst_Event* event);
uint16_t EVE_GetKeyFlags(const EVE_tdst_Track* track, const EVE_tdst_Event* event);
/// Translation vector i (0 position, 1 and 2 control points), mirrored as the event asks.
bool EVE_GetKeyVector(const EVE_tdst_KeyView& key, uint32_t i, MATH_tdst_Vector* out);
bool EVE_GetKeyEndVector(const EVE_tdst_KeyView& key, MATH_tdst_Vector* out);
/// The key's rotation (from its matrix or its quaternion in any stored form),
/// end value with end set; mirrored as the event asks.
bool EVE_GetKeyQuaternion(const EVE_tdst_KeyView& key, bool end, MATH_tdst_Quaternion* out);
/// Stores four floats into a float-form quaternion key.
void EVE_SetKeyQuaternion(uint8_t* payload, const MATH_tdst_Quaternion* q);
bool EVE_GetKeyMatrix(const EVE_tdst_KeyView& key, bool end, MATH_tdst_Matrix* out);
/// The time-warp table (n, then 2n - 1 floats) or null.
const uint8_t* EVE_GetKeyTimeWarp(const EVE_tdst_KeyView& key);
float EVE_WarpTime(const EVE_tdst_KeyView& key, float t);
/// The 24-bit float of the packed quaternion form.
float EVE_Decode24(const uint8_t* b);
