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

#include <algorithm>
#include <cmath>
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

using DataSpace = EVE_tdst_DataSpace;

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
        if (i == 0) node.uc_A &= uint8_t(~0x04u);  // the fixed-up mark is set by the fix-up alone
        std::memcpy(space.puc_Next + 4 + i * LOA_C_AINodeSize, &node, LOA_C_AINodeSize);
    }
    event->ul_Data = reinterpret_cast<uintptr_t>(space.puc_Next);
    space.puc_Next += size;
    space.ul_Left -= size;
}

// ------------------------------------------------------------ key data

// Payload bytes a key's in-memory form takes for its flags (no time-warp table).
uint32_t KeyPayloadSize(uint16_t flags)
{
    uint32_t ends = (flags & EVE_C_KeyFlag_EndValue) ? 2u : 1u;
    if (flags & EVE_C_KeyFlag_TranslationMask) return 12u * ((flags & EVE_C_KeyFlag_TranslationMask) - 1u + ends);
    if (flags & EVE_C_KeyFlag_Matrix) return 68u * ends;
    if (flags & EVE_C_KeyFlag_Quaternion)
    {
        uint32_t one = (flags & EVE_C_KeyFlag_QuatI16)  ? 8u
                       : (flags & EVE_C_KeyFlag_QuatI8) ? 4u
                       : (flags & EVE_C_KeyFlag_Quat24) ? 12u
                                                        : 16u;
        return one * ends;
    }
    return 0;
}

bool IsCompressedRotation(uint16_t flags)
{
    return (flags & (EVE_C_KeyFlag_Matrix | EVE_C_KeyFlag_Quaternion)) && (flags & EVE_C_KeyFile_RotationMask);
}
bool IsCompressedTranslation(uint16_t flags)
{
    return (flags & EVE_C_KeyFlag_TranslationMask) && flags > 2047;
}

// The in-memory flags a key read from the file gets: compressed rotations and
// float quaternions become four i16, compressed translations one vector.
uint16_t MemoryKeyFlags(uint16_t flags, bool compact)
{
    if (IsCompressedRotation(flags))
        return uint16_t((flags & EVE_C_KeyFlag_Bone) | EVE_C_KeyFlag_Quaternion | EVE_C_KeyFlag_QuatI16);
    if (IsCompressedTranslation(flags)) return uint16_t((flags & EVE_C_KeyFlag_Bone) | 1u);
    uint16_t m = flags & uint16_t(~EVE_C_KeyFile_RotationMask);
    if (m & EVE_C_KeyFlag_TranslationMask)
        m &= uint16_t(~(EVE_C_KeyFlag_Matrix | EVE_C_KeyFlag_Quaternion | 0xF800u));
    else if (m & EVE_C_KeyFlag_Matrix)
        m &= uint16_t(~(EVE_C_KeyFlag_Quaternion | 0xF800u));
    else if (m & EVE_C_KeyFlag_Quaternion)
        m = uint16_t((m & ~0xF800u) | EVE_C_KeyFlag_QuatI16);
    else
        m &= uint16_t(~(0xF800u | EVE_C_KeyFlag_EndValue));
    if (compact) m &= uint16_t(~EVE_C_KeyFlag_TimeWarp);
    return m;
}

void PutI16(uint8_t* at, int16_t v) { std::memcpy(at, &v, 2); }
void PutU16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }
void PutF32(uint8_t* at, float v) { std::memcpy(at, &v, 4); }

