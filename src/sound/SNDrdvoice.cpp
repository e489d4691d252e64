// The renderer's voices: a sample that is not mixed in software plays on
// device voices of its own. The device holds the sample's PCM once: an
// attack part (the part before the loop and the loop's first 200 ms, absent
// when the sample loops from its first byte) and a loop part (absent without
// loop). A voice plays the attack part on one device voice and the loop part
// on another; the 10 ms tick switches to the loop part once the attack has
// been played. Voices start at the next per-frame Tick.

#include "sound/SNDrdprivate.h"

#include "platform/audio/AUDdevice.h"
#include "platform/audio/AUDreverb.h"
#include "platform/audio/AUDvoice.h"
#include "sdk/ERRors/ERRlog.h"
#include "sound/SNDbudget.h"
#include "sound/SNDconvert.h"
#include "sound/SNDerror.h"
#include "sound/SNDmaths.h"
#include "sound/SNDresource.h"

#include <cmath>
#include <cstring>
#include <new>

// Builds device samples from sound records and runs voices on them, sharing the current renderer's
// voice table, whose index is the handle. RDSound3D_FillVoiceData checks a record and makes its
// samples; RDSound3D_PlayVoice adds a voice in the waiting state, RDSound3D_StartWaitingVoices
// starts it and RDSound3D_SwitchFinishedAttacks moves it on to its loop. Parameters pass through
// Adjusted, then SetParams, on their way to the device. A voice that fails to start stays stopped
// until RDSound3D_PollVoice frees it. Voices play from their resource's samples, so they must go
// before those do.
struct RDVoice
{
    uint32_t ul_State;  // 1 stopped, 2 waiting to start, 3 playing
    // Nonzero while the loop part is the current one: from the beginning when there is no attack
    // part, otherwise from SwitchToLoop on.
    uint32_t ul_LoopOnly;
    uint32_t ul_Paused;
    int32_t l_Priority;
    // Not owned. RDSound3D_ReleaseVoiceData frees the voices that point here before it destroys
    // the samples.
    SND_tdst_BinRes* p_Res;
    // Owned, like p_Loop; null when the resource has no such part.
    AUD_Voice* p_Attack;
    AUD_Voice* p_Loop;
    SndPar st_Par;
    // Seconds in 16.16, taken at the moment of pausing and reported for as long as ul_Paused is
    // set.
    SndReal r_SavedPosition;
};

