/*
 * Converts 16-bit sound from the input's rate to the node's own by stepping through input frames
 * in 4.12 fixed point. Connect derives the ratio from both formats, so the node's format must be
 * set first; SetDynamicPitch then scales the step. Each GetData pulls a work block, puts the
 * history frames before it and picks a resampling path. The phase and the history carry the
 * position from one pull to the next, so the output joins without a break.
 */
#include "sound/SNDresampler.h"

#include "sound/SNDerror.h"

#include <cmath>
#include <cstring>
#include <new>

int32_t TResampler_Create(TResampler** out)
{
    *out = new (std::nothrow) TResampler;
    return *out ? 0 : -1;
}

int32_t TResampler_CreateWithFormat(TResampler** out, const SndFormat* format)
{
    if (TResampler_Create(out) != 0) return -1;
    // SetFormat answers 1 for success, whereas the create functions and Connect answer 0.
    if ((*out)->SetFormat(format)) return 0;
    delete *out;
    *out = nullptr;
    return -1;
}

TResamplerBase::~TResamplerBase()
{
    SND_FreeWorkBuffer(&m_pWork, &m_ulWorkCapacity);
}

bool TResamplerBase::IsFormatCompatible(const SndFormat* f)
{
    return f && f->ul_Kind == m_stFormat.ul_Kind && f->uw_Bits == m_stFormat.uw_Bits &&
           f->uw_Channels == m_stFormat.uw_Channels;
}

// The base node must accept the format before the frame size is taken from it, so a refusal leaves
// the channel count and frame size as they were.
int32_t TResamplerBase::SetFormat(const SndFormat* format)
{
    if (!format || format->uw_Bits != 16 || !SndNode::SetFormat(format)) return 0;
    m_ulChannels = format->uw_Channels;
    m_ulBytesPerFrame = m_ulChannels * 2;
    return 1;
}

// Takes one input only, and a rate of 0 is refused because it divides the ratio.
int32_t TResamplerBase::Connect(SndNode* input)
{
    if (!input || m_ulInputs || !IsFormatCompatible(&input->Format()) || m_stFormat.ul_Rate == 0) return -1;
    m_pInput = input;
    m_ulInputs = 1;
    // The ratio is 16.16: 22050 Hz into 44100 Hz gives 0x8000, and at pitch 1.0 a step of 2048,
    // half an input frame per output frame.
    m_ulRatio = uint32_t((uint64_t(input->Format().ul_Rate) << 16) / m_stFormat.ul_Rate);
    m_ulSimpleRatio = (m_ulRatio == 0x4000 || m_ulRatio == 0x8000 || (m_ulRatio & 0xFFFF) == 0) ? 1 : 0;
    m_ulStep = uint32_t((uint64_t(m_ulDynamicPitch) * m_ulRatio) >> 16);
    // Without history the first block starts at its own frame 0.
    m_ulFirstBlock = 1;
    m_ulPhase = 0;
    return 0;
}

int32_t TResamplerBase::ReplaceInput(SndNode* input, SndNode* old)
{
    return SndNode::ReplaceInput(input, old);
}

int32_t TResamplerBase::Disconnect(SndNode* input)
{
    return SndNode::Disconnect(input);
}

void TResamplerBase::SetPosition(SndReal time)
{
    if (m_pInput) m_pInput->SetPosition(time);
}

SndReal TResamplerBase::GetPosition()
{
    return m_pInput ? m_pInput->GetPosition() : SND_C_MinusOne;
}

int32_t TResamplerBase::SetMode(uint32_t mode)
{
    // Other values are stored unchecked; 0 sends every pull whose step is not 4096 through
    // ResampleGeneral.
    if (mode != 1)
    {
        m_ulSimpleRatio = mode;
        return 1;
    }
    const uint64_t product = (uint64_t(m_ulRatio) * m_ulStep) >> 16;
    const bool simple = product == 1024 || product == 2048 || (product & 4095) == 0;
    m_ulSimpleRatio = simple ? 1 : 0;
    return simple ? 1 : 0;
}

