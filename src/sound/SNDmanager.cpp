/*
 * Plays resources by voice number on one of two paths. Software-mixed ones get a player or a
 * silence node connected to the mixer, whose output the renderer pulls through the resampler. The
 * rest go to the voice budget, which reaches the renderer or a resource's own budget through the
 * table of Dispatch functions below. A voice number is an index into a table whose freed places
 * are used again, so a number is good only until an update or poll returns 0 or the voice is
 * stopped. Finished voices are freed by those calls, not by themselves.
 */
#include "sound/SNDmanager.h"

#include "sound/SNDconvert.h"
#include "sound/SNDerror.h"
#include "sound/SNDmemory.h"
#include "sound/SNDmixer.h"
#include "sound/SNDplayer.h"
#include "sound/SNDqueue.h"
#include "sound/SNDrdprivate.h"
#include "sound/SNDresampler.h"
#include "sound/SNDresource.h"
#include "sound/SNDsource.h"
#include "sound/SNDstreamsample.h"
#include "sound/SNDvoiceplayer.h"

#include <cstdint>
#include <new>

namespace
{
// Where a renderer voice lives: the resource's own budget or the renderer.
struct DispatchHandle
{
    // Decides which of the next two fields is valid: nonzero means p_Inner, zero means l_Inner.
    uint32_t ul_Own;
    int32_t l_Inner;  // renderer voice (not own)
    SndBudgetVoice* p_Inner;
    // Kept because the own budget is reached through the resource on each later call, so the
    // resource must outlive the handle.
    SND_tdst_BinRes* p_Res;
};

// Freed places stay as null, since erasing one would shift the handles behind it.
std::vector<DispatchHandle*> s_Dispatch;  // the handle is the index
bool s_NoMicroWarned = false;

// Gives null for a negative, too large or already freed handle, which lets the functions below
// take a stale handle without harm.
DispatchHandle* Dispatch(int32_t handle)
{
    return handle >= 0 && size_t(handle) < s_Dispatch.size() ? s_Dispatch[size_t(handle)] : nullptr;
}

// The handle must have passed Dispatch first: the index is not checked here.
void FreeDispatch(int32_t handle)
{
    delete s_Dispatch[size_t(handle)];
    s_Dispatch[size_t(handle)] = nullptr;
}

// Starts the voice in the resource's own budget when it has a voice limit and such a budget,
// otherwise straight in the renderer. The result is the lowest free index, or -1 with nothing left
// allocated.
int32_t DispatchPlay(SND_tdst_BinRes* res, const SndPar* par, int32_t priority)
{
    auto* d = new (std::nothrow) DispatchHandle{res->l_VoiceLimit != -1 && res->p_OwnBudget, -1, nullptr, res};
    if (!d) return -1;
    if (d->ul_Own)
        d->p_Inner = res->p_OwnBudget->AddVoice(res, par, priority);
    else
        d->l_Inner = RDSound3D_PlayVoice(res, par, priority);
    // Each path has its own sign of failure: a null pointer from the budget, -1 from the renderer.
    if (d->ul_Own ? !d->p_Inner : d->l_Inner == -1) return delete d, -1;
    for (size_t i = 0; i < s_Dispatch.size(); ++i)
        if (!s_Dispatch[i]) return s_Dispatch[i] = d, int32_t(i);
    s_Dispatch.push_back(d);
    return int32_t(s_Dispatch.size() - 1);
}

// A 0 from the inner voice means that it has ended, so the handle is freed here and the caller
// must drop it. DispatchPoll keeps the same rule.
int32_t DispatchUpdate(int32_t handle, const SndPar* par)
{
    DispatchHandle* d = Dispatch(handle);
    if (!d) return 0;
    const int32_t alive = d->ul_Own ? d->p_Res->p_OwnBudget->UpdateVoice(d->p_Inner, par)
                                    : RDSound3D_UpdateVoice(d->l_Inner, par);
    if (!alive) FreeDispatch(handle);
    return alive;
}

void DispatchPause(int32_t handle)
{
    if (DispatchHandle* d = Dispatch(handle))
        d->ul_Own ? d->p_Res->p_OwnBudget->PauseVoice(d->p_Inner) : RDSound3D_PauseVoice(d->l_Inner);
}

int32_t DispatchResume(int32_t handle)
{
    DispatchHandle* d = Dispatch(handle);
    if (!d) return -1;
    return d->ul_Own ? d->p_Res->p_OwnBudget->ResumeVoice(d->p_Inner) : RDSound3D_ResumeVoice(d->l_Inner);
}

// The inner voice is stopped before the handle goes, because the handle holds the only record of
// where that voice lives.
void DispatchStop(int32_t handle)
{
    DispatchHandle* d = Dispatch(handle);
    if (!d) return;
    d->ul_Own ? d->p_Res->p_OwnBudget->StopVoice(d->p_Inner) : RDSound3D_StopVoice(d->l_Inner);
    FreeDispatch(handle);
}

SndReal DispatchPosition(int32_t handle)
{
    DispatchHandle* d = Dispatch(handle);
    if (!d) return SND_C_MinusOne;
    return d->ul_Own ? d->p_Res->p_OwnBudget->GetVoicePosition(d->p_Inner) : RDSound3D_GetVoicePosition(d->l_Inner);
}

int32_t DispatchPoll(int32_t handle)
{
    DispatchHandle* d = Dispatch(handle);
    if (!d) return 0;
    const int32_t alive = d->ul_Own ? d->p_Res->p_OwnBudget->PollVoice(d->p_Inner) : RDSound3D_PollVoice(d->l_Inner);
    if (!alive) FreeDispatch(handle);
    return alive;
}

// MultiTracks keep their loop setting in another field than the other types. The result is made 0
// or 1.
int32_t Loops(const SND_tdst_BinRes* res)
{
    return int32_t(res->ul_Type == SND_C_ResMultiTrack ? res->ul_Loop != 0 : res->ul_LoopFlag != 0);
}

// Init copies this table into m_stOps and hands its address to the budget, so the copy has to live
// as long as the manager.
const SndVoiceOps kDispatchOps = {&DispatchPlay, &DispatchUpdate,   &DispatchPause, &DispatchResume, &DispatchStop,
                                  &DispatchPosition, &DispatchPoll, nullptr,        &Loops};

// Only a sample without ul_NoOwnBuffers goes to the renderer as a voice; every other type is mixed
// here.
bool SoftwareMixed(const SND_tdst_BinRes* res)
{
    return res->ul_Type != SND_C_ResSample || res->ul_NoOwnBuffers;
}
}  // namespace

