/*
 * Plays resources back to back by moving them through three slots: p_CurrentRes sounds, p_Pending
 * follows it and p_Queued waits behind that. PVoice_Create starts the first one and registers
 * callbacks on the link, which then drives the voice: near end readies the pending resource, end
 * moves the slots up and connects the new part, stop empties everything. With no resource left the
 * voice goes idle but keeps its link, so queueing another starts it again. Play parameters are
 * kept in st_Par and given to each part that follows.
 */
#include "sound/SNDvoiceplayer.h"

#include "sound/SNDgain.h"
#include "sound/SNDlink.h"
#include "sound/SNDqueue.h"
#include "sound/SNDresource.h"

#include <new>

namespace
{
SND_tdpfn_VoiceHook s_NearEndHook = nullptr;
SND_tdpfn_VoiceHook s_AudibleEndHook = nullptr;

// The id travels as the pointer's value, not as an address, so a queued call refers to no voice
// memory when it runs.
void* IdArgument(uint32_t id)
{
    return reinterpret_cast<void*>(uintptr_t(id));
}

void LinkNearEnd(void* voice)
{
    static_cast<PVoice*>(voice)->OnNearEnd();
}

void LinkEnd(void* voice)
{
    static_cast<PVoice*>(voice)->OnEnd();
}

void LinkAudibleEnd(void* voice)
{
    static_cast<PVoice*>(voice)->OnAudibleEnd();
}

void LinkStopped(uint32_t, void* voice)
{
    static_cast<PVoice*>(voice)->OnStopped();
}
}  // namespace

void SND_SetVoiceNearEndHook(SND_tdpfn_VoiceHook hook)
{
    s_NearEndHook = hook;
}

void SND_SetVoiceAudibleEndHook(SND_tdpfn_VoiceHook hook)
{
    s_AudibleEndHook = hook;
}

int32_t PVoice_Create(PVoice** out, const SndFormat* format, SND_tdst_BinRes* res, SND_tdst_BinRes* next,
                      const SndPar* par, uint32_t id)
{
    if (!out || !format || !par) return -1;
    *out = nullptr;
    auto* v = new (std::nothrow) PVoice;
    if (!v) return -1;
    v->ul_Id = id;
    v->st_Format = *format;
    v->st_Par = *par;
    v->p_CurrentRes = res;
    // The link must exist first, as StartCurrent connects to it. A null res is allowed and makes
    // an idle voice. On failure the destructor frees whatever was made.
    if (TVoiceLink_Create(&v->p_Link, format, false) != 0 || (res && !v->StartCurrent()))
    {
        delete v;
        return -1;
    }
    v->p_Link->SetNearEndCallback(&LinkNearEnd, v);
    v->p_Link->SetEndCallback(&LinkEnd, v);
    v->p_Link->SetAudibleEndCallback(&LinkAudibleEnd, v);
    v->p_Link->SetStoppedCallback(&LinkStopped, v);
    // Only noted here; its sub-player is readied at the near end.
    v->p_Pending = next;
    *out = v;
    return 0;
}

void PVoice_Destroy(PVoice** voice)
{
    if (!voice || !*voice) return;
    delete *voice;
    *voice = nullptr;
}

PVoice::~PVoice()
{
    // The link goes first, since it is connected to the output of a sub-player deleted next.
    delete p_Link;
    delete p_Current;
    delete p_Next;
}

// A sub-player for the current resource, connected to the link.
bool PVoice::StartCurrent()
{
    const SND_tdst_SourceDescriptor d = SND_ResourceDescriptor(p_CurrentRes);
    if (SND_CreatePlayer(&p_Current, &d, &st_Format, p_CurrentRes, &st_Par) != 0) return false;
    if (p_Link->Connect(p_Current->Output()) == 0) return true;
    delete p_Current;
    p_Current = nullptr;
    return false;
}

void PVoice::Release()
{
    p_Link->Disconnect(nullptr);
    delete p_Current;
    delete p_Next;
    p_Current = p_Next = nullptr;
}

// Readies the pending resource: the current sub-player retargets when it
// is of the same type, else a next sub-player is made.
void PVoice::Prepare()
{
    // The p_Next test keeps a second call from overwriting, and so leaking, a sub-player already
    // made.
    if (!p_Pending || !p_Current || p_Next) return;
    const SND_tdst_SourceDescriptor d = SND_ResourceDescriptor(p_Pending);
    // When the current sub-player accepts, p_Next stays null, and that is how OnEnd knows to call
    // Switch instead of swapping players.
    if (p_CurrentRes && p_CurrentRes->ul_Type == p_Pending->ul_Type && p_Current->PrepareSwitch(&d, p_Pending))
        return;
    SND_CreatePlayer(&p_Next, &d, &st_Format, p_Pending, &st_Par);
}

