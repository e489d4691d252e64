// Event-track run-time state, track operations and key decoding.

#include "anim/EVEtrack.h"

#include "anim/EVEplay.h"

#include "base/memory/Allocator.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/MATHs/MATHquaternion.h"

#include <cstring>

namespace
{
// The block comes back zeroed, and callers rely on it: a new list has null pst_Params and capacity
// 0, so EVE_InitTrackParams allocates instead of freeing a garbage pointer.
void* Alloc(size_t size)
{
    void* block = MEM_GetDefaultAllocator()->MallocOrThrow(uint32_t(size));
    std::memset(block, 0, size);
    return block;
}

// Durations are whole 1/60 s units, so uw_Duration 90 gives 1.5 seconds.
float Length(const EVE_tdst_Event* e) { return float(e->uw_Duration) / EVE_Cf_UnitsPerSecond; }

uint16_t Type(const EVE_tdst_Event* e) { return e->uw_Flags & EVE_C_EventFlag_TypeMask; }

void FreeTrackBlocks(EVE_tdst_Track* track)
{
    // The events sit behind the data in one block when the track has data.
    if (track->p_DataBlock)
        MEM_Free(track->p_DataBlock);
    else if (track->pst_AllEvents)
        MEM_Free(track->pst_AllEvents);
    // Both pointers are cleared because the track itself lives on for a while: EVE_FreeTrackList
    // still hands the list data on after this, and it must not carry pointers to freed blocks.
    track->p_DataBlock = nullptr;
    track->pst_AllEvents = nullptr;
}
}  // namespace

// ------------------------------------------------------------ params

void EVE_ResetTrack(EVE_tdst_TrackList* list, uint32_t index)
{
    if (!list || !list->pst_Data || !list->pst_Params || index >= list->pst_Data->uw_NumTracks) return;
    EVE_tdst_TrackParams* p = &list->pst_Params[index];
    p->f_Time = 0.0f;
    p->uw_CurrentEvent = 0;
    // The whole flag word is replaced, so a reset also drops Paused and Entered. AutoStart is read
    // from the shared track, while Running is kept in this list's own params.
    p->uw_Flags = (list->pst_Data->pst_AllTracks[index].uw_Flags & EVE_C_TrackFlag_AutoStart) ? EVE_C_ParamFlag_Running : 0;
}

void EVE_ResetAllTracks(EVE_tdst_TrackList* list)
{
    // The params pointer is not tested here because EVE_ResetTrack tests it for each index.
    if (!list || !list->pst_Data) return;
    for (uint32_t i = 0; i < list->pst_Data->uw_NumTracks; i++) EVE_ResetTrack(list, i);
}

// Stopping keeps the time and the current event, so the stopped position can still be read; it is
// the next start that rewinds to event 0.
void EVE_RunTrack(EVE_tdst_TrackParams* params, bool on)
{
    if (!on)
    {
        params->uw_Flags &= uint16_t(~EVE_C_ParamFlag_Running);
        return;
    }
    // Starting a track that already runs does nothing: it is not rewound, and if it is paused it
    // stays paused.
    if (params->uw_Flags & EVE_C_ParamFlag_Running) return;
    params->f_Time = 0.0f;
    params->uw_CurrentEvent = 0;
    params->uw_Flags = uint16_t((params->uw_Flags | EVE_C_ParamFlag_Running) & ~(EVE_C_ParamFlag_Paused | EVE_C_ParamFlag_Entered));
}

void EVE_RunAllTracks(EVE_tdst_TrackList* list, bool on)
{
    if (!list || !list->pst_Data || !list->pst_Params) return;
    for (uint32_t i = 0; i < list->pst_Data->uw_NumTracks; i++) EVE_RunTrack(&list->pst_Params[i], on);
}

// Pausing leaves Running, the time and the current event alone, so lifting the pause resumes in
// place. A start from the stopped state clears the pause as well.
void EVE_PauseTrack(EVE_tdst_TrackParams* params, bool on)
{
    if (on)
        params->uw_Flags |= EVE_C_ParamFlag_Paused;
    else
        params->uw_Flags &= uint16_t(~EVE_C_ParamFlag_Paused);
}

void EVE_PauseAllTracks(EVE_tdst_TrackList* list, bool on)
{
    if (!list || !list->pst_Data || !list->pst_Params) return;
    for (uint32_t i = 0; i < list->pst_Data->uw_NumTracks; i++) EVE_PauseTrack(&list->pst_Params[i], on);
}

// ------------------------------------------------------------ events

EVE_tdst_Event* EVE_GetEvent(EVE_tdst_Track* track, const EVE_tdst_TrackParams* params, uint32_t index)
{
    // With capacity 8 and ring start 6, index 3 is slot (6 + 3) % 8 = 1. Without params or without
    // a capacity the index is used as it stands; it is not checked against the event count.
    if ((track->uw_Flags & EVE_C_TrackFlag_Ring) && params && params->uw_RingCapacity)
        return &track->pst_AllEvents[(params->uw_RingStart + index) % params->uw_RingCapacity];
    return &track->pst_AllEvents[index];
}