namespace
{
enum : uint32_t
{
    kStopped = 1,
    kWaiting = 2,
    kPlaying = 3,
};

// Samples are 16-bit, so a mono frame takes 2 bytes and a stereo frame 4. Check refuses other
// channel counts before anything divides by this.
uint32_t FrameBytes(const SND_tdst_BinRes* res)
{
    return res->uw_Channels * 2u;
}

bool Positional(const SND_tdst_BinRes* res)
{
    return res->ul_3DFlag && res->uw_Channels == 1;
}

// Null for a negative handle, one past the table or a freed slot, so the entry points can take a
// stale handle. A slot is reused, though, and an old handle may then name a newer voice.
RDVoice* Find(int32_t handle)
{
    RDSound3D* r = g_pRDSound3D;
    if (!r || handle < 0 || size_t(handle) >= r->ap_Voices.size()) return nullptr;
    return r->ap_Voices[size_t(handle)];
}

// The handle must name a live voice of g_pRDSound3D. The slot is emptied and not erased, because
// erasing would shift the handles of the voices behind it.
void Free(int32_t handle)
{
    RDVoice* v = g_pRDSound3D->ap_Voices[size_t(handle)];
    AUD_DestroyVoice(v->p_Attack);
    AUD_DestroyVoice(v->p_Loop);
    delete v;
    g_pRDSound3D->ap_Voices[size_t(handle)] = nullptr;
}

// Stereo samples played in 3-D are panned by position (pan flag) or centred;
// then the resource's volume offset.
SndPar Adjusted(const RDVoice* v)
{
    // Works on a copy: st_Par keeps the caller's values, so calling this again does not add the
    // volume offset twice.
    SndPar par = v->st_Par;
    const SND_tdst_BinRes* res = v->p_Res;
    if (!(par.ul_Flags & SND_C_SndParNotPositional) && res->uw_Channels > 1)
    {
        PrivSndPar priv = {};
        SND_fn_vSndParToPrivSndPar(&par, &priv, 0);
        par.r_Pitch = priv.r_Pitch;
        par.r_Volume = priv.r_Volume;
        par.ul_Pan = res->ul_PanFlag ? priv.uc_Pan : 64;
        par.ul_Flags |= SND_C_SndParNotPositional;
    }
    // Summed in 64 bits and clamped between silence and 0 dB: -10 dB with an offset of +4 gives -6
    // dB, while an offset of +14 would give +4 and is cut to 0.
    const int64_t volume = int64_t(par.r_Volume) + res->r_VolumeOffset;
    par.r_Volume = SndReal(volume < SND_C_Silence ? SND_C_Silence : volume > 0 ? 0 : volume);
    return par;
}

// Decibels to a linear factor: -20 dB gives 0.1. Silence and below give exactly 0, not a tiny
// remainder.
float Gain(SndReal decibels)
{
    return decibels <= SND_C_Silence ? 0.0f : std::pow(10.0f, float(SND_RealToDouble(decibels)) / 20.0f);
}

void SetFrequency(AUD_Voice* voice, const SndPar* par, uint32_t rate)
{
    // The pitch is applied in whole hertz: 1.5 at a rate of 22050 makes 33075 Hz, handed to the
    // device as the ratio 33075 / 22050.
    const double f = std::trunc(SND_RealToDouble(par->r_Pitch) * rate);
    if (f > 100000.0 || f < 100.0)
    {
        SND_fn_vDisplayErrorFormat(29, "frequency: %.0f out of range for Direct Sound", f);
        return;  // the device keeps its previous frequency
    }
    AUD_VoiceSetPitch(voice, float(f / rate));
}

void SetPlacement(AUD_Voice* voice, const SndPar* par)
{
    if (par->ul_Flags & SND_C_SndParNotPositional)
    {
        SND_fn_vDisplayError(29, "\nSetParam : No position specified for a 3D buffer.  Position requested for 3D "
                                 "buffers.\n)");
        return;
    }
    float position[3], velocity[3];
    RDSound3D_VectorToDevice(&par->st_Position, position);
    // A sound that moves with the listener gets the listener's own velocity, so the two have no
    // relative motion.
    if (par->ul_Flags & SND_C_SndParWithListener)
        std::memcpy(velocity, g_pRDSound3D->af_ListenerVelocity, sizeof(velocity));
    else
        RDSound3D_VectorToDevice(&par->st_Velocity, velocity);
    AUD_VoiceSetPlacement(voice, position, velocity);
}

// The level the device's distance law does not give: the roll-off's linear
// fade towards DistInaudible.
SndReal LinearFade(const SndPar* par)
{
    SND_tdst_RollOff rollOff = par->st_RollOff;
    if (!(par->ul_Flags & SND_C_SndParOwnRollOff)) SND_fn_vGetDefaultRollOff(&rollOff);
    const SND_tdst_Vector& m = g_pRDSound3D->st_ListenerPosition;
    SND_tdst_Vector r = {par->st_Position.x - m.x, par->st_Position.y - m.y, par->st_Position.z - m.z};
    // The level is computed twice for the same distance, with the full roll-off and with its
    // linear part switched off. The difference is the fade alone: -30 dB against -24 dB gives -6
    // dB. A positive difference counts as 0, so this never makes a voice louder.
    const SndReal d = SND_fn_rPseudoNormeVectorSnd(&r);
    const SndReal a = SND_fn_rDistanceToVolumeEx(d, &rollOff);
    rollOff.r_TransitLinear = SND_C_MinusOne;
    rollOff.r_DistInaudible = SND_C_MinusOne;
    const SndReal b = SND_fn_rDistanceToVolumeEx(d, &rollOff);
    return a - b < 0 ? a - b : 0;
}

void SetParams(AUD_Voice* voice, const SND_tdst_BinRes* res, const SndPar* par)
{
    // A resource may lack its attack or its loop part, so callers pass both voices without testing
    // them.
    if (!voice) return;
    SetFrequency(voice, par, res->ul_Rate);
    if (!Positional(res))
    {
        PrivSndPar priv = {};
        SND_fn_vSndParToPrivSndPar(par, &priv, 0);
        // The table entry is in hundredths of a decibel, and its sign tells which channel is
        // lowered: +600 multiplies the first channel by about 0.5 and leaves the second at 1.
        const int32_t pan = SND_GetPanTableEntry(priv.uc_Pan);
        AUD_VoiceSetChannelGains(voice, pan > 0 ? std::pow(10.0f, -float(pan) / 2000.0f) : 1.0f,
                                 pan < 0 ? std::pow(10.0f, float(pan) / 2000.0f) : 1.0f);
        AUD_VoiceSetGain(voice, Gain(priv.r_Volume));
        return;
    }
    AUD_VoiceSetGain(voice, Gain(par->r_Volume + LinearFade(par)));
    SetPlacement(voice, par);
}

void SetDistances(AUD_Voice* voice, const SndPar* par)
{
    if (!voice) return;
    const float* defaults = g_pRDSound3D->af_DefaultDistances;
    if (!(par->ul_Flags & SND_C_SndParOwnRollOff))
        return AUD_VoiceSetDistances(voice, defaults[0], defaults[1]);
    const SND_tdst_RollOff& r = par->st_RollOff;
    // Without a linear part the far distance becomes 1.0e9, the same value as the renderer's
    // initial default.
    AUD_VoiceSetDistances(voice, float(SND_RealToDouble(r.r_DistSatur)),
                          r.r_TransitLinear == SND_C_MinusOne ? 1.0e9f : float(SND_RealToDouble(r.r_DistInaudible)));
}

// Sets up the parts that can still be heard; the attack voice is left alone once the loop has
// taken over. Distances are set here and not in RDSound3D_UpdateVoice, so a changed roll-off
// reaches them at the next loop switch or resume.
void ApplyInitial(RDVoice* v)
{
    const SndPar par = Adjusted(v);
    for (AUD_Voice* voice : {v->ul_LoopOnly ? nullptr : v->p_Attack, v->p_Loop})
    {
        SetParams(voice, v->p_Res, &par);
        if (Positional(v->p_Res)) SetDistances(voice, &par);
    }
}

uint32_t AttackFrames(const SND_tdst_BinRes* res)
{
    return res->ul_AttackBytes / FrameBytes(res);
}

// Starts the current part at frame (of that part).
bool Start(RDVoice* v, uint32_t frame)
{
    AUD_CommitDeferred(g_pRDSound3D->p_Device);
    if (v->ul_LoopOnly) return AUD_VoicePlay(v->p_Loop, v->p_Res->p_LoopSample, frame, true);
    return AUD_VoicePlay(v->p_Attack, v->p_Res->p_AttackSample, frame, false);
}

AUD_Voice* Current(const RDVoice* v)
{
    return v->ul_LoopOnly ? v->p_Loop : v->p_Attack;
}

// Seconds into the sample in 16.16: frame 11025 at 22050 Hz gives 32768, half a second. A voice
// that is waiting or stopped reports 0.
SndReal Position(const RDVoice* v)
{
    if (v->ul_Paused) return v->r_SavedPosition;
    if (v->ul_State != kPlaying) return 0;
    uint64_t frame = AUD_VoiceFrame(Current(v));
    // The loop voice counts from the start of its own part, so the attack's length is added to
    // keep the position relative to the whole sample.
    if (v->ul_LoopOnly && v->p_Attack) frame += AttackFrames(v->p_Res);
    // The frame is 64 bits wide because the shift would overflow 32 bits from frame 65536 on.
    return SndReal((frame << 16) / v->p_Res->ul_Rate);
}

// Carries on in the loop part at the point the attack voice has reached. The attack sample runs on
// into the loop, so a late tick is bridged: with an attack of 22050 frames and 22270 played, the
// loop starts at frame 220.
void SwitchToLoop(RDVoice* v)
{
    const uint32_t played = AUD_VoiceFrame(v->p_Attack);
    const uint32_t attack = AttackFrames(v->p_Res);
    // Stopped until Start succeeds; if it fails, the next poll frees the voice.
    v->ul_State = kStopped;
    v->ul_LoopOnly = 1;
    ApplyInitial(v);
    uint32_t frame = played > attack ? played - attack : 0;
    // A loop shorter than the overrun wraps: frame 220 in a loop of 100 frames becomes 20.
    frame %= AUD_SampleFrames(v->p_Res->p_LoopSample);
    if (Start(v, frame)) v->ul_State = kPlaying;
    // The attack is stopped after the loop has been started, so that there is no gap between them.
    AUD_VoiceStop(v->p_Attack);
}

void Report(const SND_tdst_BinRes* res, const uint8_t* record, const char* what)
{
    char name[41];
    // The name field may fill all its 40 bytes without a terminator, hence the extra byte.
    std::memcpy(name, record + 80, 40);
    name[40] = 0;
    ERR_LogPrintf("Bad content: sound resource %08X (%s): %s\n", res->ul_EditorId, name, what);
    SND_fn_vDisplayErrorFormat(13, "Bad content: sound resource %08X (%s): %s", res->ul_EditorId, name, what);
}

// The record's checks; null when it is sound, else what is wrong.
const char* Check(const SND_tdst_BinRes* res, uint32_t dataOffset, uint32_t dataSize, uint32_t dataBytes,
                  const uint8_t* data)
{
    // Channel count and bits are tested first because the frame tests below divide by FrameBytes,
    // which is 0 for no channels.
    if (res->uw_Channels != 1 && res->uw_Channels != 2) return "channel count other than 1 or 2";
    if (res->uw_Bits != 16) return "sample bits other than 16";
    if (res->ul_Rate == 0 || res->ul_Rate > 192000) return "sample rate out of range";
    if (res->ul_DecoderType < 1 || res->ul_DecoderType > 3 || (res->ul_DecoderType != 1 && !res->ul_NoOwnBuffers))
        return "decoder type out of range";
    if (res->ul_Streamed && !res->sz_FileName[0]) return "streamed without a file name";
    // The offset is tested before the subtraction, which therefore cannot wrap: in a block of 1000
    // bytes, offset 900 with size 200 fails because 200 exceeds the 100 left.
    if (!res->ul_Streamed && (!data || dataOffset > dataBytes || dataSize > dataBytes - dataOffset))
        return "sample data outside its block";
    const bool pcm = res->ul_DecoderType == 1;
    if ((pcm && res->ul_EndBytes > dataSize) || res->ul_AttackBytes > res->ul_EndBytes)
        return "loop past the end of the data";
    if (res->ul_EndBytes % FrameBytes(res) || res->ul_AttackBytes % FrameBytes(res))
        return "loop not on a sample frame";
    if (res->ul_EndBytes == 0) return "no sample data";
    if (res->ul_LoopFlag && res->ul_EndBytes == res->ul_AttackBytes) return "empty loop";
    return nullptr;
}

void ReadRecord(const uint8_t* record, SND_tdst_BinRes* res)
{
    auto word = [record](uint32_t o) { return SND_RecordWord(record, o); };
    res->ul_EditorId = word(0);
    res->ul_Type = SND_C_ResSample;
    res->r_VolumeOffset = SndReal(word(20));
    res->ul_PanFlag = word(24);
    res->ul_ReverbFlag = word(28);
    res->ul_3DFlag = word(32);
    res->ul_Streamed = word(36);
    res->ul_LoopFlag = word(40);
    res->ul_NoOwnBuffers = (word(44) || res->ul_Streamed) ? 1 : 0;
    res->ul_AttackBytes = word(52);
    // Attack and loop lengths are added in 64 bits and capped at 0xFFFFFFFF. That value is odd, so
    // the frame test in Check refuses a sum that overflowed.
    const uint64_t end = uint64_t(word(52)) + (res->ul_LoopFlag ? word(60) : 0);
    res->ul_EndBytes = end > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(end);
    res->ul_BytesPerSecond = word(64);
    res->ul_Rate = word(68);
    res->uw_Bits = uint16_t(record[72] | record[73] << 8);
    res->uw_Channels = uint16_t(record[74] | record[75] << 8);
    res->l_VoiceLimit = int32_t(word(124));
    // A stored 0 counts as type 1, the PCM type.
    res->ul_DecoderType = word(76) ? word(76) : 1;
    res->ul_DataBytes = word(8);
    res->ul_DataOffset = word(16);
    std::memcpy(res->sz_FileName, record + 80, 39);
    res->sz_FileName[39] = 0;
}

// The device's copies of the attack and loop parts.
bool MakeSamples(AUD_Device* device, SND_tdst_BinRes* res)
{
    const uint32_t frameBytes = FrameBytes(res);
    const auto* pcm = reinterpret_cast<const int16_t*>(res->p_SampleData);
    const uint32_t loopBytes = res->ul_LoopFlag ? res->ul_EndBytes - res->ul_AttackBytes : 0;
    uint32_t attackBytes = res->ul_LoopFlag ? res->ul_AttackBytes : res->ul_EndBytes;
    if (attackBytes && loopBytes)
    {
        // The first 200 ms of the loop, rounded down to whole frames before conversion to bytes:
        // 22050 Hz mono gives 4410 frames, 8820 bytes. A shorter loop is taken whole, so the copy
        // does not run past the end of the data.
        const uint32_t lead = uint32_t(res->ul_Rate * 0.2) * frameBytes;
        attackBytes += lead < loopBytes ? lead : loopBytes;
    }
    const bool positional = Positional(res);
    if (attackBytes)
    {
        res->p_AttackSample =
            AUD_CreateSample(device, pcm, attackBytes / frameBytes, res->uw_Channels, res->ul_Rate, positional);
        if (!res->p_AttackSample) return false;
    }
    if (loopBytes)
    {
        // pcm points to 16-bit values, so the byte offset is halved. The loop part starts at the
        // true loop point, without the 200 ms lead.
        res->p_LoopSample = AUD_CreateSample(device, pcm + res->ul_AttackBytes / 2, loopBytes / frameBytes,
                                             res->uw_Channels, res->ul_Rate, positional);
        if (!res->p_LoopSample) return false;
    }
    return true;
}
}  // namespace

