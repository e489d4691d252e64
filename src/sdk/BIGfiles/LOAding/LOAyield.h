#pragma once
// What the container and the loader take from the engine core above them:
// the engine's dynamic-loading and quit flags, and the loader thread's yield
// point. The engine core defines the flags (ENGflags.cpp) and the dynamic
// loader gives cLoader its bodies; Yield does nothing until it exists.

#include <cstdint>

/// Dynamic loading switched on (start-up sets it). Selects the speed mode and
/// the yield points of the container and the loader.
extern int ENG_gb_DynamicLoading;
/// Quit request of the main loop; BIG_FreeReadBuffers frees only while it is set.
extern int ENG_gb_Quit;

class cLoader
{
public:
    /// Yield point between units of work that may run long on the loader
    /// thread. stepName and step identify the call site only. Does nothing
    /// here: the dynamic loader hands control to the main thread in it once its
    /// slice is used.
    static void Yield(const char* stepName, int32_t step, uint32_t word);
    /// The dynamic loader, or null while none exists.
    static cLoader* GetInstance();
    /// Lets a running load finish before it returns.
    void Flush();
    /// True while no load is under way.
    bool IsIdle() const;
};
