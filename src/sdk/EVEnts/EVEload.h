#pragma once
// Event-track lists as the loader reads them. A track-list file holds a set
// of tracks, each a timed sequence of events (durations in 1/60 s) with its
// event data; the reader turns it into shared, reference-counted track data.
// Events may name another event's data (track index, event index), which is
// replaced by that data once per list after loading.

#include "sdk/BIGfiles/LOAding/LOAdefs.h"

#include <cstdint>

/// One event. ul_Data is 0 when read, then the address of the event's data in
/// its track's data block, or, before the list is resolved, a reference
/// (low 16 bits track index, high 16 bits event index) when flag 0x20 is set.
struct EVE_tdst_Event
{
    uint16_t uw_Duration;  // 1/60 s
    uint16_t uw_Flags;     // EVE_C_EventFlag_* and the type bits
    uintptr_t ul_Data;
};

/// One track; zero-filled when created.
struct EVE_tdst_Track
{
    void* pst_GameObject;          // the loaded object its key names, or null
    EVE_tdst_Event* pst_AllEvents;
    uint8_t* p_DataBlock;          // event data followed by the events; null without data
    uint16_t uw_NumEvents;
    uint16_t uw_Flags;
    uint16_t uw_Gizmo;             // the value stored after the track flags
    uint16_t uw_Spare;             // the extra value of tracks that carry one
};

/// Shared track data; the holder adds its reference (0 when read).
struct EVE_tdst_TrackListData
{
    EVE_tdst_Track* pst_AllTracks;
    uint16_t uw_NumTracks;
    uint16_t uw_Flags;  // EVE_C_ListFlag_Resolved once the references are resolved
    int32_t l_NbRefs;
};

enum : uint16_t
{
    EVE_C_EventFlag_RunTime = 0x0002,    // cleared when read
    EVE_C_EventFlag_Rebase = 0x0004,     // not taken over by events that share the first one's flags
    EVE_C_EventFlag_Reference = 0x0020,  // the data names another event's data
    EVE_C_EventFlag_TypeMask = 0x17C0,
    EVE_C_EventType_AICode = 0x0040,
    EVE_C_EventType_Key = 0x0080,

    EVE_C_TrackFlag_HasReferences = 0x0010,  // set by the reader: AI events or data references
    EVE_C_TrackFlag_Cleared = 0x0040,
    EVE_C_TrackFlag_Kept = 0x40BF,            // bits stored from the file
    EVE_C_TrackLoad_ShortDuration = 0x0200,
    EVE_C_TrackLoad_SharedFlags = 0x0800,
    EVE_C_TrackLoad_Compact = 0x2000,
    EVE_C_TrackLoad_Layout = 0x3F00,
    EVE_C_TrackLoad_NoObject = 0x8000,

    EVE_C_TrackLoad_SharedKeyFlags = 0x1000,

    EVE_C_ListFlag_Resolved = 0x0002,
    EVE_C_ListHeader_Mark = 0x8000,  // header word present: event flags take 4 bytes
};

/// Key flags of a key event's data (EVE_tdst_KeyData: u16 size, u16 flags,
/// payload; compact tracks keep the payload alone, one stride per event).
enum : uint16_t
{
    EVE_C_KeyFlag_TranslationMask = 0x0003,  // 1 position, 2 + one control point, 3 + two
    EVE_C_KeyFlag_Matrix = 0x0004,
    EVE_C_KeyFlag_TimeWarp = 0x0008,
    EVE_C_KeyFlag_Quaternion = 0x0010,
    EVE_C_KeyFlag_Bone = 0x0020,
    EVE_C_KeyFlag_EndValue = 0x0040,
    EVE_C_KeyFlag_QuatI8 = 0x0800,   // in memory: four i8 over 127
    EVE_C_KeyFlag_QuatI16 = 0x1000,  // in memory: four i16 over 32768
    EVE_C_KeyFlag_Quat24 = 0x2000,   // in memory: four 24-bit floats
    // Forms of the file only.
    EVE_C_KeyFile_RotI16 = 0x0080,   // rotation as three i16 over 32767, w rebuilt
    EVE_C_KeyFile_DeltaX = 0x0100,   // rotation as a delta from the previous key
    EVE_C_KeyFile_DeltaY = 0x0200,
    EVE_C_KeyFile_DeltaZ = 0x0400,
    EVE_C_KeyFile_RotationMask = 0x0780,
    EVE_C_KeyFile_TransI16 = 0x0800,   // translation as three i16 over 1024
    EVE_C_KeyFile_TransI16b = 0x1000,  // the same
    EVE_C_KeyFile_TransXWide = 0x2000, // i16, i8, i8 over 1024 to x, y, z
    EVE_C_KeyFile_TransYWide = 0x4000, // i8, i16, i8 (the file holds the i16 first)
    EVE_C_KeyFile_TransZWide = 0x8000, // i8, i8, i16 (the file holds the i16 first)
};