// Returns false with ul_Type 0 when the record is refused or its samples or budget cannot be made.
// A resource for the software mixer succeeds without a device.
bool RDSound3D_FillVoiceData(RDSound3D* r, const uint8_t* record, SND_tdst_BinRes* res, const uint8_t* data,
                             uint32_t dataBytes)
{
    ReadRecord(record, res);
    const uint32_t offset = SND_RecordWord(record, 16), size = SND_RecordWord(record, 8);
    const char* bad = Check(res, offset, size, dataBytes, data);
    if (bad)
    {
        Report(res, record, bad);
        res->ul_Type = 0;
        return false;
    }
    // Points into the caller's block and does not copy it, so the block must stay alive as long as
    // this pointer is used.
    res->p_SampleData = res->ul_Streamed ? nullptr : data + offset;
    if (res->ul_NoOwnBuffers) return true;  // played by the software mixer
    if (!r || !r->p_Device || !MakeSamples(r->p_Device, res))
    {
        if (r && r->p_Device) Report(res, record, "the output device refused the sample");
        RDSound3D_ReleaseVoiceData(r, res);
        return false;
    }
    // A limit of -1 means no budget of its own; other negative limits count as 0.
    if (res->l_VoiceLimit != -1)
    {
        const uint32_t limit = res->l_VoiceLimit < 0 ? 0u : uint32_t(res->l_VoiceLimit);
        res->p_OwnBudget = new (std::nothrow) SndVoiceBudget;
        if (!res->p_OwnBudget || !res->p_OwnBudget->Init(RDSound3D_GetVoiceOps(), limit, &limit, 1))
        {
            RDSound3D_ReleaseVoiceData(r, res);
            return false;
        }
    }
    return true;
}