SndManager::~SndManager()
{
    // Voices go first, while the mixer and the budget they are released from still exist.
    for (size_t i = 0; i < m_Voices.size(); ++i)
        if (m_Voices[i]) StopVoice(int32_t(i));
    // The renderer pulls from the resampler and the resampler from the mixer, so the link is cut
    // before either is deleted.
    if (m_pRenderer) RDSound3D_Disconnect(m_pRenderer);
    delete m_pMixer;
    delete m_pResampler;
    RDSound3D_Destroy(m_pRenderer);
}

// A renderer that already exists is taken over, otherwise one is made from format. The format is
// read without a null check; SndManager_Create makes that check.
int32_t SndManager::Init(const SndFormat* format, const SND_tdst_InitParameters* parameters)
{
    if (!parameters) return -1;
    m_pRenderer = g_pRDSound3D;
    if (!m_pRenderer && RDSound3D_CreateOnDevice(format, &m_pRenderer) != 0) return -1;
    const uint32_t total = RDSound3D_GetAudibleVoices();
    // A count of zero is only reported, and the set-up goes on with it.
    if (total == 0) SND_fn_vDisplayError(8, "Number of voices is set to \"0\" in your .ini file!");
    m_stOps = kDispatchOps;
    m_stFormat = *format;
    // The steps run left to right and stop at the first failure. The undo below can serve all of
    // them because the members start as null and deleting null does nothing.
    if (!m_Budget.Init(&m_stOps, total, &total, 1) || TResampler_CreateWithFormat(&m_pResampler, format) != 0 ||
        TMixer_Create(&m_pMixer, format) != 0 || RDSound3D_Connect(m_pRenderer, m_pResampler) != 0 ||
        m_pResampler->Connect(m_pMixer) != 0)
    {
        // Pointers are cleared after the undo because the destructor still runs on a manager whose
        // Init failed.
        RDSound3D_Disconnect(m_pRenderer);
        delete m_pMixer;
        delete m_pResampler;
        m_pMixer = nullptr;
        m_pResampler = nullptr;
        RDSound3D_Destroy(m_pRenderer);
        m_pRenderer = nullptr;
        return -1;
    }
    FollowRendererMode();
    return 0;
}

