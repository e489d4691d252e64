#pragma once
// The path every sound engine error takes. The display shows and keeps
// nothing: the failing function returns its neutral value (null, -1, 0 or
// -1.0) and the game goes on. With KOO_SOUND_TRACE=1 in the environment the
// reports are written to the log, and a diagnostics hook (tests) sees each.

#include <cstdint>

struct SND_tdst_InitParameters;

void SND_fn_vDisplayError(int32_t level, const char* text);
void SND_fn_vDisplayErrorEx(int32_t level, const char* text, int32_t severity);
void SND_fn_vInitErrorSnd(const SND_tdst_InitParameters* parameters);
void SND_fn_vDesInitErrorSnd();

/// Formats into a local buffer and reports at level (the engine's messages
/// with arguments).
void SND_fn_vDisplayErrorFormat(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// Called with every report (null: none). Diagnostics only.
typedef void (*SND_tdpfn_ErrorHook)(int32_t level, const char* text);
SND_tdpfn_ErrorHook SND_SetErrorHook(SND_tdpfn_ErrorHook hook);