// The previous key's rotation as four i16 (x, y, z, w), sign-normalised so
// that w is not negative; zeros when the previous event holds no i16 rotation.
void PreviousQuatWords(const EVE_tdst_Track* track, const EVE_tdst_Event* previous, int32_t out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    // A previous key that names another event's data holds a reference, not data, until the list is resolved.
    if (!previous || (previous->uw_Flags & EVE_C_EventFlag_TypeMask) != EVE_C_EventType_Key || !previous->ul_Data ||
        (previous->uw_Flags & EVE_C_EventFlag_Reference))
        return;
    const uint8_t* payload;
    uint16_t flags;
    if (previous->ul_Data & 1u)
    {
        uint32_t stride = uint32_t(((previous->ul_Data & 0xFFFFu) - 1u) / 2u - 4u);
        flags = uint16_t(previous->ul_Data >> 16);
        payload = track->p_DataBlock + size_t(previous - track->pst_AllEvents) * stride;
    }
    else
    {
        const auto* record = reinterpret_cast<const uint8_t*>(previous->ul_Data);
        std::memcpy(&flags, record + 2, 2);
        payload = record + 4;
    }
    if ((flags & (EVE_C_KeyFlag_Quaternion | EVE_C_KeyFlag_Matrix | EVE_C_KeyFlag_TranslationMask)) !=
            EVE_C_KeyFlag_Quaternion ||
        !(flags & EVE_C_KeyFlag_QuatI16))
        return;
    int16_t w[4];
    std::memcpy(w, payload, 8);
    int sign = w[3] < 0 ? -1 : 1;
    for (int i = 0; i < 4; i++) out[i] = sign * w[i];
}

int32_t ClampI16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

// Rebuilds w of a unit quaternion from x, y, z (i16 over 32767) and stores
// the four as i16.
void StoreRebuiltQuat(uint8_t* at, int32_t x, int32_t y, int32_t z)
{
    float fx = float(x) / 32767.0f, fy = float(y) / 32767.0f, fz = float(z) / 32767.0f;
    float sum = fx * fx + fy * fy + fz * fz;
    float fw = sum < 1.0f ? std::sqrt(1.0f - sum) : 0.0f;
    PutI16(at, EVE_QuatWord(fx));
    PutI16(at + 2, EVE_QuatWord(fy));
    PutI16(at + 4, EVE_QuatWord(fz));
    PutI16(at + 6, EVE_QuatWord(fw));
}

// Reads the payload of a key from the file into dst (KeyPayloadSize of the
// memory flags).
void ReadKeyPayload(Cursor& c, uint16_t fileFlags, uint16_t memFlags, const EVE_tdst_Track* track,
                    const EVE_tdst_Event* previous, uint8_t* dst)
{
    if (IsCompressedRotation(fileFlags))
    {
        int32_t q[4];
        if (fileFlags & EVE_C_KeyFile_RotI16)
        {
            q[0] = int16_t(c.U16());
            q[1] = int16_t(c.U16());
            q[2] = int16_t(c.U16());
        }
        else
        {
            PreviousQuatWords(track, previous, q);
            int wide = (fileFlags & EVE_C_KeyFile_DeltaX) ? 0 : (fileFlags & EVE_C_KeyFile_DeltaY) ? 1 : 2;
            q[wide] += int16_t(c.U16());
            for (int i = 0; i < 3; i++)
                if (i != wide) q[i] += int8_t(c.U8());
        }
        StoreRebuiltQuat(dst, ClampI16(q[0]), ClampI16(q[1]), ClampI16(q[2]));
        return;
    }
    if (IsCompressedTranslation(fileFlags))
    {
        float v[3];
        int wide;  // the component the i16 goes to; the two i8 fill the others in x, y, z order
        if (fileFlags & (EVE_C_KeyFile_TransI16 | EVE_C_KeyFile_TransI16b))
            wide = -1;
        else if (fileFlags & EVE_C_KeyFile_TransXWide)
            wide = 0;
        else if (fileFlags & EVE_C_KeyFile_TransYWide)
            wide = 1;
        else
            wide = 2;
        if (wide < 0)
            for (float& f : v) f = float(int16_t(c.U16())) / 1024.0f;
        else
        {
            v[wide] = float(int16_t(c.U16())) / 1024.0f;
            for (int i = 0; i < 3; i++)
                if (i != wide) v[i] = float(int8_t(c.U8())) / 1024.0f;
        }
        for (int i = 0; i < 3; i++) PutF32(dst + 4 * i, v[i]);
        return;
    }
    uint32_t ends = (memFlags & EVE_C_KeyFlag_EndValue) ? 2u : 1u;
    if (memFlags & EVE_C_KeyFlag_TranslationMask)
    {
        uint32_t floats = 3u * ((memFlags & EVE_C_KeyFlag_TranslationMask) - 1u + ends);
        c.Need(4ull * floats);
        for (uint32_t i = 0; i < floats; i++) PutF32(dst + 4 * i, LOA_ReadFloat(&c.pc, 0));
    }
    else if (memFlags & EVE_C_KeyFlag_Matrix)
    {
        c.Need(68ull * ends);
        for (uint32_t e = 0; e < ends; e++)
        {
            MATH_tdst_Matrix m;
            LOA_ReadMatrix(&c.pc, &m, 0);
            std::memcpy(dst + 68 * e, &m, 68);
        }
    }
    else if (memFlags & EVE_C_KeyFlag_Quaternion)
    {
        c.Need(16ull * ends);
        for (uint32_t e = 0; e < ends; e++)
            for (int i = 0; i < 4; i++) PutI16(dst + 8 * e + 2 * i, EVE_QuatWord(LOA_ReadFloat(&c.pc, 0)));
    }
}

