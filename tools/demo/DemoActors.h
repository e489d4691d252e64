#pragma once
// The demo room's actor manager: the object 0x080003b6 of the enemies'
// actor-manager model (its initialisation on start-up event 5, its start on
// event 4), with which the hero lists itself as it starts and whose lists
// the game camera reads for its targets.

#include <cstdint>

#include "contentkit/ContainerWriter.h"

namespace demo
{
/// Writes the manager's model, variables, instance and object; answers the
/// key of the object to list in the world.
uint32_t AddActorManager(contentkit::ContainerWriter& container);
}  // namespace demo
