// Resources, play handles and the project settings store.

#include "sound/SNDresource.h"

#include "sound/SNDcomposite.h"
#include "sound/SNDerror.h"
#include "sound/SNDmemory.h"
#include "sound/SNDtheme.h"
#include "sound/SNDtool.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr int kHandles = 256;
// Types at or above this value have no slot in s_Players, so the lookup and the registration both
// test against it before indexing.
constexpr uint32_t kTypes = 16;

// Callers hold pointers into this table, so a handle kept after it was freed may address a later
// voice. Static storage starts zeroed, which reads as taken: until InitResources marks the records
// free, TakeHandle finds none.
SND_tdst_PlayHandle s_Handles[kHandles];
bool s_Started = false;
// A null entry sends the lookup on to SND_CompositeOps.
const SND_tdst_ResourceOps* s_Players[kTypes] = {};

uint32_t Word(const uint8_t* record, uint32_t offset)
{
    return SND_RecordWord(record, offset);
}

// Samples, MultiTracks and silences play as sound manager voices.
int32_t ManagerPlay(SND_tdst_BinRes* res, int32_t, const SndPar* par, const void* source, const void*)
{
    // The default case serves silences, because kManagerOps is handed out for just the three types
    // handled here.
    switch (res->ul_Type)
    {
    case SND_C_ResSample: return PlaySampleTool(res, par, source);
    case SND_C_ResMultiTrack: return PlayMultiTrackTool(res, par, source);
    default: return PlaySilenceTool(res, par, source);
    }
}

SndReal ManagerDuration(const SND_tdst_BinRes* res)
{
    if (res->ul_Type == SND_C_ResSilence) return res->r_Duration;
    if (res->ul_Type == SND_C_ResMultiTrack) return GetMultiTrackDurationTool(res);
    return SND_C_MinusOne;
}

// The entries follow the field order of SND_tdst_ResourceOps. The converter is null, and the last
// three operations fall back to their null defaults, so callers must test those before calling.
const SND_tdst_ResourceOps kManagerOps = {&ManagerPlay,        &PauseVoiceTool,          &ResumeVoiceTool,
                                          &SetVoiceParametersTool, &StopVoiceTool,       &GetVoicePositionTool,
                                          &IsVoicePlayingTool, &ManagerDuration,     nullptr};

}  // namespace

// The three sound manager types are matched first, so a registered player cannot replace them.
// After them a registered player wins over the engine's own composite operations.
const SND_tdst_ResourceOps* SND_GetResourcePlayer(uint32_t type)
{
    if (type == SND_C_ResSample || type == SND_C_ResMultiTrack || type == SND_C_ResSilence) return &kManagerOps;
    if (type < kTypes && s_Players[type]) return s_Players[type];
    return SND_CompositeOps(type);
}

namespace
{
const SND_tdst_ResourceOps* Ops(uint32_t type)
{
    return SND_GetResourcePlayer(type);
}

// Rejects null, the no-handle value and a freed record. It does not check that the pointer lies in
// s_Handles, so callers must pass values obtained from PlayResource or PlayTransition.
bool Usable(SND_tdhPlayHandle handle)
{
    return handle && handle != SND_C_NoPlayHandle && !handle->ul_Free;
}

// The first free record of the table; null (reported) when all are taken.
SND_tdhPlayHandle TakeHandle()
{
    // The record found is not marked here; the caller has to clear ul_Free before another search
    // runs, or both would get the same one.
    for (SND_tdst_PlayHandle& h : s_Handles)
        if (h.ul_Free) return &h;
    SND_fn_vDisplayError(23, "");
    return nullptr;
}

// p_Res and ul_Transition keep their old values, which does no harm because Usable looks at
// ul_Free first.
void FreeHandle(SND_tdhPlayHandle handle)
{
    handle->ul_Free = 1;
    handle->ul_Active = 0;
    handle->l_Voice = -1;
}
}  // namespace

void SND_RegisterResourcePlayer(uint32_t type, const SND_tdst_ResourceOps* ops)
{
    if (type < kTypes && !(type == SND_C_ResSample || type == SND_C_ResMultiTrack || type == SND_C_ResSilence))
        s_Players[type] = ops;
}

