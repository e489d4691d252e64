/*
 * Sends formatted text to the debugger output or to one shared log stream, and ends the process on
 * a fatal error. ERR_InitLog opens the stream and hooks message boxes so that their text is logged
 * too; ERR_CloseLog undoes both. While no log is open, log calls return before formatting. The
 * fatal report builds its message, passes it to the hook if one is set, shows the box on request
 * and exits.
 */
#include "sdk/ERRors/ERRlog.h"

#include "platform/os/OSdebug.h"
#include "platform/os/OSfile.h"
#include "platform/os/OSmessagebox.h"
#include "platform/os/OStime.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The open log, or null. Set and cleared on the main thread only, while no
// other thread logs.
std::atomic<FILE*> s_pLogFile{nullptr};
std::atomic<ERR_tdpfn_LocalTime> s_pfnLocalTime{&OS_GetLocalTime};
std::atomic<ERR_tdpfn_FatalHook> s_pfnFatalHook{nullptr};

constexpr size_t kMessageSize = 2048;

// Writes the text as a text-mode stream does: every "\n" becomes CR LF. The
// stream's lock keeps one message whole against other threads.
void WriteTextMode(FILE* file, const char* text)
{
    ::flockfile(file);
    // Each pass writes the run up to the next newline, then CR LF: "a\nb" goes out as "a", CR LF,
    // "b".
    for (const char* p = text; *p;)
    {
        const char* nl = std::strchr(p, '\n');
        size_t run = nl ? static_cast<size_t>(nl - p) : std::strlen(p);
        if (run) ::fwrite_unlocked(p, 1, run, file);
        if (!nl) break;
        ::fwrite_unlocked("\r\n", 1, 2, file);
        p = nl + 1;
    }
    ::fflush_unlocked(file);
    ::funlockfile(file);
}

void LogMessageBox(const char* caption, const char* text)
{
    ERR_LogPrintf("[MessageBox] %s: %s\n", caption, text);
}
}  // namespace

void ERR_DebugPrintf(const char* format, ...)
{
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    OS_OutputDebugString(message);
}

void ERR_LogPrintf(const char* format, ...)
{
    FILE* file = s_pLogFile.load();
    if (!file) return;
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    WriteTextMode(file, message);
}

void ERR_InitLog()
{
    OS_DeleteFile(ERR_ASSERT_LOG_FILE);
    // Binary mode, because WriteTextMode writes CR LF itself and a translating stream would add a
    // second CR.
    FILE* file = std::fopen(ERR_LOG_FILE, "wb");
    if (!file) return;
    s_pLogFile.store(file);
    OS_SetMessageBoxLogHook(&LogMessageBox);

    struct tm now;
    s_pfnLocalTime.load()(&now);
    char when[64];
    ::asctime_r(&now, when);
    // asctime_r ends its text with a newline, so the banner closes with an empty line.
    ERR_LogPrintf("*************************************************************************\nEngine v%d-%d  Start - %s\n",
                  ERR_VERSION_MAJOR, ERR_VERSION_MINOR, when);
}

void ERR_CloseLog()
{
    // The pointer is taken out before the stream is closed, so later log calls see null; a second
    // close finds null and does nothing.
    FILE* file = s_pLogFile.exchange(nullptr);
    OS_SetMessageBoxLogHook(nullptr);
    if (file) std::fclose(file);
}

bool ERR_IsLogOpen()
{
    return s_pLogFile.load() != nullptr;
}

void ERR_SetFatalHook(ERR_tdpfn_FatalHook hook)
{
    s_pfnFatalHook.store(hook);
}

void ERR_SetLocalTimeSource(ERR_tdpfn_LocalTime source)
{
    // Null restores the default clock, so the pointer ERR_InitLog calls through is never null.
    s_pfnLocalTime.store(source ? source : &OS_GetLocalTime);
}

void ERR_ReportFatal(int32_t kind, const char* /*file*/, int /*line*/, const char* /*expression*/, const char* text,
                     const char* detail, int show)
{
    char* buffer = static_cast<char*>(std::malloc(kMessageSize));
    // Stays the message when the allocation fails.
    const char* message = "XXX";
    if (buffer)
    {
        // Parentheses appear only when both parts are given: "A" and "B" make "A (B)", "B" alone
        // stays "B".
        std::snprintf(buffer, kMessageSize, "%s%s%s%s", text ? text : "", text && detail ? " (" : "",
                      detail ? detail : "", text && detail ? ")" : "");
        message = buffer;
    }
    const char* caption = kind ? "Assertion failed (Press Shift + OK For A Breakpoint);" : "Error detected";
    if (ERR_tdpfn_FatalHook hook = s_pfnFatalHook.load())
    {
        // The hook may leave by an exception: the heap buffer must not stay behind.
        std::string copy(message);
        std::free(buffer);
        buffer = nullptr;
        hook(caption, copy.c_str());
        if (show) OS_MessageBox(OS_MB_OK | OS_MB_ICONSTOP, caption, copy.c_str());
        std::exit(-1);
    }
    if (show) OS_MessageBox(OS_MB_OK | OS_MB_ICONSTOP, caption, message);
    std::free(buffer);
    std::exit(-1);
}
