// The renderer's tick thread and the tool lock.

#include "sound/SNDrenderer.h"
#include "sound/SNDframe.h"
#include "sound/SNDqueue.h"
#include "sound/SNDthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Both cursors stay at 0 and a write is accepted and dropped, so the renderer can run its ticks
// without an audio device.
class StillRing : public SndRingOutput
{
public:
    bool GetCursors(uint32_t* play, uint32_t* write) override
    {
        *play = *write = 0;
        return true;
    }
    bool Write(uint32_t, const uint8_t*, uint32_t) override { return true; }
};
}  // namespace

TEST(SoundRendererThreads, DestroyWhileATickWaitsForTheToolLock)
{
    const SND_tdst_InitParameters p = {nullptr, nullptr, "Sound/"};
    InitSoundEngine(&p);
    const SndFormat f = {1, 16, 2, 44100};
    RDSound3D* r = nullptr;
    ASSERT_EQ(0, RDSound3D_Create(&f, new StillRing, &r));

    // Taken before the ticks start, so the first tick gets no further than this lock: the attempt
    // count rises while the step count stays 0.
    EnterCriticalSectionTool();
    ASSERT_EQ(0, RDSound3D_StartTicks(r));
    // Waits for the tick to reach the lock (no clock involved).
    while (RDSound3D_GetTickAttempts(r) == 0) std::this_thread::yield();
    RDSound3D_StopTicks(r);  // under the tool lock, as the manager's shutdown
    EXPECT_FALSE(RDSound3D_IsTicking(r)) << "nothing armed";
    EXPECT_EQ(0u, RDSound3D_GetTickSteps(r)) << "the waiting tick ran no step";
    RDSound3D_Destroy(r);
    QuitCriticalSectionTool();
    DesInitSoundEngine();
}

TEST(SoundRendererThreads, TicksStepAndDrainDeferredCalls)
{
    const SND_tdst_InitParameters p = {nullptr, nullptr, "Sound/"};
    InitSoundEngine(&p);
    const SndFormat f = {1, 16, 2, 44100};
    RDSound3D* r = nullptr;
    ASSERT_EQ(0, RDSound3D_Create(&f, new StillRing, &r));
    static std::atomic<int> s_Calls{0};
    // Queued before the ticks start, so the wait below ends once a tick has drained the call. The
    // counter is static because a lambda that captures nothing can still reach it.
    SndManager_QueueCall([](void*) { s_Calls.fetch_add(1); }, nullptr);
    ASSERT_EQ(0, RDSound3D_StartTicks(r));
    while (s_Calls.load() == 0) std::this_thread::yield();
    // A lower bound, since the thread keeps ticking while the test reads the count.
    EXPECT_GE(RDSound3D_GetTickSteps(r), 1u);
    EnterCriticalSectionTool();
    RDSound3D_Destroy(r);
    QuitCriticalSectionTool();
    DesInitSoundEngine();
}
