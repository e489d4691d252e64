#pragma once

// Broken invariants of the menu framework. Every check reports its
// expression, the module (the framework's source stem) and the line to one
// hook; the engine binding points it at the fatal report, and the default
// prints the report and aborts. A hook that returns lets the caller go on
// with its neutral result (tests install one that throws).

/// hook(expression, module, line).
using MNU_tdpfn_AssertHook = void (*)(const char* expression, const char* module, int line);

/// Installs hook (null: the default) and returns the one it replaces.
MNU_tdpfn_AssertHook MNU_SetAssertHook(MNU_tdpfn_AssertHook hook);

/// Reports a broken invariant through the hook.
void MNU_AssertFailed(const char* expression, const char* module, int line);

/// Checks expr; on failure reports it against the file's module name, which
/// each source file #defines as MNU_MODULE after its includes and #undefs at
/// its end, so that it never reaches the next file of a unity batch.
#define MNU_ASSERT(expr) \
    ((expr) ? void(0) : MNU_AssertFailed(#expr, MNU_MODULE, __LINE__))
