#pragma once
// The renderer's record, shared by its streaming core and its voices.

#include "sound/SNDrenderer.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct AUD_Device;
struct RDVoice;
struct SndEaxState;

struct RDSound3D
{
    SndFormat st_Format;
    uint32_t ul_BytesPerSecond;
    uint32_t ul_FrameSize;
    int32_t S;
    SndRingOutput* p_Ring;
    SndNode* p_Client = nullptr;
    uint8_t* p_Tool = nullptr;
    // Streaming state, bytes.
    int32_t W = 0, P = 0, l_Copied = 0, l_LastWrite = 0, L = 0, l_TicksSinceRaise = 0, l_Queued = 0;
    float f_Advance = 0.0f, f_Jitter = 0.0f;
    // The tick thread.
    std::mutex st_Mutex;
    std::thread st_Thread;
    std::atomic<int32_t> i_Running{0};
    std::mutex st_WaitMutex;
    std::condition_variable st_Wake;
    std::atomic<uint32_t> ul_Steps{0};
    std::atomic<uint32_t> ul_Attempts{0};
    // Voices on the output device (none without a device).
    AUD_Device* p_Device = nullptr;
    std::vector<RDVoice*> ap_Voices;  // the handle is the index
    uint32_t ul_TickCounter = 0;
    float af_DefaultDistances[2] = {1.0f, 1.0e9f};
    int32_t l_ListenerAttached = -1;
    float af_ListenerVelocity[3] = {};
    SND_tdst_Vector st_ListenerPosition = {0, 0, 0};
    SndReal r_Doppler = SND_C_RealOne;
    // The output's reverb and the clock of its transitions (with a device).
    SndEaxState* p_Eax = nullptr;
    intptr_t h_EaxClock = -2;
    uint32_t ul_OutputMode = 1;  // 1 stereo panning, 3 3-D voices
    // Driven by the recording (RDSound3D_RunSlice) instead of its ticks.
    bool b_Sliced = false;
};

/// The renderer the voice entry points act on (the last one created).
extern RDSound3D* g_pRDSound3D;
/// The engine's frame to the output device's (16.16 to floats).
void RDSound3D_VectorToDevice(const SND_tdst_Vector* v, float out[3]);
/// Starts waiting voices (the per-frame commit runs first).
void RDSound3D_StartWaitingVoices(RDSound3D* renderer);
/// From the tick, under the renderer's mutex.
void RDSound3D_SwitchFinishedAttacks(RDSound3D* renderer);
/// Frees the reverb state (the device keeps its slot until it closes).
void RDSound3D_ReleaseReverb(RDSound3D* renderer);
/// One step of the reverb's transition on the renderer's sound timer.
void RDSound3D_StepReverb(RDSound3D* renderer);
/// Stops and frees every voice.
void RDSound3D_FreeVoices(RDSound3D* renderer);
