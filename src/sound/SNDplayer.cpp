/*
 * Builds and drives the players that turn a resource into output frames. A sample runs from a
 * source through a decode chain of decoder, resampler, panner and volume, the last being the node
 * handed out; silence is a single source node. SND_CreatePlayer picks the player by resource type.
 * To move a sample player to another sound, PrepareSwitch comes first, as it readies the source
 * that Switch then attaches and reconnects. A failed Switch leaves the sample player without chain
 * or source, and it then counts as finished.
 */
#include "sound/SNDplayer.h"

#include "sound/SNDconvert.h"
#include "sound/SNDdecoder.h"
#include "sound/SNDerror.h"
#include "sound/SNDgain.h"
#include "sound/SNDmaths.h"
#include "sound/SNDmultitrack.h"
#include "sound/SNDresampler.h"
#include "sound/SNDresource.h"

#include <array>
#include <initializer_list>
#include <new>

namespace
{
// Null gives false, so the chain functions can pass their format pointers unchecked.
bool ChainFormat(const SndFormat* format)
{
    return format && format->ul_Kind == 1 && format->uw_Bits == 16 &&
           (format->uw_Channels == 1 || format->uw_Channels == 2) && format->ul_Rate != 0;
}

SndReal GainOf(double coefficient, SndReal level)
{
    // Multiplied in double because SndReal is an integer fixed-point type: a coefficient of 0.5
    // cast to it directly would be cut to 0.
    return SndReal(coefficient * double(DecibelToGain(level)));
}
}  // namespace

int32_t SndDecodeChain_Create(SndDecodeChain** out, const SndFormat* input, uint32_t decoderType,
                              const SndFormat* output, SND_tdst_BinRes* owner)
{
    if (!out) return -1;
    *out = nullptr;
    if (!ChainFormat(input) || !ChainFormat(output)) return -1;
    // The node pointers start null so that SndDecodeChain_Destroy can run on a half-built chain.
    auto* chain = new (std::nothrow) SndDecodeChain{nullptr, nullptr, nullptr, nullptr, 0, *input, decoderType};
    if (!chain) return -1;
    // The resampler changes the rate but keeps the input's channels; the panner, set to the output
    // format, takes it from there. Mono 22050 into stereo 48000 is thus mono 48000 between the
    // two.
    const SndFormat resampled = {1, 16, input->uw_Channels, output->ul_Rate};
    chain->p_Panner = new (std::nothrow) TPanner;
    chain->p_Volume = new (std::nothrow) TVolume;
    const bool made = Create_TDecoder(&chain->p_Decoder, input, decoderType, owner) == 0 &&
                      TResampler_CreateWithFormat(&chain->p_Resampler, &resampled) == 0 && chain->p_Panner &&
                      chain->p_Volume && chain->p_Panner->SetFormat(output) && chain->p_Volume->SetFormat(output);
    // Each node is connected to the one that feeds it. Testing made first keeps Connect from
    // running on a node that was not created. The decoder's own input stays open for the caller to
    // connect to a source.
    if (!made || chain->p_Resampler->Connect(chain->p_Decoder) != 0 ||
        chain->p_Panner->Connect(chain->p_Resampler) != 0 || chain->p_Volume->Connect(chain->p_Panner) != 0)
    {
        SndDecodeChain_Destroy(&chain);
        return -1;
    }
    *out = chain;
    return 0;
}

void SndDecodeChain_Destroy(SndDecodeChain** chain)
{
    if (!chain || !*chain) return;
    // Deleted from the output end backwards, so no remaining node is connected to a feeder that is
    // already gone.
    delete (*chain)->p_Volume;
    delete (*chain)->p_Panner;
    delete (*chain)->p_Resampler;
    delete (*chain)->p_Decoder;
    delete *chain;
    *chain = nullptr;
}