using KeyTrackState = EVE_tdst_KeyReadState;

void ReadKey(Cursor& c, EVE_tdst_Track* track, EVE_tdst_Event* event, const EVE_tdst_Event* previous, uint16_t load,
             DataSpace& space, KeyTrackState& st)
{
    uint32_t index = uint32_t(event - track->pst_AllEvents);
    const uint8_t* start = c.pc;
    int32_t declared = -1;
    if (!st.b_Compact)
    {
        declared = int16_t(c.U16());
        if (declared < 4) Corrupt(c.key, "Track list key size is wrong");
        c.Need(uint32_t(declared) - 2u);
    }
    uint16_t fileFlags = ((load & EVE_C_TrackLoad_SharedKeyFlags) && st.b_HaveFirst) ? st.uw_FirstFlags : c.U16();
    if (!st.b_HaveFirst)
    {
        st.b_HaveFirst = true;
        st.uw_FirstFlags = fileFlags;
    }
    uint16_t memFlags = MemoryKeyFlags(fileFlags, st.b_Compact);
    uint32_t payload = KeyPayloadSize(memFlags);

    if (st.b_Compact)
    {
        if (payload != st.ul_Stride || uint64_t(index + 1) * st.ul_Stride > st.ul_BlockKeys)
            Corrupt(c.key, "Track list compact key does not fit its stride");
        ReadKeyPayload(c, fileFlags, memFlags, track, previous, track->p_DataBlock + size_t(index) * st.ul_Stride);
        event->ul_Data = uintptr_t((st.ul_Stride + 4u) * 2u + 1u) | (uintptr_t(memFlags) << 16);
        return;
    }

    uint8_t scratch[2 * 68];
    ReadKeyPayload(c, fileFlags, memFlags, track, previous, scratch);
    uint32_t used = uint32_t(c.pc - start);
    if (used > uint32_t(declared)) Corrupt(c.key, "Track list key size is wrong");
    // Time-warp table: i32 n, then 2n - 1 floats, inside the declared record.
    int32_t warpCount = 0;
    if (memFlags & EVE_C_KeyFlag_TimeWarp)
    {
        uint32_t room = uint32_t(declared) - used;
        if (room >= 4)
        {
            const uint8_t* at = c.pc;
            int32_t n = LOA_ReadI32(&at, 0);
            if (n >= 1 && (2 * uint64_t(n) - 1) * 4 <= room - 4) warpCount = n;
        }
        if (!warpCount) memFlags &= uint16_t(~EVE_C_KeyFlag_TimeWarp);
    }
    uint64_t size = 4 + payload + (warpCount ? 8ull * uint64_t(warpCount) : 0ull);
    if (size > space.ul_Left || size > 0x7FFFu) Corrupt(c.key, "Track list key data is larger than its track's data size");
    uint8_t* dst = space.puc_Next;
    PutU16(dst, uint16_t(size));
    PutU16(dst + 2, memFlags);
    std::memcpy(dst + 4, scratch, payload);
    if (warpCount)
    {
        int32_t n = LOA_ReadI32(&c.pc, 0);
        std::memcpy(dst + 4 + payload, &n, 4);
        for (int32_t i = 0; i < 2 * warpCount - 1; i++) PutF32(dst + 8 + payload + 4 * i, LOA_ReadFloat(&c.pc, 0));
    }
    c.pc = start + declared;
    event->ul_Data = reinterpret_cast<uintptr_t>(dst);
    space.puc_Next += size;
    space.ul_Left -= uint32_t(size);
}

