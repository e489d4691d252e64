#pragma once
// The content of the interactive objects' traps, swing poles, movable
// boxes, breakables and collapsing floors: their models' variables files
// (EnemyVariables of the layouts) with the registered functions, bound to
// the slots and events a level's content binds them to.

#include <cstdint>

#include "contentkit/EnemyWriter.h"

namespace contentkit
{
/// The swing pole (model 0x33000f88): its initialisation on event 5, its
/// wobble track; at rest (scale, amplitude 0).
EnemyModel SwingPoleModel();
inline constexpr uint32_t kSwingPoleModelKey = 0x33000f88u;

/// A breakable (the kit's model key): its initialisation as the initial
/// track of slot 0 (it installs its message track there), its removal on
/// event 6, every registered function; kind 0, no owner key (-1).
EnemyModel BreakableModel();
inline constexpr uint32_t kBreakableModelKey = 0x3d6b0201u;
}  // namespace contentkit
