// The tool layer. Each locked entry takes the tool lock, traces its line,
// makes one call into the sound manager and leaves; without a manager it
// gives its empty answer and takes no lock.

#include "sound/SNDtool.h"

#include "sound/SNDconvert.h"
#include "sound/SNDerror.h"
#include "sound/SNDframe.h"
#include "sound/SNDmanager.h"
#include "sound/SNDmaths.h"
#include "sound/SNDmemory.h"
#include "sound/SNDoptions.h"
#include "sound/SNDrenderer.h"
#include "sound/SNDresource.h"
#include "sound/SNDtheme.h"
#include "sound/SNDthread.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Entries test this pointer before they build a ToolLock, so a null one costs them neither a lock
// nor a trace line. SndManager_Create and SndManager_Destroy both get its address.
SndManager* g_pSndManager = nullptr;

namespace
{
// AttachListenerTool's answer without a manager. It differs from null, and a caller may hand it
// back: SetListenerTool and DetachListenerTool compare against it and return before they cast the
// handle to a node.
void* const kNoListener = reinterpret_cast<void*>(intptr_t(-1));

// The tool lock for one entry.
struct ToolLock
{
    // The section is entered before the trace, so the trace line is written with the lock held.
    // Callers pass their own __LINE__, because __LINE__ used in here would name this constructor
    // for every entry.
    explicit ToolLock(int32_t line)
    {
        EnterCriticalSectionTool_();
        MouchardThreadTool(__FILE__, line);
    }
    // Runs after the return value has been computed, so an entry can return a manager call's
    // result directly and still have the call under the lock.
    ~ToolLock() { QuitCriticalSectionTool(); }
    ToolLock(const ToolLock&) = delete;
    ToolLock& operator=(const ToolLock&) = delete;
};

// Null in two cases: no manager, or a manager whose renderer pointer is null. Callers that need
// the renderer itself test this result, not only the manager.
RDSound3D* Renderer()
{
    return g_pSndManager ? g_pSndManager->m_pRenderer : nullptr;
}

// source: the event record that starts the voice (its priority at 48), or null.
int32_t Play(SND_tdst_BinRes* res, const SndPar* par, const void* source, int32_t line)
{
    if (!g_pSndManager) return -1;
    // The priority comes from the caller's record and not from the manager, so it is read before
    // the lock is taken. Without a record it is 0.
    const int32_t priority = source ? int32_t(SND_RecordWord(static_cast<const uint8_t*>(source), 48)) : 0;
    // The caller's line, so that the trace tells the three play entries apart.
    ToolLock lock(line);
    return g_pSndManager->PlayResource(res, par, priority);
}
}  // namespace

int32_t StartRenderer(const SND_tdst_InitParameters* parameters)
{
    // PCM, 16 bits, two channels, at the rate SND_GetOutputFrequency gives.
    const SndFormat format = {1, 16, 2, SND_GetOutputFrequency()};
    SND_InitMicrophoneList();
    ToolLock lock(__LINE__);
    // A second start keeps the running manager and reports success; the test is made under the
    // lock, just before the creation it guards.
    if (g_pSndManager) return 1;
    // SndManager_Create answers 0 for success, which is turned into this layer's 1.
    return SndManager_Create(&g_pSndManager, &format, parameters) == 0 ? 1 : 0;
}

void StopRenderer()
{
    if (!g_pSndManager) return;
    // Held through the whole teardown: the renderer's tick takes the same lock and must not meet a
    // half destroyed manager.
    ToolLock lock(__LINE__);
    SndManager_Destroy(&g_pSndManager);
}

// The three play entries differ only in the line they trace; PlayResource gets the same arguments
// from each. Without a manager they give -1.
int32_t PlaySampleTool(SND_tdst_BinRes* res, const SndPar* par, const void* source)
{
    return Play(res, par, source, __LINE__);
}

int32_t PlayMultiTrackTool(SND_tdst_BinRes* res, const SndPar* par, const void* source)
{
    return Play(res, par, source, __LINE__);
}

int32_t PlaySilenceTool(SND_tdst_BinRes* res, const SndPar* par, const void* source)
{
    return Play(res, par, source, __LINE__);
}