// The caller passes as n the number of events the ring holds. In a full ring of 4 with start 1, n
// = 4 gives slot 1, the oldest event; the start then moves to 2 and the reused slot becomes the
// newest, index 3.
EVE_tdst_Event* EVE_AppendRingEvent(EVE_tdst_Track* track, EVE_tdst_TrackParams* params, uint32_t n)
{
    if (!params->uw_RingCapacity || !track->pst_AllEvents) return nullptr;
    EVE_tdst_Event* slot = &track->pst_AllEvents[(params->uw_RingStart + n) % params->uw_RingCapacity];
    // Only the duration is reset. The slot keeps its flags and data pointer, so data preallocated
    // for it can be filled again.
    slot->uw_Duration = 0;
    if (track->uw_NumEvents < params->uw_RingCapacity)
        track->uw_NumEvents++;
    else
        params->uw_RingStart = uint16_t((params->uw_RingStart + 1u) % params->uw_RingCapacity);
    return slot;
}

// Slots are summed in storage order without the params. That is enough for a ring too, since the
// order does not change a sum and a full ring uses all its slots.
uint16_t EVE_GetTrackDuration(const EVE_tdst_TrackListData* data, uint32_t track)
{
    if (!data || track >= data->uw_NumTracks) return 0;
    const EVE_tdst_Track* t = &data->pst_AllTracks[track];
    uint16_t sum = 0;
    for (uint32_t i = 0; i < t->uw_NumEvents; i++) sum = uint16_t(sum + t->pst_AllEvents[i].uw_Duration);
    return sum;
}

void EVE_GetTrackTime(const EVE_tdst_TrackList* list, uint32_t track, float* elapsed, float* total)
{
    // Both results stay 0 when the list, its data or its params are absent or the index is out of
    // range.
    float e = 0.0f, sum = 0.0f;
    if (list && list->pst_Data && list->pst_Params && track < list->pst_Data->uw_NumTracks)
    {
        EVE_tdst_Track* t = &list->pst_Data->pst_AllTracks[track];
        const EVE_tdst_TrackParams* p = &list->pst_Params[track];
        for (uint32_t i = 0; i < t->uw_NumEvents; i++)
        {
            float len = Length(EVE_GetEvent(t, p, i));
            // Events before the current one count in full; the time spent in the current one is
            // added after the loop. With durations of 60, 30 and 60 units, event 1 and f_Time 0.2,
            // elapsed is 1.2 and the total 2.5.
            if (i < p->uw_CurrentEvent) e += len;
            sum += len;
        }
        e += p->f_Time;
    }
    if (elapsed) *elapsed = e;
    if (total) *total = sum;
}

// Each track is placed on its own at the same time t. Running and Paused are not touched, so a
// stopped track is moved but stays stopped.
void EVE_SetListTime(EVE_tdst_TrackList* list, float t)
{
    if (!list || !list->pst_Data || !list->pst_Params) return;
    for (uint32_t i = 0; i < list->pst_Data->uw_NumTracks; i++)
    {
        EVE_tdst_Track* track = &list->pst_Data->pst_AllTracks[i];
        EVE_tdst_TrackParams* p = &list->pst_Params[i];
        if (!track->uw_NumEvents) continue;
        float left = t;
        uint32_t e = 0;
        // The walk stops at the last event, so e is a valid index even when t lies past the end.
        // For lengths 1.0, 0.5 and 1.0, t = 1.2 gives event 1 with 0.2 left; t = 1.0 exactly gives
        // event 1 at 0.
        for (; e + 1 < track->uw_NumEvents; e++)
        {
            float len = Length(EVE_GetEvent(track, p, e));
            if (left < len) break;
            left -= len;
        }
        float last = Length(EVE_GetEvent(track, p, e));
        // Past the end of the track the time is held at the last event's length.
        if (left > last) left = last;
        p->uw_CurrentEvent = uint16_t(e);
        p->f_Time = left;
        // Entered follows the position: set when the track lands beyond its first event, cleared
        // on event 0.
        if (e)
            p->uw_Flags |= EVE_C_ParamFlag_Entered;
        else
            p->uw_Flags &= uint16_t(~EVE_C_ParamFlag_Entered);
    }
}

// Unlike EVE_SetListTime this leaves all the param flags as they are, Entered included.
void EVE_SetTrackToEnd(EVE_tdst_TrackList* list, uint32_t index)
{
    if (!list || !list->pst_Data || !list->pst_Params || index >= list->pst_Data->uw_NumTracks) return;
    EVE_tdst_Track* track = &list->pst_Data->pst_AllTracks[index];
    if (!track->uw_NumEvents) return;
    EVE_tdst_TrackParams* p = &list->pst_Params[index];
    p->uw_CurrentEvent = uint16_t(track->uw_NumEvents - 1);
    p->f_Time = Length(EVE_GetEvent(track, p, p->uw_CurrentEvent));
}

