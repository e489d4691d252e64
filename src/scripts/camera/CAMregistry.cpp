// The camera models' registered functions: a row per content key built so
// far. The behaviours the control track binds by key (transition, zone
// change, combat, no-zone orbit) are rows of later work; until they land,
// their keys bind whatever the content gives.

#include "ai/AIcompiled.h"
#include "scripts/camera/CAMprocs.h"

namespace
{
constexpr CompiledEntry kCameraCompiled[] = {
    {0x32000eb1u, &Camera_trk_Control},
};
}  // namespace

extern const AI_tdst_CompiledTable kCameraCompiledTable;
const AI_tdst_CompiledTable kCameraCompiledTable{"camera", kCameraCompiled,
                                                 sizeof kCameraCompiled / sizeof kCameraCompiled[0]};