// A mode other than 1 or 3 is recorded as mode 1 with kind 0, and the false result tells
// SetOutputMode that the renderer's mode was not a known one.
bool SndManager::FollowRendererMode()
{
    const uint32_t mode = RDSound3D_GetOutputMode(m_pRenderer);
    const bool known = mode == 1 || mode == 3;
    m_ulOutputMode = known ? mode : 1;
    m_ulSpatialKind = mode == 3 ? 2 : 0;
    return known;
}

int32_t SndManager::SetOutputMode(uint32_t mode)
{
    // A refusal by the renderer leaves the manager's fields as they were.
    if (!RDSound3D_SetOutputMode(m_pRenderer, mode)) return 0;
    const bool known = FollowRendererMode();
    m_ulRequestedMode = mode;
    return known ? 1 : 0;
}

void SndManager::SetLayerParam(SndReal value, SndReal, int32_t index)
{
    // Layer curves read parameters 0..31; the cap keeps a wild index from
    // growing the table without bound.
    constexpr int32_t kMaxLayerParams = 4096;
    if (index < 0 || index >= kMaxLayerParams) return;
    // Growing fills the gap with zeros: index 5 on an empty table makes six entries, of which the
    // first five read as 0.
    if (size_t(index) >= m_LayerParams.size()) m_LayerParams.resize(size_t(index) + 1, 0);
    m_LayerParams[size_t(index)] = value;
}

SndReal SndManager::GetLayerParam(int32_t index) const
{
    return index >= 0 && size_t(index) < m_LayerParams.size() ? m_LayerParams[size_t(index)] : 0;
}

void SndManager::SetNotifyCallbacks(void (*end)(void*), void (*loop)(void*))
{
    SND_SetVoiceAudibleEndHook(end);
    SND_SetVoiceNearEndHook(loop);
}

SndManagerVoice* SndManager::Find(int32_t voice) const
{
    return voice >= 0 && size_t(voice) < m_Voices.size() ? m_Voices[size_t(voice)] : nullptr;
}

// Frees the manager's side of a voice and opens its number for reuse. The budget's voice is not
// touched, so StopVoice must release that one first. The number must be one that Find accepts.
void SndManager::Remove(int32_t voice)
{
    SndManagerVoice* v = m_Voices[size_t(voice)];
    // The voice number itself is the context of the queued calls. They are cancelled before the
    // number can pass to a new voice.
    if (v->ul_Theme) SndManager_CancelQueuedCalls(reinterpret_cast<void*>(uintptr_t(voice)));
    // The mixer must let go of the output before the player or node that owns it is deleted. A
    // theme voice that failed before being connected still has key -1 and skips this.
    if (v->Software() && v->l_MixerKey != -1) m_pMixer->DisconnectKey(uint32_t(v->l_MixerKey));
    delete v->p_Player;
    delete v->p_Silence;
    delete v;
    m_Voices[size_t(voice)] = nullptr;
}

uint32_t SndManager::VoiceCount() const
{
    uint32_t count = 0;
    for (const SndManagerVoice* v : m_Voices) count += v != nullptr;
    return count;
}

