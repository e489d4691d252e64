#pragma once
// Sound timers on the clock's tick counter. A timer handle is the record's
// address; -2 means no timer, and every function ignores it and null.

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