void RDSound3D_ReleaseVoiceData(RDSound3D* r, SND_tdst_BinRes* res)
{
    if (!res) return;
    // Voices are freed first, since they may still be playing from the samples destroyed below.
    if (r)
        for (size_t i = 0; i < r->ap_Voices.size(); ++i)
            if (r->ap_Voices[i] && r->ap_Voices[i]->p_Res == res) Free(int32_t(i));
    delete res->p_OwnBudget;
    res->p_OwnBudget = nullptr;
    AUD_DestroySample(res->p_AttackSample);
    AUD_DestroySample(res->p_LoopSample);
    res->p_AttackSample = res->p_LoopSample = nullptr;
    res->p_SampleData = nullptr;
    res->ul_Type = 0;
}

// Returns the handle, or -1 when there is no device, no device sample or no memory. Nothing is
// heard yet: the voice waits for RDSound3D_StartWaitingVoices.
int32_t RDSound3D_PlayVoice(SND_tdst_BinRes* res, const SndPar* par, int32_t priority)
{
    RDSound3D* r = g_pRDSound3D;
    if (!r || !r->p_Device || !res || !par || (!res->p_AttackSample && !res->p_LoopSample)) return -1;
    auto* v = new (std::nothrow) RDVoice{kStopped, 0, 0, priority, res, nullptr, nullptr, *par, 0};
    if (!v)
    {
        SND_fn_vDisplayError(10, "Out of Memory!");
        return -1;
    }
    v->ul_LoopOnly = res->p_AttackSample ? 0 : 1;
    // Both device voices are made up front, so the switch to the loop does not have to obtain one
    // in the middle of the sound.
    if (res->p_AttackSample) v->p_Attack = AUD_CreateVoice(r->p_Device, Positional(res));
    if (res->p_LoopSample) v->p_Loop = AUD_CreateVoice(r->p_Device, Positional(res));
    // A voice with half its parts is given up. It is not in the table yet, so Free cannot be used
    // here.
    if ((res->p_AttackSample && !v->p_Attack) || (res->p_LoopSample && !v->p_Loop))
    {
        AUD_DestroyVoice(v->p_Attack);
        AUD_DestroyVoice(v->p_Loop);
        delete v;
        return -1;
    }
    // A 3-D voice sends to the output's reverb when its resource asks for it.
    for (AUD_Voice* a : {v->p_Attack, v->p_Loop})
        if (a) AUD_VoiceSetReverbSend(a, res->ul_ReverbFlag != 0);
    ApplyInitial(v);
    v->ul_State = kWaiting;
    // The first empty slot is reused before the table grows.
    for (size_t i = 0; i < r->ap_Voices.size(); ++i)
        if (!r->ap_Voices[i]) return r->ap_Voices[i] = v, int32_t(i);
    r->ap_Voices.push_back(v);
    return int32_t(r->ap_Voices.size() - 1);
}