// Adapts a chain to a new input while keeping the panner and volume, whose format depends on the
// output alone. After false the chain may lack nodes or links and is only fit for
// SndDecodeChain_Destroy, which is what PSample::Switch does with it.
bool SndDecodeChain_Reformat(SndDecodeChain* chain, const SndFormat* input, uint32_t decoderType,
                             SND_tdst_BinRes* owner)
{
    if (!chain || !ChainFormat(input)) return false;
    // The links are cut before any node is deleted, so that none points at a freed feeder.
    chain->p_Volume->Disconnect(nullptr);
    chain->p_Panner->Disconnect(nullptr);
    chain->p_Resampler->Disconnect(nullptr);
    const SndFormat& was = chain->st_Input;
    const bool sameInput = was.uw_Channels == input->uw_Channels && was.ul_Rate == input->ul_Rate;
    if (decoderType != chain->ul_DecoderType || !sameInput)
    {
        delete chain->p_Decoder;
        // Cleared so that a failed creation cannot leave the old pointer to be deleted a second
        // time by SndDecodeChain_Destroy.
        chain->p_Decoder = nullptr;
        if (Create_TDecoder(&chain->p_Decoder, input, decoderType, owner) != 0) return false;
    }
    // The resampler's format holds the channel count and the output rate, so a change of input
    // rate alone keeps it: mono 22050 to mono 44100 replaces the decoder only.
    if (was.uw_Channels != input->uw_Channels)
    {
        delete chain->p_Resampler;
        chain->p_Resampler = nullptr;
        // The volume node carries the output format, which makes its rate the output rate given at
        // creation.
        const SndFormat resampled = {1, 16, input->uw_Channels, chain->p_Volume->Format().ul_Rate};
        if (TResampler_CreateWithFormat(&chain->p_Resampler, &resampled) != 0) return false;
    }
    // Stored only after both comparisons: was refers to st_Input, so an earlier write would
    // compare the new format with itself and keep a resampler of the wrong channel count.
    chain->st_Input = *input;
    chain->ul_DecoderType = decoderType;
    // Kept nodes are reset along with new ones, and all take the new owner so that none still
    // refers to the previous resource.
    for (SndNode* node : {static_cast<SndNode*>(chain->p_Decoder), static_cast<SndNode*>(chain->p_Resampler),
                          static_cast<SndNode*>(chain->p_Panner), static_cast<SndNode*>(chain->p_Volume)})
    {
        node->Reset();
        node->m_pRes = owner;
    }
    // Leaves the input end open; the caller connects the source once this returns true.
    chain->p_Decoder->Disconnect(nullptr);
    return chain->p_Resampler->Connect(chain->p_Decoder) == 0 && chain->p_Panner->Connect(chain->p_Resampler) == 0 &&
           chain->p_Volume->Connect(chain->p_Panner) == 0;
}

SndNode* SndDecodeChain_Output(const SndDecodeChain* chain)
{
    return chain ? chain->p_Volume : nullptr;
}

void SndDecodeChain_ApplyPlayParameters(SndDecodeChain* chain, const PrivSndPar* par)
{
    if (!chain || !par) return;
    // A kind other than 0 or 2 keeps both gains at zero, which mutes the chain, though the pitch
    // is still set below.
    SndReal left = 0, right = 0;
    if (par->ul_Kind == 0)
    {
        SndReal leftDb = 0, rightDb = 0;
        SND_fn_vVolPanToVolLR(par->r_Volume, par->uc_Pan, 0, &leftDb, &rightDb);
        left = DecibelToGain(leftDb);
        right = DecibelToGain(rightDb);
    }
    else if (par->ul_Kind == 2)
    {
        // The previous angle goes into the conversion and the result is stored for the next call,
        // so the angle carries over between updates.
        chain->l_LastAngle = SND_fn_lSoundAngleToDolbyAngle(chain->l_LastAngle, par->l_Angle);
        left = GainOf(SND_fn_fGetDolbyLtCoef(chain->l_LastAngle), par->r_Volume);
        right = GainOf(SND_fn_fGetDolbyRtCoef(chain->l_LastAngle), par->r_Volume);
    }
    chain->p_Panner->SetGains(left, right);
    chain->p_Resampler->SetDynamicPitch(par->r_Pitch);
}

// ---------------------------------------------------------------- sample

