#pragma once
// The hero in the demo room: the object 0xcc000431 (animated, with dynamics
// and four sphere zones) standing at (3.5, -3.5, 0) facing north, in a lane
// clear of the room's colliding objects; its AI instance and model (every
// registered function key, its variables with the hero active, input on,
// pad 0 and no factory record); the kit's skeleton, whose skin bone shows
// the content kit's figure (contentkit/FigureWriter.h) skinned on the
// processor; an action kit whose items carry the root motion of the main
// moves and play the figure's motions on the bones; the ray caster
// 0x330057fd and the markers 0xbb0000d9 to 0xbb0000dd the hero's scripts
// look up.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace demo
{
constexpr uint32_t kHeroKey = 0xcc000431u;
/// The colour of the figure's tunic (0x00RRGGBB), shown by nothing else in the room.
constexpr uint32_t kHeroColour = 0x00E020E0u;
constexpr float kHeroStart[3] = {3.5f, -3.5f, 0.0f};
/// His equipped sword (demo/DemoEnemies.h's AddSword), listed in the world
/// after soldier S so that the keys before stay. Its key is the one his
/// scripts take his first weapon slot's object by: the slot's sweep is what
/// his strikes hit with.
constexpr uint32_t kHeroSwordKey = 0x057cc7ffu;

/// Writes the hero's files; answers the keys of the objects to list in the
/// world (the hero, the caster, the figure's look and skin bone, the
/// markers).
std::vector<uint32_t> AddHero(contentkit::ContainerWriter& container);
}  // namespace demo
