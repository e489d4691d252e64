/*
 * Sends debug text to one installed callback or, failing that, to stderr; a mutex keeps the
 * callback and its context paired.
 */
#include "platform/os/OSdebug.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace
{
std::mutex s_SinkMutex;
OS_tdpfn_DebugSink s_pfnSink = nullptr;
void* s_pSinkContext = nullptr;
}  // namespace

void OS_OutputDebugString(const char* text)
{
    // The lock is held while the sink runs, so a sink must not call back into this channel.
    std::lock_guard<std::mutex> lock(s_SinkMutex);
    if (s_pfnSink)
        s_pfnSink(text, s_pSinkContext);
    else if (std::getenv("KOO_DEBUG_OUTPUT"))
        std::fputs(text, stderr);
}

OS_tdpfn_DebugSink OS_SetDebugSink(OS_tdpfn_DebugSink sink, void* context)
{
    std::lock_guard<std::mutex> lock(s_SinkMutex);
    OS_tdpfn_DebugSink previous = s_pfnSink;
    s_pfnSink = sink;
    s_pSinkContext = context;
    return previous;
}
