#pragma once
// The dynamic loader's thread and hand-over object, and the loader's place in
// the super world's lifetime. The loader class itself is declared beside the
// yield point the container and the key tables call (LOAyield.h).

#include <cstdint>
#include <thread>

#include "platform/os/OSthread.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"

/// Names of the hand-over semaphores (in-process).
inline constexpr const char* cLoader_Csz_MainSema = "DynamicLoading_MainSema";
inline constexpr const char* cLoader_Csz_LoaderSema = "DynamicLoading_LoaderSema";

/// The hand-over between the main thread and the loader thread: two
/// semaphores of maximum count 1, each hand-over one release and one wait.
class cLoaderThread
{
public:
    virtual ~cLoaderThread() = default;
    /// Creates both semaphores (count 0) and the thread running start(param).
    virtual void Create(void (*start)(void*), uint32_t, uint32_t, void* param);
    /// Loader side: wakes the main thread, waits for the next turn.
    virtual void YieldToMain();
    /// Main side: wakes the loader, waits until it hands back.
    virtual void RunLoader();
    virtual bool IsLoaderThread() const;
    /// On the loader thread: wakes the main thread and answers 1 (the caller
    /// then ends the thread); elsewhere 0.
    virtual int ExitIfLoaderThread();

    /// The loader's first wait for its turn.
    void WaitForTurn() { m_LoaderSema.Wait(); }
    /// Gives the loader semaphore one more unit (after the thread ended).
    void ReleaseLoader() { m_LoaderSema.Release(1); }
    /// Waits for the thread to end.
    void Join();

private:
    std::thread m_Thread;
    OS_Semaphore m_MainSema{0, 1};
    OS_Semaphore m_LoaderSema{0, 1};
    std::thread::id m_ThreadId;
};

/// The loader while dynamic loading is on; null otherwise.
extern cLoader* cLoader_gpst_Loader;
/// Hand-overs while waiting for the stream, and at yield points; both set to
/// 0 at the start of each load.
extern uint32_t cLoader_gul_StreamHandOvers;
extern uint32_t cLoader_gul_YieldHandOvers;

/// The counter the slices are measured on, and its ticks per second. Null
/// read restores the performance counter. Takes effect at the next Start.
void cLoader_SetCounter(uint64_t (*read)(), uint64_t frequency);
/// Called on the loader thread at every yield point that may hand over
/// (checking instrument); null for none.
extern void (*cLoader_gpfn_YieldWatch)(const char* stepName, int32_t step);

/// Creates and starts the loader for the super world.
void WOR_StartLoader(WOR_tdst_World* super);
/// Drives the loader to idle, stops and frees it (WOR_CloseSuperWorld).
void WOR_StopLoader();