int32_t SndManager::PlayResource(SND_tdst_BinRes* res, const SndPar* par, int32_t priority)
{
    if (!res || !par) return -1;
    // The warning is given once per run, not once per manager, as the flag is a file-level static.
    if (!(par->ul_Flags & SND_C_SndParNotPositional) && SND_GetMicrophoneCount() == 0 && !s_NoMicroWarned)
    {
        s_NoMicroWarned = true;
        SND_fn_vDisplayError(8, "You are playing a 3D sound and there is no micro");
    }
    // Software voices do not count against the budget, and the priority has no effect on them.
    if (SoftwareMixed(res)) return PlaySoftware(res, par);
    SndBudgetVoice* inner = m_Budget.AddVoice(res, par, priority);
    if (!inner) return -1;
    auto* v = new (std::nothrow) SndManagerVoice{uint32_t(Loops(res)), 0, inner};
    if (!v)
    {
        SND_fn_vDisplayError(10, "Out of Memory!");
        // Without a wrapper nobody could stop the budget's voice later, so it is stopped at once.
        m_Budget.StopVoice(inner);
        return -1;
    }
    return Store(v);
}

// Takes ownership of v and returns the lowest free number, growing the table only when no place is
// empty.
int32_t SndManager::Store(SndManagerVoice* v)
{
    for (size_t i = 0; i < m_Voices.size(); ++i)
        if (!m_Voices[i]) return m_Voices[i] = v, int32_t(i);
    m_Voices.push_back(v);
    return int32_t(m_Voices.size() - 1);
}

// Valid only when Software() is true: a renderer voice has neither pointer, and p_Silence would be
// read as null.
bool SndManagerVoice::Finished() const
{
    return p_Player ? p_Player->IsFinished() : p_Silence->IsFinished();
}

int32_t SndManager::PlaySilence(SND_tdst_BinRes* res)
{
    const uint64_t duration = uint64_t(res->r_Duration > 0 ? res->r_Duration : 0);
    // The duration is 16.16 seconds, so 1.5 s (98304) at 48000 Hz gives 98304 * 48000 >> 16 =
    // 72000 frames. That product no longer fits 32 bits, hence the 64-bit duration. A negative
    // duration was turned into 0 above.
    SSilence* node = SSilence_Create(&m_stFormat, uint32_t((duration * m_stFormat.ul_Rate) >> 16));
    const int32_t key = node ? m_pMixer->ConnectInput(node) : -1;
    auto* v = key == -1 ? nullptr : new (std::nothrow) SndManagerVoice{0, 1, nullptr, nullptr, key, node};
    if (!v)
    {
        // A valid key means that the mixer holds the node, so it is disconnected before the
        // delete.
        if (key != -1) m_pMixer->DisconnectKey(uint32_t(key));
        delete node;
        return -1;
    }
    return Store(v);
}

int32_t SndManager::PlaySoftware(SND_tdst_BinRes* res, const SndPar* par)
{
    if (res->ul_Type == SND_C_ResSilence) return PlaySilence(res);
    PPlayer* player = nullptr;
    // Non-looping MultiTracks are taken here, so a MultiTrack reaching the later branches is a
    // looping one and shares the looping player with looping samples.
    if (res->ul_Type == SND_C_ResMultiTrack && !res->ul_Loop)
    {
        const SND_tdst_SourceDescriptor descriptor = SND_ResourceDescriptor(res);
        if (SND_CreatePlayer(&player, &descriptor, &m_stFormat, res, par) != 0) return -1;
    }
    else if (res->ul_Type != SND_C_ResSample && res->ul_Type != SND_C_ResMultiTrack)
        return -1;
    else if (res->ul_Type == SND_C_ResMultiTrack || res->ul_LoopFlag)
    {
        PStreamSample* looping = nullptr;
        if (PStreamSample_Create(&looping, res, &m_stFormat, par) != 0) return -1;
        player = looping;
    }
    else
    {
        PSample* sample = nullptr;
        if (PSample_Create(&sample, res, &m_stFormat, par) != 0) return -1;
        player = sample;
    }
    const int32_t key = m_pMixer->ConnectInput(player->Output());
    auto* v = key == -1 ? nullptr : new (std::nothrow) SndManagerVoice{uint32_t(Loops(res)), 1, nullptr, player, key};
    if (!v)
    {
        if (key != -1) m_pMixer->DisconnectKey(uint32_t(key));
        delete player;
        return -1;
    }
    return Store(v);
}

