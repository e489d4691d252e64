#pragma once
// The engine's three output channels: the debugger output, the log file
// KOO.LOG and the fatal-error report. Plain functions over one global log
// stream; the main thread and the loader thread both use them.

#include <cstdint>
#include <ctime>

#define ERR_LOG_FILE "KOO.LOG"
#define ERR_ASSERT_LOG_FILE "ERRasser.log"
#define ERR_VERSION_MAJOR 4386
#define ERR_VERSION_MINOR 37

/// Formats and sends the text to the debugger output, unchanged.
void ERR_DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Formats (at most 2047 characters) and appends the text to the open log,
/// flushing at once; does nothing while no log is open. Each "\n" reaches the
/// file as CR LF, as a text-mode stream writes it.
void ERR_LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Deletes ERRasser.log, opens KOO.LOG (truncating it) in the current folder and
/// writes the banner. When the file cannot be created, logging stays off.
void ERR_InitLog();

/// Closes the log; later ERR_LogPrintf calls write nothing.
void ERR_CloseLog();

/// True while a log is open.
bool ERR_IsLogOpen();

/// The one fatal exit of the engine modules: shows "text (detail)" (or either
/// alone) in a box captioned for an assertion (kind != 0) or a detected error,
/// then ends the process with exit(-1). file, line and expression identify the
/// check and are neither shown nor logged.
[[noreturn]] void ERR_ReportFatal(int32_t kind, const char* file, int line, const char* expression, const char* text,
                                  const char* detail, int show);

/// Called by ERR_ReportFatal with the caption and message before the box; the
/// process still ends when it returns. Fuzz targets install one that throws, to
/// go on with the next input. Null: none (the default).
typedef void (*ERR_tdpfn_FatalHook)(const char* caption, const char* message);
void ERR_SetFatalHook(ERR_tdpfn_FatalHook hook);

/// Source of the banner's local time; tests install a fixed clock.
typedef void (*ERR_tdpfn_LocalTime)(struct tm* out);
void ERR_SetLocalTimeSource(ERR_tdpfn_LocalTime source);

/// A broken invariant: ends in the fatal report when cond is false.
#define ERR_X_Assert(cond)                                                                      \
    do                                                                                          \
    {                                                                                           \
        if (!(cond)) ERR_ReportFatal(1, __FILE__, __LINE__, #cond, nullptr, nullptr, 1);         \
    } while (0)

/// A detected error with its text and detail: ends in the fatal report.
#define ERR_X_ErrorAssert(cond, text, detail)                                                   \
    do                                                                                          \
    {                                                                                           \
        if (!(cond)) ERR_ReportFatal(0, __FILE__, __LINE__, #cond, text, detail, 1);             \
    } while (0)