void PauseVoiceTool(int32_t voice)
{
    if (!g_pSndManager) return;
    ToolLock lock(__LINE__);
    g_pSndManager->PauseVoice(voice);
}

void ResumeVoiceTool(int32_t voice)
{
    if (!g_pSndManager) return;
    ToolLock lock(__LINE__);
    g_pSndManager->ResumeVoice(voice);
}

void StopVoiceTool(int32_t voice)
{
    if (!g_pSndManager) return;
    ToolLock lock(__LINE__);
    g_pSndManager->StopVoice(voice);
}

int32_t IsVoicePlayingTool(int32_t voice)
{
    // 0 reads as not playing, so a caller waiting for a voice to end is not held up when there is
    // no manager.
    if (!g_pSndManager) return 0;
    ToolLock lock(__LINE__);
    return g_pSndManager->PollVoice(voice);
}

// a must point to an SndPar; the second pointer is ignored.
int32_t SetVoiceParametersTool(int32_t voice, const void* a, const void*)
{
    if (!g_pSndManager) return 0;
    ToolLock lock(__LINE__);
    return g_pSndManager->UpdateVoice(voice, static_cast<const SndPar*>(a));
}

SndReal GetVoicePositionTool(int32_t voice)
{
    // -1.0 in 16.16, that is -65536 and not the integer -1.
    if (!g_pSndManager) return SND_C_MinusOne;
    ToolLock lock(__LINE__);
    return g_pSndManager->GetVoicePosition(voice);
}

void SetDefaultRollOffTool(const SND_tdst_RollOff* rollOff)
{
    if (!g_pSndManager) return;
    ToolLock lock(__LINE__);
    RDSound3D_SetDistanceDefaults(Renderer(), rollOff);
}

void SetDopplerFactorTool(SndReal factor)
{
    if (!g_pSndManager) return;
    ToolLock lock(__LINE__);
    RDSound3D_SetDopplerFactor(Renderer(), factor);
}

int32_t SetProjectDataTool(const void*)
{
    // The record is not read. With a manager the entry only traces its line and answers 1.
    if (!g_pSndManager) return 0;
    ToolLock lock(__LINE__);
    return 1;
}

void SetReverbEffectTool(uint32_t presetId)
{
    // Both refusals come before the lock, so the error is reported without holding it.
    if (!g_pSndManager) return SND_fn_vDisplayError(8, "Cannot set effect until Manager has been initialized.");
    if (!Renderer()) return SND_fn_vDisplayError(8, "Cannot set effect until Renderer has been initialized.");
    ToolLock lock(__LINE__);
    RDSound3D_SetReverbPreset(Renderer(), presetId);
}

void* AttachListenerTool(const void* placement)
{
    if (!g_pSndManager) return kNoListener;
    ToolLock lock(__LINE__);
    const auto* p = static_cast<const SND_tdst_MicroPlacement*>(placement);
    // The microphone node and the renderer's listener are set from the same placement under one
    // lock. The node is the handle that the other two listener entries expect back.
    SND_tdst_MicroNode* node = SND_CreateMicrophoneNode(p);
    RDSound3D_AttachListener(Renderer(), p);
    return node;
}

void SetListenerTool(void* listener, const void* placement)
{
    if (!g_pSndManager || listener == kNoListener) return;
    ToolLock lock(__LINE__);
    const auto* p = static_cast<const SND_tdst_MicroPlacement*>(placement);
    SND_UpdateMicrophoneNode(static_cast<SND_tdst_MicroNode*>(listener), p);
    RDSound3D_SetListener(Renderer(), p);
}

void DetachListenerTool(void* listener)
{
    if (!g_pSndManager || listener == kNoListener) return;
    ToolLock lock(__LINE__);
    SND_DestroyMicrophoneNode(static_cast<SND_tdst_MicroNode*>(listener));
    RDSound3D_DetachListener(Renderer());
}

void EndOfPassTool()
{
    // The braces end the lock before the theme pass, whose calls take it themselves. That pass
    // also runs without a manager.
    if (g_pSndManager)
    {
        ToolLock lock(__LINE__);
        g_pSndManager->Update();
    }
    // Deferred theme track fades play through other entries: unlocked.
    SND_ThemeList_Update();
}

