#pragma once
// The gain nodes of a software voice's chain: the panner turns mono or
// stereo into stereo with a left and a right gain (and the master gain the
// volume node sets); the volume node applies the voice's level in decibels
// and runs its fades.

#include "sound/SNDnode.h"

class TPanner : public SndNode
{
public:
    ~TPanner() override;
    int32_t Connect(SndNode* input) override;
    int32_t Disconnect(SndNode* input) override;
    /// Same kind and rate; the channels may differ.
    bool IsFormatCompatible(const SndFormat* format) override;
    int32_t SetFormat(const SndFormat* format) override;
    /// Master gain = the gain of the level.
    void SetVolume(SndReal level) override;
    void SetPosition(SndReal time) override;
    SndReal GetPosition() override;
    int32_t GetData(SndRequest* request, uint32_t* out, void* caller) override;

    void SetGains(SndReal left, SndReal right);
    void GetGains(SndReal* left, SndReal* right) const;
    void GetEffectiveGains(SndReal* left, SndReal* right) const;

private:
    uint32_t m_ulInBytesPerFrame = 2;
    uint32_t m_ulOutBytesPerFrame = 4;
    uint32_t m_ulInChannels = 1;
    SndReal m_rMaster = SND_C_RealOne;
    SndReal m_rEffectiveLeft = SND_C_RealOne, m_rEffectiveRight = SND_C_RealOne;
    int32_t m_lGainLeft14 = 0x4000, m_lGainRight14 = 0x4000;
    SndReal m_rLeft = SND_C_RealOne, m_rRight = SND_C_RealOne;
    int16_t* m_pWork = nullptr;
    uint32_t m_ulWorkCapacity = 0;
};

/// The fade state a player carries over to the node that replaces this one.
struct SND_tdst_FadeState
{
    int32_t l_FramesLeft;
    SndReal r_Target;
    uint32_t ul_Fading;
    SndReal r_Current;
};

class TVolume : public SndNode
{
public:
    int32_t Connect(SndNode* input) override;
    int32_t Disconnect(SndNode* input) override;
    bool IsFormatCompatible(const SndFormat* format) override { return format != nullptr; }
    /// The offset added to every level this node sets.
    void SetVolume(SndReal offset) override { m_rOffset = offset; }
    int32_t GetData(SndRequest* request, uint32_t* out, void* caller) override;

    /// Duration 0 sets the target at once.
    void StartFade(SndReal duration, int32_t curve, SndReal target);
    SND_tdst_FadeState GetFadeState() const;
    void SetFadeState(const SND_tdst_FadeState& state);
    bool IsFading() const { return m_ulFading != 0; }

private:
    SndReal m_rOffset = 0;
    int32_t m_lFramesLeft = 0;
    SndReal m_rTarget = 0;
    uint32_t m_ulFading = 0;
    SndReal m_rDuration = 0;
    int32_t m_lCurve = 0;
    SndReal m_rStart = 0;
    SndReal m_rCurrent = 0;
};

void TVolume_StartFade(TVolume* node, SndReal duration, int32_t curve, SndReal target);