SND_tdst_SourceDescriptor SND_SampleDescriptor(const SND_tdst_BinRes* res)
{
    const uint32_t frameBytes = res->uw_Channels * 2u;
    SND_tdst_SourceDescriptor d = {};
    d.ul_Streamed = res->ul_Streamed;
    d.p_Data = res->p_SampleData;
    d.sz_FileName = res->sz_FileName;
    d.ul_FileOffset = res->ul_DataOffset;
    // Streams take the platform's default buffer; memory data signals its
    // near end 0.4 s (a renderer buffer) before the end.
    d.l_BufferSize = res->ul_Streamed ? -2 : int32_t(uint64_t(res->ul_Rate) * 4 / 5 * frameBytes);
    d.ul_DataSize = res->ul_DataBytes;
    // Counts frames up to ul_EndBytes, not ul_DataBytes: 176400 bytes of stereo at 4 bytes a frame
    // give 44100. Zero channels give 0 frames instead of a division by zero.
    d.ul_Frames = frameBytes ? res->ul_EndBytes / frameBytes : 0;
    return d;
}

int32_t PSample_Create(PSample** out, SND_tdst_BinRes* res, const SndFormat* output, const SndPar* par)
{
    // Checked here because the descriptor is read from the resource; the other pointers are
    // checked by PSample_CreateFor.
    if (!res) return -1;
    const SND_tdst_SourceDescriptor descriptor = SND_SampleDescriptor(res);
    return PSample_CreateFor(out, &descriptor, res, output, par);
}

int32_t PSample_CreateFor(PSample** out, const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* res,
                          const SndFormat* output, const SndPar* par)
{
    if (!out || !res || !output || !descriptor) return -1;
    *out = nullptr;
    auto* player = new (std::nothrow) PSample;
    if (!player) return -1;
    player->p_Res = res;
    // Copied because the caller's descriptor may be a local, as in PSample_Create. PrepareSwitch
    // later compares against this copy.
    player->st_Descriptor = *descriptor;
    const SndFormat input = {1, 16, uint16_t(GetResourceChannelCount(res)), res->ul_Rate};
    if (SND_CreateSource(&player->p_Source, &player->st_Descriptor, res) != 0 ||
        SndDecodeChain_Create(&player->p_Chain, &input, res->ul_DecoderType, output, res) != 0 ||
        player->p_Chain->p_Decoder->Connect(player->p_Source) != 0)
    {
        // The destructor frees whichever of the source and chain were made.
        delete player;
        return -1;
    }
    // Has to follow the chain's creation, since SetPlayParameters does nothing without one. A null
    // par leaves the nodes at their initial settings.
    player->SetPlayParameters(par);
    *out = player;
    return 0;
}

PSample::~PSample()
{
    // The chain goes before the sources because its decoder is connected to p_Source.
    SndDecodeChain_Destroy(&p_Chain);
    delete p_Source;
    delete p_NextSource;
}

// Readies a source for the next sound. If both sounds are streamed, or both are in memory, the
// current source is retargeted and its result returned; otherwise a second source is created in
// *next and the current one is left alone until the switch.
int32_t SND_PrepareSourceSwitch(SSource* source, SSource** next, const SND_tdst_SourceDescriptor* current,
                                const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* res)
{
    if (!descriptor || !source) return 0;
    if ((descriptor->ul_Streamed != 0) == (current->ul_Streamed != 0)) return source->Retarget(descriptor);
    // Drops a source left from an earlier preparation that was never switched to.
    delete *next;
    *next = nullptr;
    return SND_CreateSource(next, descriptor, res) == 0 ? 1 : 0;
}

int32_t PSample::PrepareSwitch(const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* res)
{
    return SND_PrepareSourceSwitch(p_Source, &p_NextSource, &st_Descriptor, descriptor, res);
}

