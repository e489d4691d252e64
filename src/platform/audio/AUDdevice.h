#pragma once
// Sound output over OpenAL Soft: an output device (the system's default, or a
// loopback device whose samples the caller renders itself) and streaming
// voices fed with 16-bit PCM blocks.

#include <cstddef>
#include <cstdint>

struct AUD_Device;
struct AUD_Stream;

/// The default output device; null when none can be opened (AUD_GetLastError
/// then names the cause). Never waits more than 5 s for the audio libraries.
/// Nothing of their own messages reaches the terminal.
AUD_Device* AUD_OpenDevice();
/// Why the last AUD_OpenDevice failed ("" before any failure). The text stays
/// valid until the next failure.
const char* AUD_GetLastError();
enum class AUD_OpenFailure
{
    None,
    NoDevice,  ///< the machine lists no output device: "no sound output device on this machine"
    Refused,   ///< a device exists but refused to open (busy or gone)
    NoAnswer,  ///< opening it did not return within 5 s; later opens fail at once while it is pending
};
/// The kind of the last AUD_OpenDevice failure.
AUD_OpenFailure AUD_GetLastFailure();
/// A loopback device mixing 16-bit samples at rate with channels (1 or 2);
/// null when the loopback extension is missing.
AUD_Device* AUD_OpenLoopback(uint32_t rate, uint32_t channels);
/// Mixes frames sample frames of a loopback device into out (16-bit,
/// interleaved). False for a device that is not a loopback device.
bool AUD_RenderLoopback(AUD_Device* device, int16_t* out, size_t frames);
void AUD_CloseDevice(AUD_Device* device);

/// A streaming voice of the device for 16-bit PCM at rate with channels (1 or 2).
AUD_Stream* AUD_CreateStream(AUD_Device* device, uint32_t rate, uint32_t channels);
/// Queues frames sample frames (interleaved) and keeps the voice playing.
void AUD_StreamWrite(AUD_Stream* stream, const int16_t* samples, size_t frames);
/// Volume as a gain from 0 (silent) to 1 (full).
void AUD_StreamSetVolume(AUD_Stream* stream, float gain);
void AUD_StreamPause(AUD_Stream* stream, bool paused);
/// Sample frames queued and not yet played.
size_t AUD_StreamQueued(AUD_Stream* stream);
void AUD_DestroyStream(AUD_Stream* stream);
