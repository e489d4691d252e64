/*
 * Passes every sound error report through one function to an optional hook and, when tracing is
 * on, to the log.
 */
#include "sound/SNDerror.h"

#include "sdk/ERRors/ERRlog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
std::atomic<SND_tdpfn_ErrorHook> s_Hook{nullptr};

bool TraceOn()
{
    // The environment is read once, on the first report; later changes to the variable have no
    // effect.
    static const bool s_On = [] {
        const char* value = std::getenv("KOO_SOUND_TRACE");
        return value && std::strcmp(value, "1") == 0;
    }();
    return s_On;
}

void Report(int32_t level, const char* text)
{
    if (!text) text = "";
    // The pointer is loaded once, so a hook cleared by another thread between test and call cannot
    // lead to a null call.
    if (SND_tdpfn_ErrorHook hook = s_Hook.load()) hook(level, text);
    if (TraceOn()) ERR_LogPrintf("[Sound] (%d) %s\n", int(level), text);
}
}  // namespace

void SND_fn_vDisplayError(int32_t level, const char* text)
{
    Report(level, text);
}

void SND_fn_vDisplayErrorEx(int32_t level, const char* text, int32_t)
{
    Report(level, text);
}

void SND_fn_vDisplayErrorFormat(int32_t level, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters plus the terminator.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Report(level, text);
}

void SND_fn_vInitErrorSnd(const SND_tdst_InitParameters*) {}
void SND_fn_vDesInitErrorSnd() {}

SND_tdpfn_ErrorHook SND_SetErrorHook(SND_tdpfn_ErrorHook hook)
{
    return s_Hook.exchange(hook);
}