void EVE_SetTracksToEnd(EVE_tdst_TrackList* list)
{
    if (!list || !list->pst_Data) return;
    for (uint32_t i = 0; i < list->pst_Data->uw_NumTracks; i++) EVE_SetTrackToEnd(list, i);
}

int32_t EVE_FindLabel(const EVE_tdst_Track* track, uint16_t label, float* timeBefore)
{
    float before = 0.0f;
    for (uint32_t i = 0; i < track->uw_NumEvents; i++)
    {
        const EVE_tdst_Event* e = &track->pst_AllEvents[i];
        uint16_t type = Type(e);
        // Only the top four bits are compared, so label 0x3005 finds an event marked 0x3000. Go-to
        // events are passed over even when their nibble matches, so the search cannot end on a
        // jump; their length still counts in the time before.
        if ((e->uw_Flags & EVE_C_EventFlag_LabelMask) == (label & EVE_C_EventFlag_LabelMask) &&
            type != EVE_C_EventType_GotoLabel && type != EVE_C_EventType_GotoLabelAll)
        {
            if (timeBefore) *timeBefore = before;
            return int32_t(i);
        }
        before += Length(e);
    }
    // When nothing matches, timeBefore is left unwritten.
    return -1;
}

// The index is a storage slot, since no params are given to apply a ring start. For a track
// without events *t keeps its value.
int32_t EVE_LocateTime(const EVE_tdst_Track* track, float* t)
{
    if (!track->uw_NumEvents) return -1;
    float left = *t;
    for (uint32_t i = 0; i < track->uw_NumEvents; i++)
    {
        float len = Length(&track->pst_AllEvents[i]);
        if (left < len)
        {
            // In an event of 1 second, t = 0.99 leaves 0.01 s, less than a frame, so the next
            // event is returned at 0. The last event has no successor and keeps the remainder.
            if (len - left < EVE_Cf_OneFrame && i + 1 < track->uw_NumEvents)
            {
                *t = 0.0f;
                return int32_t(i + 1);
            }
            *t = left;
            return int32_t(i);
        }
        left -= len;
    }
    *t = Length(&track->pst_AllEvents[track->uw_NumEvents - 1]);
    return int32_t(track->uw_NumEvents - 1);
}

// ------------------------------------------------------------ lists

void EVE_StoreReferenceMatrix(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* m)
{
    if (!object) return;
    // The flag change has to come before the look-up below, because the object may have no extra
    // matrix until then.
    if (!(object->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix))
        OBJ_ChangeIdentityFlags(object, object->ul_IdentityFlags | OBJ_C_IdentityFlag_ExtraMatrix, 0xFFFFFFFFu);
    if (MATH_tdst_Matrix* extra = OBJ_GetExtraMatrix(object)) MATH_CopyMatrix(extra, m);
}

// The old data pointer is simply replaced: releasing it is up to the caller. All params are
// zeroed, so ring capacities and positions must be set after this call.
void EVE_InitTrackParams(EVE_tdst_TrackList* list, EVE_tdst_TrackListData* data)
{
    list->pst_Data = data;
    uint32_t n = data ? data->uw_NumTracks : 0;
    // The array grows but never shrinks: with capacity 4, 6 tracks reallocate it and 3 tracks
    // reuse it.
    if (n > list->uw_ParamsCapacity || !list->pst_Params)
    {
        if (list->pst_Params) MEM_Free(list->pst_Params);
        uint32_t cap = n > list->uw_ParamsCapacity ? n : list->uw_ParamsCapacity;
        // At least one entry is allocated, so pst_Params is not null even for a list without
        // tracks, and the null tests elsewhere do not take such a list for an incomplete one.
        list->pst_Params = static_cast<EVE_tdst_TrackParams*>(Alloc((cap ? cap : 1) * sizeof(EVE_tdst_TrackParams)));
        list->uw_ParamsCapacity = uint16_t(cap);
    }
    std::memset(list->pst_Params, 0, (list->uw_ParamsCapacity ? list->uw_ParamsCapacity : 1) * sizeof(EVE_tdst_TrackParams));
}

EVE_tdst_TrackList* EVE_GetObjectTrackList(OBJ_tdst_GameObject* object)
{
    if (!object || !object->pst_Extended || !object->pst_Extended->pst_Events) return nullptr;
    return object->pst_Extended->pst_Events->pst_List;
}

