#pragma once
// The camera models' variables files (the Camera, the camera zones, the
// camera manager, the camera sequences and the scripted paths), laid out by
// the models' variable tables: each variable on its offset with its type,
// fillers between, AI arrays with their dimension word. Object and function
// references hold content keys (1 and 2 name the main actors), which the
// AI loader turns into references when the model is prepared.

#include <cstdint>
#include <map>
#include <vector>

#include "contentkit/AiWriter.h"

namespace contentkit
{
enum class CameraLayout
{
    Camera,
    Zone,
    Manager,
    Sequence,
    Path,
};

struct CameraModel
{
    CameraLayout layout = CameraLayout::Camera;
    /// Initial words by byte offset (the rest are 0): numbers as their bits,
    /// references as content keys. The dimension words of AI arrays are
    /// written by the layout.
    std::map<uint32_t, uint32_t> initWords;
    uint32_t initTracks[5] = {0, 0, 0, 0, 0};
    /// Function key per event number (0: none).
    std::vector<uint32_t> eventProcs;
};

/// The variables of the model.
AiVars CameraVariables(const CameraModel& model);
/// Bytes of the layout's buffer.
uint32_t CameraLayoutBytes(CameraLayout layout);
}  // namespace contentkit
