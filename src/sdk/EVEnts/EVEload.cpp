// Event-track list reader.
//
// A track-list file is: an optional header word (bit 15 set: event flags take
// 4 bytes, and the track count follows), the track count, the list flags,
// then one record per track: flags, a 16-bit value, the size of the track's
// event data, the key of the game object it drives and a 16-byte name (both
// left out of tracks with flag 0x8000, whose layout bits may call for an
// extra value instead), the event count and the events. An event is a
// duration (1 or 2 bytes), its flags (left out after the first event when the
// track shares them) and a payload chosen by its type: AI code (a node count
// and the nodes) or a reference to another event's data.
//
// The file's counts and sizes are checked against the bytes it holds before
// anything is allocated or read; bad content ends in "Track list corrupt"
// naming the container and the key.

#include "sdk/EVEnts/EVEload.h"

#include "base/memory/Allocator.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

#include <cstdio>
#include <cstring>

uint32_t EVE_gul_BytesParsed = 0;
uint32_t EVE_gul_TracksRead = 0;

namespace
{
LOA_tdpfn_Resolve s_pfnLoadGameObject = nullptr;

constexpr uint32_t kNameSize = 16;
constexpr uint32_t kTrackHeadSize = 12;  // flags, value, data size, event count

[[noreturn]] void Corrupt(uint32_t key, const char* text = "Track list corrupt")
{
    char detail[BIG_C_PathSize + 32];
    std::snprintf(detail, sizeof(detail), "%s, key %08x", BIG_gst.asz_Path, key);
    ERR_ReportFatal(0, __FILE__, __LINE__, "0", text, detail, 1);
}

// A load cursor that knows where its file ends.
struct Cursor
{
    const uint8_t* pc;
    const uint8_t* end;
    uint32_t key;