int32_t InitResources(const void* startParameters)
{
    // Free, no voice, no resource: every handle from an earlier session becomes invalid here.
    for (SND_tdst_PlayHandle& h : s_Handles) h = {1, 0, 0, -1, nullptr, 0};
    SND_ResetCompositeVoices();
    SND_ThemeList_Create();
    const int32_t started = StartRenderer(static_cast<const SND_tdst_InitParameters*>(startParameters));
    s_Started = true;
    return started;
}

void CloseResources()
{
    // Themes and composite voices go before the renderer stops, the reverse of the order in
    // InitResources. The handle table is left as it is until the next InitResources.
    SND_ThemeList_Destroy();
    SND_ResetCompositeVoices();
    StopRenderer();
    s_Started = false;
}

bool IsResourceLoaded(const SND_tdst_BinRes* res)
{
    return res && res->ul_Data != 0;
}

SND_tdhPlayHandle PlayResource(SND_tdst_BinRes* res, int32_t selector, const SndPar* par, const void* source,
                               const void* table)
{
    if (!IsResourceLoaded(res))
    {
        SND_fn_vDisplayErrorFormat(8, "The sound resource 0x%x is not loaded.", res ? res->ul_EditorId : 0u);
        return SND_C_NoPlayHandle;
    }
    SND_tdhPlayHandle handle = TakeHandle();
    // The record is marked taken before the player runs, so that a PlayResource call made from
    // inside pfn_Play gets a different one. Voice and resource are filled in only once the voice
    // is known.
    if (!handle) return SND_C_NoPlayHandle;
    *handle = {0, 1, 0, -1, nullptr, 0};
    const SND_tdst_ResourceOps* ops = Ops(res->ul_Type);
    int32_t voice = -1;
    if (ops && ops->pfn_Play)
        voice = ops->pfn_Play(res, selector, par, source, table);
    else
        SND_fn_vDisplayError(24, "");
    // A type without a player also arrives here, as voice is still -1. Clearing the reservation is
    // enough, since the other fields are rewritten on the next use.
    if (voice == -1)
    {
        handle->ul_Free = 1;
        return SND_C_NoPlayHandle;
    }
    *handle = {0, 1, 0, voice, res, 0};
    return handle;
}

void PausePlayHandle(SND_tdhPlayHandle handle)
{
    // ul_Active must be tested before p_Res is read: a handle detached by
    // SND_fn_vStopBeforeUnLoadResSnd still points to a resource that may since have been unloaded.
    if (!Usable(handle) || !handle->ul_Active) return;
    handle->ul_Paused = 1;
    if (const SND_tdst_ResourceOps* ops = Ops(handle->p_Res->ul_Type)) ops->pfn_Pause(handle->l_Voice);
}

void ResumePlayHandle(SND_tdhPlayHandle handle)
{
    if (!Usable(handle) || !handle->ul_Active) return;
    handle->ul_Paused = 0;
    if (const SND_tdst_ResourceOps* ops = Ops(handle->p_Res->ul_Type)) ops->pfn_Resume(handle->l_Voice);
}

int32_t SetPlayHandleParameters(SND_tdhPlayHandle handle, const void* a, const void* b)
{
    if (!Usable(handle)) return 0;
    const SND_tdst_ResourceOps* ops = handle->ul_Active ? Ops(handle->p_Res->ul_Type) : nullptr;
    const int32_t alive = ops ? ops->pfn_SetParameters(handle->l_Voice, a, b) : 0;
    // A zero result means the voice has ended, or was detached earlier. The record returns to the
    // table and the caller must drop its pointer.
    if (!alive) FreeHandle(handle);
    return alive;
}

// Polling through here returns the record of a voice that ended by itself; without this, a
// parameter update or a stop the record stays taken.
int32_t UpdatePlayHandle(SND_tdhPlayHandle handle)
{
    if (!Usable(handle)) return 0;
    const SND_tdst_ResourceOps* ops = handle->ul_Active ? Ops(handle->p_Res->ul_Type) : nullptr;
    const int32_t alive = ops ? ops->pfn_IsPlaying(handle->l_Voice) : 0;
    if (!alive) FreeHandle(handle);
    return alive;
}

