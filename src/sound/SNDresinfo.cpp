// Resource creation, type queries and the project settings store.

#include "sound/SNDresource.h"

#include "sound/SNDerror.h"
#include "sound/SNDmemory.h"
#include "sound/SNDmultitrack.h"
#include "sound/SNDtool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// A creation in progress. Its address is the handle given to the caller, and PollResourceCreation
// frees it, so the resource must live at least until the poll that ends the job.
struct Creation
{
    SND_tdst_BinRes* p_Res;
    intptr_t l_Request;  // renderer voice-data job, -1 none
    // Set when the conversion finished inside StartResourceCreation, so no voice-data job is there
    // to be stepped.
    uint32_t ul_DoneAtOnce;
};

// The channel as kept in memory. It is larger than its 260-byte table record because it also holds
// the object made for the id.
struct MttChannel
{
    uint32_t ul_Id;
    char sz_Name[256];
    void* p_Object;
};

// Slot 0 of the values and of both fade arrays is never reached: the setters accept indices from
// 1.
struct ProjectSettings
{
    bool b_Init = false;
    // Guards the reading of values 2 and 5; until it is set both read as 0.
    bool b_Value2Set = false;
    uint32_t aul_Values[6] = {};
    MttChannel* p_Channels = nullptr;
    uint32_t ul_Channels = 0;
    uint8_t* p_Presets = nullptr;
    uint32_t ul_Presets = 0;
    SndReal ar_FadeDuration[7] = {};
    int32_t al_FadeCurve[7] = {};
} s_Project;

uint32_t Word(const uint8_t* record, uint32_t offset)
{
    return SND_RecordWord(record, offset);
}

// Fills the fields common to the types handled here, then lets the type's converter build the
// rest. The result becomes the resource's data, and 0 means failure; the common fields have been
// written even then.
uintptr_t Convert(const uint8_t* record, SND_tdst_BinRes* res, const uint8_t* extra, uint32_t extraBytes,
                  uint32_t type)
{
    res->ul_EditorId = Word(record, 0);
    res->ul_Type = type;
    res->r_VolumeOffset = SndReal(Word(record, 20));
    if (type == SND_C_ResMultiTrack) return uintptr_t(ConvertMultiTrackTool(record, res, extra, extraBytes));
    if (type == SND_C_ResSilence) return uintptr_t(ConvertSilenceTool(record, res));
    const SND_tdst_ResourceOps* ops = SND_GetResourcePlayer(type);
    if (ops && ops->pfn_Convert) return ops->pfn_Convert(record, res, extra, extraBytes);
    SND_fn_vDisplayError(24, "");
    return 0;
}

// The objects are released while the array holding their pointers still exists. The count returns
// to 0, so lookups find nothing afterwards.
void FreeChannels()
{
    for (uint32_t i = 0; i < s_Project.ul_Channels; ++i) ReleaseMttChannelTool(s_Project.p_Channels[i].p_Object);
    SND_fn_vFreeSnd(s_Project.p_Channels);
    s_Project.p_Channels = nullptr;
    s_Project.ul_Channels = 0;
}
}  // namespace

// Returns a handle to poll, or -1 with nothing left to free. Samples continue as a voice-data job;
// other types are converted here, and their handle only reports success at the next poll.
SND_tdhResCreation StartResourceCreation(const uint8_t* record, SND_tdst_BinRes* res, const uint8_t* data,
                                         uint32_t dataBytes, const uint8_t* extra, uint32_t extraBytes)
{
    if (!record || !res) return -1;
    auto* job = static_cast<Creation*>(SND_fn_pvMallocSnd_Real(sizeof(Creation), 0));
    if (!job)
    {
        SND_fn_vDisplayError(10, "Problem while Allocating memory.");
        return -1;
    }
    *job = {res, -1, 0};
    const uint32_t type = Word(record, 4);
    if (type == SND_C_ResSample)
    {
        res->ul_Type = SND_C_ResSample;
        job->l_Request = BeginVoiceDataJob(record, res, data, dataBytes, extra);
        if (job->l_Request == -1)
        {
            SND_fn_vFreeSnd(job);
            return -1;
        }
        return reinterpret_cast<SND_tdhResCreation>(job);
    }
    res->ul_Data = Convert(record, res, extra, extraBytes, type);
    if (res->ul_Data == 0)
    {
        SND_fn_vFreeSnd(job);
        return -1;
    }
    job->ul_DoneAtOnce = 1;
    return reinterpret_cast<SND_tdhResCreation>(job);
}

