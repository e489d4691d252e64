#pragma once
// Voices, the output ring and the listener of an OpenAL output device.
//
// A sample is PCM held by OpenAL and shared by every voice that plays it.
// A positional (3-D) voice is one source spatialised by OpenAL with the
// inverse distance law clamped; a 2-D voice plays the sample through two
// unspatialised sources, one per output channel, so that its pan is a pair
// of exact channel gains. Position, velocity and distances of 3-D voices and
// the listener are kept until AUD_CommitDeferred applies them all at once.
//
// The ring is a looping output buffer in the manner of a hardware ring: the
// device consumes it at the output rate from the write cursor on, and the
// caller writes ahead of that cursor.

#include <cstddef>
#include <cstdint>

struct AUD_Device;
struct AUD_Sample;
struct AUD_Voice;
struct AUD_Ring;

/// 16-bit PCM of frames frames of channels (1 or 2) at rate; null on failure.
/// positional: for 3-D voices (mono only), else for 2-D voices.
AUD_Sample* AUD_CreateSample(AUD_Device* device, const int16_t* pcm, uint32_t frames, uint32_t channels,
                             uint32_t rate, bool positional);
void AUD_DestroySample(AUD_Sample* sample);
uint32_t AUD_SampleFrames(const AUD_Sample* sample);

/// A stopped voice; null on failure.
AUD_Voice* AUD_CreateVoice(AUD_Device* device, bool positional);
void AUD_DestroyVoice(AUD_Voice* voice);
/// Starts sample at frame (looping: for ever). False when OpenAL refused.
bool AUD_VoicePlay(AUD_Voice* voice, AUD_Sample* sample, uint32_t frame, bool looping);
void AUD_VoiceStop(AUD_Voice* voice);
void AUD_VoicePause(AUD_Voice* voice);
bool AUD_VoiceIsPlaying(AUD_Voice* voice);
/// The frame being played of the current sample (0 when stopped).
uint32_t AUD_VoiceFrame(AUD_Voice* voice);
/// Playback rate as a factor of the sample's rate.
void AUD_VoiceSetPitch(AUD_Voice* voice, float factor);
/// Overall gain (1 = full).
void AUD_VoiceSetGain(AUD_Voice* voice, float gain);
/// Channel gains of a 2-D voice.
void AUD_VoiceSetChannelGains(AUD_Voice* voice, float left, float right);
/// Deferred: position and velocity of a 3-D voice (OpenAL axes).
void AUD_VoiceSetPlacement(AUD_Voice* voice, const float position[3], const float velocity[3]);
/// Deferred: the distance law's reference (full level up to it) and maximum.
void AUD_VoiceSetDistances(AUD_Voice* voice, float reference, float maximum);

/// Deferred: the listener.
void AUD_SetListener(AUD_Device* device, const float position[3], const float velocity[3], const float at[3],
                     const float up[3]);
/// Deferred: OpenAL's doppler factor.
void AUD_SetDopplerFactor(AUD_Device* device, float factor);
/// Applies every deferred setting of the device's voices and listener.
void AUD_CommitDeferred(AUD_Device* device);
/// Head-related rendering on or off (the device is reset); false when refused.
bool AUD_SetHrtf(AUD_Device* device, bool on);
bool AUD_GetHrtf(AUD_Device* device);

/// A ring of bytes (a multiple of the frame size) of 16-bit PCM.
AUD_Ring* AUD_CreateRing(AUD_Device* device, uint32_t rate, uint32_t channels, uint32_t bytes);
void AUD_DestroyRing(AUD_Ring* ring);
/// Byte offsets of the play and write cursors; consumes the ring up to the
/// device's need.
bool AUD_RingGetCursors(AUD_Ring* ring, uint32_t* play, uint32_t* write);
/// Copies into the ring at offset (the caller splits at the ring's end).
bool AUD_RingWrite(AUD_Ring* ring, uint32_t offset, const uint8_t* data, uint32_t bytes);
