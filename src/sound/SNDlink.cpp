/*
 * Feeds one voice's samples to the output and tracks which of them have already been heard, which
 * lags what was pulled by the output latency. Each GetData pulls from the connected input, then
 * advances the audible position, then counts down a requested stop. When an input ends, a drain
 * lasting the latency keeps the old sound's position running while its successor is already being
 * pulled. Reset drops the input, so Connect has to come after it.
 */
#include "sound/SNDlink.h"

#include "sound/SNDrdprivate.h"

#include <new>

int32_t TVoiceLink_Create(TVoiceLink** out, const SndFormat* format, bool direct)
{
    if (!out) return -1;
    *out = nullptr;
    auto* link = new (std::nothrow) TVoiceLink;
    if (!link) return -1;
    link->m_ulDirect = direct ? 1 : 0;
    link->m_rLatency = SND_GetOutputLatency();
    if (!link->SetFormat(format))
    {
        delete link;
        return -1;
    }
    link->Reset();
    *out = link;
    return 0;
}

SndReal SND_GetOutputLatency()
{
    const RDSound3D* r = g_pRDSound3D;
    if (!r || r->ul_BytesPerSecond == 0 || r->l_Queued <= 0) return 0;
    // 16.16 seconds: 17640 bytes queued at 176400 bytes per second give 6553, about 0.1 s, which
    // LatencyFrames turns into 4409 frames at 44100 Hz.
    return SndReal((uint64_t(uint32_t(r->l_Queued)) << 16) / r->ul_BytesPerSecond);
}

uint32_t TVoiceLink::LatencyFrames() const
{
    if (m_ulDirect || m_rLatency <= 0) return 0;
    return uint32_t((uint64_t(uint32_t(m_rLatency)) * m_stFormat.ul_Rate) >> 16);
}

int32_t TVoiceLink::SetFormat(const SndFormat* format)
{
    if (!format || format->uw_Bits != 16 || !SndNode::SetFormat(format)) return 0;
    m_ulBytesPerFrame = format->uw_Channels * 2u;
    return 1;
}

int32_t TVoiceLink::Connect(SndNode* input)
{
    if (!input) return -1;
    const SndFormat& f = input->Format();
    // Samples are passed on unconverted, so the input must match the link's format exactly.
    if (f.ul_Kind != 1 || f.uw_Bits != m_stFormat.uw_Bits || f.uw_Channels != m_stFormat.uw_Channels ||
        f.ul_Rate != m_stFormat.ul_Rate)
        return -1;
    m_pInput = input;
    m_ulInputs = 1;
    m_llStartLeft = LatencyFrames();
    return 0;
}

int32_t TVoiceLink::Disconnect(SndNode* input)
{
    return SndNode::Disconnect(input);
}

void TVoiceLink::Reset()
{
    SndNode::Reset();
    SndNode::Disconnect(nullptr);
}

SndReal TVoiceLink::GetPosition()
{
    if (m_ulDirect || !m_stFormat.ul_Rate) return SND_C_MinusOne;
    return SndReal((m_ullAudible << 16) / m_stFormat.ul_Rate);
}

void TVoiceLink::StopAfter(SndReal duration, int32_t, SndReal)
{
    m_ulStopPending = 1;
    m_ulStopCounted = 0;
    m_ulStopFrames = duration > 0 ? uint32_t((uint64_t(uint32_t(duration)) * m_stFormat.ul_Rate) >> 16) : 0;
}