int32_t RDSound3D_UpdateVoice(int32_t handle, const SndPar* par)
{
    // Polling may free a finished voice, so the pointer is looked up afterwards; when the poll
    // returns 1 it is not null.
    if (!RDSound3D_PollVoice(handle)) return 0;
    RDVoice* v = Find(handle);
    v->st_Par = *par;
    const SndPar adjusted = Adjusted(v);
    SetParams(v->p_Attack, v->p_Res, &adjusted);
    SetParams(v->p_Loop, v->p_Res, &adjusted);
    return 1;
}

void RDSound3D_PauseVoice(int32_t handle)
{
    RDVoice* v = Find(handle);
    if (!v) return;
    if (v->ul_State == kPlaying && !v->ul_Paused)
    {
        // Must come before ul_Paused is set, because Position then returns the saved value. A
        // second pause skips this and keeps the first position.
        v->r_SavedPosition = Position(v);
        AUD_VoicePause(Current(v));
    }
    v->ul_Paused = 1;
}

int32_t RDSound3D_ResumeVoice(int32_t handle)
{
    RDVoice* v = Find(handle);
    if (!v) return 0;
    const bool wasPaused = v->ul_Paused;
    v->ul_Paused = 0;
    // A waiting voice merely loses its pause flag and starts with the next batch. The state
    // returned here is 1 or 2, so nonzero.
    if (v->ul_State != kPlaying) return int32_t(v->ul_State);
    if (!wasPaused) return 1;
    // A paused device voice resumes from where it stopped.
    v->ul_State = kStopped;
    ApplyInitial(v);
    const uint32_t frame = AUD_VoiceFrame(Current(v));
    const AUD_Sample* sample = v->ul_LoopOnly ? v->p_Res->p_LoopSample : v->p_Res->p_AttackSample;
    // Nothing left to play, or a refused start: the voice stays stopped and the next poll frees
    // it.
    if (frame >= AUD_SampleFrames(sample) || !Start(v, frame)) return 0;
    v->ul_State = kPlaying;
    return 1;
}