void EVE_CreateEmptyTrackList(OBJ_tdst_GameObject* object)
{
    if (!object) return;
    // The events record that will hold the list comes with this identity flag, so it is requested
    // before the pointer is tested.
    if (!(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Events))
        OBJ_ChangeIdentityFlags(object, object->ul_IdentityFlags | OBJ_C_IdentityFlag_Events, 0xFFFFFFFFu);
    if (!object->pst_Extended || !object->pst_Extended->pst_Events) return;
    // The previous list goes first; storing the new pointer over it would lose its params and its
    // reference on the data.
    EVE_FreeObjectTrackList(object);
    auto* list = static_cast<EVE_tdst_TrackList*>(Alloc(sizeof(EVE_tdst_TrackList)));
    auto* data = static_cast<EVE_tdst_TrackListData*>(Alloc(sizeof(EVE_tdst_TrackListData)));
    // This one reference is the object's own, given back through EVE_FreeObjectTrackList.
    data->l_NbRefs = 1;
    EVE_InitTrackParams(list, data);
    object->pst_Extended->pst_Events->pst_List = list;
}

// Tracks have no event blocks yet, and EVE_AppendRingEvent returns null until they are allocated.
EVE_tdst_TrackList* EVE_CreateRecordTrackList(uint32_t fastCount, uint32_t fastCapacity, uint32_t slowCount,
                                              uint32_t slowCapacity)
{
    auto* list = static_cast<EVE_tdst_TrackList*>(Alloc(sizeof(EVE_tdst_TrackList)));
    auto* data = static_cast<EVE_tdst_TrackListData*>(Alloc(sizeof(EVE_tdst_TrackListData)));
    uint32_t n = fastCount + slowCount;
    data->uw_NumTracks = uint16_t(n);
    data->l_NbRefs = 1;
    if (n) data->pst_AllTracks = static_cast<EVE_tdst_Track*>(Alloc(n * sizeof(EVE_tdst_Track)));
    for (uint32_t i = 0; i < n; i++)
    {
        data->pst_AllTracks[i].uw_Gizmo = EVE_C_NoBone;
        data->pst_AllTracks[i].uw_Flags = EVE_C_TrackFlag_Ring;
    }
    EVE_InitTrackParams(list, data);
    // This must follow EVE_InitTrackParams, which clears the params. With 2 fast and 3 slow
    // tracks, indices 0 and 1 get the fast capacity and 2 to 4 the slow one.
    for (uint32_t i = 0; i < n; i++) list->pst_Params[i].uw_RingCapacity = uint16_t(i < fastCount ? fastCapacity : slowCapacity);
    return list;
}

// A deep copy: tracks, events and data blocks are new, so changing or freeing them leaves the
// source alone. EVE_DuplicateTrackList is the variant that shares the data.
EVE_tdst_TrackList* EVE_CopyTrackListData(const EVE_tdst_TrackList* src)
{
    if (!src || !src->pst_Data) return nullptr;
    const EVE_tdst_TrackListData* sd = src->pst_Data;
    auto* list = static_cast<EVE_tdst_TrackList*>(Alloc(sizeof(EVE_tdst_TrackList)));
    auto* data = static_cast<EVE_tdst_TrackListData*>(Alloc(sizeof(EVE_tdst_TrackListData)));
    *data = *sd;
    // The structure copy brought over the source's array; it is dropped here so that a list
    // without tracks does not point into it.
    data->pst_AllTracks = nullptr;
    if (sd->uw_NumTracks)
    {
        data->pst_AllTracks = static_cast<EVE_tdst_Track*>(Alloc(sd->uw_NumTracks * sizeof(EVE_tdst_Track)));
        for (uint32_t t = 0; t < sd->uw_NumTracks; t++)
        {
            const EVE_tdst_Track* st = &sd->pst_AllTracks[t];
            EVE_tdst_Track* dt = &data->pst_AllTracks[t];
            *dt = *st;
            // As with the array above, a track without events must not keep the source's blocks,
            // or both lists would free them.
            dt->p_DataBlock = nullptr;
            dt->pst_AllEvents = nullptr;
            if (!st->uw_NumEvents) continue;
            size_t eventBytes = st->uw_NumEvents * sizeof(EVE_tdst_Event);
            if (st->p_DataBlock)
            {
                // The block runs from its start to the events behind the data.
                size_t dataBytes = size_t(reinterpret_cast<const uint8_t*>(st->pst_AllEvents) - st->p_DataBlock);
                // Data and events go into one allocation again, in the same layout, since
                // FreeTrackBlocks frees only the data block when there is one.
                dt->p_DataBlock = static_cast<uint8_t*>(Alloc(dataBytes + eventBytes));
                std::memcpy(dt->p_DataBlock, st->p_DataBlock, dataBytes + eventBytes);
                dt->pst_AllEvents = reinterpret_cast<EVE_tdst_Event*>(dt->p_DataBlock + dataBytes);
                for (uint32_t e = 0; e < st->uw_NumEvents; e++)
                {
                    uintptr_t d = dt->pst_AllEvents[e].ul_Data;
                    const auto* at = reinterpret_cast<const uint8_t*>(d);
                    // An odd value is a packed key, not an address, and is kept. An address inside
                    // the source block is moved to the same offset in the new one: 40 bytes in
                    // stays 40 bytes in. Other addresses stay as they are and are shared with the
                    // source.
                    if (d && !(d & 1u) && at >= st->p_DataBlock && at < st->p_DataBlock + dataBytes)
                        dt->pst_AllEvents[e].ul_Data = reinterpret_cast<uintptr_t>(dt->p_DataBlock + (at - st->p_DataBlock));
                }
            }
            else
            {
                dt->pst_AllEvents = static_cast<EVE_tdst_Event*>(Alloc(eventBytes));
                std::memcpy(dt->pst_AllEvents, st->pst_AllEvents, eventBytes);
            }
        }
    }
    EVE_InitTrackParams(list, data);
    // The params are copied after they were cleared, so the copy stands at the same event, time
    // and ring start as the source.
    if (src->pst_Params)
        std::memcpy(list->pst_Params, src->pst_Params, sd->uw_NumTracks * sizeof(EVE_tdst_TrackParams));
    return list;
}

