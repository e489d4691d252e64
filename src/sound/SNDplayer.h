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
struct SND_tdst_FadeState;

struct SndDecodeChain
{
    TDecoder* p_Decoder;
    TResampler* p_Resampler;
    TPanner* p_Panner;
    TVolume* p_Volume;
    int32_t l_LastAngle;  // Dolby angle of the last angle-kind parameters
    SndFormat st_Input;   // the resource's PCM
    uint32_t ul_DecoderType;
};

/// Both formats PCM, 16 bits, 1 or 2 channels. 0 with the chain, or -1.
int32_t SndDecodeChain_Create(SndDecodeChain** out, const SndFormat* input, uint32_t decoderType,
                              const SndFormat* output, SND_tdst_BinRes* owner);
void SndDecodeChain_Destroy(SndDecodeChain** chain);
/// The last node (the volume node).
SndNode* SndDecodeChain_Output(const SndDecodeChain* chain);
/// For a new resource: every node reset and disconnected, the decoder
/// remade when its type or input format changes, the resampler when the
/// channel count does, then connected again. false: the chain is unusable.
bool SndDecodeChain_Reformat(SndDecodeChain* chain, const SndFormat* input, uint32_t decoderType,
                             SND_tdst_BinRes* owner);
/// Gains for the panner (kind 0 pan; kind 2 angle; kind 1 silent) and the pitch.
void SndDecodeChain_ApplyPlayParameters(SndDecodeChain* chain, const PrivSndPar* par);

/// What the sound manager holds of a software voice's player.
class PPlayer
{
public:
    virtual ~PPlayer() = default;
    /// The node the mixer pulls.
    virtual SndNode* Output() const = 0;
    virtual void SetPlayParameters(const SndPar* par) = 0;
    /// 16.16 s; -1.0 unknown, -2.0 finished.
    virtual SndReal GetPosition() const = 0;
    virtual bool IsFinished() const = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    /// A MultiTrack channel value (track fade) and a voice command: only
    /// players of several tracks act on them.
    virtual void SetParameter(SndReal, SndReal, int32_t, int32_t, uint32_t) {}
    virtual void SendCommand(const int32_t (&)[5]) {}
    /// Output level fade (16.16 s, curve index, 16.16 dB).
    virtual void Fade(SndReal, int32_t, SndReal) {}
    virtual void SetPosition(SndReal) {}
    /// The output volume's fade, for the player that takes over.
    virtual bool GetFadeState(SND_tdst_FadeState*) const { return false; }
    virtual void SetFadeState(const SND_tdst_FadeState&) {}
    /// The Dolby angle the last angle-kind parameters left, for the player
    /// that takes over: its first angle turns from there, not from 0.
    virtual int32_t GetDolbyAngle() const { return 0; }
    virtual void SetDolbyAngle(int32_t) {}
    /// Players that change resource in place (see PSample); 0 refused.
    virtual int32_t PrepareSwitch(const SND_tdst_SourceDescriptor*, SND_tdst_BinRes*) { return 0; }
    virtual int32_t Switch(const SND_tdst_SourceDescriptor*, SND_tdst_BinRes*) { return 0; }
};

class PSample : public PPlayer
{
public:
    ~PSample() override;
    SndNode* Output() const override;
    /// The volume line and the resource's offset are added; a streamed
    /// resource plays at pitch 1.0 at most.
    void SetPlayParameters(const SndPar* par) override;
    SndReal GetPosition() const override;
    bool IsFinished() const override;
    void Pause() override;
    void Resume() override;
    void Fade(SndReal duration, int32_t curve, SndReal target) override;
    void SetPosition(SndReal time) override;
    bool GetFadeState(SND_tdst_FadeState* state) const override;
    void SetFadeState(const SND_tdst_FadeState& state) override;
    int32_t GetDolbyAngle() const override { return p_Chain ? p_Chain->l_LastAngle : 0; }
    void SetDolbyAngle(int32_t angle) override
    {
        if (p_Chain) p_Chain->l_LastAngle = angle;
    }
    /// Readies the data of the next part: the same kind of source is
    /// retargeted (a stream opens the next file at once), another kind made.
    /// 1, or 0 when refused.
    int32_t PrepareSwitch(const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* res) override;
    /// Plays the next part from its start with the same nodes. 1, or 0 (the
    /// player is then empty and finished).
    int32_t Switch(const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* res) override;

    SSource* p_Source = nullptr;
    SSource* p_NextSource = nullptr;
    SndDecodeChain* p_Chain = nullptr;
    SND_tdst_BinRes* p_Res = nullptr;
    SND_tdst_SourceDescriptor st_Descriptor = {};

private:
    std::array<SndNode*, 5> Nodes() const;
};

/// Readies a player's next part: a descriptor of the current one's kind
/// (streamed or not) retargets source, another kind makes *next. 1, or 0.
int32_t SND_PrepareSourceSwitch(SSource* source, SSource** next, const SND_tdst_SourceDescriptor* current,
                                const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* res);

/// The descriptor of a sample resource's data (memory or streamed).
SND_tdst_SourceDescriptor SND_SampleDescriptor(const SND_tdst_BinRes* res);
/// A player for a sample resource in output format: 0 with it, or -1.
int32_t PSample_Create(PSample** out, SND_tdst_BinRes* res, const SndFormat* output, const SndPar* par);
/// The same for a part of the resource's data.
int32_t PSample_CreateFor(PSample** out, const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* res,
                          const SndFormat* output, const SndPar* par);

/// A silence resource's player: a silence node of the resource's duration
/// in the player's format.
class PSilence : public PPlayer
{
public:
    ~PSilence() override;
    SndNode* Output() const override;
    void SetPlayParameters(const SndPar*) override {}
    SndReal GetPosition() const override;
    bool IsFinished() const override;
    void Pause() override;
    void Resume() override;
    void Fade(SndReal duration, int32_t, SndReal) override;
    void SetPosition(SndReal time) override;
    int32_t PrepareSwitch(const SND_tdst_SourceDescriptor*, SND_tdst_BinRes*) override { return 1; }
    int32_t Switch(const SND_tdst_SourceDescriptor*, SND_tdst_BinRes* res) override;
    /// Not used by a silence, only kept for the part after it.
    int32_t GetDolbyAngle() const override { return l_DolbyAngle; }
    void SetDolbyAngle(int32_t angle) override { l_DolbyAngle = angle; }

    SSilence* p_Source = nullptr;
    int32_t l_DolbyAngle = 0;
    SndFormat st_Format = {0, 0, 0, 0};
    SND_tdst_BinRes* p_Res = nullptr;
};

/// Where a resource's data lies for a player (empty for a silence).
SND_tdst_SourceDescriptor SND_ResourceDescriptor(const SND_tdst_BinRes* res);
/// The player of a resource: a sample player (type 1), a MultiTrack player
/// (type 13, 2 to 8 tracks) or a silence player (type 15); other types make
/// none. 0 with it, or -1.
int32_t SND_CreatePlayer(PPlayer** out, const SND_tdst_SourceDescriptor* descriptor, const SndFormat* output,
                         SND_tdst_BinRes* res, const SndPar* par);
