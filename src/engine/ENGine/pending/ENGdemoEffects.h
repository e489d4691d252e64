#pragma once
// The demo flow's effects: a flare on each lamp, a beam between two posts,
// smoke puffs from a chimney, a ribbon behind an object the flow moves on a
// circle and a screen mask opening at start. The demo-data builder writes
// the objects under these keys.

#include <cstdint>

struct WOR_tdst_World;

namespace demoeffects
{
/// The lamps of the demo room (objects 6 and 7 of its list).
constexpr uint32_t kLampKeys[2] = {0x00D00017u, 0x00D00018u};
constexpr uint32_t kPostKeys[2] = {0x00D00711u, 0x00D00712u};
constexpr uint32_t kChimneyKey = 0x00D00713u;
constexpr uint32_t kRibbonMoverKey = 0x00D00714u;
constexpr uint32_t kGrassKey = 0x00D00715u;
}  // namespace demoeffects

/// Creates the effects in the world's lists (objects that are not loaded
/// are passed over).
void ENG_DemoEffects_Start(WOR_tdst_World* world);
/// Moves the ribbon's object on its circle, feeds the ribbon and the smoke.
void ENG_DemoEffects_Frame();
