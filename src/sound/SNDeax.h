#pragma once
// The reverb's listener property set (112 bytes on the wire), the project's
// reverb presets turned into sets, the neutral set that silences the reverb,
// the interpolation between two sets, and the transition that moves the
// current set to a new one in ten sets 0.1 s apart and confirms it at
// about 1.1 s. The output layer turns each set it is handed into its own
// reverb effect's parameters (SND_EaxToReverbParameters).

#include "sound/SNDtypes.h"

#include <cstdint>

struct SND_tdst_EaxListener
{
    uint32_t ul_Environment;
    float f_EnvironmentSize;
    float f_EnvironmentDiffusion;
    int32_t l_Room;
    int32_t l_RoomHF;
    int32_t l_RoomLF;
    float f_DecayTime;
    float f_DecayHFRatio;
    float f_DecayLFRatio;
    int32_t l_Reflections;
    float f_ReflectionsDelay;
    float af_ReflectionsPan[3];
    int32_t l_Reverb;
    float f_ReverbDelay;
    float af_ReverbPan[3];
    float f_EchoTime;
    float f_EchoDepth;
    float f_ModulationTime;
    float f_ModulationDepth;
    float f_AirAbsorptionHF;
    float f_HFReference;
    float f_LFReference;
    float f_RoomRolloffFactor;
    uint32_t ul_Flags;
};
static_assert(sizeof(SND_tdst_EaxListener) == 112, "the listener set is 112 bytes");

enum : uint32_t
{
    SND_C_EaxUndefinedEnvironment = 26,
    SND_C_ReverbPresetBytes = 236,
};

/// The set that silences the reverb.
SND_tdst_EaxListener SND_EaxNeutralSet();
/// A project reverb preset (236 bytes) as a set (environment 26).
SND_tdst_EaxListener SND_EaxFromPreset(const uint8_t* preset);
/// The set ratio of the way from a to b (0: a, 1: b).
void SND_InterpolateEAXListener(const SND_tdst_EaxListener* a, const SND_tdst_EaxListener* b, float ratio,
                                SND_tdst_EaxListener* out);

/// Parameters of an output reverb effect: gains linear (millibels m become
/// 10^(m/2000)), times in seconds, pans as vectors.
struct SND_tdst_ReverbParameters
{
    float f_Density, f_Diffusion, f_Gain, f_GainHF, f_GainLF;
    float f_DecayTime, f_DecayHFRatio, f_DecayLFRatio;
    float f_ReflectionsGain, f_ReflectionsDelay, af_ReflectionsPan[3];
    float f_LateReverbGain, f_LateReverbDelay, af_LateReverbPan[3];
    float f_EchoTime, f_EchoDepth, f_ModulationTime, f_ModulationDepth;
    float f_AirAbsorptionGainHF, f_HFReference, f_LFReference, f_RoomRolloffFactor;
    int32_t l_DecayHFLimit;
};
SND_tdst_ReverbParameters SND_EaxToReverbParameters(const SND_tdst_EaxListener& set);

/// What the renderer keeps of its reverb: the current, target and
/// transitional sets and the ten-step transition on its sound timer.
struct SndEaxState
{
    typedef void (*Send)(void* context, const SND_tdst_EaxListener& set);

    /// supported: the output's answer whether it has the reverb effect.
    explicit SndEaxState(bool supported) : ul_Supported(supported ? 1 : 0) {}

    SND_tdst_EaxListener st_Current = SND_EaxNeutralSet();
    SND_tdst_EaxListener st_Target = SND_EaxNeutralSet();
    SND_tdst_EaxListener st_Transiting = SND_EaxNeutralSet();
    uint32_t ul_FirstSet = 1;
    uint32_t ul_Pending = 0;
    uint32_t ul_Restart = 0;
    uint32_t ul_Supported = 0;
    uint32_t ul_Enabled = 0;
    SndReal r_Start = 0;  // 16.16 s
    SndReal r_Step = 0;   // 16.16

    /// The output's first set, when the renderer attaches its device: the
    /// neutral set, sent by the first frames' transition.
    void Attach();
    /// A preset (236 bytes) or null for the neutral set; starts a transition
    /// when enabled (or before the first set), else only becomes current.
    void Apply(const uint8_t* preset);
    /// Once a frame with the sound timer (16.16 s): sends the sets due; while
    /// the reverb is off, the neutral set in their place.
    void Step(SndReal now, Send send, void* context);
    /// 1 on, 0 off (or refused with its report); sends the current or neutral set.
    int32_t Enable(int32_t flag, Send send, void* context);
};