int32_t TResamplerBase::SetDynamicPitch(SndReal pitch)
{
    double x = pitch / 65536.0;
    if (x >= 128.0 || x <= 0.008)
    {
        SND_fn_vDisplayError(29, "Dynamic Pitch is too high or too low.");
        x = 1.0;
    }
    // Pitch 1.5 becomes 6144; with a ratio of 0x8000 the step is 3072.
    m_ulDynamicPitch = uint32_t(std::lround(x * 4096.0));
    m_ulStep = uint32_t((uint64_t(m_ulDynamicPitch) * m_ulRatio) >> 16);
    // The flag is only cleared here, even for a step of 2048, and a return to 4096 does not set it
    // again; Connect and SetMode do.
    if (m_ulStep != 4096) m_ulSimpleRatio = 0;
    return m_ulStep != 4096 ? 1 : 0;
}

namespace
{
int16_t SampleAt(const int16_t* work, uint32_t frame, uint32_t channels, uint32_t channel)
{
    return work[size_t(frame) * channels + channel];
}
}  // namespace

// Saves the last two frames of the work block. After a single frame the former newest becomes the
// older one, so it must be copied before the newest is overwritten.
void TResampler::KeepHistory(uint32_t frames)
{
    if (frames == 0) return;
    const uint32_t c = m_ulChannels;
    if (frames >= 2)
        for (uint32_t k = 0; k < c; ++k) m_awOlder[k] = SampleAt(m_pWork, frames - 2, c, k);
    else
        std::memcpy(m_awOlder, m_awNewest, sizeof(m_awOlder));
    for (uint32_t k = 0; k < c; ++k) m_awNewest[k] = SampleAt(m_pWork, frames - 1, c, k);
}

// Valid only at phase 0 with a whole step: 8192 copies frames 0, 2, 4 and so on.
uint32_t TResampler::ResampleInteger(uint32_t count, int16_t* out)
{
    const uint32_t stride = m_ulStep >> 12;
    for (uint32_t j = 0; j < count; ++j)
        std::memcpy(out + size_t(j) * m_ulChannels, m_pWork + size_t(j) * stride * m_ulChannels, m_ulBytesPerFrame);
    return count;
}

uint32_t TResampler::ResampleHalfQuarter(uint32_t count, int16_t* out)
{
    const uint32_t c = m_ulChannels;
    for (uint32_t j = 0; j < count; ++j)
    {
        const uint32_t p = m_ulPhase + j * m_ulStep;
        const uint32_t frame = p >> 12, quarter = (p & 4095) >> 10;
        for (uint32_t k = 0; k < c; ++k)
        {
            const int32_t s0 = SampleAt(m_pWork, frame, c, k);
            // The difference of two samples can need 17 bits and is limited to 16. On a quarter of
            // 0 the next frame is not read. From 100 to 200 the quarters give 125, 150 and 175.
            const int32_t d = quarter ? SND_Saturate16(SampleAt(m_pWork, frame + 1, c, k) - s0) : 0;
            const int32_t add = quarter == 1 ? (d >> 2) : quarter == 2 ? (d >> 1) : quarter == 3 ? (d >> 2) + (d >> 1) : 0;
            out[size_t(j) * c + k] = SND_Saturate16(s0 + add);
        }
    }
    return count;
}

uint32_t TResampler::ResampleGeneral(uint32_t count, int16_t* out, uint32_t available)
{
    const uint32_t c = m_ulChannels;
    uint32_t j = 0;
    for (; j < count; ++j)
    {
        const uint32_t p = m_ulPhase + j * m_ulStep;
        const uint32_t frame = p >> 12;
        // Interpolation needs the following frame as well. A whole block always has it, so this
        // stops only short deliveries.
        if (frame + 1 >= available) break;
        for (uint32_t k = 0; k < c; ++k)
        {
            if (m_ulNearest)
            {
                out[size_t(j) * c + k] = SampleAt(m_pWork, (p + 2048) >> 12, c, k);
                continue;
            }
            const int32_t s0 = SampleAt(m_pWork, frame, c, k);
            const int32_t s1 = SampleAt(m_pWork, frame + 1, c, k);
            out[size_t(j) * c + k] = SND_Saturate16(s0 + (((s1 - s0) * int32_t(p & 4095)) >> 12));
        }
    }
    return j;
}