    uint64_t Left() const { return uint64_t(end - pc); }
    void Need(uint64_t n) const
    {
        if (Left() < n) Corrupt(key);
    }
    uint8_t U8() { return Need(1), LOA_ReadU8(&pc, 0); }
    uint16_t U16() { return Need(2), LOA_ReadU16(&pc, 0); }
    uint32_t U32() { return Need(4), LOA_ReadU32(&pc, 0); }
};

void* Alloc(size_t size)
{
    void* block = MEM_GetDefaultAllocator()->MallocOrThrow(uint32_t(size));
    std::memset(block, 0, size);
    return block;
}

// Where the next payload of a track goes in its data block.
struct DataSpace
{
    uint8_t* puc_Next;
    uint32_t ul_Left;
};

void ReadAICode(Cursor& c, EVE_tdst_Event* event, DataSpace& space)
{
    uint32_t count = c.U32();
    if (count == 0) return;  // nothing to point at
    c.Need(uint64_t(count) * LOA_C_AINodeSize);
    uint32_t size = 4 + count * LOA_C_AINodeSize;
    if (size > space.ul_Left) Corrupt(c.key);
    std::memcpy(space.puc_Next, &size, 4);
    for (uint32_t i = 0; i < count; i++)
    {
        LOA_tdst_AINode node;
        LOA_ReadAINode(&c.pc, &node, 0);
        std::memcpy(space.puc_Next + 4 + i * LOA_C_AINodeSize, &node, LOA_C_AINodeSize);
    }
    event->ul_Data = reinterpret_cast<uintptr_t>(space.puc_Next);
    space.puc_Next += size;
    space.ul_Left -= size;
}

void ReadPayload(Cursor& c, EVE_tdst_Event* event, DataSpace& space)
{
    uint16_t type = event->uw_Flags & EVE_C_EventFlag_TypeMask;
    if (type == EVE_C_EventType_AICode)
        ReadAICode(c, event, space);
    else if (type == EVE_C_EventType_Key && (event->uw_Flags & EVE_C_EventFlag_Reference))
        event->ul_Data = c.U32();
    else if (type == EVE_C_EventType_Key)
        Corrupt(c.key, "Track list holds key data the event-track module must read");
}

// The events of one track (its count already read), into events.
void ReadEvents(Cursor& c, EVE_tdst_Track* track, uint16_t load, bool wideFlags, DataSpace& space)
{
    uint16_t shared = 0;
    for (uint32_t i = 0; i < track->uw_NumEvents; i++)
    {
        EVE_tdst_Event* event = &track->pst_AllEvents[i];
        event->uw_Duration = (load & EVE_C_TrackLoad_ShortDuration) ? c.U8() : c.U16();
        uint16_t flags;
        if (i == 0 || !(load & EVE_C_TrackLoad_SharedFlags))
            shared = flags = wideFlags ? uint16_t(c.U32()) : c.U16();
        else
            flags = shared & uint16_t(~EVE_C_EventFlag_Rebase);
        event->uw_Flags = flags & uint16_t(~EVE_C_EventFlag_RunTime);
        event->ul_Data = 0;
        if (event->uw_Flags & EVE_C_EventFlag_Reference) track->uw_Flags |= EVE_C_TrackFlag_HasReferences;
        ReadPayload(c, event, space);
    }
}

// Event count, block and events of a track whose data size is known.
void ReadTrackEvents(Cursor& c, EVE_tdst_Track* track, uint16_t load, uint32_t dataSize, bool wideFlags)
{
    uint32_t count = c.U32() & 0xFFFFu;
    // Every event takes at least one byte; its data no more than the file holds.
    c.Need(count);
    if (dataSize > c.Left()) Corrupt(c.key);
    track->uw_NumEvents = uint16_t(count);
    size_t eventsAt = (size_t(dataSize) + alignof(EVE_tdst_Event) - 1) & ~(alignof(EVE_tdst_Event) - 1);
    size_t bytes = eventsAt + count * sizeof(EVE_tdst_Event);
    DataSpace space{nullptr, dataSize};
    if (dataSize)
    {
        track->p_DataBlock = static_cast<uint8_t*>(Alloc(bytes));
        track->pst_AllEvents = reinterpret_cast<EVE_tdst_Event*>(track->p_DataBlock + eventsAt);
        space.puc_Next = track->p_DataBlock;
    }
    else if (count)
        track->pst_AllEvents = static_cast<EVE_tdst_Event*>(Alloc(count * sizeof(EVE_tdst_Event)));
    ReadEvents(c, track, load, wideFlags, space);
}

void ReadTrack(Cursor& c, EVE_tdst_Track* track, bool wideFlags)
{
    uint16_t load = c.U16();
    track->uw_Flags = load & uint16_t(~EVE_C_TrackFlag_Cleared) & EVE_C_TrackFlag_Kept;
    track->uw_Gizmo = c.U16();
    uint32_t dataSize = c.U32();
    if (!(load & EVE_C_TrackLoad_NoObject))
    {
        uint32_t objectKey = c.U32();
        if (objectKey != 0)
        {
            if (!s_pfnLoadGameObject) Corrupt(c.key, "Track list names a game object and no game-object reader is installed");
            LOA_AddPendingRef(objectKey, &track->pst_GameObject, s_pfnLoadGameObject, LOA_C_MustExist);
        }
        if (!BIG_IsSpeedModeActive()) c.Need(kNameSize);
        LOA_ReadBytes(&c.pc, nullptr, kNameSize, LOA_C_StreamAbsent);
    }
    else if (!(load & EVE_C_TrackLoad_Layout))
        track->uw_Spare = uint16_t(c.U32());
    ReadTrackEvents(c, track, load, dataSize, wideFlags);
    EVE_gul_TracksRead++;
}

EVE_tdst_TrackListData* ReadList(Cursor& c)
{
    auto* list = static_cast<EVE_tdst_TrackListData*>(Alloc(sizeof(EVE_tdst_TrackListData)));
    uint16_t first = c.U16();
    bool wideFlags = (first & EVE_C_ListHeader_Mark) != 0;
    uint16_t count = wideFlags ? c.U16() : first;
    list->uw_Flags = c.U16() & uint16_t(~(0x8000u | EVE_C_ListFlag_Resolved));
    if (count == 0) return list;
    c.Need(uint64_t(count) * kTrackHeadSize);
    list->uw_NumTracks = count;
    list->pst_AllTracks = static_cast<EVE_tdst_Track*>(Alloc(count * sizeof(EVE_tdst_Track)));
    for (uint32_t i = 0; i < count; i++) ReadTrack(c, &list->pst_AllTracks[i], wideFlags);
    return list;
}

// Every event reference must name an event of the list.
void ValidateReferences(const EVE_tdst_TrackListData* list, uint32_t key)
{
    for (uint32_t t = 0; t < list->uw_NumTracks; t++)
    {
        const EVE_tdst_Track* track = &list->pst_AllTracks[t];
        for (uint32_t e = 0; e < track->uw_NumEvents; e++)
        {
            const EVE_tdst_Event* event = &track->pst_AllEvents[e];
            if ((event->uw_Flags & EVE_C_EventFlag_TypeMask) != EVE_C_EventType_Key ||
                !(event->uw_Flags & EVE_C_EventFlag_Reference))
                continue;
            uint32_t target = uint32_t(event->ul_Data) & 0xFFFFu, index = uint32_t(event->ul_Data) >> 16;
            if (target >= list->uw_NumTracks || index >= list->pst_AllTracks[target].uw_NumEvents)
                Corrupt(key, "Track list event reference names no event");
        }
    }
}
}  // namespace

