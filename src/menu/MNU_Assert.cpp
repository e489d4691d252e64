/*
 * Routes failed checks through one replaceable hook; since installing null brings back the
 * default, the pointer is never null when MNU_AssertFailed calls through it.
 */
#include "menu/MNU_Assert.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void DefaultHook(const char* expression, const char* module, int line)
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, module, line);
    std::abort();
}

MNU_tdpfn_AssertHook s_pfnHook = &DefaultHook;
}  // namespace

MNU_tdpfn_AssertHook MNU_SetAssertHook(MNU_tdpfn_AssertHook hook)
{
    MNU_tdpfn_AssertHook old = s_pfnHook;
    s_pfnHook = hook ? hook : &DefaultHook;
    return old;
}

void MNU_AssertFailed(const char* expression, const char* module, int line)
{
    s_pfnHook(expression, module, line);
}
