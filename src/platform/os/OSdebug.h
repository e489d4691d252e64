#pragma once
// The debugger output channel. Text goes to an installed sink (tests, tools);
// without one it goes to stderr when KOO_DEBUG_OUTPUT is set, else nowhere.

typedef void (*OS_tdpfn_DebugSink)(const char* text, void* context);

void OS_OutputDebugString(const char* text);
/// Installs a sink (null restores the default); answers the previous sink.
OS_tdpfn_DebugSink OS_SetDebugSink(OS_tdpfn_DebugSink sink, void* context);
