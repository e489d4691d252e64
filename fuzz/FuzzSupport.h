#pragma once
// Shared by the fuzz targets: the engine's fatal report throws FuzzFatalReport
// instead of ending the process, so that one bad input ends one run, and no
// message box ever waits for an answer.

#include "sdk/ERRors/ERRlog.h"

#include <cstdlib>

struct FuzzFatalReport
{
};

inline void FUZZ_ThrowOnFatal(const char*, const char*)
{
    throw FuzzFatalReport{};
}

/// Installs the above once per process.
inline void FUZZ_Init()
{
    static const bool s_bDone = [] {
        ERR_SetFatalHook(&FUZZ_ThrowOnFatal);
        setenv("KOO_HEADLESS", "1", 1);
        return true;
    }();
    (void)s_bDone;
}