EVE_tdst_TrackList* EVE_DuplicateTrackList(const EVE_tdst_TrackList* src)
{
    if (!src) return nullptr;
    auto* list = static_cast<EVE_tdst_TrackList*>(Alloc(sizeof(EVE_tdst_TrackList)));
    EVE_InitTrackParams(list, src->pst_Data);
    if (src->pst_Data)
    {
        // The extra reference is what keeps the data alive for both lists. Such a list must give
        // it back through EVE_ReleaseTrackList; EVE_FreeTrackList ignores the count and would free
        // data still in use.
        src->pst_Data->l_NbRefs++;
        if (src->pst_Params)
            std::memcpy(list->pst_Params, src->pst_Params, src->pst_Data->uw_NumTracks * sizeof(EVE_tdst_TrackParams));
    }
    return list;
}

void EVE_ReleaseTrackList(EVE_tdst_TrackListData* data)
{
    if (!data) return;
    // A count of 1,000,001 becomes 1 while quitting, and the decrement below then frees the data;
    // outside quitting it would only drop to 1,000,000.
    if (ENG_gb_Quit && data->l_NbRefs > 1000000) data->l_NbRefs -= 1000000;
    if (--data->l_NbRefs > 0) return;
    // The address is unregistered while it still belongs to this data, before the memory can be
    // handed out again.
    LOA_UnregisterAddress(data);
    EVE_FreeTrackListData(data);
}

// The params and the list belong to this object and are freed outright; the data may be shared and
// only loses one reference.
void EVE_FreeObjectTrackList(OBJ_tdst_GameObject* object)
{
    if (!object || !object->pst_Extended || !object->pst_Extended->pst_Events) return;
    EVE_tdst_ObjectTracks* tracks = object->pst_Extended->pst_Events;
    EVE_tdst_TrackList* list = tracks->pst_List;
    if (!list) return;
    if (list->pst_Params) MEM_Free(list->pst_Params);
    EVE_ReleaseTrackList(list->pst_Data);
    MEM_Free(list);
    // The events record stays with the object, so the pointer is cleared: a second call then finds
    // no list and returns.
    tracks->pst_List = nullptr;
}

// Here the events record goes too, so pst_List need not be cleared; the caller must not use its
// own pointer to the record afterwards.
void EVE_FreeObjectTracks(EVE_tdst_ObjectTracks* tracks)
{
    if (!tracks) return;
    if (EVE_tdst_TrackList* list = tracks->pst_List)
    {
        if (list->pst_Params) MEM_Free(list->pst_Params);
        EVE_ReleaseTrackList(list->pst_Data);
        MEM_Free(list);
    }
    OBJ_Free(tracks);  // the object module made the record
}

// Frees the data whatever its reference count, so it is meant for lists that own their data alone,
// such as those of EVE_CreateRecordTrackList.
void EVE_FreeTrackList(EVE_tdst_TrackList* list)
{
    if (!list) return;
    if (EVE_tdst_TrackListData* data = list->pst_Data)
    {
        for (uint32_t t = 0; t < data->uw_NumTracks; t++) FreeTrackBlocks(&data->pst_AllTracks[t]);
        // The tracks' blocks are already freed, so the data is passed on with no tracks left to
        // visit.
        data->uw_NumTracks = 0;
        EVE_FreeTrackListData(data);
    }
    if (list->pst_Params) MEM_Free(list->pst_Params);
    MEM_Free(list);
}

// ------------------------------------------------------------ key data

