#pragma once
// The crash reporter: turns a fault that nobody handles into the text report
// Crash.log (in the current folder) and ends the process with the fault code.

#include "platform/crash/CRASHhandler.h"

#include <cstdint>

/// Copies the caption and the report file name, deletes an old report and
/// installs the handlers. The game calls it from a static initialiser
/// (PCCrashInstall.cpp) so that it covers the whole process.
void PCCrash_Install(const char* caption, const char* fileName);

/// Writes a report for a fault to the installed report file; false when the
/// file cannot be created.
bool PCCrash_WriteReport(const CRASH_tdst_Fault& fault);

/// A number with a comma between groups of three digits ("1,234,567"), in a
/// fixed buffer: the report is written where the heap may be locked.
struct PCCrash_tdst_Grouped
{
    char sz_Text[32];
};
PCCrash_tdst_Grouped PCCrash_Grouped(uint64_t value);