// 2 means still working and keeps the handle valid. Any other answer to a real handle has freed
// the job, so it must not be polled again. The handles 0 and -1 answer 0.
int32_t PollResourceCreation(SND_tdhResCreation handle)
{
    if (handle == 0 || handle == -1) return 0;
    auto* job = reinterpret_cast<Creation*>(handle);
    if (job->ul_DoneAtOnce)
    {
        SND_fn_vFreeSnd(job);
        return 3;
    }
    const int32_t state = StepVoiceDataJob(job->l_Request);
    if (state == 2) return 2;
    // A sample's data field serves as a loaded mark here, 1 or 0, not as an address.
    job->p_Res->ul_Data = state == 3 ? 1 : 0;
    SND_fn_vFreeSnd(job);
    return state;
}

// Blocks the caller without sleeping: each poll advances the job by a step. The loop leaves on the
// first state other than 2, because the handle is gone by then.
bool CreateResourceAndWait(const uint8_t* record, SND_tdst_BinRes* res, const uint8_t* data, uint32_t dataBytes,
                           const uint8_t* extra, uint32_t extraBytes)
{
    const SND_tdhResCreation job = StartResourceCreation(record, res, data, dataBytes, extra, extraBytes);
    if (job == -1) return false;
    int32_t state;
    while ((state = PollResourceCreation(job)) == 2)
    {
    }
    return state == 3;
}

// Multitracks count as streamed whatever their tracks are, and types other than these two as not
// streamed.
int32_t IsResourceStreamed(const SND_tdst_BinRes* res)
{
    if (!res) return 0;
    if (res->ul_Type == SND_C_ResSample) return res->ul_Streamed ? 1 : 0;
    return res->ul_Type == SND_C_ResMultiTrack ? 1 : 0;
}

SndReal GetResourceDuration(const SND_tdst_BinRes* res)
{
    if (!res) return SND_C_MinusOne;
    if (res->ul_Type == SND_C_ResSilence) return res->r_Duration;
    if (res->ul_Type == SND_C_ResMultiTrack) return GetMultiTrackDurationTool(res);
    // 88200 bytes of 16-bit stereo are 22050 frames; at 22050 Hz that gives 65536, or 1.0 second
    // in 16.16. The shift is done in 64 bits since 65536 frames would already overflow 32. A rate
    // or channel count of 0 skips the division.
    if (res->ul_Type == SND_C_ResSample && res->ul_Rate && res->uw_Channels)
        return SndReal((uint64_t(res->ul_EndBytes / (res->uw_Channels * 2u)) << 16) / res->ul_Rate);
    const SND_tdst_ResourceOps* ops = SND_GetResourcePlayer(res->ul_Type);
    if (ops && ops->pfn_GetDuration) return ops->pfn_GetDuration(res);
    SND_fn_vDisplayError(24, "");
    return SND_C_MinusOne;
}

// 2 for looping, 1 for playing once, 0 when it cannot be told: no resource, no data, or a type
// without a loop query.
int32_t GetResourceLoopState(const SND_tdst_BinRes* res)
{
    if (!res) return 0;
    if (res->ul_Type == SND_C_ResSilence) return 1;
    if (res->ul_Type == SND_C_ResMultiTrack) return res->ul_Loop ? 2 : 1;
    if (res->ul_Type == SND_C_ResSample) return res->ul_LoopFlag ? 2 : 1;
    const SND_tdst_ResourceOps* ops = res->ul_Data ? SND_GetResourcePlayer(res->ul_Type) : nullptr;
    return ops && ops->pfn_LoopState ? ops->pfn_LoopState(res) : 0;
}

int32_t GetResourceChannelCount(const SND_tdst_BinRes* res)
{
    if (res && res->ul_Type == SND_C_ResMultiTrack && res->p_TrackHeader)
    {
        // The widest track decides: a mono and a stereo track give 2. The loop is bounded by the
        // track limit as well as by the stored count.
        int32_t most = 0;
        for (uint32_t i = 0; i < res->ul_TrackCount && i < SND_C_MttMaxTracks; ++i)
            most = std::max(most, int32_t(SND_MultiTrackDesc(res, i).uw_Channels));
        return most;
    }
    return res && res->ul_Type == SND_C_ResSample ? res->uw_Channels : 0;
}

// Adds bits and clears none, so needs can be gathered over several resources; the caller starts
// from its own zero.
void AddResourceVoiceNeeds(const SND_tdst_BinRes* res, uint32_t* flags)
{
    if (!flags) return;
    if (!IsResourceLoaded(res))
    {
        SND_fn_vDisplayErrorFormat(20, "The resource %d is not currently loaded in the project",
                                   res ? int(res->ul_EditorId) : 0);
        *flags |= SND_C_NotPlayable;
        return;
    }
    if (res->ul_Type == SND_C_ResSilence) return;
    if (res->ul_Type == SND_C_ResMultiTrack)
        *flags |= 4u;
    else if (res->ul_Type == SND_C_ResSample)
        *flags |= !res->ul_Streamed ? 4u : res->ul_NoOwnBuffers ? 1u : 2u;
    else if (const SND_tdst_ResourceOps* ops = SND_GetResourcePlayer(res->ul_Type); ops && ops->pfn_VoiceNeeds)
        ops->pfn_VoiceNeeds(res, flags);
    else
        *flags |= SND_C_NotPlayable;
}