// Pulls until the request is full; an end lets the end callback switch the
// input, whose data then fills the rest of the buffer.
int32_t TVoiceLink::PullInput(SndRequest* request, uint32_t* delivered, void* caller)
{
    int32_t last = m_ulDraining ? SND_C_PullStarving : SND_C_PullData;
    while (!m_ulInputEnded && m_pInput)
    {
        const uint32_t channels = m_stFormat.uw_Channels;
        // Counts are in frames but the buffer is indexed in samples: after 100 stereo frames the
        // next part starts at sample 200.
        SndRequest part = {request->ul_Count - *delivered, request->p_Buffer + size_t(*delivered) * channels};
        uint32_t got = 0;
        last = m_pInput->GetData(&part, &got, caller);
        *delivered += got < part.ul_Count ? got : part.ul_Count;
        // An input finishing during a drain leaves the state alone, since earlier frames are still
        // unheard; CountPosition sets it once the drain runs out.
        if (last == SND_C_PullFinished)
        {
            m_ulInputEnded = 1;
            if (!m_ulDraining) m_ulState = SND_C_NodeFinished;
            else last = SND_C_PullStarving;
        }
        else if (last == SND_C_PullEnd || last == SND_C_PullSilentEnd)
        {
            // The callback may replace m_pInput, which the loop reads again on its next turn.
            if (m_pfnEnd) m_pfnEnd(m_pEnd);
            m_ulDraining = 1;
            m_llDrainLeft = LatencyFrames();
        }
        else if (last == SND_C_PullNearEnd || last == SND_C_PullSilentNearEnd)
        {
            // This near end belongs to the next sound, so its callback waits until the previous
            // one has been heard out.
            if (m_ulDraining && !m_ulDirect)
            {
                m_ulNearEndInDrain = 1;
                last = SND_C_PullData;
            }
            else
            {
                if (m_ulDirect) m_ulDraining = 0;
                if (m_pfnNearEnd) m_pfnNearEnd(m_pNearEnd);
            }
        }
        if (last == SND_C_PullError || last == SND_C_PullStarving || *delivered >= request->ul_Count) break;
    }
    return last;
}

void TVoiceLink::CountPosition(uint32_t delivered, uint32_t asked)
{
    if (m_ulStartCounting)
    {
        // With 4409 frames of latency and blocks of 1024, the fifth block leaves -711, so 711
        // frames are audible.
        m_llStartLeft -= delivered;
        if (m_llStartLeft > 0) return;
        m_ulStartCounting = 0;
        m_ullAudible = uint64_t(-m_llStartLeft);
        return;
    }
    if (!m_ulDraining)
    {
        m_ullAudible += delivered;
        return;
    }
    // A drain counts frames asked for, not delivered, because the output plays on even when the
    // input gives less.
    m_llDrainLeft -= asked;
    if (m_llDrainLeft > 0)
    {
        m_ullAudible += asked;
        return;
    }
    if (m_pfnAudibleEnd) m_pfnAudibleEnd(m_pAudibleEnd);
    if (m_ulNearEndInDrain && m_pfnNearEnd) m_pfnNearEnd(m_pNearEnd);
    m_ulNearEndInDrain = 0;
    if (m_ulInputEnded || !m_pInput) m_ulState = SND_C_NodeFinished;
    m_ulDraining = 0;
    // The overshoot is already part of the new sound, so the position restarts from it.
    m_ullAudible = uint64_t(-m_llDrainLeft);
}

void TVoiceLink::CountStop(uint32_t asked)
{
    if (!m_ulStopPending) return;
    m_ulStopCounted += asked;
    // Without an input the stop completes at once, whatever time remains.
    if (m_ulStopCounted < m_ulStopFrames && m_pInput) return;
    if (m_pfnStopped) m_pfnStopped(m_ulStopFrames, m_pStopped);
    m_ulStopPending = m_ulDraining = m_ulInputEnded = 0;
    m_ullAudible = 0;
    m_llStartLeft = LatencyFrames();
    m_ulStartCounting = 1;
}

int32_t TVoiceLink::GetData(SndRequest* request, uint32_t* out, void* caller)
{
    *out = 0;
    if (m_ulState == SND_C_NodeFinished || m_ulState == SND_C_NodePaused) return int32_t(m_ulState);
    uint32_t delivered = 0;
    const int32_t result = PullInput(request, &delivered, caller);
    CountPosition(delivered, request->ul_Count);
    *out = delivered;
    // Must come last: it rewinds the position and reloads the start latency, which this block's
    // frames would otherwise reduce.
    CountStop(request->ul_Count);
    return result;
}
