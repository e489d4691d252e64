#pragma once
// Resources and play handles. A resource is the playable unit (sample,
// MultiTrack, silence, or a composite that plays other resources); it is
// created from its 128-byte file record when a bank or map loads and played
// through one of 256 play handles, through which callers pause, resume,
// stop, update and query its voice. Every operation is dispatched by the
// resource's type: samples, MultiTracks and silences to the sound manager
// through the tool layer, composites to the player registered for the type.
// Also the project-wide settings store. Main thread, under the sound lock.

#include "sound/SNDtypes.h"

#include <cstdint>

enum : uint32_t
{
    SND_C_ResSample = 1,
    SND_C_ResSequence = 4,
    SND_C_ResSwitch = 8,
    SND_C_ResRandom = 10,
    SND_C_ResTheme = 12,
    SND_C_ResMultiTrack = 13,
    SND_C_ResMultiLayer = 14,
    SND_C_ResSilence = 15,
};

/// A little-endian u32 of a file record.
inline uint32_t SND_RecordWord(const uint8_t* record, uint32_t offset)
{
    return uint32_t(record[offset]) | uint32_t(record[offset + 1]) << 8 | uint32_t(record[offset + 2]) << 16 |
           uint32_t(record[offset + 3]) << 24;
}

/// Voice needs mark of a resource that cannot be played.
#define SND_C_NotPlayable 80000000u

/// One loaded resource of a bank, map or submap. File words and addresses
/// are kept apart: the record is filled field by field from the file record.
struct SND_tdst_BinRes
{
    uint32_t ul_EditorId;     // low 16 bits index, high 16 bits group
    uint32_t ul_Type;         // 0 after unload
    SndReal r_VolumeOffset;   // dB, file offset 20
    uintptr_t ul_Data;        // non-zero while loaded (sample: renderer voice data)
    const uint8_t* p_TrackHeader;  // MultiTrack: in the bank's extra data
    uint32_t ul_TrackCount;
    uint32_t ul_Loop;              // MultiTrack: its loop word (file offset 40)
    SndReal r_Duration;            // silence: seconds (file offset 24)
    void* p_Player;                // composites: their player's record
    // Samples (type 1), from the file record.
    uint32_t ul_PanFlag = 0;
    uint32_t ul_ReverbFlag = 0;
    uint32_t ul_3DFlag = 0;
    uint32_t ul_LoopFlag = 0;
    uint32_t ul_NoOwnBuffers = 0;   // software-mixed or streamed
    uint32_t ul_AttackBytes = 0;    // loop start, or the whole length
    uint32_t ul_EndBytes = 0;       // loop end, or the whole length
    uint32_t ul_Rate = 0;
    uint16_t uw_Bits = 0;
    uint16_t uw_Channels = 0;
    uint32_t ul_Streamed = 0;
    uint32_t ul_BytesPerSecond = 0;
    int32_t l_VoiceLimit = -1;       // -1 none
    uint32_t ul_DecoderType = 1;    // software-mixed: 1 PCM, 2 ADPCM, 3 IMA-ADPCM
    uint32_t ul_DataBytes = 0;      // of the data as stored
    uint32_t ul_DataOffset = 0;     // streamed: of the data in its file
    char sz_FileName[40] = {};      // streamed: the data file
    const uint8_t* p_SampleData = nullptr;
    struct AUD_Sample* p_AttackSample = nullptr;  // attack and the loop's first 200 ms; null: loops from byte 0
    struct AUD_Sample* p_LoopSample = nullptr;    // null without loop
    class SndVoiceBudget* p_OwnBudget = nullptr;  // with a voice limit
    uint32_t ul_MttChannel = 0;     // MultiTrack: its MultiTrack channel id (file offset 24)
};

/// Operations of one resource type on a voice.
struct SND_tdst_ResourceOps
{
    int32_t (*pfn_Play)(SND_tdst_BinRes* res, int32_t selector, const SndPar* par, const void* source,
                        const void* table);
    void (*pfn_Pause)(int32_t voice);
    void (*pfn_Resume)(int32_t voice);
    int32_t (*pfn_SetParameters)(int32_t voice, const void* a, const void* b);
    void (*pfn_Stop)(int32_t voice);
    SndReal (*pfn_GetPosition)(int32_t voice);
    int32_t (*pfn_IsPlaying)(int32_t voice);
    SndReal (*pfn_GetDuration)(const SND_tdst_BinRes* res);
    /// Fills the record from the file record and the bank's extra data (its
    /// tables checked against extraBytes); the data word (0 fails).
    uintptr_t (*pfn_Convert)(const uint8_t* fileRecord, SND_tdst_BinRes* res, const uint8_t* extra,
                             uint32_t extraBytes);
    /// Frees what the converter made (null: nothing).
    void (*pfn_Release)(SND_tdst_BinRes* res) = nullptr;
    /// 2 loops, 1 ends, 0 unknown (null: 0).
    int32_t (*pfn_LoopState)(const SND_tdst_BinRes* res) = nullptr;
    /// ORs the voice kinds its entries need (null: not playable).
    void (*pfn_VoiceNeeds)(const SND_tdst_BinRes* res, uint32_t* flags) = nullptr;
};