int32_t IsProjectReadyTool()
{
    if (!g_pSndManager) return 1;
    ToolLock lock(__LINE__);
    // Not a mere query: with a manager each call runs ReinitVoices, and its result is the answer.
    return g_pSndManager->ReinitVoices();
}

void CloseProjectTool() {}

int32_t SetOutputModeTool(uint32_t mode)
{
    if (!g_pSndManager) return 0;
    ToolLock lock(__LINE__);
    // A refused mode returns here, so the voices are rebuilt only after a switch that was
    // accepted.
    if (!g_pSndManager->SetOutputMode(mode)) return 0;
    g_pSndManager->ReinitVoices();
    return 1;
}

uint32_t GetOutputModeTool()
{
    if (!g_pSndManager) return 1;
    ToolLock lock(__LINE__);
    return g_pSndManager->GetOutputMode();
}

void SetLayerParamTool(SndReal value, SndReal second, int32_t index)
{
    if (!g_pSndManager) return;
    ToolLock lock(__LINE__);
    g_pSndManager->SetLayerParam(value, second, index);
}

void* CreateMttChannelTool(uint32_t id)
{
    if (!g_pSndManager) return nullptr;
    ToolLock lock(__LINE__);
    // Raw memory, with no constructor run: the id and SndManager_InitChannelValues must fill it
    // before it is handed out. The caller owns it until ReleaseMttChannelTool.
    auto* channel = static_cast<SndMttChannel*>(SND_fn_pvMallocSnd_Real(sizeof(SndMttChannel), 0));
    if (!channel) return nullptr;
    channel->ul_Id = id;
    SndManager_InitChannelValues(channel);
    return channel;
}

void ReleaseMttChannelTool(void* channel)
{
    if (!channel) return;
    auto* c = static_cast<SndMttChannel*>(channel);
    // The channel's values go first, since they are reached through the block freed next. No
    // manager is needed for this.
    SndManager_FreeChannelValues(c);
    SND_fn_vFreeSnd(c);
}

void SetMttChannelValueTool(SndReal value, SndReal duration, int32_t curve, int32_t track, uint32_t channel)
{
    if (!g_pSndManager) return;
    ToolLock lock(__LINE__);
    g_pSndManager->SetVoiceParameter(value, duration, curve, track, channel);
}

void SendVoiceCommandTool(const int32_t (&values)[5])
{
    if (!g_pSndManager) return;
    ToolLock lock(__LINE__);
    g_pSndManager->SendVoiceCommand(values);
}

intptr_t BeginVoiceDataJob(const uint8_t* record, SND_tdst_BinRes* res, const uint8_t* data, uint32_t dataBytes,
                           const uint8_t*)
{
    // The device copies a sample's PCM in one call: the job is done at once
    // and its step reports how it ended.
    if (!Renderer()) return -1;
    // The whole job is this one integer, and its address is the handle: 3 when
    // RDSound3D_FillVoiceData answers true, 1 when it does not. A failed allocation gives -1, like
    // a missing renderer.
    auto* status = static_cast<int32_t*>(SND_fn_pvMallocSnd_Real(sizeof(int32_t), 0));
    if (!status) return -1;
    *status = RDSound3D_FillVoiceData(Renderer(), record, res, data, dataBytes) ? 3 : 1;
    return reinterpret_cast<intptr_t>(status);
}

int32_t StepVoiceDataJob(intptr_t job)
{
    // 0 and -1 are no jobs and must not reach the cast; -1 is what BeginVoiceDataJob gives on
    // failure.
    if (job == 0 || job == -1) return 0;
    auto* status = reinterpret_cast<int32_t*>(job);
    const int32_t result = *status;
    // The status is copied out before its block is freed. One step ends the job, so a handle must
    // not be stepped twice.
    SND_fn_vFreeSnd(status);
    return result;
}

