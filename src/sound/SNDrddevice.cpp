// The renderer on its output device: the device's ring, the listener, the
// distance and doppler settings and the per-frame commit.

#include "sound/SNDrdprivate.h"

#include "platform/audio/AUDdevice.h"
#include "platform/audio/AUDreverb.h"
#include "platform/audio/AUDvoice.h"
#include "platform/os/OSmessagebox.h"
#include "sdk/ERRors/ERRlog.h"
#include "sound/SNDframe.h"
#include "sound/SNDconvert.h"
#include "sound/SNDeax.h"
#include "sound/SNDerror.h"
#include "sound/SNDmaths.h"
#include "sound/SNDoptions.h"
#include "sound/SNDrecord.h"
#include "sound/SNDtimer.h"
#include "sound/SNDresource.h"

#include <mutex>
#include <new>
#include <string>

namespace
{
// Owns the device's ring from construction on and destroys it with itself, so the ring must not be
// destroyed elsewhere once this exists.
class DeviceRing : public SndRingOutput
{
public:
    explicit DeviceRing(AUD_Ring* ring) : m_pRing(ring) {}
    ~DeviceRing() override { AUD_DestroyRing(m_pRing); }
    bool GetCursors(uint32_t* play, uint32_t* write) override { return AUD_RingGetCursors(m_pRing, play, write); }
    bool Write(uint32_t offset, const uint8_t* data, uint32_t bytes) override
    {
        return AUD_RingWrite(m_pRing, offset, data, bytes);
    }

private:
    AUD_Ring* m_pRing;
};

float Float(SndReal value)
{
    return float(SND_RealToDouble(value));
}

void ToDevice(const SND_tdst_Vector& v, float out[3])
{
    RDSound3D_VectorToDevice(&v, out);
}

// Without a placement the listener sits still at the origin, facing +X with +Z up. The new state
// goes both to the renderer's fields and to the device.
void ApplyListener(RDSound3D* r, const SND_tdst_MicroPlacement* placement)
{
    float position[3] = {0, 0, 0}, velocity[3] = {0, 0, 0}, at[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    r->st_ListenerPosition = {0, 0, 0};
    if (placement)
    {
        SND_tdst_Vector top;
        // The up vector is worked out from the two axes, B before A: a cross product changes sign
        // when its operands are swapped, which would turn the listener upside down.
        SND_fn_vProduitVectorSnd(&placement->st_AxisB, &placement->st_AxisA, &top);
        ToDevice(placement->st_Position, position);
        ToDevice(placement->st_Velocity, velocity);
        ToDevice(placement->st_AxisA, at);
        ToDevice(top, up);
        r->st_ListenerPosition = placement->st_Position;
    }
    // The velocity is kept in device units, while st_ListenerPosition above stays in the sound
    // engine's own.
    for (int i = 0; i < 3; ++i) r->af_ListenerVelocity[i] = velocity[i];
    AUD_SetListener(r->p_Device, position, velocity, at, up);
}
}  // namespace

void RDSound3D_VectorToDevice(const SND_tdst_Vector* v, float out[3])
{
    // Both frames are right-handed with the same axes: only the unit changes.
    out[0] = Float(v->x);
    out[1] = Float(v->y);
    out[2] = Float(v->z);
}

SndRingOutput* SND_CreateDeviceRing(AUD_Device* device, const SndFormat* format)
{
    // Only 16-bit formats get a ring. The caller sees the same null as for a ring the device
    // refused.
    if (!format || format->uw_Bits != 16) return nullptr;
    AUD_Ring* ring = AUD_CreateRing(device, format->ul_Rate, format->uw_Channels, RDSound3D_RingBytes(format));
    if (!ring) return nullptr;
    auto* out = new (std::nothrow) DeviceRing(ring);
    // No wrapper took the ring over, so it is destroyed here.
    if (!out) AUD_DestroyRing(ring);
    return out;
}

namespace
{
// Hands a reverb set to the output's reverb effect.
void SendReverb(void* context, const SND_tdst_EaxListener& set)
{
    const SND_tdst_ReverbParameters p = SND_EaxToReverbParameters(set);
    // Filled by position: the values must follow the field order of AUD_ReverbParameters, and a
    // swapped pair of floats would still compile.
    const AUD_ReverbParameters out = {p.f_Density, p.f_Diffusion, p.f_Gain, p.f_GainHF, p.f_GainLF, p.f_DecayTime,
                                      p.f_DecayHFRatio, p.f_DecayLFRatio, p.f_ReflectionsGain, p.f_ReflectionsDelay,
                                      {p.af_ReflectionsPan[0], p.af_ReflectionsPan[1], p.af_ReflectionsPan[2]},
                                      p.f_LateReverbGain, p.f_LateReverbDelay,
                                      {p.af_LateReverbPan[0], p.af_LateReverbPan[1], p.af_LateReverbPan[2]},
                                      p.f_EchoTime, p.f_EchoDepth, p.f_ModulationTime, p.f_ModulationDepth,
                                      p.f_AirAbsorptionGainHF, p.f_HFReference, p.f_LFReference,
                                      p.f_RoomRolloffFactor, p.l_DecayHFLimit != 0};
    AUD_SetReverb(static_cast<RDSound3D*>(context)->p_Device, &out);
}
}  // namespace

// Clears both fields because a null p_Eax is how the other reverb functions know that there is no
// reverb state.
void RDSound3D_ReleaseReverb(RDSound3D* r)
{
    delete r->p_Eax;
    r->p_Eax = nullptr;
    SND_fn_vDestroyTimer(r->h_EaxClock);
    r->h_EaxClock = SND_C_NoTimer;
}

void RDSound3D_StepReverb(RDSound3D* r)
{
    if (r && r->p_Eax) r->p_Eax->Step(SND_fn_rGetCurrentTime(r->h_EaxClock), &SendReverb, r);
}

void RDSound3D_SetReverbPreset(RDSound3D* r, uint32_t presetId)
{
    if (!r || !r->p_Eax) return;
    // Id 0 needs no lookup and applies a null preset; only a nonzero id that isn't found is an
    // error.
    const uint8_t* preset = presetId ? FindReverbPreset(presetId) : nullptr;
    if (presetId && !preset)
    {
        SND_fn_vDisplayError(8, "Invalid reverb effect Id.");  // the listener keeps its set
        return;
    }
    r->p_Eax->Apply(preset);
    // Steps at once, so the change does not wait for the next tick or slice.
    RDSound3D_StepReverb(r);
}

int32_t RDSound3D_IsReverbSupported(const RDSound3D* r)
{
    return r && r->p_Eax && r->p_Eax->ul_Supported ? 1 : 0;
}

int32_t RDSound3D_EnableReverb(RDSound3D* r, int32_t flag)
{
    if (!r || !r->p_Eax) return 0;
    return r->p_Eax->Enable(flag, &SendReverb, r);
}

// p_Device is set first because ApplyListener sends through it. The reverb state is made anew, as
// it depends on what this device supports, the listener goes back to its defaults, and the stored
// doppler factor is sent again.
void RDSound3D_AttachDevice(RDSound3D* r, AUD_Device* device)
{
    r->p_Device = device;
    RDSound3D_ReleaseReverb(r);
    if (device)
    {
        r->p_Eax = new SndEaxState(AUD_ReverbSupported(device));
        r->h_EaxClock = SND_fn_lCreateTimer();
        r->p_Eax->Attach();
    }
    ApplyListener(r, nullptr);
    AUD_SetDopplerFactor(device, Float(r->r_Doppler));
    AUD_CommitDeferred(device);
}

AUD_Device* RDSound3D_GetDevice(const RDSound3D* r)
{
    return r ? r->p_Device : nullptr;
}

// Commits the settings gathered since the last tick before waiting voices start, so that those
// voices start with them in place.
void RDSound3D_Tick(RDSound3D* r)
{
    if (!r) return;
    AUD_CommitDeferred(r->p_Device);
    RDSound3D_StartWaitingVoices(r);
    if (!r->b_Sliced) RDSound3D_StepReverb(r);  // else once per slice of the recording
    ++r->ul_TickCounter;
}

uint32_t RDSound3D_GetAudibleVoices()
{
    return SND_GetAudibleVoicesOption();
}

bool RDSound3D_IsOutputModeSupported(uint32_t mode)
{
    return mode == 1 || mode == 3;
}

int32_t RDSound3D_SetOutputMode(RDSound3D* r, uint32_t mode)
{
    if (!r || !RDSound3D_IsOutputModeSupported(mode)) return 0;
    r->ul_OutputMode = mode;
    return 1;
}

uint32_t RDSound3D_GetOutputMode(const RDSound3D* r)
{
    return r ? r->ul_OutputMode : 1;
}

void RDSound3D_SetDistanceDefaults(RDSound3D* r, const SND_tdst_RollOff* rollOff)
{
    if (!r || !rollOff) return;
    r->af_DefaultDistances[0] = Float(rollOff->r_DistSatur);
    // When r_TransitLinear is -1.0, r_DistInaudible is ignored and the far distance becomes 1.0e9,
    // in practice out of reach.
    r->af_DefaultDistances[1] = rollOff->r_TransitLinear == SND_C_MinusOne ? 1.0e9f : Float(rollOff->r_DistInaudible);
}

void RDSound3D_SetDopplerFactor(RDSound3D* r, SndReal factor)
{
    if (!r) return;
    // Kept within 0 to 10 in 16.16: -1.0 becomes 0 and 12.5 becomes 10.0. The result is stored so
    // that AttachDevice can give it to another device.
    r->r_Doppler = factor < 0 ? 0 : factor > 10 * SND_C_RealOne ? 10 * SND_C_RealOne : factor;
    AUD_SetDopplerFactor(r->p_Device, Float(r->r_Doppler));
}

void RDSound3D_AttachListener(RDSound3D* r, const SND_tdst_MicroPlacement* placement)
{
    // While a listener is attached, a second attach is ignored, placement included;
    // RDSound3D_SetListener is the way to move it.
    if (!r || r->l_ListenerAttached == 1) return;
    r->l_ListenerAttached = 1;
    ApplyListener(r, placement);
}

void RDSound3D_SetListener(RDSound3D* r, const SND_tdst_MicroPlacement* placement)
{
    if (r && r->l_ListenerAttached == 1) ApplyListener(r, placement);
}

void RDSound3D_DetachListener(RDSound3D* r)
{
    // Only closes the way for RDSound3D_SetListener: the device keeps the last placement until the
    // next attach.
    if (r) r->l_ListenerAttached = -1;
}

void RDSound3D_ApplyAlgorithm(RDSound3D* r, int32_t choice)
{
    // 0 and 1 both turn HRTF on and 2 turns it off; any other choice leaves the device as it is.
    if (r && r->p_Device && choice >= 0 && choice <= 2) AUD_SetHrtf(r->p_Device, choice != 2);
}

int32_t SND_fn_iSoundDriverBusy(int32_t)
{
    // Headless, Cancel is the default answer: nobody can free the device.
    const uint32_t kind = uint32_t(OS_MB_RETRYCANCEL | OS_MB_ICONEXCLAMATION) | (OS_IsHeadless() ? uint32_t(OS_MB_DEFAULT2) : 0u);
    const uint32_t answer = OS_MessageBox(kind, "Cannot initialize Sound Driver",
                                          "Your Sound-Driver is currently used by an other application.\n"
                                          "Close any application using your Sound-Driver and try again ...\n"
                                          "else you'll not be able to hear any sounds or musics.");
    // 2 means try again, 3 give up. RDSound3D_CreateOnDevice goes on only for 2, so the headless
    // default answer, Cancel, ends its loop.
    return answer == OS_ID_RETRY ? 2 : 3;
}

void SND_LogNoSoundOutput(const char* cause)
{
    // The movies' output and the engine's try the same device: one line.
    // The loading screen's thread may open movies meanwhile.
    static std::mutex s_Lock;
    static std::string s_Logged;
    std::lock_guard<std::mutex> guard(s_Lock);
    // Only the last cause is remembered: causes A, A, B, A give three lines. A null cause is
    // logged each time.
    if (cause && s_Logged == cause) return;
    s_Logged = cause ? cause : "";
    ERR_LogPrintf("[Sound] No sound output: %s; the game runs silent.\n", s_Logged.c_str());
}

int32_t RDSound3D_CreateOnDevice(const SndFormat* format, RDSound3D** out)
{
    *out = nullptr;
    // If the recording device was not asked for or does not open, device is null and the loop
    // below tries the ordinary one.
    AUD_Device* device = SND_IsRecordingRequested() ? SND_OpenRecordingDevice(format->ul_Rate, format->uw_Channels) : nullptr;
    // Only a device that exists and refused can be freed by the player: no
    // question when the machine has none or it does not answer.
    while (!device && !(device = AUD_OpenDevice()))
        if (AUD_GetLastFailure() != AUD_OpenFailure::Refused || SND_fn_iSoundDriverBusy(46) != 2)
        {
            SND_LogNoSoundOutput(AUD_GetLastError());
            return -1;
        }
    return RDSound3D_StartOnDevice(device, format, out);
}

// Takes over the device: if the ring or the renderer can't be made, it is closed here. out is
// filled last, so a caller that gets -1 finds null there.
int32_t RDSound3D_StartOnDevice(AUD_Device* device, const SndFormat* format, RDSound3D** out)
{
    *out = nullptr;
    SndRingOutput* ring = SND_CreateDeviceRing(device, format);
    RDSound3D* r = nullptr;
    if (!ring || RDSound3D_Create(format, ring, &r) != 0)
    {
        SND_StopRecording(device);
        AUD_CloseDevice(device);
        SND_LogNoSoundOutput("the output device refused the streaming voice");
        return -1;
    }
    RDSound3D_AttachDevice(r, device);
    // Must follow the attach, since RDSound3D_ApplyAlgorithm does nothing without a device.
    RDSound3D_ApplyAlgorithm(r, SND_GetDS3DAlgorithm());
    if (SND_IsRecordingDevice(device))
    {
        // A recording gets no tick thread: its device calls the step, which runs one slice of the
        // renderer. The flag keeps RDSound3D_Tick from stepping the reverb as well.
        r->b_Sliced = true;
        SND_SetRecordingStep([](void* renderer) { RDSound3D_RunSlice(static_cast<RDSound3D*>(renderer)); }, r);
    }
    else if (RDSound3D_StartTicks(r) != 0)
    {
        RDSound3D_Destroy(r);
        SND_LogNoSoundOutput("the renderer's tick thread cannot start");
        return -1;
    }
    *out = r;
    return 0;
}
