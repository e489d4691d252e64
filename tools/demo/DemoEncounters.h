#pragma once
// The demo room's encounter managers: the fight manager 0x08002717 (its
// start-up on event 5, its removal registered on event 4, its message pump
// on slot 1 and its layouts' start-up on slot 2, which hands the slot to
// the fight update; four slots a ring of radius 1.8 round each target), the
// sector manager 0x080003e2 and the interactive-object manager 0xb60024a9,
// each of its model with the kit's content. The soldiers, the hero, the
// companion and the objects ask them by key.
//
// The time-rewind manager 0x0a000411 is not in the room yet: the hero's
// start asks it to raise the stored time, which also ends a slow motion and
// sets the hero's time scale to 1; the demo hero's content leaves that scale
// at 0, from which his first frames ramp the game's time scale up over half
// a second. With the manager in the room that ramp is gone, and the demo's
// timed pictures and checks shift with it.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace demo
{
inline constexpr uint32_t kFightManagerKey = 0x08002717u, kSectorManagerKey = 0x080003e2u,
                          kIoManagerKey = 0xb60024a9u;

/// Writes the managers' models, variables, instances and objects; answers
/// the keys of the objects to list in the world.
std::vector<uint32_t> AddEncounterManagers(contentkit::ContainerWriter& container);
}  // namespace demo
