/*
 * Pulls mixed sound from one client into a tool buffer and copies it to the same offsets of an
 * output ring, ahead of the write cursor. Both drivers, the tick thread and RDSound3D_RunSlice on
 * the caller's thread, go through StreamStep, which holds the renderer's mutex inside the tool
 * lock; the deferred calls run afterwards under the sound lock. A renderer is created, connected
 * to a client and then started. Destroying it ends the thread before anything the thread uses is
 * freed.
 */
#include "sound/SNDrenderer.h"

#include "sound/SNDrdprivate.h"

#include "platform/audio/AUDdevice.h"
#include "platform/os/OSdebug.h"
#include "platform/os/OSthread.h"
#include "sound/SNDmemory.h"
#include "sound/SNDqueue.h"
#include "sound/SNDrecord.h"
#include "sound/SNDthread.h"

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>


RDSound3D* g_pRDSound3D = nullptr;

namespace
{
// Brings a difference of two ring offsets back into 0..size-1. One addition is enough because both
// offsets lie below size: with size 4096, 512 - 3584 = -3072 becomes 1024.
int32_t Wrapped(int32_t value, int32_t size)
{
    return value < 0 ? value + size : value;
}

// Pulls block by block at P. The ring size is a multiple of 1024 and a restart aligns P to 1024,
// so a block does not cross the buffer's end.
void PullBlocks(RDSound3D* r, int32_t blocks)
{
    const uint32_t frames = 1024 / r->ul_FrameSize;
    for (int32_t b = 0; b < blocks; ++b)
    {
        uint8_t* at = r->p_Tool + r->P;
        uint32_t got = 0;
        int32_t code = SND_C_PullFinished;
        if (r->p_Client)
        {
            SndRequest request = {frames, reinterpret_cast<int16_t*>(at)};
            code = r->p_Client->GetData(&request, &got, r);
        }
        if (got > frames) got = frames;
        // After these codes the part of the block the client left unfilled is silenced; otherwise
        // it would replay what the tool buffer held one ring turn ago.
        if (code == 1 || code == 2 || code == 4 || code == 6)
            std::memset(at + got * r->ul_FrameSize, 0, 1024 - got * r->ul_FrameSize);
        r->P = (r->P + 1024) % r->S;
    }
}

// W must still be the start of the new data here, so the caller advances it only after the copy.
// Data running past the ring's end goes out in two writes, the second at offset 0.
bool CopyToRing(RDSound3D* r, int32_t bytes)
{
    const int32_t first = bytes < r->S - r->W ? bytes : r->S - r->W;
    if (!r->p_Ring->Write(uint32_t(r->W), r->p_Tool + r->W, uint32_t(first))) return false;
    if (bytes > first && !r->p_Ring->Write(0, r->p_Tool, uint32_t(bytes - first))) return false;
    return true;
}

// Raises the lead to what the cursor's pace asks for.
void AdaptLead(RDSound3D* r, int32_t advance, int32_t gap)
{
    // At 44100 Hz stereo a steady 10 ms advance is 1764 bytes, which gives a target of 5292; the
    // 75 ms minimum below, 13230 bytes, then decides.
    const float target = 3.0f * r->f_Advance + 5.0f * r->f_Jitter;
    if (r->L < int32_t(target)) r->L = int32_t(target);
    if (r->L < advance)
    {
        r->L = advance;
        r->l_TicksSinceRaise = 0;
    }
    const int32_t minimum = int32_t(float(r->ul_BytesPerSecond) * 0.075f);
    if (r->L < minimum) r->L = minimum;
    // Applied after the minimum, so the ring's capacity wins: lead and gap together never exceed
    // S.
    if (r->L > r->S - gap) r->L = r->S - gap;
    if (r->l_TicksSinceRaise > 1000)
    {
        if (r->L > int32_t(target)) r->L = int32_t(target);
        r->l_TicksSinceRaise = 0;
    }
}

// The tick's work under the renderer's mutex (the caller holds the tool lock).
void StreamStep(RDSound3D* r)
{
    std::lock_guard<std::mutex> guard(r->st_Mutex);
    RDSound3D_SwitchFinishedAttacks(r);
    RDSound3D_StreamToolBuffer(r);
    r->ul_Steps.fetch_add(1);
}

void TickThread(RDSound3D* r)
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(r->st_WaitMutex);
            // The predicate ends the sleep at once when StopTicks clears the flag, and also covers
            // a flag cleared before the wait began.
            r->st_Wake.wait_for(lock, std::chrono::milliseconds(10), [r] { return r->i_Running.load() == 0; });
        }
        if (!r->i_Running.load()) return;
        r->ul_Attempts.fetch_add(1);
        // The tool lock is waited for in turns, so that a renderer destroyed
        // meanwhile (under that lock) ends the tick without a step.
        while (!TryEnterCriticalSectionTool())
        {
            if (!r->i_Running.load()) return;
            std::this_thread::yield();
        }
        // The flag is read again because the renderer may have been stopped between the last check
        // and getting the lock.
        if (r->i_Running.load()) StreamStep(r);
        QuitCriticalSectionTool();
        if (!r->i_Running.load()) return;
        // The sound lock too is waited for in turns: the engine's shutdown
        // holds it while it stops this thread.
        while (!SND_fn_bTryEnterCriticalSectionThreadSnd())
        {
            if (!r->i_Running.load()) return;
            std::this_thread::yield();
        }
        SndManager_RunQueuedCalls();
        SND_fn_vQuitCriticalSectionThreadSnd();
    }
}
}  // namespace

