#pragma once
// The voice link: the output node of the players that chain parts (a
// looping sample's intro and loop, a voice's queue of resources). It pulls
// its input until the request is full, so that when the input ends and the
// end callback switches in the next part, the rest of the same buffer comes
// from the new part: no gap. It also follows the audible position: in
// normal mode a started part is heard only after the output latency, and an
// ended one keeps sounding for as long (the drain), after which the
// audible-end callback runs. Direct mode has no latency (position unknown).
//
// Callbacks run inside the pull (renderer tick, tool lock held); they may
// replace the link's input.

#include "sound/SNDnode.h"

#include <cstdint>

typedef void (*SND_tdpfn_LinkCallback)(void* context);
typedef void (*SND_tdpfn_LinkStopped)(uint32_t frames, void* context);

class TVoiceLink : public SndNode
{
public:
    /// Refused unless the input is PCM with the link's bits, channels, rate.
    int32_t Connect(SndNode* input) override;
    int32_t Disconnect(SndNode* input) override;
    /// 16 bits only.
    int32_t SetFormat(const SndFormat* format) override;
    /// -1.0 in direct mode, else the audible position.
    SndReal GetPosition() override;
    int32_t GetData(SndRequest* request, uint32_t* out, void* caller) override;
    /// Drops the input and runs again.
    void Reset() override;

    /// The stopped callback runs after duration (16.16 s) more frames.
    void StopAfter(SndReal duration, int32_t curve, SndReal target);
    void SetEndCallback(SND_tdpfn_LinkCallback f, void* c) { m_pfnEnd = f, m_pEnd = c; }
    void SetNearEndCallback(SND_tdpfn_LinkCallback f, void* c) { m_pfnNearEnd = f, m_pNearEnd = c; }
    void SetAudibleEndCallback(SND_tdpfn_LinkCallback f, void* c) { m_pfnAudibleEnd = f, m_pAudibleEnd = c; }
    void SetStoppedCallback(SND_tdpfn_LinkStopped f, void* c) { m_pfnStopped = f, m_pStopped = c; }
    SndNode* Input() const { return m_pInput; }

    uint32_t m_ulDirect = 0;
    SndReal m_rLatency = 0;  // the output latency when the link was made

private:
    uint32_t LatencyFrames() const;
    int32_t PullInput(SndRequest* request, uint32_t* delivered, void* caller);
    void CountPosition(uint32_t delivered, uint32_t asked);
    void CountStop(uint32_t asked);

    SND_tdpfn_LinkCallback m_pfnEnd = nullptr, m_pfnNearEnd = nullptr, m_pfnAudibleEnd = nullptr;
    void *m_pEnd = nullptr, *m_pNearEnd = nullptr, *m_pAudibleEnd = nullptr, *m_pStopped = nullptr;
    SND_tdpfn_LinkStopped m_pfnStopped = nullptr;
    uint32_t m_ulStopPending = 0;
    uint32_t m_ulStopFrames = 0;
    uint32_t m_ulStopCounted = 0;
    uint32_t m_ulInputEnded = 0;
    uint32_t m_ulDraining = 0;
    uint32_t m_ulNearEndInDrain = 0;
    int64_t m_llDrainLeft = 0;
    uint32_t m_ulBytesPerFrame = 4;
    uint64_t m_ullAudible = 0;
    int64_t m_llStartLeft = 0;
    uint32_t m_ulStartCounting = 1;
};

/// A link in format; direct mode has no latency. 0 with it, or -1.
int32_t TVoiceLink_Create(TVoiceLink** out, const SndFormat* format, bool direct);
/// How far the audible output lags the mixing now (16.16 s; 0 without renderer).
SndReal SND_GetOutputLatency();