namespace
{
// EVE_GetKey, inlined where poses interpolate keys.
inline EVE_tdst_KeyView GetKey(const EVE_tdst_Track* track, const EVE_tdst_Event* event)
{
    // Flags 0xFFFF with a null payload mean no key; HasKey tests for this pair.
    EVE_tdst_KeyView k{0xFFFF, nullptr, false};
    if (!event || !event->ul_Data) return k;
    k.b_Mirror = (event->uw_Flags & EVE_C_EventFlag_Reference) != 0;
    if (event->ul_Data & 1u)
    {
        if (!track || !track->p_DataBlock) return k;
        // A packed key holds its flags in bits 16 to 31 and its size in the low word. A low word
        // of 41 gives (41 - 1) / 2 - 4 = 16 bytes per key.
        uint32_t stride = uint32_t(((event->ul_Data & 0xFFFFu) - 1u) / 2u - 4u);
        k.uw_Flags = uint16_t(event->ul_Data >> 16);
        // The payload is found from the event's position in the track: with a stride of 16, event
        // 3 starts at byte 48. The event must therefore be an element of pst_AllEvents; a copy of
        // it elsewhere would give a wrong address.
        k.pc_Payload = track->p_DataBlock + size_t(event - track->pst_AllEvents) * stride;
    }
    else
    {
        // Here the data is a record: the flags are its second 16-bit word and the payload follows
        // the 4-byte header.
        const auto* record = reinterpret_cast<const uint8_t*>(event->ul_Data);
        std::memcpy(&k.uw_Flags, record + 2, 2);
        k.pc_Payload = record + 4;
    }
    return k;
}
}  // namespace

EVE_tdst_KeyView EVE_GetKey(const EVE_tdst_Track* track, const EVE_tdst_Event* event)
{
    return GetKey(track, event);
}

uint16_t EVE_GetKeyFlags(const EVE_tdst_Track* track, const EVE_tdst_Event* event)
{
    return EVE_GetKey(track, event).uw_Flags;
}

namespace
{
// Four components of 2, 1, 3 or 4 bytes. The forms are tested in the same order as in
// GetKeyQuaternion; if the two differed, end values and time-warp tables would be read from wrong
// offsets.
uint32_t QuatSize(uint16_t flags)
{
    return (flags & EVE_C_KeyFlag_QuatI16) ? 8u : (flags & EVE_C_KeyFlag_QuatI8) ? 4u : (flags & EVE_C_KeyFlag_Quat24) ? 12u : 16u;
}
uint32_t RotationSize(uint16_t flags)
{
    return (flags & EVE_C_KeyFlag_Matrix) ? 68u : QuatSize(flags);
}
// For translations the mask is the number of vectors, position included, and an end value adds
// one. Three vectors with an end value take 12 * (3 - 1 + 2) = 48 bytes. A 16-bit quaternion with
// an end value takes 8 * 2 = 16.
uint32_t PayloadSize(uint16_t flags)
{
    uint32_t ends = (flags & EVE_C_KeyFlag_EndValue) ? 2u : 1u;
    if (flags & EVE_C_KeyFlag_TranslationMask) return 12u * ((flags & EVE_C_KeyFlag_TranslationMask) - 1u + ends);
    if (flags & (EVE_C_KeyFlag_Matrix | EVE_C_KeyFlag_Quaternion)) return RotationSize(flags) * ends;
    return 0;
}
bool HasKey(const EVE_tdst_KeyView& k) { return k.uw_Flags != 0xFFFF && k.pc_Payload; }

void ReadVector(const uint8_t* at, bool mirror, MATH_tdst_Vector* out)
{
    std::memcpy(out, at, 12);
    if (mirror) out->x = -out->x;
}
}  // namespace

// Sign and magnitude, high byte first: the top bit is the sign and the other 23 bits are scaled by
// about 2^-23. Bytes 40 00 00 (hex) give 0.5 and C0 00 00 give -0.5.
float EVE_Decode24(const uint8_t* b)
{
    uint32_t magnitude = (uint32_t(b[0] & 0x7Fu) << 16) | (uint32_t(b[1]) << 8) | b[2];
    float v = float(magnitude) * 1.192093e-7f;
    return (b[0] & 0x80u) ? -v : v;
}

bool EVE_GetKeyVector(const EVE_tdst_KeyView& key, uint32_t i, MATH_tdst_Vector* out)
{
    if (!HasKey(key) || i >= (key.uw_Flags & EVE_C_KeyFlag_TranslationMask)) return false;
    ReadVector(key.pc_Payload + 12 * i, key.b_Mirror, out);
    return true;
}

bool EVE_GetKeyEndVector(const EVE_tdst_KeyView& key, MATH_tdst_Vector* out)
{
    uint32_t n = HasKey(key) ? (key.uw_Flags & EVE_C_KeyFlag_TranslationMask) : 0u;
    if (!n || !(key.uw_Flags & EVE_C_KeyFlag_EndValue)) return false;
    // The end value lies behind all n vectors, so with a position and one control point it starts
    // at byte 24.
    ReadVector(key.pc_Payload + 12 * n, key.b_Mirror, out);
    return true;
}

