#pragma once
// The renderer's streaming core: a looping output ring of S bytes (400 ms)
// that carries the software-mixed output. Each 10 ms tick pulls 1024-byte
// blocks from the connected client (the sound manager's resampler) into a
// tool buffer that mirrors the ring, and copies them ahead of the ring's
// write cursor. The lead starts at 75 ms and follows the observed cursor
// advance; when the write cursor overtakes the data, one lag line goes to
// the debugger output and streaming restarts at the cursor.
//
// The tick runs on its own thread: it sleeps 10 ms after each tick, takes
// the tool lock, then the renderer's mutex, streams, releases both, and then
// drains the deferred calls. Destroying the renderer stops the thread; a
// tick still waiting for the tool lock then does nothing.

#include "sound/SNDnode.h"

#include <cstdint>

/// The output ring the renderer streams into.
class SndRingOutput
{
public:
    virtual ~SndRingOutput() = default;
    /// Byte offsets of the play and write cursors; false on failure.
    virtual bool GetCursors(uint32_t* play, uint32_t* write) = 0;
    /// Copies bytes at offset (the caller splits at the ring's end).
    virtual bool Write(uint32_t offset, const uint8_t* data, uint32_t bytes) = 0;
};

struct RDSound3D;
struct AUD_Device;
struct SND_tdst_BinRes;
struct SND_tdst_MicroPlacement;

/// Bytes of the ring for a format: 400 ms truncated to 1024, then raised to
/// a whole frame.
uint32_t RDSound3D_RingBytes(const SndFormat* format);
/// The ring of an output device; null when it cannot be made.
SndRingOutput* SND_CreateDeviceRing(AUD_Device* device, const SndFormat* format);

/// Refuses (-1) a format other than 16-bit mono or stereo, or a null ring.
/// The ring is owned by the renderer from then on.
int32_t RDSound3D_Create(const SndFormat* format, SndRingOutput* ring, RDSound3D** out);
/// Stops the tick thread when running, then frees everything.
void RDSound3D_Destroy(RDSound3D* renderer);

/// Starts the tick thread; -1 when it cannot start.
int32_t RDSound3D_StartTicks(RDSound3D* renderer);
/// Ends the tick thread (a tick waiting for the tool lock ends without a
/// step and arms no other); may be called under the tool lock.
void RDSound3D_StopTicks(RDSound3D* renderer);
bool RDSound3D_IsTicking(const RDSound3D* renderer);
/// The recording's step before each slice it renders, on the caller's
/// thread: a tick's work (tool lock, then the renderer's mutex), one step of
/// the reverb's transition, then the deferred calls under the sound lock.
void RDSound3D_RunSlice(RDSound3D* renderer);
/// 0 connected; -1 when a client is already connected.
int32_t RDSound3D_Connect(RDSound3D* renderer, SndNode* client);
void RDSound3D_Disconnect(RDSound3D* renderer);

/// One streaming step (the tick's work); 1 done, 0 failed or nothing moved.
int32_t RDSound3D_StreamToolBuffer(RDSound3D* renderer);

/// Opens the recording's output (KOO_SOUND_WAV) or the default output
/// device, asking the player to retry while a device exists but is busy
/// (headless: no retry unless scripted), and starts the renderer on it. -1
/// (one log line naming the cause) when there is none.
int32_t RDSound3D_CreateOnDevice(const SndFormat* format, RDSound3D** out);
/// The renderer and its ring on an open device, driven by the recording
/// when the device is the recording's, else ticking. -1 (one log line naming
/// the cause; the device closed) when it cannot start.
int32_t RDSound3D_StartOnDevice(AUD_Device* device, const SndFormat* format, RDSound3D** out);
/// Logs "[Sound] No sound output: <cause>; the game runs silent." once for
/// a cause (the movies' output and the engine's meet the same one).
void SND_LogNoSoundOutput(const char* cause);
/// Retry (2) or give up (3): the "Cannot initialize Sound Driver" box.
int32_t SND_fn_iSoundDriverBusy(int32_t argument);
/// The device the voices play on; the renderer closes it when destroyed.
void RDSound3D_AttachDevice(RDSound3D* renderer, AUD_Device* device);
AUD_Device* RDSound3D_GetDevice(const RDSound3D* renderer);