int32_t PSample::Switch(const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* res)
{
    if (!descriptor || !res || !p_Chain) return 0;
    // Must come before the old source is deleted, or the decoder would stay connected to freed
    // memory.
    p_Chain->p_Decoder->Disconnect(nullptr);
    // Set only when the preparation had to create a source of the other storage kind; otherwise
    // p_Source was retargeted and stays.
    if (p_NextSource)
    {
        delete p_Source;
        p_Source = p_NextSource;
        p_NextSource = nullptr;
    }
    const SndFormat input = {1, 16, uint16_t(GetResourceChannelCount(res)), res->ul_Rate};
    if (!p_Source || !p_Source->Attach(descriptor, res) ||
        !SndDecodeChain_Reformat(p_Chain, &input, res->ul_DecoderType, res) ||
        p_Chain->p_Decoder->Connect(p_Source) != 0)
    {
        // The old sound cannot be restored at this point, so everything is released. IsFinished
        // then returns true and GetPosition returns SND_C_MinusOne.
        SndDecodeChain_Destroy(&p_Chain);
        delete p_Source;
        delete p_NextSource;
        p_Source = p_NextSource = nullptr;
        return 0;
    }
    // Updated only on success, so the descriptor and resource describe what is really attached.
    st_Descriptor = *descriptor;
    p_Res = res;
    return 1;
}

SndNode* PSample::Output() const
{
    return SndDecodeChain_Output(p_Chain);
}

void PSample::SetPlayParameters(const SndPar* par)
{
    if (!par || !p_Chain) return;
    // Positional handling needs both the resource's 3-D flag and a caller that has not opted out;
    // it requests kind 2, the angle form, instead of kind 0, volume and pan.
    const bool positional = p_Res->ul_3DFlag && !(par->ul_Flags & SND_C_SndParNotPositional);
    PrivSndPar priv = {};
    SND_fn_vBestConvertionForSndParToPrivSndPar(par, &priv, positional ? 2 : 0, p_Res->uw_Channels,
                                                p_Res->ul_PanFlag != 0);
    if (p_Res->ul_Streamed && priv.r_Pitch > SND_C_RealOne)
    {
        SND_fn_vDisplayErrorFormat(29,
                                   "Pitch factor cannot be greater than 1.0 for streamed resource 0x%x.\nPitch ratio "
                                   "will be clamp to 1.0)",
                                   p_Res->ul_EditorId);
        priv.r_Pitch = SND_C_RealOne;
    }
    // Adds the resource's own offset in decibels, in 64 bits so the sum cannot overflow, then
    // limits it to the range from SND_C_Silence to 0. For example, -6 dB with an offset of +10 dB
    // ends at 0, not +4.
    const int64_t volume = int64_t(priv.r_Volume) + p_Res->r_VolumeOffset;
    priv.r_Volume = SndReal(volume < SND_C_Silence ? SND_C_Silence : volume > 0 ? 0 : volume);
    SndDecodeChain_ApplyPlayParameters(p_Chain, &priv);
}

SndReal PSample::GetPosition() const
{
    // Taken from the decoder, ahead of the resampler, so it is the decoder's position and not a
    // count of output frames.
    return p_Chain ? p_Chain->p_Decoder->GetPosition() : SND_C_MinusOne;
}

bool PSample::IsFinished() const
{
    // The output node: the decoder and the resampler may still hold frames
    // after the source has given its last byte.
    return !p_Chain || p_Chain->p_Volume->IsFinished();
}

std::array<SndNode*, 5> PSample::Nodes() const
{
    // Listed in data order, which is also the order in which Pause and Resume visit the nodes.
    return {p_Source, p_Chain->p_Decoder, p_Chain->p_Resampler, p_Chain->p_Panner, p_Chain->p_Volume};
}

void PSample::Fade(SndReal duration, int32_t curve, SndReal target)
{
    if (p_Chain) TVolume_StartFade(p_Chain->p_Volume, duration, curve, target);
}

void PSample::SetPosition(SndReal time)
{
    if (p_Chain) p_Chain->p_Decoder->SetPosition(time);
}

bool PSample::GetFadeState(SND_tdst_FadeState* state) const
{
    // The fade lives in the volume node; together with SetFadeState this lets a running fade be
    // carried from one player to another.
    if (!p_Chain || !state) return false;
    *state = p_Chain->p_Volume->GetFadeState();
    return true;
}