// The matrix is copied as stored. b_Mirror is not applied here, unlike in EVE_GetKeyQuaternion, so
// a caller has to look at it itself.
bool EVE_GetKeyMatrix(const EVE_tdst_KeyView& key, bool end, MATH_tdst_Matrix* out)
{
    if (!HasKey(key) || (key.uw_Flags & EVE_C_KeyFlag_TranslationMask) || !(key.uw_Flags & EVE_C_KeyFlag_Matrix)) return false;
    if (end && !(key.uw_Flags & EVE_C_KeyFlag_EndValue)) return false;
    std::memcpy(out, key.pc_Payload + (end ? 68 : 0), 68);
    return true;
}

namespace
{
// The rotation of a matrix-form key (out of line: rare, and large beside the
// quaternion forms).
[[gnu::noinline]] void ReadMatrixQuaternion(const uint8_t* at, MATH_tdst_Quaternion* out)
{
    MATH_tdst_Matrix m;
    // Copied to a local first, because the payload is a plain byte address with no promise of
    // matrix alignment.
    std::memcpy(&m, at, 68);
    MATH_MatrixToQuaternion(out, &m);
}

// EVE_GetKeyQuaternion, inlined where poses interpolate keys.
inline bool GetKeyQuaternion(const EVE_tdst_KeyView& key, bool end, MATH_tdst_Quaternion* out)
{
    if (!HasKey(key) || (key.uw_Flags & EVE_C_KeyFlag_TranslationMask)) return false;
    uint16_t f = key.uw_Flags;
    if (!(f & (EVE_C_KeyFlag_Matrix | EVE_C_KeyFlag_Quaternion))) return false;
    if (end && !(f & EVE_C_KeyFlag_EndValue)) return false;
    // The end rotation has the same form as the start and follows it directly, for instance 4
    // bytes on for the 8-bit form.
    const uint8_t* at = key.pc_Payload + (end ? RotationSize(f) : 0u);
    if (f & EVE_C_KeyFlag_Matrix)
        ReadMatrixQuaternion(at, out);
    else if (f & EVE_C_KeyFlag_QuatI16)
    {
        int16_t w[4];
        std::memcpy(w, at, 8);
        // The 16-bit form divides by 32768, so 16384 is 0.5 and 32767 falls just short of 1.
        out->x = float(w[0]) / 32768.0f, out->y = float(w[1]) / 32768.0f;
        out->z = float(w[2]) / 32768.0f, out->w = float(w[3]) / 32768.0f;
    }
    else if (f & EVE_C_KeyFlag_QuatI8)
    {
        const auto* b = reinterpret_cast<const int8_t*>(at);
        // The 8-bit form divides by 127, so 127 is exactly 1.
        out->x = float(b[0]) / 127.0f, out->y = float(b[1]) / 127.0f;
        out->z = float(b[2]) / 127.0f, out->w = float(b[3]) / 127.0f;
    }
    else if (f & EVE_C_KeyFlag_Quat24)
    {
        out->x = EVE_Decode24(at), out->y = EVE_Decode24(at + 3);
        out->z = EVE_Decode24(at + 6), out->w = EVE_Decode24(at + 9);
    }
    else
        std::memcpy(out, at, 16);
    // Negating y and z is the rotation counterpart of negating x in ReadVector, so positions and
    // rotations mirror across the same plane. It is done after decoding and so covers every stored
    // form.
    if (key.b_Mirror)
    {
        out->y = -out->y;
        out->z = -out->z;
    }
    return true;
}
}  // namespace

bool EVE_GetKeyQuaternion(const EVE_tdst_KeyView& key, bool end, MATH_tdst_Quaternion* out)
{
    return GetKeyQuaternion(key, end, out);
}

// Always writes 16 bytes, so the key must be in the float form; in a shorter form the write would
// run into whatever follows. The value is stored without regard to mirroring.
void EVE_SetKeyQuaternion(uint8_t* payload, const MATH_tdst_Quaternion* q)
{
    std::memcpy(payload, q, 16);
}

const uint8_t* EVE_GetKeyTimeWarp(const EVE_tdst_KeyView& key)
{
    if (!HasKey(key) || !(key.uw_Flags & EVE_C_KeyFlag_TimeWarp)) return nullptr;
    // The table comes right after the key's values, so this offset depends on PayloadSize matching
    // what the readers above use.
    return key.pc_Payload + PayloadSize(key.uw_Flags);
}

// Each segment has a rate, and the result adds up time multiplied by rate. With n = 2, rate 2 up
// to 0.5 and rate 0.5 after it, t = 1 gives 0.5 * 2 + 0.5 * 0.5 = 1.25.
float EVE_WarpTime(const EVE_tdst_KeyView& key, float t)
{
    const uint8_t* table = EVE_GetKeyTimeWarp(key);
    if (!table) return t;
    int32_t n;
    std::memcpy(&n, table, 4);
    auto word = [table](int32_t i) {
        float f;
        std::memcpy(&f, table + 4 * i, 4);
        return f;
    };
    // Segment i starts at word 2i (0 for the first: the count word) with rate word 2i + 1.
    float warped = 0.0f;
    for (int32_t i = 0; i < n; i++)
    {
        float start = i ? word(2 * i) : 0.0f;
        float rate = word(2 * i + 1);
        float next = (i + 1 < n) ? word(2 * i + 2) : 0.0f;
        // A time exactly on a boundary belongs to the next segment. The last segment has no end,
        // so its rate carries on for any later t, and the 0 put in next is not used for it.
        if (i + 1 < n && t >= next)
        {
            warped += (next - start) * rate;
            continue;
        }
        return warped + (t - start) * rate;
    }
    // Reached only when the count is zero or negative, as the last segment otherwise returns
    // inside the loop.
    return warped;
}

