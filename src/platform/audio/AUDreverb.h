#pragma once
// The output's environmental reverb: one auxiliary effect slot per device
// holding an EAX-style reverb effect (OpenAL's effects extension), and a
// send from each 3-D voice that asks for it. Without the extension or that
// effect the device has no reverb and every call does nothing.

struct AUD_Device;
struct AUD_Voice;

/// The reverb effect's parameters: gains linear, times in seconds.
struct AUD_ReverbParameters
{
    float density, diffusion, gain, gainHF, gainLF;
    float decayTime, decayHFRatio, decayLFRatio;
    float reflectionsGain, reflectionsDelay, reflectionsPan[3];
    float lateReverbGain, lateReverbDelay, lateReverbPan[3];
    float echoTime, echoDepth, modulationTime, modulationDepth;
    float airAbsorptionGainHF, hfReference, lfReference, roomRolloffFactor;
    bool decayHFLimit;
};

/// True when the device offers the effects extension with the reverb effect.
bool AUD_ReverbSupported(AUD_Device* device);
/// Loads the parameters into the device's reverb (made at the first call);
/// null empties the slot, so nothing is heard through the sends. False
/// without support.
bool AUD_SetReverb(AUD_Device* device, const AUD_ReverbParameters* parameters);
/// A 3-D voice's send to the reverb on or off (2-D voices never send).
void AUD_VoiceSetReverbSend(AUD_Voice* voice, bool on);
/// Frees the device's slot and effect (at close).
void AUD_ReleaseReverb(AUD_Device* device);
