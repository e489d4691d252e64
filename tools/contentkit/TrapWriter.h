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
/// A trap of the kind (the kit's model key): its initialisation on event
/// 5, its start on event 4 (which installs its handler in slot 0), its
/// removal on event 6, its set-up as the initial track of slot 4 and its
/// follower on slot 1, every registered function; no owner key (-1), a
/// re-hit delay of 1 s, speed factors 1, a base frequency of 60 (the kit
/// actions' own), no delays, no start or end action.
EnemyModel TrapModel(int32_t kind);
inline constexpr uint32_t kTrapModelKey = 0x3d6b0202u;
/// A movable box: its initialisation as the initial track of slot 0 (it
/// installs the handler there), its removal on event 6,
/// every registered function; no owner key (-1), grab lengths 1 and 2, a
/// plain box unless physics is set. Its model key is the model's own (the
/// hero and the grab search recognise a box by it).
EnemyModel BoxModel(bool physics = false);
inline constexpr uint32_t kBoxModelKey = 0xb6002471u;

/// A collapsing floor (the kit's model key): its set-up on event 5 (which
/// installs its message track in slot 0), every registered function; no
/// owner key (-1), 1 s of shaking, acceleration scale 1 (preset 0), ground
/// rays of 10 m from 0.6 m below each slab; the slabs are the content's.
EnemyModel CollapsingFloorModel();
inline constexpr uint32_t kCollapsingFloorModelKey = 0x3d6b0203u;
}  // namespace contentkit