// Overwrites the stored pointers without freeing them, so a repeated call belongs after
// FreeProjectSettings. Fades and values set earlier are lost.
void InitProjectSettings()
{
    s_Project = ProjectSettings();
    s_Project.b_Init = true;
}

void FreeProjectSettings()
{
    FreeChannels();
    SND_fn_vFreeSnd(s_Project.p_Presets);
    s_Project.p_Presets = nullptr;
    s_Project.ul_Presets = 0;
    s_Project.b_Init = false;
}

// Values arriving before InitProjectSettings or outside 1..5 are dropped silently.
void SetProjectValue(int32_t index, uint32_t value)
{
    if (!s_Project.b_Init || index < 1 || index > 5) return;
    s_Project.aul_Values[index] = value;
    if (index == 2) s_Project.b_Value2Set = true;
}

uint32_t GetMaxStreamingSources()
{
    return s_Project.b_Value2Set ? s_Project.aul_Values[2] : 0;
}

// Value 5 is reported only once value 2 has been set.
uint32_t GetStreamParameter()
{
    return s_Project.b_Value2Set ? s_Project.aul_Values[5] : 0;
}

void SetDefaultFade(int32_t index, SndReal duration, int32_t curve)
{
    if (index < 1 || index > 6) return;
    s_Project.ar_FadeDuration[index] = duration;
    s_Project.al_FadeCurve[index] = curve;
}

// Either output may be null. A fade that was never set still returns true, with a duration and
// curve of 0.
bool GetDefaultFade(int32_t index, SndReal* duration, int32_t* curve)
{
    if (index < 1 || index > 6) return false;
    if (duration) *duration = s_Project.ar_FadeDuration[index];
    if (curve) *curve = s_Project.al_FadeCurve[index];
    return true;
}

// Keeps its own copy, so the caller may release the table. The old presets go first: a null or
// empty table, or a failed allocation, leaves none.
void SetReverbPresets(const uint8_t* table, uint32_t count)
{
    SND_fn_vFreeSnd(s_Project.p_Presets);
    s_Project.p_Presets = nullptr;
    s_Project.ul_Presets = 0;
    // Keeps count * 236 within 32 bits; the largest count accepted is 18199013.
    if (!table || count == 0 || count > 0xFFFFFFFFu / 236) return;
    s_Project.p_Presets = static_cast<uint8_t*>(SND_fn_pvMallocSnd_Real(count * 236, 0));
    if (!s_Project.p_Presets) return;
    std::memcpy(s_Project.p_Presets, table, size_t(count) * 236);
    s_Project.ul_Presets = count;
}

// The first record with the id wins. The pointer leads into the store and holds only until the
// presets are replaced or freed.
const uint8_t* FindReverbPreset(uint32_t id)
{
    for (uint32_t i = 0; i < s_Project.ul_Presets; ++i)
        if (Word(s_Project.p_Presets + size_t(i) * 236, 0) == id) return s_Project.p_Presets + size_t(i) * 236;
    return nullptr;
}

// Replaces the whole list, so object pointers obtained from FindMttChannel before this call are no
// longer valid.
void SetMttChannels(const uint8_t* table, uint32_t count)
{
    FreeChannels();
    if (!table || count == 0 || count > 0xFFFFFFFFu / sizeof(MttChannel)) return;
    s_Project.p_Channels =
        static_cast<MttChannel*>(SND_fn_pvMallocSnd_Real(uint32_t(count * sizeof(MttChannel)), 0));
    if (!s_Project.p_Channels)
    {
        SND_fn_vDisplayError(10, "Cannot allocate memory for MTT Channel ID List.");
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        MttChannel& c = s_Project.p_Channels[i];
        const uint8_t* in = table + size_t(i) * 260;
        std::memcpy(c.sz_Name, in, 256);
        // A name filling all 256 bytes has no terminator of its own and loses its last character
        // here.
        c.sz_Name[255] = 0;
        c.ul_Id = Word(in, 256);
        c.p_Object = CreateMttChannelTool(c.ul_Id);
    }
    // Published last, so a lookup made while the objects are being created does not meet
    // half-filled entries.
    s_Project.ul_Channels = count;
}

void* FindMttChannel(uint32_t id)
{
    for (uint32_t i = 0; i < s_Project.ul_Channels; ++i)
        if (s_Project.p_Channels[i].ul_Id == id) return s_Project.p_Channels[i].p_Object;
    return nullptr;
}

// Skips leading blanks and stops at the first character that is not a digit: " -12x" gives -12.
// Null or text without digits gives 0.
int32_t ParseSignedDecimal(const char* text)
{
    return text ? int32_t(std::strtol(text, nullptr, 10)) : 0;
}
