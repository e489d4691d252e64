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
/// 0 connected; -1 when a client is already connected.
int32_t RDSound3D_Connect(RDSound3D* renderer, SndNode* client);
void RDSound3D_Disconnect(RDSound3D* renderer);

/// One streaming step (the tick's work); 1 done, 0 failed or nothing moved.
int32_t RDSound3D_StreamToolBuffer(RDSound3D* renderer);

// State readers (diagnostics and tests).
uint32_t RDSound3D_GetBufferBytes(const RDSound3D* renderer);
uint32_t RDSound3D_GetLead(const RDSound3D* renderer);
uint32_t RDSound3D_GetWriteOffset(const RDSound3D* renderer);
/// Streaming steps the tick thread has run.
uint32_t RDSound3D_GetTickSteps(const RDSound3D* renderer);
/// Ticks that reached the tool lock (the wait included).
uint32_t RDSound3D_GetTickAttempts(const RDSound3D* renderer);
