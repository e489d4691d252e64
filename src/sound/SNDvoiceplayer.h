#pragma once
// The voice player: plays resources one after the other without a gap
// through one voice link, which stays connected to the mixer for the
// voice's whole life. A resource queued before the current one's near end
// waits as pending; past the near end it is readied at once (the same kind
// of sub-player retargets its source, another kind is made beside it), so
// its data is ready when the current part ends inside a pull. The engine's
// loop (near end) and end (audible end) notifications are queued to the
// sound manager with the voice's id.

#include "sound/SNDplayer.h"

class TVoiceLink;

typedef void (*SND_tdpfn_VoiceHook)(void* voiceId);
typedef void (*SND_tdpfn_VoiceDone)(void* context);

class PVoice : public PPlayer
{
public:
    ~PVoice() override;
    SndNode* Output() const override;
    /// Stored, and passed to the sub-player.
    void SetPlayParameters(const SndPar* par) override;
    /// The link's audible position.
    SndReal GetPosition() const override;
    bool IsFinished() const override;
    void Pause() override;
    void Resume() override;
    void SetPosition(SndReal time) override;
    /// To the part that plays (a MultiTrack's track fade).
    void SetParameter(SndReal value, SndReal duration, int32_t curve, int32_t track, uint32_t channel) override;
    /// FadeOutAndStop without a callback.
    void Fade(SndReal duration, int32_t curve, SndReal target) override;

    void QueueResource(SND_tdst_BinRes* res);
    /// Fades the sub-player and stops after duration; then done(context).
    void FadeOutAndStop(SndReal duration, int32_t curve, SndReal target, SND_tdpfn_VoiceDone done, void* context);

    // Called by the link inside the pull.
    void OnNearEnd();
    void OnEnd();
    void OnStopped();
    void OnAudibleEnd();

    uint32_t ul_Id = 0;
    TVoiceLink* p_Link = nullptr;
    PPlayer* p_Current = nullptr;
    PPlayer* p_Next = nullptr;
    SND_tdst_BinRes* p_CurrentRes = nullptr;
    SND_tdst_BinRes* p_Pending = nullptr;
    SND_tdst_BinRes* p_Queued = nullptr;
    uint32_t ul_NearEnd = 0;
    uint32_t ul_LoopSent = 0;
    uint32_t ul_FadingOut = 0;
    SND_tdpfn_VoiceDone pfn_Done = nullptr;
    void* p_DoneContext = nullptr;
    SndPar st_Par = {};
    SndFormat st_Format = {0, 0, 0, 0};

    /// A sub-player for the current resource, connected to the link.
    bool StartCurrent();

private:
    void Prepare();
    void Release();
};

/// A voice in format playing res, then next (may be null); the voice id
/// goes to the notifications. 0 with it, or -1 (all undone).
int32_t PVoice_Create(PVoice** out, const SndFormat* format, SND_tdst_BinRes* res, SND_tdst_BinRes* next,
                      const SndPar* par, uint32_t id);
void PVoice_Destroy(PVoice** voice);
/// The engine-wide loop and end notifications (queued, argument the id).
void SND_SetVoiceNearEndHook(SND_tdpfn_VoiceHook hook);
void SND_SetVoiceAudibleEndHook(SND_tdpfn_VoiceHook hook);