void PVoice::QueueResource(SND_tdst_BinRes* res)
{
    if (!res) return;
    // The near end has passed for this part, so the new resource is readied here and not left for
    // the callback. Only one can wait behind it: queueing B, C and D now plays B then D, as D
    // replaces C.
    if (ul_NearEnd)
    {
        if (p_Pending)
            p_Queued = res;
        else
        {
            p_Pending = res;
            Prepare();
        }
        return;
    }
    if (!p_CurrentRes)
    {
        p_CurrentRes = res;
        if (!StartCurrent()) p_CurrentRes = nullptr;
        return;
    }
    p_Pending = res;
}

void PVoice::OnNearEnd()
{
    Prepare();
    // Sent once per part; OnEnd clears the mark for the next one.
    if (!ul_LoopSent && s_NearEndHook) SndManager_QueueCall(s_NearEndHook, IdArgument(ul_Id));
    ul_LoopSent = 1;
    ul_NearEnd = 1;
}

void PVoice::OnEnd()
{
    ul_NearEnd = 0;
    ul_LoopSent = 0;
    if (!p_Pending)
    {
        p_CurrentRes = nullptr;
        Release();
        return;
    }
    p_Link->Disconnect(nullptr);
    SND_tdst_BinRes* res = p_Pending;
    p_Pending = p_Queued;
    p_Queued = nullptr;
    bool switched = false;
    if (p_Next)
    {
        SND_tdst_FadeState fade = {};
        // A fade-out in progress must go on across the change of part, so its state and the Dolby
        // angle are taken over before the old sub-player is deleted.
        if (ul_FadingOut && p_Current && p_Current->GetFadeState(&fade)) p_Next->SetFadeState(fade);
        if (p_Current) p_Next->SetDolbyAngle(p_Current->GetDolbyAngle());
        delete p_Current;
        p_Current = p_Next;
        p_Next = nullptr;
        switched = true;
    }
    else if (p_Current)
    {
        const SND_tdst_SourceDescriptor d = SND_ResourceDescriptor(res);
        switched = p_Current->Switch(&d, res) != 0;
    }
    p_CurrentRes = res;
    if (!switched || p_Link->Connect(p_Current->Output()) != 0)
    {
        p_CurrentRes = nullptr;
        Release();
        return;
    }
    p_Link->m_ulState = SND_C_NodeRunning;
    // SetPlayParameters reaches only the current sub-player, so changes made after the next one
    // was readied are applied now.
    p_Current->SetPlayParameters(&st_Par);
}

void PVoice::OnStopped()
{
    Release();
    p_CurrentRes = p_Pending = p_Queued = nullptr;
    ul_FadingOut = ul_NearEnd = 0;
    // Called last, so the callback finds the slots empty and the sub-players gone.
    if (pfn_Done) pfn_Done(p_DoneContext);
}

void PVoice::OnAudibleEnd()
{
    if (s_AudibleEndHook) SndManager_QueueCall(s_AudibleEndHook, IdArgument(ul_Id));
}

void PVoice::FadeOutAndStop(SndReal duration, int32_t curve, SndReal target, SND_tdpfn_VoiceDone done,
                            void* context)
{
    pfn_Done = done;
    p_DoneContext = context;
    ul_FadingOut = 1;
    if (p_Current) p_Current->Fade(duration, curve, target);
    // The sub-player makes the fade heard, while the link counts the same duration and then stops
    // the voice.
    p_Link->StopAfter(duration, curve, target);
}

void PVoice::Fade(SndReal duration, int32_t curve, SndReal target)
{
    // This also stops the voice at the end of the fade, and its null callback replaces one given
    // earlier.
    FadeOutAndStop(duration, curve, target, nullptr, nullptr);
}

SndNode* PVoice::Output() const
{
    return p_Link;
}

void PVoice::SetPlayParameters(const SndPar* par)
{
    if (!par) return;
    // Stored even when idle, so that the next part starts with them.
    st_Par = *par;
    if (p_Current) p_Current->SetPlayParameters(&st_Par);
}

SndReal PVoice::GetPosition() const
{
    return p_Link->GetPosition();
}

bool PVoice::IsFinished() const
{
    return p_Link->IsFinished();
}

void PVoice::Pause()
{
    if (p_Current) p_Current->Pause();
    p_Link->Pause();
}

void PVoice::Resume()
{
    if (p_Current) p_Current->Resume();
    p_Link->Resume();
}

void PVoice::SetPosition(SndReal time)
{
    if (p_Current) p_Current->SetPosition(time);
}

void PVoice::SetParameter(SndReal value, SndReal duration, int32_t curve, int32_t track, uint32_t channel)
{
    if (p_Current) p_Current->SetParameter(value, duration, curve, track, channel);
}