// Returns 0 once the voice is over and frees it in the same call, after which the number may
// belong to another sound. A null par also gives 0 but leaves the voice alone.
int32_t SndManager::UpdateVoice(int32_t voice, const SndPar* par)
{
    SndManagerVoice* v = Find(voice);
    if (!v || !par) return 0;
    if (v->Software() && !v->Finished())
    {
        if (v->p_Player) v->p_Player->SetPlayParameters(par);
        return 1;
    }
    if (!v->Software() && m_Budget.UpdateVoice(v->p_BudgetVoice, par)) return 1;
    Remove(voice);
    return 0;
}

int32_t SndManager::PollVoice(int32_t voice)
{
    SndManagerVoice* v = Find(voice);
    if (!v) return 0;
    if (v->Software() ? !v->Finished() : m_Budget.PollVoice(v->p_BudgetVoice)) return 1;
    Remove(voice);
    return 0;
}

void SndManager::StopVoice(int32_t voice)
{
    SndManagerVoice* v = Find(voice);
    if (!v) return;
    // Remove knows nothing of the budget, so the budget's voice has to be given back here.
    if (!v->Software()) m_Budget.StopVoice(v->p_BudgetVoice);
    Remove(voice);
}

void SndManager::PauseVoice(int32_t voice)
{
    SndManagerVoice* v = Find(voice);
    if (v && v->p_Player) v->p_Player->Pause();
    if (v && v->p_Silence) v->p_Silence->Pause();
    if (v && !v->Software()) m_Budget.PauseVoice(v->p_BudgetVoice);
}

int32_t SndManager::ResumeVoice(int32_t voice)
{
    SndManagerVoice* v = Find(voice);
    if (v && v->p_Player) return v->p_Player->Resume(), 1;
    if (v && v->p_Silence) return v->p_Silence->Resume(), 1;
    return v ? m_Budget.ResumeVoice(v->p_BudgetVoice) : -1;
}

SndReal SndManager::GetVoicePosition(int32_t voice)
{
    SndManagerVoice* v = Find(voice);
    if (v && v->p_Player) return v->p_Player->GetPosition();
    if (v && v->p_Silence) return v->p_Silence->GetPosition();
    return v ? m_Budget.GetVoicePosition(v->p_BudgetVoice) : SND_C_MinusOne;
}

// Clears the pointer without freeing it, so it is meant for a new table; one that holds values
// goes through SndManager_FreeChannelValues.
void SndManager_InitChannelValues(SndMttChannel* channel)
{
    if (!channel) return;
    channel->p_Values = nullptr;
    channel->ul_Count = 0;
}

void SndManager_FreeChannelValues(SndMttChannel* channel)
{
    if (!channel) return;
    SND_fn_vFreeSnd(channel->p_Values);
    channel->p_Values = nullptr;
    channel->ul_Count = 0;
}

void SndManager::SetVoiceParameter(SndReal value, SndReal duration, int32_t curve, int32_t track, uint32_t channel)
{
    auto* c = static_cast<SndMttChannel*>(FindMttChannel(channel));
    // The upper bound keeps the table at 65536 values or fewer.
    if (c && track >= 0 && track < 0x10000)
    {
        const uint32_t need = uint32_t(track) + 1;
        if (need > c->ul_Count)
        {
            auto* grown = static_cast<SndReal*>(SND_fn_pvReAllocSnd(c->p_Values, need * uint32_t(sizeof(SndReal))));
            if (grown)
            {
                // Only the new part is zeroed. With 2 values and track 5, entries 2 to 5 become 0
                // and the old two are kept.
                for (uint32_t i = c->ul_Count; i < need; ++i) grown[i] = 0;
                c->p_Values = grown;
                c->ul_Count = need;
            }
        }
        // If the growth failed, the old table and count still stand and this test skips the store.
        // The players below get the value either way.
        if (uint32_t(track) < c->ul_Count) c->p_Values[track] = value;
    }
    for (SndManagerVoice* v : m_Voices)
        if (v && v->p_Player) v->p_Player->SetParameter(value, duration, curve, track, channel);
}

void SndManager::SendVoiceCommand(const int32_t (&values)[5])
{
    for (SndManagerVoice* v : m_Voices)
        if (v && v->p_Player) v->p_Player->SendCommand(values);
}