void RDSound3D_StopVoice(int32_t handle)
{
    if (Find(handle)) Free(handle);
}

SndReal RDSound3D_GetVoicePosition(int32_t handle)
{
    RDVoice* v = Find(handle);
    return v ? Position(v) : 0;
}

// Returns 1 while the voice lives. Otherwise it frees the voice and returns 0, after which the
// handle must not be used.
int32_t RDSound3D_PollVoice(int32_t handle)
{
    RDVoice* v = Find(handle);
    if (!v) return 0;
    // A paused voice counts as alive without asking the device whether it is playing.
    if (v->ul_State == kWaiting || (v->ul_State == kPlaying && (v->ul_Paused || AUD_VoiceIsPlaying(Current(v)))))
        return 1;
    // An attack that ended between two ticks is still switching to its loop.
    if (v->ul_State == kPlaying && !v->ul_LoopOnly && v->p_Loop)
    {
        SwitchToLoop(v);
        if (v->ul_State == kPlaying) return 1;
    }
    Free(handle);
    return 0;
}

void RDSound3D_StartWaitingVoices(RDSound3D* r)
{
    for (RDVoice* v : r->ap_Voices)
        if (v && v->ul_State == kWaiting && !v->ul_Paused) v->ul_State = Start(v, 0) ? kPlaying : kStopped;
}