/// A quaternion component as stored in an i16: value x 32767 + 0.5, truncated.
inline int16_t EVE_QuatWord(float v)
{
    float f = v * 32767.0f + 0.5f;
    if (!(f == f)) return 0;  // not a number
    if (f > 32767.0f) f = 32767.0f;
    if (f < -32768.0f) f = -32768.0f;
    return int16_t(f);
}

/// Loader resolver of a track-list file: the list data (reference count 0) or
/// null for an empty file. Content that runs past its file ends in the fatal
/// report "Track list corrupt" naming the container and the key.
void* EVE_ul_CallbackLoadTrackList(uint32_t pos);
/// Resolver given to LOA_AddPendingRef for the game objects tracks name; the
/// game-object module installs its reader here.
void EVE_SetGameObjectResolver(LOA_tdpfn_Resolve resolver);
/// Where a track's event payloads go: the next free byte of its data block and the bytes left.
struct EVE_tdst_DataSpace
{
    uint8_t* puc_Next;
    uint32_t ul_Left;
};

/// What the key reader keeps from one key of a track to the next.
struct EVE_tdst_KeyReadState
{
    bool b_Compact;
    uint32_t ul_Stride;      ///< compact tracks: bytes of one event's key data
    uint32_t ul_BlockKeys;   ///< compact tracks: bytes of the block the keys index
    bool b_HaveFirst;
    uint16_t uw_FirstFlags;  ///< file flags of the track's first key
};

/// Decodes one key's file data at *cursor (at most up to end) into the
/// destination space, or, on a compact track, into the track's block and the
/// event's descriptor; previous is the event before it (delta rotations).
/// Advances the cursor and returns the bytes consumed. Content that does not
/// fit ends in the fatal report naming the key.
uint32_t EVE_ReadKeyEventData(EVE_tdst_Event* event, const EVE_tdst_Event* previous, const uint8_t** cursor,
                              const uint8_t* end, EVE_tdst_DataSpace* destination, EVE_tdst_Track* track, uint16_t load,
                              EVE_tdst_KeyReadState* state, uint32_t key);
/// Reads an AI event's node count and nodes into the destination space
/// (u32 size, then the nodes); returns the bytes consumed.
uint32_t EVE_ReadAIEventData(EVE_tdst_Event* event, const uint8_t** cursor, const uint8_t* end,
                             EVE_tdst_DataSpace* destination, uint32_t key);
/// Translates the nodes of an AI event's data through the AI interpreter's
/// tables and resolves its content references (the AI runtime's work).
void EVE_ResolveAIEventData(EVE_tdst_Event* event);

/// Replaces the data of every referring key event (flag 0x20) by the data of
/// the event it names, once per list (EVE_C_ListFlag_Resolved). The reader has
/// checked that each reference names an event of the list. The nodes of every
/// AI event are resolved (EVE_ResolveAIEventData) in the same pass.
void EVE_ResolveTrackList(EVE_tdst_TrackListData* list);
/// Frees the list data, its tracks and their events and blocks.
void EVE_FreeTrackListData(EVE_tdst_TrackListData* list);

/// Statistics, advanced by every read and never reset.
extern uint32_t EVE_gul_BytesParsed;
extern uint32_t EVE_gul_TracksRead;