namespace
{
// A theme part must be mixed in software: message and false otherwise.
bool ThemePartUsable(const SND_tdst_BinRes* res, bool alternative)
{
    // A null resource passes, because the alternative of a theme part is optional.
    if (!res || !(res->ul_Type == SND_C_ResSample && !res->ul_NoOwnBuffers)) return true;
    SND_fn_vDisplayErrorFormat(32,
                               alternative ? "Theme only support resource part using tool software mixing, hardware "
                                             "resources are not supported. (resource %d from the group %d)"
                                           : "Theme only support resource part using tool software mixing, hardware "
                                             "resources are not supported.(resource %d from the group %d)",
                               int(res->ul_EditorId & 0xFFFF), int(res->ul_EditorId >> 16));
    return false;
}
}  // namespace

int32_t SndManager::PlayThemePart(SND_tdst_BinRes* res, SND_tdst_BinRes* alternative, const SndPar* par, int32_t,
                                  SndReal offset)
{
    if (!res || !par || !ThemePartUsable(res, false) || !ThemePartUsable(alternative, true)) return -1;
    auto* v = new (std::nothrow) SndManagerVoice{0, 1, nullptr};
    if (!v)
    {
        SND_fn_vDisplayError(10, "Out of Memory!");
        return -1;
    }
    v->ul_Theme = 1;
    // The voice gets its number before its player exists, because PVoice_Create is given that
    // number. From here on each failure goes through Remove, which copes with a missing player and
    // key.
    const int32_t voice = Store(v);
    PVoice* player = nullptr;
    if (PVoice_Create(&player, &m_stFormat, res, alternative, par, uint32_t(voice)) != 0)
        return Remove(voice), -1;
    v->p_Player = player;
    // The position is set before the mixer can pull from the player, so no sound from the start of
    // the part slips out.
    if (offset > 0) player->SetPosition(offset);
    v->l_MixerKey = m_pMixer->ConnectInput(player->Output());
    if (v->l_MixerKey == -1) return Remove(voice), -1;
    return voice;
}

int32_t SndManager::QueueThemePart(int32_t voice, SND_tdst_BinRes* res)
{
    SndManagerVoice* v = Find(voice);
    if (!v || !v->ul_Theme || !v->p_Player || !res) return 0;
    if (!ThemePartUsable(res, false)) return 0;
    // The cast holds because ul_Theme is set only in PlayThemePart, where the player is a PVoice.
    static_cast<PVoice*>(v->p_Player)->QueueResource(res);
    return 1;
}

void SndManager::SetThemeTrackFade(int32_t voice, SndReal volume, SndReal duration, int32_t curve, int32_t track,
                                   uint32_t channel)
{
    SndManagerVoice* v = Find(voice);
    if (v && v->ul_Theme && v->p_Player) v->p_Player->SetParameter(volume, duration, curve, track, channel);
}

void SndManager::Update()
{
    // Rebalancing comes first, so that the tick works with the voices just chosen.
    m_Budget.Rebalance();
    RDSound3D_Tick(m_pRenderer);
}

int32_t SndManager::ReinitVoices()
{
    const uint32_t total = RDSound3D_GetAudibleVoices();
    if (total == 0) SND_fn_vDisplayError(8, "Number of voices is set to \"0\" in your .ini file!");
    // If the budget refuses the new count, the streams are left as they are.
    if (!m_Budget.SetGroups(total, &total, 1)) return 0;
    // The streams start again with the project's stream limit. The output's
    // own re-initialisation after a mode change has nothing to redo.
    return SND_InitStreaming() ? 1 : 0;
}

int32_t SndManager_Create(SndManager** holder, const SndFormat* format, const SND_tdst_InitParameters* parameters)
{
    if (!holder || !format) return -1;
    auto* manager = new (std::nothrow) SndManager;
    if (!manager) return -1;
    if (manager->Init(format, parameters) != 0)
    {
        // The destructor copes with a manager that is only partly set up, and the holder is left
        // unchanged.
        delete manager;
        return -1;
    }
    *holder = manager;
    return 0;
}

void SndManager_Destroy(SndManager** holder)
{
    if (!holder || !*holder) return;
    delete *holder;
    *holder = nullptr;
}
