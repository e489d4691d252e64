#pragma once
// The companion in the demo room: her object (animated with a skeleton of
// the hero's build in her own proportions, its group holding her head at
// entry 3 where her scripts take it, whose skin bone shows the content kit's
// figure in her colour; dynamics; a body zone) standing at
// (-3, -4.5, 0) facing north; her AI instance of the companion model
// (0x3300068e, every registered function, her variables: full life, combat
// and side steps allowed, her record under her key, current order 0 so that her first
// choice, no order, sends her to the hero); an action kit whose stand,
// walk, run and turn items carry their root motion; and the arrow template
// object 0x33000767 her scripts put away. The marker 0xbb0000dd her grip
// uses is the demo hero's. Her lever (model 0x0a0004d2, one pull, variant
// 0) stands beside her start, clear of the hero's lane, the flag, the shade
// and the navigation blocker: from it her way to the hero ends where it
// ends from her start; an order to use it (kind 1), first in her list,
// sends her there before she follows the hero.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace demo
{
constexpr uint32_t kCompanionKey = 0x00D00C01u;
/// The colour of her tunic (0x00RRGGBB), shown by nothing else in the room.
constexpr uint32_t kCompanionColour = 0x0020E0E0u;
constexpr float kCompanionStart[3] = {-3.0f, -4.5f, 0.0f};
constexpr uint32_t kCompanionLeverKey = 0x00D00CA0u, kCompanionOrderKey = 0x00D00CA4u;
/// Where she stands to pull the lever, facing north.
constexpr float kCompanionLeverAt[3] = {-2.2f, -4.6f, 0.0f};

/// Writes her files; answers the keys of the objects to list in the world
/// (her, her figure's look and skin bone, the arrow template). With
/// leverOrder her initial orders hold the order to use her lever.
std::vector<uint32_t> AddCompanion(contentkit::ContainerWriter& container, bool leverOrder);
/// Writes her lever and, with leverOrder, the order to use it; answers
/// their keys.
std::vector<uint32_t> AddCompanionLever(contentkit::ContainerWriter& container, bool leverOrder);
}  // namespace demo
