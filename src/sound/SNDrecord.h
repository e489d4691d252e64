#pragma once
// Headless recording of the mix. With KOO_SOUND_WAV=1 the sound output is a
// loopback device instead of the machine's: nothing is heard, and each game
// frame the frame's share of the mix is rendered and appended to
// "Sound0000.WAV" (16-bit PCM) in the current folder. The header is brought
// up to date after every frame, so the file stays valid if the game ends
// without closing the sound. Main thread.
//
// The recording is the output's clock: the mix is rendered in slices of
// 10 ms of recorded time, each after one step of the renderer (what its
// tick does otherwise), the sound timers read the recorded time and the
// streams follow the pulls (SND_SetStreamsFollowPulls). So the file depends
// on the game's frames alone, never on how fast the machine runs them.

#include <cstdint>

struct AUD_Device;

/// True when KOO_SOUND_WAV asks for the recording.
bool SND_IsRecordingRequested();
/// Opens the loopback output and the file (its path logged and printed);
/// null, with a log line, when either fails.
AUD_Device* SND_OpenRecordingDevice(uint32_t rate, uint32_t channels);
/// The renderer's step, run before each slice of the recording (the
/// recording's renderer registers it); null for none.
void SND_SetRecordingStep(void (*step)(void* context), void* context);
/// Renders seconds of the mix (frames carried over between calls, so a
/// run of frames gives the exact total) and appends them.
void SND_RecordFrame(double seconds);
/// True for the device the recording renders.
bool SND_IsRecordingDevice(const AUD_Device* device);
/// Ends the recording of device (called as the output closes); other devices: nothing.
void SND_StopRecording(const AUD_Device* device);
/// Frames written so far (0 without a recording).
uint64_t SND_GetRecordedFrames();