int32_t StopPlayHandle(SND_tdhPlayHandle handle)
{
    // Zero means the handle was not usable. A detached handle has nothing to stop but is still
    // freed, and gives 1.
    if (!Usable(handle)) return 0;
    if (handle->ul_Active)
        if (const SND_tdst_ResourceOps* ops = Ops(handle->p_Res->ul_Type)) ops->pfn_Stop(handle->l_Voice);
    FreeHandle(handle);
    return 1;
}

SndReal GetPlayHandlePosition(SND_tdhPlayHandle handle)
{
    if (!Usable(handle) || !handle->ul_Active) return SND_C_MinusOne;
    const SND_tdst_ResourceOps* ops = Ops(handle->p_Res->ul_Type);
    return ops ? ops->pfn_GetPosition(handle->l_Voice) : SND_C_MinusOne;
}

void SND_fn_vStopBeforeUnLoadResSnd(SND_tdst_BinRes* res)
{
    if (!s_Started || !res) return;
    for (SND_tdst_PlayHandle& h : s_Handles)
    {
        // Transition handles are passed over, as are records without a voice.
        if (h.ul_Free || !h.ul_Active || h.ul_Transition || h.p_Res != res) continue;
        SND_fn_vDisplayErrorFormat(8,
                                   "WARNING: Resource 0x%x needed to be stopped because a load needs to be done. "
                                   "The gamedata should be modified so that never happens again.",
                                   res->ul_EditorId);
        if (const SND_tdst_ResourceOps* ops = Ops(res->ul_Type)) ops->pfn_Stop(h.l_Voice);
        // Detached but not freed, because the caller still holds the pointer. The record stays
        // reserved until that caller's next update, parameter or stop call frees it.
        h.ul_Active = 0;
    }
}

void SND_fn_vUnLoadResBinarySnd(SND_tdst_BinRes* res)
{
    if (!res) return;
    // The operations must be looked up before ul_Type is zeroed below. Testing ul_Data keeps a
    // second unload from running pfn_Release again.
    const SND_tdst_ResourceOps* ops = Ops(res->ul_Type);
    if (ops && ops->pfn_Release && res->ul_Data) ops->pfn_Release(res);
    ReleaseResourceDataTool(res);
    res->ul_Data = 0;
    res->ul_Type = 0;
}

namespace
{
bool TransitionPart(const SND_tdst_BinRes* res)
{
    return res->ul_Type == SND_C_ResSample || res->ul_Type == SND_C_ResMultiTrack || res->ul_Type == SND_C_ResSilence;
}

bool TransitionLive(SND_tdhPlayHandle handle)
{
    return Usable(handle) && handle->ul_Active && handle->ul_Transition;
}
}  // namespace

// Starts first and hands next, which may be null, to the same voice. The handle records first as
// its resource.
SND_tdhPlayHandle PlayTransition(SND_tdst_BinRes* first, SND_tdst_BinRes* next, const SndPar* par)
{
    if (!IsResourceLoaded(first))
    {
        SND_fn_vDisplayErrorFormat(8, "Play fails, first resource 0x%x of transition voice is not loaded.",
                                   first ? first->ul_EditorId : 0u);
        return SND_C_NoPlayHandle;
    }
    if (next && !IsResourceLoaded(next))
    {
        SND_fn_vDisplayErrorFormat(8, "Play fails, next resource 0x%x of transition voice is not loaded.",
                                   next->ul_EditorId);
        return SND_C_NoPlayHandle;
    }
    SND_tdhPlayHandle handle = TakeHandle();
    if (!handle) return SND_C_NoPlayHandle;
    int32_t voice = -1;
    if (TransitionPart(first))
        voice = PlayThemePartTool(first, next, par, 0, 0);
    else
        SND_fn_vDisplayError(24, "");
    // The record is still marked free at this point, so a failed start has nothing to undo.
    if (voice == -1) return SND_C_NoPlayHandle;
    *handle = {0, 1, 1, voice, first, 0};
    return handle;
}