void EVE_SetGameObjectResolver(LOA_tdpfn_Resolve resolver)
{
    s_pfnLoadGameObject = resolver;
}

void* EVE_ul_CallbackLoadTrackList(uint32_t pos)
{
    uint32_t n = 0;
    const uint8_t* data = BIG_ReadFileToTemp(pos, &n, 1);
    if (!data || n == 0) return nullptr;
    Cursor c{data, data + n, LOA_GetResolvingKey()};
    EVE_tdst_TrackListData* list = ReadList(c);
    ValidateReferences(list, c.key);
    EVE_gul_BytesParsed += uint32_t(c.pc - data);
    return list;
}

void EVE_ResolveTrackList(EVE_tdst_TrackListData* list)
{
    if (!list || (list->uw_Flags & EVE_C_ListFlag_Resolved)) return;
    list->uw_Flags |= EVE_C_ListFlag_Resolved;
    for (uint32_t t = 0; t < list->uw_NumTracks; t++)
    {
        EVE_tdst_Track* track = &list->pst_AllTracks[t];
        if (!(track->uw_Flags & EVE_C_TrackFlag_HasReferences)) continue;
        for (uint32_t e = 0; e < track->uw_NumEvents; e++)
        {
            EVE_tdst_Event* event = &track->pst_AllEvents[e];
            if ((event->uw_Flags & EVE_C_EventFlag_TypeMask) != EVE_C_EventType_Key ||
                !(event->uw_Flags & EVE_C_EventFlag_Reference))
                continue;
            // The reader checked that the reference names an event of the list.
            uint32_t ref = uint32_t(event->ul_Data);
            uint32_t target = ref & 0xFFFFu, index = ref >> 16;
            event->ul_Data = list->pst_AllTracks[target].pst_AllEvents[index].ul_Data;
        }
    }
}

void EVE_FreeTrackListData(EVE_tdst_TrackListData* list)
{
    if (!list) return;
    for (uint32_t t = 0; t < list->uw_NumTracks; t++)
    {
        EVE_tdst_Track* track = &list->pst_AllTracks[t];
        if (track->p_DataBlock)
            MEM_Free(track->p_DataBlock);
        else
            MEM_Free(track->pst_AllEvents);
    }
    MEM_Free(list->pst_AllTracks);
    MEM_Free(list);
}