// For 44100 Hz stereo, 400 ms are 70560 bytes, cut to 68 blocks or 69632 bytes. Frames of 2 or 4
// bytes divide 1024, so the final rounding changes nothing for the formats RDSound3D_Create
// accepts.
uint32_t RDSound3D_RingBytes(const SndFormat* format)
{
    const uint32_t frame = format->uw_Channels * 2u;
    const uint32_t bytes = uint32_t(uint64_t(format->ul_Rate) * frame * 400 / 1000) / 1024 * 1024;
    return (bytes + frame - 1) / frame * frame;
}

// Takes the ring over even on failure: the early exits delete it, the later one leaves it to
// RDSound3D_Destroy. The caller must not delete it after a -1.
int32_t RDSound3D_Create(const SndFormat* format, SndRingOutput* ring, RDSound3D** out)
{
    *out = nullptr;
    if (!format || !ring || format->ul_Kind == 0 || format->uw_Bits != 16 ||
        (format->uw_Channels != 1 && format->uw_Channels != 2) || format->ul_Rate == 0)
    {
        delete ring;
        return -1;
    }
    RDSound3D* r = new (std::nothrow) RDSound3D;
    if (!r) return delete ring, -1;
    r->st_Format = *format;
    r->ul_FrameSize = format->uw_Channels * 2u;
    r->ul_BytesPerSecond = format->ul_Rate * r->ul_FrameSize;
    const int32_t bytes = int32_t(RDSound3D_RingBytes(format));
    r->S = bytes;
    r->p_Ring = ring;
    r->p_Tool = static_cast<uint8_t*>(SND_fn_pvMallocSnd_Real(uint32_t(bytes), 0));
    if (!r->p_Tool || bytes < 1024)
    {
        RDSound3D_Destroy(r);
        return -1;
    }
    std::memset(r->p_Tool, 0, size_t(bytes));
    g_pRDSound3D = r;
    *out = r;
    return 0;
}

int32_t RDSound3D_StartTicks(RDSound3D* r)
{
    // Set before the thread starts, since a thread that finds 0 returns at once.
    r->i_Running.store(1);
    try
    {
        r->st_Thread = OS_StartThread(&TickThread, r);
    }
    catch (...)
    {
        r->i_Running.store(0);
        return -1;
    }
    return 0;
}

// Does nothing without a running thread, so RDSound3D_Destroy can call it in any case. The join
// cannot deadlock under the tool or sound lock because the thread only tries those locks and
// rereads the flag between tries.
void RDSound3D_StopTicks(RDSound3D* r)
{
    if (!r->st_Thread.joinable()) return;
    {
        // Changing the flag under the wait mutex keeps the wake-up from falling between the
        // thread's check and its sleep.
        std::lock_guard<std::mutex> lock(r->st_WaitMutex);
        r->i_Running.store(0);
    }
    r->st_Wake.notify_all();
    r->st_Thread.join();
}

bool RDSound3D_IsTicking(const RDSound3D* r)
{
    return r->st_Thread.joinable();
}

void RDSound3D_RunSlice(RDSound3D* r)
{
    if (!r) return;
    EnterCriticalSectionTool();
    StreamStep(r);
    RDSound3D_StepReverb(r);
    QuitCriticalSectionTool();
    SND_fn_vEnterCriticalSectionThreadSnd();
    SndManager_RunQueuedCalls();
    SND_fn_vQuitCriticalSectionThreadSnd();
}

