#pragma once
// Players: what the sound manager makes for a software-mixed voice. A
// decode chain turns a source's bytes into the output format (decoder,
// resampler at the output rate, panner, volume); a sample player owns the
// source and the chain and hands the chain's last node to the mixer.
// Created and changed under the tool lock; pulled on the renderer's tick
// under the same lock.

#include "sound/SNDsource.h"
#include "sound/SNDtypes.h"

#include <array>
#include <cstdint>

class TDecoder;
class TResampler;
class TPanner;
class TVolume;

struct SndDecodeChain
{
    TDecoder* p_Decoder;
    TResampler* p_Resampler;
    TPanner* p_Panner;
    TVolume* p_Volume;
    int32_t l_LastAngle;  // Dolby angle of the last angle-kind parameters
};

/// Both formats PCM, 16 bits, 1 or 2 channels. 0 with the chain, or -1.
int32_t SndDecodeChain_Create(SndDecodeChain** out, const SndFormat* input, uint32_t decoderType,
                              const SndFormat* output, SND_tdst_BinRes* owner);
void SndDecodeChain_Destroy(SndDecodeChain** chain);
/// The last node (the volume node).
SndNode* SndDecodeChain_Output(const SndDecodeChain* chain);
/// Gains for the panner (kind 0 pan; kind 2 angle; kind 1 silent) and the pitch.
void SndDecodeChain_ApplyPlayParameters(SndDecodeChain* chain, const PrivSndPar* par);

class PSample
{
public:
    ~PSample();
    SndNode* Output() const;
    /// The volume line and the resource's offset are added; a streamed
    /// resource plays at pitch 1.0 at most.
    void SetPlayParameters(const SndPar* par);
    SndReal GetPosition() const;
    bool IsFinished() const;
    void Pause();
    void Resume();

    SSource* p_Source = nullptr;
    SndDecodeChain* p_Chain = nullptr;
    SND_tdst_BinRes* p_Res = nullptr;
    SND_tdst_SourceDescriptor st_Descriptor = {};

private:
    std::array<SndNode*, 5> Nodes() const;
};

/// The descriptor of a sample resource's data (memory or streamed).
SND_tdst_SourceDescriptor SND_SampleDescriptor(const SND_tdst_BinRes* res);
/// A player for a sample resource in output format: 0 with it, or -1.
int32_t PSample_Create(PSample** out, SND_tdst_BinRes* res, const SndFormat* output, const SndPar* par);