// ------------------------------------------------------------ interpolation
// (beside the key accessors, which the compiler can then inline into them)

bool EVE_InterpolateKeyPosition(const EVE_tdst_Track* track, const EVE_tdst_Event* event, const EVE_tdst_Event* next,
                                float t, MATH_tdst_Vector* out)
{
    EVE_tdst_KeyView key = EVE_GetKey(track, event);
    // False, with out untouched, tells the caller that this event holds no position. The time is
    // used as given; a caller wanting the key's time warp runs EVE_WarpTime first.
    if (key.uw_Flags == 0xFFFF || !(key.uw_Flags & EVE_C_KeyFlag_TranslationMask)) return false;
    MATH_tdst_Vector p0, p1;
    EVE_GetKeyVector(key, 0, &p0);
    float len = Length(event);
    bool haveEnd = false;
    // An event of no length or with Hold keeps its start value; this also rules out a division by
    // zero below.
    if (len > 0.0f && !(event->uw_Flags & EVE_C_EventFlag_Hold))
    {
        // The key's own end value wins over the next key's position. If neither exists, for
        // instance because the next key holds a rotation, the start value is returned.
        if (EVE_GetKeyEndVector(key, &p1))
            haveEnd = true;
        else if (next && Type(next) == EVE_C_EventType_Key)
            haveEnd = EVE_GetKeyVector(EVE_GetKey(track, next), 0, &p1);
    }
    if (!haveEnd)
    {
        *out = p0;
        return true;
    }
    // Times past the end are held at the end value; a negative t is not clamped.
    if (t >= len)
    {
        *out = p1;
        return true;
    }
    float s = t / len, u = 1.0f - s;
    // The vector count chooses the curve: 1 is a straight line, 2 a quadratic and 3 or more a
    // cubic Bezier curve, with the vectors after the position as control points.
    uint32_t n = key.uw_Flags & EVE_C_KeyFlag_TranslationMask;
    MATH_tdst_Vector c1{}, c2{};
    if (n == 1)
        MATH_InitVector(out, u * p0.x + s * p1.x, u * p0.y + s * p1.y, u * p0.z + s * p1.z);
    else if (n == 2)
    {
        EVE_GetKeyVector(key, 1, &c1);
        // The weights add up to 1; halfway they are 0.25, 0.5 and 0.25.
        float a = u * u, b = 2.0f * u * s, c = s * s;
        MATH_InitVector(out, a * p0.x + b * c1.x + c * p1.x, a * p0.y + b * c1.y + c * p1.y, a * p0.z + b * c1.z + c * p1.z);
    }
    else
    {
        EVE_GetKeyVector(key, 1, &c1);
        EVE_GetKeyVector(key, 2, &c2);
        // Halfway the cubic weights are 0.125, 0.375, 0.375 and 0.125.
        float a = u * u * u, b = 3.0f * u * u * s, c = 3.0f * u * s * s, d = s * s * s;
        MATH_InitVector(out, a * p0.x + b * c1.x + c * c2.x + d * p1.x, a * p0.y + b * c1.y + c * c2.y + d * p1.y,
                        a * p0.z + b * c1.z + c * c2.z + d * p1.z);
    }
    return true;
}

bool EVE_InterpolateKeyRotation(const EVE_tdst_Track* track, const EVE_tdst_Event* event, const EVE_tdst_Event* next,
                                float t, MATH_tdst_Quaternion* out)
{
    EVE_tdst_KeyView key = GetKey(track, event);
    MATH_tdst_Quaternion q0, q1;
    if (!GetKeyQuaternion(key, false, &q0)) return false;
    float len = Length(event);
    bool haveEnd = false;
    if (len > 0.0f && !(event->uw_Flags & EVE_C_EventFlag_Hold))
    {
        // The end is chosen as for positions. Both rotations are fully decoded first, so a key in
        // one stored form can blend into a next key in another.
        if (GetKeyQuaternion(key, true, &q1))
            haveEnd = true;
        else if (next && Type(next) == EVE_C_EventType_Key)
            haveEnd = GetKeyQuaternion(GetKey(track, next), false, &q1);
    }
    if (!haveEnd)
        *out = q0;
    else if (t >= len)
        *out = q1;
    else
        MATH_SlerpQuaternion(out, &q0, &q1, t / len, true);
    return true;
}

