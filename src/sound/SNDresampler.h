#pragma once
// The resampler node: converts its input's rate to the node's output rate
// and applies the dynamic pitch. The step (4.12: 4096 = one input frame per
// output frame) is pitch x rate ratio. Step 4096 passes pulls straight
// through; otherwise a work block of input frames is pulled, prefixed with
// the two history frames of the previous block, and resampled by one of
// three paths: whole steps, half and quarter steps, or the general linear
// (or nearest) interpolation. A pull that gets fewer frames than it asked
// for goes on from them at the next pull, so a starving input costs a gap,
// never a jump. The phase is the next output frame's position counted from
// the first work frame: below 4096 after a whole block, 4096 or more after a
// short one.

#include "sound/SNDnode.h"

class TResamplerBase : public SndNode
{
public:
    ~TResamplerBase() override;
    int32_t Connect(SndNode* input) override;
    int32_t ReplaceInput(SndNode* input, SndNode* old) override;
    int32_t Disconnect(SndNode* input) override;
    /// Same kind, bits and channels; the rate may differ.
    bool IsFormatCompatible(const SndFormat* format) override;
    int32_t SetFormat(const SndFormat* format) override;
    void SetPosition(SndReal time) override;
    SndReal GetPosition() override;

    /// 1: simple ratio only when ratio x step is 1024, 2048 or whole; other
    /// values are stored as the flag.
    int32_t SetMode(uint32_t mode);
    void SetNearest(uint32_t flag) { m_ulNearest = flag; }
    /// Pitch 16.16; 128 or more, or 0.008 or less, is reported and taken as
    /// 1.0. Non-zero when the step differs from 4096.
    int32_t SetDynamicPitch(SndReal pitch);
    uint32_t Step() const { return m_ulStep; }
    uint32_t SimpleRatio() const { return m_ulSimpleRatio; }

protected:
    uint32_t m_ulStep = 4096;
    uint32_t m_ulDynamicPitch = 4096;
    uint32_t m_ulRatio = 65536;
    uint32_t m_ulChannels = 0;
    uint32_t m_ulPhase = 0;
    uint32_t m_ulSimpleRatio = 1;
    uint32_t m_ulFirstBlock = 1;
    uint32_t m_ulBytesPerFrame = 0;
    uint32_t m_ulNearest = 1;
    uint32_t m_ulWorkCapacity = 0;
    int16_t* m_pWork = nullptr;
};

class TResampler : public TResamplerBase
{
public:
    TResampler() { m_ulNearest = 0; }
    int32_t GetData(SndRequest* request, uint32_t* out, void* caller) override;

    uint32_t ResampleInteger(uint32_t count, int16_t* out);
    uint32_t ResampleHalfQuarter(uint32_t count, int16_t* out);
    uint32_t ResampleGeneral(uint32_t count, int16_t* out, uint32_t available);

private:
    void KeepHistory(uint32_t frames);
    void ResampleShort(SndRequest* request, uint32_t available, uint32_t* out);
    int16_t m_awNewest[2] = {0, 0};
    int16_t m_awOlder[2] = {0, 0};
};

int32_t TResampler_Create(TResampler** out);
/// Destroys the node again when the format is refused (-1).
int32_t TResampler_CreateWithFormat(TResampler** out, const SndFormat* format);
