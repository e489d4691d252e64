#pragma once
// The ribbon mover's AI: an instance of its own (written by tools/demo) whose
// model has two tracks. Slot 0, compiled below, binds the instance to the
// factory record of the mover's key and, when the record is new, keeps the
// mover's start there (backed up, so a reset gives it back). Slot 1 is an
// interpreted track that moves the mover every pass on a circle of radius
// 2.5 around that start:
//   angle += TIMEGetFrameTime() * 1.2
//   OBJSetPos(MATHMakeVector(2.5 * MATHCos(angle) + start.x,
//                            2.5 * MATHSin(angle) + start.y, start.z))
// with start = FACTGetPosition().

#include <cstdint>

#include "ai/AIcompiled.h"

namespace scrdemo
{
constexpr uint32_t kMoverInstanceKey = 0x00D0A110u;
constexpr uint32_t kMoverModelKey = 0x00D0A111u;
constexpr uint32_t kMoverVarsKey = 0x00D0A112u;
constexpr uint32_t kMoverStartTrackKey = 0x00D0A113u;
constexpr uint32_t kMoverMoveTrackKey = 0x00D0A114u;
/// The angle variable (a float) in the mover instance's buffer.
constexpr uint32_t kMoverAngleOffset = 0;
/// The circle's radius and the angle's speed in radians per second.
constexpr float kMoverRadius = 2.5f;
constexpr float kMoverSpeed = 1.2f;
}  // namespace scrdemo

/// The mover script's table of compiled scripts.
extern const AI_tdst_CompiledTable SCR_gst_DemoMoverTable;