void PSample::SetFadeState(const SND_tdst_FadeState& state)
{
    if (p_Chain) p_Chain->p_Volume->SetFadeState(state);
}

void PSample::Pause()
{
    for (SndNode* node : Nodes()) node->Pause();
}

void PSample::Resume()
{
    for (SndNode* node : Nodes()) node->Resume();
}

// ---------------------------------------------------------------- silence

namespace
{
bool BuildSilence(PSilence* p)
{
    // Durations are 16.16 fixed-point seconds: 1.5 s is 98304, and 98304 * 48000 >> 16 gives 72000
    // frames. That product already exceeds 32 bits, hence the 64-bit type. A negative duration
    // counts as 0.
    const uint64_t duration = uint64_t(p->p_Res->r_Duration > 0 ? p->p_Res->r_Duration : 0);
    p->p_Source = SSilence_Create(&p->st_Format, uint32_t((duration * p->st_Format.ul_Rate) >> 16));
    return p->p_Source != nullptr;
}
}  // namespace

PSilence::~PSilence()
{
    delete p_Source;
}

SndNode* PSilence::Output() const
{
    return p_Source;
}

SndReal PSilence::GetPosition() const
{
    return p_Source ? p_Source->GetPosition() : SND_C_MinusOne;
}

bool PSilence::IsFinished() const
{
    return !p_Source || p_Source->IsFinished();
}

void PSilence::Pause()
{
    if (p_Source) p_Source->Pause();
}

void PSilence::Resume()
{
    if (p_Source) p_Source->Resume();
}

// Silence has no level to ramp, so the curve and target are ignored and only the duration reaches
// the source, as a countdown.
void PSilence::Fade(SndReal duration, int32_t, SndReal)
{
    if (p_Source) p_Source->StartCountdown(duration);
}

void PSilence::SetPosition(SndReal time)
{
    if (p_Source) p_Source->SetPosition(time);
}

// Needs no descriptor, as silence has no data to read. The source is rebuilt with the new
// resource's duration in the format set at creation; a null resource leaves no source and the
// player counts as finished.
int32_t PSilence::Switch(const SND_tdst_SourceDescriptor*, SND_tdst_BinRes* res)
{
    delete p_Source;
    p_Source = nullptr;
    p_Res = res;
    return res && BuildSilence(this) ? 1 : 0;
}

// Null and other resource types, silence included, give an all-zero descriptor.
SND_tdst_SourceDescriptor SND_ResourceDescriptor(const SND_tdst_BinRes* res)
{
    if (res && res->ul_Type == SND_C_ResSample) return SND_SampleDescriptor(res);
    if (res && res->ul_Type == SND_C_ResMultiTrack) return SND_MultiTrackDescriptor(res);
    return SND_tdst_SourceDescriptor{};
}

// On failure *out stays null, as it is set only once the player is complete. Silence uses neither
// the descriptor nor par.
int32_t SND_CreatePlayer(PPlayer** out, const SND_tdst_SourceDescriptor* descriptor, const SndFormat* output,
                         SND_tdst_BinRes* res, const SndPar* par)
{
    if (!out || !res) return -1;
    *out = nullptr;
    if (res->ul_Type == SND_C_ResSample)
    {
        PSample* sample = nullptr;
        if (PSample_CreateFor(&sample, descriptor, res, output, par) != 0) return -1;
        *out = sample;
        return 0;
    }
    if (res->ul_Type == SND_C_ResMultiTrack)
    {
        PMultiTrack* multi = nullptr;
        if (PMultiTrack_Create(&multi, descriptor, output, res, par) != 0) return -1;
        *out = multi;
        return 0;
    }
    if (res->ul_Type != SND_C_ResSilence || !output) return -1;
    auto* silence = new (std::nothrow) PSilence;
    if (!silence) return -1;
    silence->p_Res = res;
    // Generated directly in the output's channels and rate, so silence needs no decode chain.
    silence->st_Format = {1, 16, output->uw_Channels, output->ul_Rate};
    if (!BuildSilence(silence))
    {
        delete silence;
        return -1;
    }
    *out = silence;
    return 0;
}
