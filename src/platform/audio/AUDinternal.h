#pragma once
// What the files of the OpenAL output share: the device record, the lock that
// keeps threads from switching OpenAL's process-wide current context under
// each other, and the switch to a device's context.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <mutex>
#include <vector>

struct AUD_Voice;

struct AUD_Device
{
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    ALCint loopbackChannels = 0;  // ALC_STEREO_SOFT or ALC_MONO_SOFT: a loopback reset names its format again
    ALCint loopbackRate = 0;
    bool hrtf = false;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    // Voices (for the deferred settings) and the deferred listener.
    std::vector<AUD_Voice*> voices;
    bool listenerPending = false;
    float listener[15] = {};  // position, velocity, at, up
    bool dopplerPending = false;
    float doppler = 1.0f;
    // The reverb (AUDreverb): 0 unknown, 1 supported, 2 not; slot and effect.
    int reverbSupport = 0;
    ALuint reverbSlot = 0;
    ALuint reverbEffect = 0;
};

std::recursive_mutex& AUD_Lock();
void AUD_MakeCurrent(AUD_Device* device);
