/*
 * Timers that count in microseconds and report seconds in 16.16 fixed point. Each one stores only
 * its start and pause times; the elapsed time is worked out on request from Now(), which reads the
 * installed time source or else the clock. A handle is the record's address, and Get turns the two
 * empty handles into null, which the functions here ignore.
 */
#include "sound/SNDtimer.h"

#include "base/core/Clock.h"
#include "sound/SNDmemory.h"

namespace
{
struct SND_tdst_Timer
{
    int32_t i_Paused;
    int64_t ll_Start;
    int64_t ll_Pause;
};

SND_tdpfn_TimeSource s_Source = nullptr;

SND_tdst_Timer* Get(SND_tdhTimer timer)
{
    return (timer == 0 || timer == SND_C_NoTimer) ? nullptr : reinterpret_cast<SND_tdst_Timer*>(timer);
}

// Microseconds, converted at the clock's ticks per second, not at its whole
// ticks per microsecond: the fraction the latter drops (whatever the
// calibration measured above a whole megahertz) ran the timers up to 0.04 %
// fast.
int64_t Now()
{
    if (s_Source) return int64_t(s_Source());
    const uint64_t perSecond = ixo::Clock::GetInstance()->GetTicksPerSecond();
    if (!perSecond) return 0;
    const uint64_t ticks = ixo::Clock::Now();
    // Whole seconds and the rest are converted apart, because ticks times 1000000 could overflow
    // 64 bits. At 10000000 ticks per second, 25000000 ticks give 2000000 + 500000.
    return int64_t(ticks / perSecond * 1000000u + ticks % perSecond * 1000000u / perSecond);
}
}  // namespace

SND_tdhTimer SND_fn_lCreateTimer()
{
    auto* timer = static_cast<SND_tdst_Timer*>(SND_fn_pvMallocSnd_Real(sizeof(SND_tdst_Timer), 0));
    if (!timer) return SND_C_NoTimer;
    timer->i_Paused = 0;
    timer->ll_Start = Now();
    timer->ll_Pause = 0;
    return reinterpret_cast<SND_tdhTimer>(timer);
}

void SND_fn_vResetTimer(SND_tdhTimer handle)
{
    if (SND_tdst_Timer* timer = Get(handle))
    {
        timer->ll_Start = Now();
        timer->i_Paused = 0;
    }
}

void SND_fn_vPauseTimer(SND_tdhTimer handle)
{
    SND_tdst_Timer* timer = Get(handle);
    // A second pause must not move ll_Pause, or the time between the two would count.
    if (!timer || timer->i_Paused) return;
    timer->ll_Pause = Now();
    timer->i_Paused = 1;
}

void SND_fn_vResumeTimer(SND_tdhTimer handle)
{
    SND_tdst_Timer* timer = Get(handle);
    if (!timer || !timer->i_Paused) return;
    timer->i_Paused = 0;
    // Moves the start by the length of the pause. Started at 100, paused at 400 and resumed at
    // 1000, the start becomes 700 and 300 stay elapsed.
    timer->ll_Start += Now() - timer->ll_Pause;
}

void SND_fn_vDestroyTimer(SND_tdhTimer handle)
{
    if (SND_tdst_Timer* timer = Get(handle)) SND_fn_vFreeSnd(timer);
}

SndReal SND_fn_rGetCurrentTime(SND_tdhTimer handle)
{
    SND_tdst_Timer* timer = Get(handle);
    if (!timer) return 0;
    const int64_t end = timer->i_Paused ? timer->ll_Pause : Now();
    const int64_t us = end - timer->ll_Start;
    if (us < 0) return 0;
    // 32768 s no longer fits 16.16, so the time stays at the maximum. Below that, 1500000 us give
    // 98304, which is 1.5.
    if (us >= int64_t(32768) * 1000000) return INT32_MAX;
    return SndReal((us << 16) / 1000000);
}

void SND_fn_vSynchroTimer() {}

void SND_SetTimeSource(SND_tdpfn_TimeSource source)
{
    // Null goes back to the clock. Running timers keep start times from the previous source, so
    // change it before creating them.
    s_Source = source;
}
