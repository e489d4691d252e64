/*
 * Turns levels and gains into 16-bit stereo samples while data is pulled through a chain of nodes.
 * On each pull the volume node works out one level in decibels, hands it to its input with
 * SetVolume and then pulls that input. A panner in that place turns the level into its master
 * gain, pulls its own input into a work buffer and writes the stereo result. Fades count requested
 * frames, not clock time, so they stand still while nothing is pulled.
 */
#include "sound/SNDgain.h"

#include "sound/SNDmaths.h"

#include <cstring>

namespace
{
int16_t Saturate64(int64_t value)
{
    return int16_t(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}
}  // namespace

TPanner::~TPanner()
{
    SND_FreeWorkBuffer(&m_pWork, &m_ulWorkCapacity);
}

int32_t TPanner::Connect(SndNode* input)
{
    if (SndNode::Connect(input) != 0) return -1;
    // Taken once at connection; GetData relies on it for the buffer size and the sample positions.
    // Samples are 16-bit, so mono takes 2 bytes per frame and stereo 4.
    m_ulInChannels = input->Format().uw_Channels;
    m_ulInBytesPerFrame = m_ulInChannels * 2;
    return 0;
}

int32_t TPanner::Disconnect(SndNode* input)
{
    return SndNode::Disconnect(input);
}

bool TPanner::IsFormatCompatible(const SndFormat* f)
{
    return f && f->ul_Kind == m_stFormat.ul_Kind && f->ul_Rate == m_stFormat.ul_Rate &&
           (f->uw_Channels == 1 || f->uw_Channels == 2);
}

int32_t TPanner::SetFormat(const SndFormat* format)
{
    if (!SndNode::SetFormat(format)) return 0;
    m_ulOutBytesPerFrame = format->uw_Channels * 2u;
    return 1;
}

void TPanner::SetVolume(SndReal level)
{
    m_rMaster = DecibelToGain(level);
}

void TPanner::SetPosition(SndReal time)
{
    if (m_pInput) m_pInput->SetPosition(time);
}

SndReal TPanner::GetPosition()
{
    return m_pInput ? m_pInput->GetPosition() : SND_C_MinusOne;
}

void TPanner::SetGains(SndReal left, SndReal right)
{
    m_rLeft = left;
    m_rRight = right;
}

void TPanner::GetGains(SndReal* left, SndReal* right) const
{
    if (left) *left = m_rLeft;
    if (right) *right = m_rRight;
}

void TPanner::GetEffectiveGains(SndReal* left, SndReal* right) const
{
    if (left) *left = m_rEffectiveLeft;
    if (right) *right = m_rEffectiveRight;
}

int32_t TPanner::GetData(SndRequest* request, uint32_t* out, void* caller)
{
    *out = 0;
    // The state values double as pull codes, so a paused or finished node answers with its state
    // and no frames.
    if (m_ulState == SND_C_NodePaused || m_ulState == SND_C_NodeFinished) return int32_t(m_ulState);
    if (!m_pInput) return SND_C_PullError;
    const bool unit = m_rMaster == SND_C_RealOne;
    m_rEffectiveLeft = unit ? m_rLeft : SND_fn_rMulRealRealSnd(m_rMaster, m_rLeft);
    m_rEffectiveRight = unit ? m_rRight : SND_fn_rMulRealRealSnd(m_rMaster, m_rRight);
    // From 16.16 to 2.14 fixed point: a gain of 1.0 goes from 65,536 to 16,384.
    m_lGainLeft14 = m_rEffectiveLeft >> 2;
    m_lGainRight14 = m_rEffectiveRight >> 2;
    // Sized in the input's channels, not the output's: 512 mono frames need 1,024 bytes.
    if (!SND_GrowWorkBuffer(&m_pWork, &m_ulWorkCapacity, uint64_t(request->ul_Count) * m_ulInBytesPerFrame))
        return SND_C_PullError;
    SndRequest into = {request->ul_Count, m_pWork};
    uint32_t frames = 0;
    const int32_t code = m_pInput->GetData(&into, &frames, caller);
    // Frames that arrive together with the end are still mixed below; the next pull returns
    // finished.
    if (code == SND_C_PullEnd || code == SND_C_PullFinished) m_ulState = SND_C_NodeFinished;
    if (frames > request->ul_Count) frames = request->ul_Count;
    // The products in 64 bits: a gain of 4.0 or more (2.14 value 65,536 and
    // up) times a full-scale sample does not fit in 32.
    const int64_t gl = m_lGainLeft14, gr = m_lGainRight14;
    int16_t* o = request->p_Buffer;
    for (uint32_t f = 0; f < frames; ++f)
    {
        const int64_t l = m_pWork[size_t(f) * m_ulInChannels];
        // The last channel of the frame: the second sample for stereo, and for mono the same
        // sample as the left.
        const int64_t r = m_pWork[size_t(f) * m_ulInChannels + m_ulInChannels - 1];
        // A sample of 20,000 at gain 2.0 (32,768 in 2.14) gives 40,000, which is held at 32,767
        // instead of wrapping.
        o[2 * f] = Saturate64((l * gl) >> 14);
        o[2 * f + 1] = Saturate64((r * gr) >> 14);
    }
    *out = frames;
    return code;
}

int32_t TVolume::Connect(SndNode* input)
{
    if (SndNode::Connect(input) != 0) return -1;
    m_stFormat = input->Format();
    return 0;
}

int32_t TVolume::Disconnect(SndNode* input)
{
    return SndNode::Disconnect(input);
}

void TVolume::StartFade(SndReal duration, int32_t curve, SndReal target)
{
    // Drops a running fade too; the next pull uses the target directly.
    if (duration == 0)
    {
        m_ulFading = 0;
        m_rTarget = target;
        return;
    }
    m_lCurve = curve;
    m_rDuration = duration;
    // A fade that interrupts another starts from the level last applied, otherwise from the
    // settled target, so the level does not jump.
    if (!m_ulFading) m_rCurrent = m_rTarget;
    m_rStart = m_rCurrent;
    // Seconds in 16.16 times the rate: 0.5 s is 32,768, which at 44,100 Hz gives 22,050 frames.
    m_lFramesLeft = int32_t((int64_t(duration) * m_stFormat.ul_Rate) >> 16);
    m_rTarget = target;
    m_ulFading = 1;
}

void TVolume_StartFade(TVolume* node, SndReal duration, int32_t curve, SndReal target)
{
    if (node) node->StartFade(duration, curve, target);
}

SND_tdst_FadeState TVolume::GetFadeState() const
{
    return {m_lFramesLeft, m_rTarget, m_ulFading, m_rCurrent};
}

void TVolume::SetFadeState(const SND_tdst_FadeState& state)
{
    m_lFramesLeft = state.l_FramesLeft;
    m_rTarget = state.r_Target;
    m_ulFading = state.ul_Fading;
    m_rCurrent = state.r_Current;
}

int32_t TVolume::GetData(SndRequest* request, uint32_t* out, void* caller)
{
    *out = 0;
    if (m_ulState == SND_C_NodePaused || m_ulState == SND_C_NodeFinished) return int32_t(m_ulState);
    if (!m_pInput) return SND_C_PullError;
    SndReal level = m_rTarget;
    if (m_ulFading)
    {
        const int64_t total = (int64_t(m_rDuration) * m_stFormat.ul_Rate) >> 16;
        // With 22,050 frames in total and 11,025 left, progress is 65,536 - 32,768 = 32,768, or
        // 0.5. A fade shorter than one frame counts as complete, which also avoids dividing by
        // zero.
        const SndReal progress =
            total > 0 ? SndReal(SND_C_RealOne - (int64_t(m_lFramesLeft) << 16) / total) : SND_C_RealOne;
        level = FadeLevel(progress, m_lCurve, m_rStart, m_rTarget);
        m_rCurrent = level;
        // Counted down after the level is taken, so the whole pull uses the level of its first
        // frame and a fade moves in steps of one pull.
        m_lFramesLeft -= int32_t(request->ul_Count);
        if (m_lFramesLeft <= 0) m_ulFading = 0;
    }
    int64_t applied = int64_t(level) + m_rOffset;
    // The sum is made in 64 bits so that level plus offset cannot wrap before it is held at
    // silence.
    if (applied < SND_C_Silence) applied = SND_C_Silence;
    m_pInput->SetVolume(SndReal(applied));
    const int32_t code = m_pInput->GetData(request, out, caller);
    if (code == SND_C_PullEnd || code == SND_C_PullFinished) m_ulState = SND_C_NodeFinished;
    return code;
}