// Per frame and settings (main thread, under the tool lock).
/// Commits the deferred 3-D settings, starts the waiting voices.
void RDSound3D_Tick(RDSound3D* renderer);
/// The project's reverb preset (0 or an unknown id: the neutral set), moved
/// to in ten steps on the renderer's clock.
void RDSound3D_SetReverbPreset(RDSound3D* renderer, uint32_t presetId);
/// 1 when the output has the reverb effect.
int32_t RDSound3D_IsReverbSupported(const RDSound3D* renderer);
/// Reverb on (1) or off (0); the state after the call.
int32_t RDSound3D_EnableReverb(RDSound3D* renderer, int32_t flag);
uint32_t RDSound3D_GetAudibleVoices();
/// Output modes: 1 stereo panning (the default), 3 3-D voices.
bool RDSound3D_IsOutputModeSupported(uint32_t mode);
/// Stores a supported mode (1); any other leaves the mode as it was (0).
int32_t RDSound3D_SetOutputMode(RDSound3D* renderer, uint32_t mode);
/// The stored mode; 1 without renderer.
uint32_t RDSound3D_GetOutputMode(const RDSound3D* renderer);
void RDSound3D_SetDistanceDefaults(RDSound3D* renderer, const SND_tdst_RollOff* rollOff);
/// Clamped to 0..10.
void RDSound3D_SetDopplerFactor(RDSound3D* renderer, SndReal factor);
/// The first microphone drives the listener; later ones are ignored.
void RDSound3D_AttachListener(RDSound3D* renderer, const SND_tdst_MicroPlacement* placement);
void RDSound3D_SetListener(RDSound3D* renderer, const SND_tdst_MicroPlacement* placement);
void RDSound3D_DetachListener(RDSound3D* renderer);
/// 0 full HRTF, 1 light HRTF (both on), 2 off.
void RDSound3D_ApplyAlgorithm(RDSound3D* renderer, int32_t choice);

// Voice data of sample resources.
/// Fills a sample's record from its 128-byte file record and its data
/// (data, dataBytes: the block holding it) and makes its device samples.
/// False after a content error naming the resource.
bool RDSound3D_FillVoiceData(RDSound3D* renderer, const uint8_t* fileRecord, SND_tdst_BinRes* res,
                             const uint8_t* data, uint32_t dataBytes);
void RDSound3D_ReleaseVoiceData(RDSound3D* renderer, SND_tdst_BinRes* res);

// Voices of the global renderer (the sound manager's voice operations).
int32_t RDSound3D_PlayVoice(SND_tdst_BinRes* res, const SndPar* par, int32_t priority);
int32_t RDSound3D_UpdateVoice(int32_t voice, const SndPar* par);
void RDSound3D_PauseVoice(int32_t voice);
int32_t RDSound3D_ResumeVoice(int32_t voice);
void RDSound3D_StopVoice(int32_t voice);
SndReal RDSound3D_GetVoicePosition(int32_t voice);
int32_t RDSound3D_PollVoice(int32_t voice);
/// The voice operations above as a table.
const struct SndVoiceOps* RDSound3D_GetVoiceOps();

// State readers (diagnostics and tests).
uint32_t RDSound3D_GetBufferBytes(const RDSound3D* renderer);
uint32_t RDSound3D_GetLead(const RDSound3D* renderer);
uint32_t RDSound3D_GetWriteOffset(const RDSound3D* renderer);
/// Streaming steps the tick thread has run.
uint32_t RDSound3D_GetTickSteps(const RDSound3D* renderer);
/// Ticks that reached the tool lock (the wait included).
uint32_t RDSound3D_GetTickAttempts(const RDSound3D* renderer);
