#pragma once
// A renderer driver that logs every slot call, in order, as one line
// "Name(arg, ...)", with configurable results for the slots whose results
// the library uses. One recorder at a time (the slots are plain functions).

#include <string>
#include <vector>

#include "gfx/GDIdisplay.h"
#include "gfx/GDIdriver.h"

struct RecordingDriver
{
    std::vector<std::string> calls;
    int32_t initResult = 1;
    int32_t closeResult = 0;
    int32_t readaptResult = 1;
    uint32_t openResult = 0;
    /// Pointers the calls passed, by call, for checks of identity (0 when the
    /// call took none).
    std::vector<uintptr_t> pointers;
    /// Copies of the fog records of the Request(1) calls, in order (all zero
    /// for a call without one).
    std::vector<GDI_tdst_FogParams> fogs;

    RecordingDriver();
    ~RecordingDriver();
    /// The driver whose slots log into this recorder.
    static const GDI_tdst_Driver& Slots();
    /// Calls whose name starts with prefix.
    size_t Count(const std::string& name) const;
    void Clear()
    {
        calls.clear();
        pointers.clear();
        fogs.clear();
    }
};

/// A display with the recording driver installed; destroyed by the destructor.
struct RecordedDisplay
{
    RecordingDriver driver;
    GDI_tdst_DisplayData* display;
    RecordedDisplay();
    ~RecordedDisplay();
};
