#pragma once
// Sound timers, in microseconds of the clock's tick counter or of a time
// source that replaces it (the recording's: the mix's own time, so that what
// the timers drive depends on the recorded frames alone). A timer handle is
// the record's address; -2 means no timer, and every function ignores it and
// null.

#include "sound/SNDtypes.h"

#include <cstdint>

typedef intptr_t SND_tdhTimer;
#define SND_C_NoTimer (SND_tdhTimer(-2))

/// A timer started now and not paused; -2 when memory fails.
SND_tdhTimer SND_fn_lCreateTimer();
void SND_fn_vResetTimer(SND_tdhTimer timer);
void SND_fn_vPauseTimer(SND_tdhTimer timer);
void SND_fn_vResumeTimer(SND_tdhTimer timer);
void SND_fn_vDestroyTimer(SND_tdhTimer timer);
/// Seconds since the start, frozen while paused; 0 for no timer. Beyond
/// 32767 s the largest real.
SndReal SND_fn_rGetCurrentTime(SND_tdhTimer timer);
void SND_fn_vSynchroTimer();

/// Microseconds of a time source.
typedef uint64_t (*SND_tdpfn_TimeSource)();
/// The timers read source instead of the clock from now on; null gives the
/// clock back. A timer is read under the source it was started under.
void SND_SetTimeSource(SND_tdpfn_TimeSource source);