/// Installs the player of a composite type (4, 8, 10, 12, 14); null puts
/// the engine's own back.
void SND_RegisterResourcePlayer(uint32_t type, const SND_tdst_ResourceOps* ops);
/// The operations of a type; null for a type without a player.
const SND_tdst_ResourceOps* SND_GetResourcePlayer(uint32_t type);

struct SND_tdst_PlayHandle
{
    uint32_t ul_Free;        // 1 = free
    uint32_t ul_Active;      // 1 while a voice is attached
    uint32_t ul_Transition;  // 1 for a transition voice
    int32_t l_Voice;         // player's voice, -1 none
    SND_tdst_BinRes* p_Res;
    uint32_t ul_Paused;
};
typedef SND_tdst_PlayHandle* SND_tdhPlayHandle;
#define SND_C_NoPlayHandle (reinterpret_cast<SND_tdhPlayHandle>(intptr_t(-1)))

// Module.
int32_t InitResources(const void* startParameters);
void CloseResources();

// Creation from a file record (128 bytes, little-endian).
typedef intptr_t SND_tdhResCreation;
/// data, dataBytes: the block holding a sample's data.
/// extra, extraBytes: the bank's or map's extra data (MultiTrack track tables).
SND_tdhResCreation StartResourceCreation(const uint8_t* fileRecord, SND_tdst_BinRes* res, const uint8_t* data,
                                         uint32_t dataBytes, const uint8_t* extra, uint32_t extraBytes = 0);
/// 3 created, 2 in progress, other values failed; the handle is freed when finished.
int32_t PollResourceCreation(SND_tdhResCreation handle);
bool CreateResourceAndWait(const uint8_t* fileRecord, SND_tdst_BinRes* res, const uint8_t* data,
                           uint32_t dataBytes, const uint8_t* extra, uint32_t extraBytes = 0);
/// The sub-block kind (0, 1 or 2) holding a resource's data; -2 refused.
int32_t GetResourceSubBlock(const uint8_t* fileRecord);
void SND_fn_vUnLoadResBinarySnd(SND_tdst_BinRes* res);
void SND_fn_vStopBeforeUnLoadResSnd(SND_tdst_BinRes* res);

// Queries.
bool IsResourceLoaded(const SND_tdst_BinRes* res);
int32_t IsResourceStreamed(const SND_tdst_BinRes* res);
SndReal GetResourceDuration(const SND_tdst_BinRes* res);
int32_t GetResourceLoopState(const SND_tdst_BinRes* res);
int32_t GetResourceChannelCount(const SND_tdst_BinRes* res);
void AddResourceVoiceNeeds(const SND_tdst_BinRes* res, uint32_t* flags);

// Playing.
SND_tdhPlayHandle PlayResource(SND_tdst_BinRes* res, int32_t selector, const SndPar* par, const void* source,
                               const void* table);
void PausePlayHandle(SND_tdhPlayHandle handle);
void ResumePlayHandle(SND_tdhPlayHandle handle);
int32_t SetPlayHandleParameters(SND_tdhPlayHandle handle, const void* a, const void* b);
int32_t StopPlayHandle(SND_tdhPlayHandle handle);
int32_t UpdatePlayHandle(SND_tdhPlayHandle handle);
SndReal GetPlayHandlePosition(SND_tdhPlayHandle handle);

// Transition voices: a voice player that plays its parts one after the
// other without a gap (the theme players' voice). Parts are samples,
// MultiTracks or silences mixed in software.
SND_tdhPlayHandle PlayTransition(SND_tdst_BinRes* first, SND_tdst_BinRes* next, const SndPar* par);
/// Queues the next part; 1 queued, 0 refused. The part becomes the handle's resource.
int32_t SetNextTransition(SND_tdhPlayHandle handle, SND_tdst_BinRes* next);
/// 1, or 0 when the voice has ended (the handle is freed).
int32_t SetTransitionParameters(SND_tdhPlayHandle handle, const SndPar* par);
void PauseTransition(SND_tdhPlayHandle handle);
void ResumeTransition(SND_tdhPlayHandle handle);
void StopTransition(SND_tdhPlayHandle handle);
/// Within the audible part (16.16 s); -1.0 without a voice.
SndReal GetTransitionPosition(SND_tdhPlayHandle handle);
/// The sound manager's voice behind the handle (the id its notifications
/// carry); -1 none.
int32_t GetTransitionVoice(SND_tdhPlayHandle handle);
/// A track of the MultiTrack part that plays fades to volume (16.16 dB)
/// over duration (16.16 s) along curve.
void SetTransitionTrackFade(SND_tdhPlayHandle handle, SndReal volume, SndReal duration, int32_t curve, int32_t track);

// Project settings.
void InitProjectSettings();
void FreeProjectSettings();
void SetProjectValue(int32_t index, uint32_t value);  // 1..5
uint32_t GetMaxStreamingSources();
uint32_t GetStreamParameter();
void SetDefaultFade(int32_t index, SndReal duration, int32_t curve);  // 1..6
bool GetDefaultFade(int32_t index, SndReal* duration, int32_t* curve);
/// count presets of 236 bytes, first u32 the preset id.
void SetReverbPresets(const uint8_t* table, uint32_t count);
const uint8_t* FindReverbPreset(uint32_t id);
/// count records of 260 bytes {name, 256 bytes; u32 id}.
void SetMttChannels(const uint8_t* table, uint32_t count);
void* FindMttChannel(uint32_t id);
int32_t ParseSignedDecimal(const char* text);