// A short delivery (a starving or ending input): only the output frames
// that the available work frames cover. The next pull goes on where this one
// stopped, with the last two frames as history: the next output frame lies
// at or after the newest of them, so its position counted from the older one
// is 4096 or more (a phase of 0 puts it on the newest).
void TResampler::ResampleShort(SndRequest* request, uint32_t available, uint32_t* out)
{
    if (available == 0) return;
    *out = ResampleGeneral(request->ul_Count, request->p_Buffer, available);
    KeepHistory(available);
    // With step 6144 from phase 0 and 5 frames available, 3 frames come out and the next lies at
    // 18432. That is 2048 past the newest frame, so the phase becomes 6144, counted from the older
    // one.
    const int64_t next = int64_t(m_ulPhase) + int64_t(*out) * m_ulStep - int64_t(available - 1) * 4096;
    m_ulPhase = next > 0 ? uint32_t(next + 4096) : 0;
    m_ulFirstBlock = 0;
}

int32_t TResampler::GetData(SndRequest* request, uint32_t* out, void* caller)
{
    *out = 0;
    if (m_ulState == SND_C_NodePaused || m_ulState == SND_C_NodeFinished) return int32_t(m_ulState);
    if (!m_pInput) return SND_C_PullError;
    // At equal rates the input fills the caller's buffer directly. The history would be stale
    // afterwards, so the next resampled pull starts afresh.
    if (m_ulStep == 4096)
    {
        m_ulFirstBlock = 1;
        m_ulPhase = 0;
        return m_pInput->GetData(request, out, caller);
    }
    const uint64_t x = uint64_t(request->ul_Count) * m_ulStep + m_ulPhase;
    // One frame more than the positions span, for interpolation and as the next start. Three
    // outputs at step 2048 from phase 0 span 6144, so n is 3.
    const uint32_t n = uint32_t((x + 4095) / 4096 + 1);
    if (!SND_GrowWorkBuffer(&m_pWork, &m_ulWorkCapacity, uint64_t(n) * m_ulBytesPerFrame)) return SND_C_PullError;
    uint32_t prefix = 0;
    if (!m_ulFirstBlock)
    {
        // A phase other than 0 is counted from the older frame, so both history frames go in
        // front; phase 0 lies on the newest, which then suffices.
        if (m_ulPhase != 0) std::memcpy(m_pWork + size_t(prefix++) * m_ulChannels, m_awOlder, m_ulBytesPerFrame);
        std::memcpy(m_pWork + size_t(prefix++) * m_ulChannels, m_awNewest, m_ulBytesPerFrame);
    }
    const uint32_t asked = n - prefix;
    SndRequest into = {asked, m_pWork + size_t(prefix) * m_ulChannels};
    uint32_t got = 0;
    const int32_t code = m_pInput->GetData(&into, &got, caller);
    if (got > asked) got = asked;
    // An ending input still counts as whole when it filled the request, so its last block can take
    // the fast paths.
    const bool whole = code == SND_C_PullData || code == SND_C_PullNearEnd || (code == SND_C_PullEnd && got == asked);
    if (!whole)
    {
        ResampleShort(request, prefix + got, out);
        if (code == SND_C_PullEnd || code == SND_C_PullFinished) m_ulState = SND_C_NodeFinished;
        return code;
    }
    // Saved before resampling, as n already includes the history frames.
    KeepHistory(n);
    m_ulFirstBlock = 0;
    if (m_ulPhase == 0 && (m_ulStep & 4095) == 0 && m_ulSimpleRatio)
        *out = ResampleInteger(request->ul_Count, request->p_Buffer);
    else if ((m_ulStep == 2048 || m_ulStep == 1024) && m_ulSimpleRatio && !m_ulNearest)
        *out = ResampleHalfQuarter(request->ul_Count, request->p_Buffer);
    else
        *out = ResampleGeneral(request->ul_Count, request->p_Buffer, n);
    // Only the fraction is kept, since the history holds the frames it refers to: three outputs at
    // step 2048 end at 6144, leaving 2048.
    m_ulPhase = uint32_t((m_ulPhase + uint64_t(request->ul_Count) * m_ulStep) & 4095);
    if (code == SND_C_PullEnd) m_ulState = SND_C_NodeFinished;
    return code;
}
