#pragma once
// The demo room's encounter managers: the fight manager 0x08002717 (its
// start-up on event 5, its removal registered on event 4, its message pump
// on slot 1 and its layouts' start-up on slot 2, which hands the slot to
// the fight update; four slots a ring of radius 1.8 round each target), the
// sector manager 0x080003e2 and the interactive-object manager 0xb60024a9,
// each of its model with the kit's content. The soldiers, the hero, the
// companion and the objects ask them by key.
//
// The time-rewind manager 0x0a000411 holds the stored time the hero's
// start raises (which also ends any slow motion).

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace demo
{
inline constexpr uint32_t kFightManagerKey = 0x08002717u, kSectorManagerKey = 0x080003e2u,
                          kIoManagerKey = 0xb60024a9u, kRewindManagerKey = 0x0a000411u;

/// Writes the managers' models, variables, instances and objects; answers
/// the keys of the objects to list in the world.
std::vector<uint32_t> AddEncounterManagers(contentkit::ContainerWriter& container);
/// Writes the time-rewind manager's model, variables, instance and object
/// (its variables alone recorded for a rewind); answers its object's key.
uint32_t AddRewindManager(contentkit::ContainerWriter& container);
/// Writes the plain object the fight manager copies for its slot markers;
/// answers its key.
uint32_t AddSlotMarkerTemplate(contentkit::ContainerWriter& container);
}  // namespace demo