void ReadPayload(Cursor& c, EVE_tdst_Track* track, uint32_t index, uint16_t load, DataSpace& space, KeyTrackState& st)
{
    EVE_tdst_Event* event = &track->pst_AllEvents[index];
    uint16_t type = event->uw_Flags & EVE_C_EventFlag_TypeMask;
    // Any event with the reference flag stores the reference alone, whatever its type.
    if (event->uw_Flags & EVE_C_EventFlag_Reference)
        event->ul_Data = c.U32();
    else if (type == EVE_C_EventType_AICode)
    {
        track->uw_Flags |= EVE_C_TrackFlag_HasReferences;
        EVE_ReadAIEventData(event, &c.pc, c.end, &space, c.key);
    }
    else if (type == EVE_C_EventType_Key)
        EVE_ReadKeyEventData(event, index ? event - 1 : nullptr, &c.pc, c.end, &space, track, load, &st, c.key);
}

// The stride of a compact track: the in-memory payload of its first key,
// peeked from the first event (0 when that is no key).
uint32_t PeekCompactStride(const Cursor& c, uint16_t load, bool wideFlags)
{
    Cursor p = c;
    if (p.Left() < 8) return 0;
    if (load & EVE_C_TrackLoad_ShortDuration)
        p.U8();
    else
        p.U16();
    uint16_t flags = wideFlags ? uint16_t(p.U32()) : p.U16();
    if ((flags & EVE_C_EventFlag_TypeMask) != EVE_C_EventType_Key || (flags & EVE_C_EventFlag_Reference)) return 0;
    if (p.Left() < 2) return 0;
    return KeyPayloadSize(MemoryKeyFlags(p.U16(), true));
}

// The events of one track (its count already read), into events.
void ReadEvents(Cursor& c, EVE_tdst_Track* track, uint16_t load, bool wideFlags, DataSpace& space, KeyTrackState& st)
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
        ReadPayload(c, track, i, load, space, st);
    }
}