void RDSound3D_Destroy(RDSound3D* r)
{
    if (!r) return;
    // The order matters: the thread goes first, and the device is closed only after the voices,
    // the ring, the reverb and the recording have let go of it.
    RDSound3D_StopTicks(r);
    RDSound3D_FreeVoices(r);
    SND_fn_vFreeSnd(r->p_Tool);
    delete r->p_Ring;
    RDSound3D_ReleaseReverb(r);
    SND_StopRecording(r->p_Device);
    if (r->p_Device) AUD_CloseDevice(r->p_Device);
    if (g_pRDSound3D == r) g_pRDSound3D = nullptr;
    delete r;
}

int32_t RDSound3D_Connect(RDSound3D* r, SndNode* client)
{
    if (r->p_Client) return -1;
    r->p_Client = client;
    return 0;
}

void RDSound3D_Disconnect(RDSound3D* r)
{
    r->p_Client = nullptr;
}

int32_t RDSound3D_StreamToolBuffer(RDSound3D* r)
{
    uint32_t play = 0, write = 0;
    if (!r->p_Ring->GetCursors(&play, &write)) return 0;
    const int32_t gap = Wrapped(int32_t(write) - int32_t(play), r->S);
    if (int32_t(write) == r->l_LastWrite) return 0;
    const int32_t advance = Wrapped(int32_t(write) - r->l_LastWrite, r->S);
    // The first advance is taken as it is, later ones count 2 %: an average of 1764 and an advance
    // of 2764 give 1784. The jitter smooths the distance from this new average, here 980.
    r->f_Advance = r->f_Advance == 0.0f ? float(advance) : 0.02f * float(advance) + 0.98f * r->f_Advance;
    const int32_t deviation = std::abs(advance - int32_t(r->f_Advance));
    r->f_Jitter = r->f_Jitter == 0.0f ? float(deviation) : 0.02f * float(deviation) + 0.98f * r->f_Jitter;
    ++r->l_TicksSinceRaise;
    // Lag: the renderer's data ends between the last write cursor and this
    // one, on the ring (so also across its end, and at the very start).
    const bool lag = Wrapped(r->W - r->l_LastWrite, r->S) <= advance;
    r->l_LastWrite = int32_t(write);
    AdaptLead(r, advance, gap);
    int32_t ahead;
    if (lag)
    {
        char line[128];
        std::snprintf(line, sizeof(line), "Lag in RDSound3D tool buffer Driver:%d, Renderer:%d\n", int(advance),
                      int(r->L));
        OS_OutputDebugString(line);
        // Restarts on the block boundary at or below the cursor: 3500 becomes 3072. Pull and copy
        // offsets must agree again, as the tool buffer mirrors the ring.
        r->W = r->P = r->l_Copied = r->l_LastWrite = int32_t(write) / 1024 * 1024 % r->S;
        ahead = 0;
    }
    else
        ahead = Wrapped(r->l_Copied - int32_t(write), r->S);
    const int32_t need = r->L - ahead;
    if (need < 0) return 1;
    int32_t blocks = need / 1024 < 1 ? 1 : need / 1024;
    // New data must stop before the play cursor, or it would overwrite sound not yet heard. The
    // room is the ring less the data ahead and the gap between the cursors.
    if (blocks * 1024 > r->S - ahead - gap) blocks = (r->S - ahead - gap) / 1024;
    if (blocks <= 0) return 1;
    PullBlocks(r, blocks);
    if (!CopyToRing(r, blocks * 1024)) return 0;
    r->W = (r->W + blocks * 1024) % r->S;
    r->l_Copied = r->W;
    r->l_Queued = Wrapped(r->P - int32_t(play), r->S);
    return 1;
}

uint32_t RDSound3D_GetBufferBytes(const RDSound3D* r)
{
    return uint32_t(r->S);
}

uint32_t RDSound3D_GetLead(const RDSound3D* r)
{
    return uint32_t(r->L);
}

uint32_t RDSound3D_GetWriteOffset(const RDSound3D* r)
{
    return uint32_t(r->W);
}

// Counts the steps of RDSound3D_RunSlice too, and those in which the cursor had not moved.
uint32_t RDSound3D_GetTickSteps(const RDSound3D* r)
{
    return r->ul_Steps.load();
}

uint32_t RDSound3D_GetTickAttempts(const RDSound3D* r)
{
    return r->ul_Attempts.load();
}