int32_t SetNextTransition(SND_tdhPlayHandle handle, SND_tdst_BinRes* next)
{
    if (!TransitionLive(handle) || !next) return 0;
    const SND_tdst_BinRes* current = handle->p_Res;
    if (!TransitionPart(current))
    {
        SND_fn_vDisplayError(24, "");
        handle->p_Res = next;
        return 0;
    }
    if (current->ul_Type == SND_C_ResMultiTrack && next->ul_Type == SND_C_ResMultiTrack &&
        current->ul_MttChannel != next->ul_MttChannel)
        SND_fn_vDisplayErrorFormat(8, "SetNextTransition fails, next resource 0x%x does not have the same Multitrack "
                                   "Channel than the current one.", next->ul_EditorId);
    // Switched before the load test, so the following call compares MultiTrack channels with this
    // part.
    handle->p_Res = next;
    if (!IsResourceLoaded(next))
    {
        SND_fn_vDisplayErrorFormat(8, "SetNextTransition fails, next resource 0x%x is not loaded.", next->ul_EditorId);
        return 0;
    }
    return QueueThemePartTool(handle->l_Voice, next);
}

int32_t SetTransitionParameters(SND_tdhPlayHandle handle, const SndPar* par)
{
    if (!Usable(handle)) return 0;
    // Transition parts are all sound manager types, so these functions call the voice tools
    // directly instead of looking up operations by type.
    const int32_t alive = handle->ul_Active && par ? SetVoiceParametersTool(handle->l_Voice, par, nullptr) : 0;
    if (!alive) FreeHandle(handle);
    return alive;
}

void PauseTransition(SND_tdhPlayHandle handle)
{
    if (!TransitionLive(handle)) return;
    handle->ul_Paused = 1;
    PauseVoiceTool(handle->l_Voice);
}

void ResumeTransition(SND_tdhPlayHandle handle)
{
    if (!TransitionLive(handle)) return;
    handle->ul_Paused = 0;
    ResumeVoiceTool(handle->l_Voice);
}

void StopTransition(SND_tdhPlayHandle handle)
{
    if (!Usable(handle)) return;
    if (handle->ul_Active) StopVoiceTool(handle->l_Voice);
    FreeHandle(handle);
}

SndReal GetTransitionPosition(SND_tdhPlayHandle handle)
{
    return TransitionLive(handle) ? GetVoicePositionTool(handle->l_Voice) : SND_C_MinusOne;
}

int32_t GetTransitionVoice(SND_tdhPlayHandle handle)
{
    return TransitionLive(handle) ? handle->l_Voice : -1;
}

void SetTransitionTrackFade(SND_tdhPlayHandle handle, SndReal volume, SndReal duration, int32_t curve, int32_t track)
{
    // The channel comes from the handle's resource, which after SetNextTransition is the part
    // queued last.
    if (TransitionLive(handle) && handle->p_Res)
        SetThemeTrackFadeTool(handle->l_Voice, volume, duration, curve, track, handle->p_Res->ul_MttChannel);
}

int32_t GetResourceSubBlock(const uint8_t* record)
{
    // Reads words up to offset 124, so the full 128-byte record must be present.
    const uint32_t type = Word(record, 4);
    if (type == SND_C_ResSample || type == SND_C_ResMultiTrack)
    {
        // The word that marks streaming depends on the type: offset 36 for a sample, 44 for a
        // MultiTrack. For a sample, offset 44 instead selects kind 1 below.
        if ((type == SND_C_ResSample && Word(record, 36)) || (type == SND_C_ResMultiTrack && Word(record, 44)))
        {
            SND_fn_vDisplayError(24, "\nResource must not be streamed!\n");
            return -2;
        }
        if (type == SND_C_ResMultiTrack || Word(record, 44)) return 1;
        // Reached by samples whose word 44 is zero. With word 120 holding 2, a word 124 of 2 or 1
        // gives kind 2, while 3 gives kind 0.
        return (Word(record, 124) == Word(record, 120) || Word(record, 124) == 1) ? 2 : 0;
    }
    SND_fn_vDisplayError(24, "");
    return -2;
}