int32_t ConvertMultiTrackTool(const uint8_t* record, SND_tdst_BinRes* res, const uint8_t* extra,
                              uint32_t extraBytes)
{
    auto word = [record](uint32_t o) { return SND_RecordWord(record, o); };
    const uint32_t offset = word(12), tracks = word(32);
    // Null until the table has passed its check, so that a refused resource gives
    // GetMultiTrackDurationTool nothing to read.
    res->p_TrackHeader = nullptr;
    res->ul_TrackCount = tracks;
    res->ul_MttChannel = word(24);
    res->ul_DataBytes = word(28);
    res->ul_Loop = word(40);
    res->ul_Streamed = 1;
    // Takes bytes 48 to 84 of the record and ends the name itself, since the field may be full
    // with no terminator.
    std::memcpy(res->sz_FileName, record + 48, 37);
    res->sz_FileName[37] = 0;
    res->ul_DataOffset = word(88);
    // Each track takes 20 bytes, so 3 tracks at offset 40 need 100 bytes of extra data. The sum is
    // made in 64 bits: offset 0xFFFFFFF0 with 4 tracks would wrap to 64 in 32 bits and pass.
    if (tracks < 2 || tracks > 8 || !extra || uint64_t(offset) + uint64_t(tracks) * 20 > extraBytes)
    {
        SND_fn_vDisplayErrorFormat(13,
                                   "MultiTrack 0x%x: its %u tracks' table at %u leaves the extra data (%u bytes).",
                                   res->ul_EditorId, tracks, offset, extraBytes);
        return 0;
    }
    // Points into the extra data without a copy, so that block must stay in memory as long as the
    // resource uses its tracks.
    res->p_TrackHeader = extra + offset;
    return 1;
}

int32_t ConvertSilenceTool(const uint8_t* record, SND_tdst_BinRes* res)
{
    res->r_Duration = SndReal(SND_RecordWord(record, 24));
    return 1;
}

void ReleaseResourceDataTool(SND_tdst_BinRes* res)
{
    if (!res) return;
    // The table belongs to the extra data, so the pointer is dropped and nothing is freed.
    if (res->ul_Type == SND_C_ResMultiTrack) res->p_TrackHeader = nullptr;
    if (res->ul_Type == SND_C_ResSample && g_pSndManager)
    {
        // The tick switches the resource's voices to their loops: it must
        // not find them half freed.
        ToolLock lock(__LINE__);
        RDSound3D_ReleaseVoiceData(Renderer(), res);
    }
    // Cleared for every type, with or without a manager.
    res->ul_Data = 0;
}

SndReal GetMultiTrackDurationTool(const SND_tdst_BinRes* res)
{
    // Track 0's frame count (descriptor word 4) over its rate (word 0).
    if (!res || !res->p_TrackHeader || res->ul_TrackCount == 0) return SND_C_MinusOne;
    // A zero rate would divide by zero below; a zero frame count is likewise answered as -1.0, no
    // known duration.
    const uint32_t rate = SND_RecordWord(res->p_TrackHeader, 0), frames = SND_RecordWord(res->p_TrackHeader, 16);
    if (rate == 0 || frames == 0) return SND_C_MinusOne;
    // Seconds in 16.16: 441,000 frames at 44,100 give 655,360, which is 10.0. The shift needs 64
    // bits from 65,536 frames on, and the result is capped at INT32_MAX, just under 32,768 s.
    return SndReal(std::min<uint64_t>((uint64_t(frames) << 16) / rate, INT32_MAX));
}

int32_t PlayThemePartTool(SND_tdst_BinRes* res, SND_tdst_BinRes* alternative, const SndPar* par, int32_t priority,
                          SndReal offset)
{
    if (!g_pSndManager) return -1;
    ToolLock lock(__LINE__);
    return g_pSndManager->PlayThemePart(res, alternative, par, priority, offset);
}

int32_t QueueThemePartTool(int32_t voice, SND_tdst_BinRes* res)
{
    if (!g_pSndManager) return 0;
    ToolLock lock(__LINE__);
    return g_pSndManager->QueueThemePart(voice, res);
}

void SetThemeTrackFadeTool(int32_t voice, SndReal volume, SndReal duration, int32_t curve, int32_t track,
                           uint32_t channel)
{
    if (!g_pSndManager) return;
    ToolLock lock(__LINE__);
    g_pSndManager->SetThemeTrackFade(voice, volume, duration, curve, track, channel);
}