// Event count, block and events of a track whose data size is known. A
// compact track's block starts with one stride of key data per event.
void ReadTrackEvents(Cursor& c, EVE_tdst_Track* track, uint16_t load, uint32_t dataSize, bool wideFlags)
{
    uint32_t count = c.U32() & 0xFFFFu;
    // Every event takes at least one byte. Compressed keys grow when decoded,
    // at most threefold (four bytes of a compact key become twelve), so data
    // beyond four times what the file holds cannot be real.
    c.Need(count);
    if (uint64_t(dataSize) > 4 * c.Left() + 64) Corrupt(c.key);
    KeyTrackState st{(load & EVE_C_TrackLoad_Compact) != 0, 0, 0, false, 0};
    if (st.b_Compact)
    {
        st.ul_Stride = PeekCompactStride(c, load, wideFlags);
        st.ul_BlockKeys = st.ul_Stride * count;
        if (st.ul_BlockKeys > dataSize) Corrupt(c.key, "Track list compact stride exceeds its track's data size");
    }
    track->uw_NumEvents = uint16_t(count);
    size_t eventsAt = (size_t(dataSize) + alignof(EVE_tdst_Event) - 1) & ~(alignof(EVE_tdst_Event) - 1);
    size_t bytes = eventsAt + count * sizeof(EVE_tdst_Event);
    DataSpace space{nullptr, dataSize - st.ul_BlockKeys};
    if (dataSize)
    {
        track->p_DataBlock = static_cast<uint8_t*>(Alloc(bytes));
        track->pst_AllEvents = reinterpret_cast<EVE_tdst_Event*>(track->p_DataBlock + eventsAt);
        space.puc_Next = track->p_DataBlock + st.ul_BlockKeys;
    }
    else if (count)
        track->pst_AllEvents = static_cast<EVE_tdst_Event*>(Alloc(count * sizeof(EVE_tdst_Event)));
    ReadEvents(c, track, load, wideFlags, space, st);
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
            if (!(event->uw_Flags & EVE_C_EventFlag_Reference)) continue;
            uint32_t target = uint32_t(event->ul_Data) & 0xFFFFu, index = uint32_t(event->ul_Data) >> 16;
            if (target >= list->uw_NumTracks || index >= list->pst_AllTracks[target].uw_NumEvents)
                Corrupt(key, "Track list event reference names no event");
        }
    }
}
}  // namespace

uint32_t EVE_ReadKeyEventData(EVE_tdst_Event* event, const EVE_tdst_Event* previous, const uint8_t** cursor,
                              const uint8_t* end, EVE_tdst_DataSpace* destination, EVE_tdst_Track* track, uint16_t load,
                              EVE_tdst_KeyReadState* state, uint32_t key)
{
    Cursor c{*cursor, end, key};
    ReadKey(c, track, event, previous, load, *destination, *state);
    uint32_t used = uint32_t(c.pc - *cursor);
    *cursor = c.pc;
    return used;
}

uint32_t EVE_ReadAIEventData(EVE_tdst_Event* event, const uint8_t** cursor, const uint8_t* end,
                             EVE_tdst_DataSpace* destination, uint32_t key)
{
    Cursor c{*cursor, end, key};
    ReadAICode(c, event, *destination);
    uint32_t used = uint32_t(c.pc - *cursor);
    *cursor = c.pc;
    return used;
}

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
            if (!(event->uw_Flags & EVE_C_EventFlag_Reference))
            {
                if ((event->uw_Flags & EVE_C_EventFlag_TypeMask) == EVE_C_EventType_AICode && event->ul_Data)
                    EVE_ResolveAIEventData(event);
                continue;
            }
            // The reader checked that the reference names an event of the list.
            uint32_t ref = uint32_t(event->ul_Data);
            uint32_t target = ref & 0xFFFFu, index = ref >> 16;
            const EVE_tdst_Event& named = list->pst_AllTracks[target].pst_AllEvents[index];
            // A reference this walk has not reached (itself included) still
            // holds its own reference word, which is no data.
            const bool unresolved = (named.uw_Flags & EVE_C_EventFlag_Reference) &&
                                    (target > t || (target == t && index >= e));
            uintptr_t data = unresolved ? 0 : named.ul_Data;
            if (data & 1u)
            {
                // A compact descriptor addresses the slot of its own event: the
                // named slot is copied into this event's slot of the same track,
                // both inside the block's key area; another track's slot cannot
                // be named that way.
                uint32_t stride = uint32_t(((data & 0xFFFFu) - 1u) / 2u - 4u);
                const size_t keys = track->p_DataBlock
                                        ? size_t(reinterpret_cast<const uint8_t*>(track->pst_AllEvents) - track->p_DataBlock)
                                        : 0;
                if (target == t && track->p_DataBlock && (size_t(std::max(e, index)) + 1) * stride <= keys)
                    std::memmove(track->p_DataBlock + size_t(e) * stride, track->p_DataBlock + size_t(index) * stride, stride);
                else
                    data = 0;
            }
            event->ul_Data = data;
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
