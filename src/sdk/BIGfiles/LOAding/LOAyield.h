#pragma once
// What the container and the loader take from the engine core above them:
// the engine's dynamic-loading and quit flags, and the loader thread's yield
// point. They are defined here so the container works before the engine core
// exists; the engine core takes the definitions over (moving them out of
// LOAyield.cpp) and gives cLoader::Yield its time-slicing body.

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
};