void RDSound3D_SwitchFinishedAttacks(RDSound3D* r)
{
    // The test is against the attack's own length and not the longer attack sample, which leaves
    // up to 200 ms for the tick to notice.
    for (RDVoice* v : r->ap_Voices)
        if (v && v->ul_State == kPlaying && !v->ul_Paused && !v->ul_LoopOnly && v->p_Loop &&
            AUD_VoiceFrame(v->p_Attack) >= AttackFrames(v->p_Res))
            SwitchToLoop(v);
}

void RDSound3D_FreeVoices(RDSound3D* r)
{
    RDSound3D* previous = g_pRDSound3D;
    // Free works on g_pRDSound3D, so r takes its place for the loop and the previous renderer is
    // put back afterwards.
    g_pRDSound3D = r;
    for (size_t i = 0; i < r->ap_Voices.size(); ++i)
        if (r->ap_Voices[i]) Free(int32_t(i));
    r->ap_Voices.clear();
    g_pRDSound3D = previous;
}

const SndVoiceOps* RDSound3D_GetVoiceOps()
{
    // The entries are positional and must keep the order of SndVoiceOps's members.
    static const SndVoiceOps kOps = {&RDSound3D_PlayVoice,   &RDSound3D_UpdateVoice,       &RDSound3D_PauseVoice,
                                     &RDSound3D_ResumeVoice, &RDSound3D_StopVoice,         &RDSound3D_GetVoicePosition,
                                     &RDSound3D_PollVoice,   nullptr,
                                     [](const SND_tdst_BinRes* res) { return int32_t(res->ul_LoopFlag); }};
    return &kOps;
}
