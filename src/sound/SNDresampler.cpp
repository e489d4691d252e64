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

int32_t TResamplerBase::SetFormat(const SndFormat* format)
{
    if (!format || format->uw_Bits != 16 || !SndNode::SetFormat(format)) return 0;
    m_ulChannels = format->uw_Channels;
    m_ulBytesPerFrame = m_ulChannels * 2;
    return 1;
}

int32_t TResamplerBase::Connect(SndNode* input)
{
    if (!input || m_ulInputs || !IsFormatCompatible(&input->Format()) || m_stFormat.ul_Rate == 0) return -1;
    m_pInput = input;
    m_ulInputs = 1;
    m_ulRatio = uint32_t((uint64_t(input->Format().ul_Rate) << 16) / m_stFormat.ul_Rate);
    m_ulSimpleRatio = (m_ulRatio == 0x4000 || m_ulRatio == 0x8000 || (m_ulRatio & 0xFFFF) == 0) ? 1 : 0;
    m_ulStep = uint32_t((uint64_t(m_ulDynamicPitch) * m_ulRatio) >> 16);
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
    m_ulDynamicPitch = uint32_t(std::lround(x * 4096.0));
    m_ulStep = uint32_t((uint64_t(m_ulDynamicPitch) * m_ulRatio) >> 16);
    if (m_ulStep != 4096) m_ulSimpleRatio = 0;
    return m_ulStep != 4096 ? 1 : 0;
}
