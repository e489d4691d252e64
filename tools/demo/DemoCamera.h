#pragma once
// The game camera in the demo room: the camera object 0xcc000403 of the
// Camera model (start-up on slot 0, control on slot 1, effects on slot 4,
// its start on start-up event 5), the camera manager 0xb60024ed asked for
// state 1 with the hero's object as its actor, the GameState 0xcc00008e and
// two camera zones found through collision zone 2: zone A, a free camera
// zone over the whole room, and zone B, a reference camera by the box.
// Zone A cuts to B; B blends back to A.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "scripts/demo/SCRdemo.h"

namespace demo
{
constexpr uint32_t kGameCameraKey = scrdemo::kDemoGameCameraKey;
constexpr uint32_t kZoneAKey = scrdemo::kDemoZoneKeys[0], kZoneBKey = scrdemo::kDemoZoneKeys[1],
                   kZoneBReferenceKey = 0x00D0C302u;
/// Zone A's trajectory range and Z shift curve.
constexpr float kZoneATrajMin = -5.5f, kZoneATrajMax = -3.0f, kZoneATrajOffset = 0.5f, kZoneATrajExponent = 1.0f;
/// The point the camera follows: the hero's feet raised by this.
constexpr float kFollowedHeight = 1.5f;
/// Zone B's reference: where the camera stands while the hero is by the box.
constexpr float kZoneBReference[3] = {-2.0f, -2.0f, 2.5f};

/// Writes the camera's, the manager's and the zones' files; answers the
/// keys of the objects to list in the world.
std::vector<uint32_t> AddGameCamera(contentkit::ContainerWriter& container);

/// A navigation blocker by the west wall (its box 2 m square round
/// kNavBlockerAt) that blocks and frees its cells of the room's grid every
/// 2 s on its own; answers its key.
constexpr uint32_t kNavBlockerKey = 0x00D0C400u;
constexpr float kNavBlockerAt[3] = {-4.0f, -2.0f, 0.5f};
uint32_t AddNavBlocker(contentkit::ContainerWriter& container);
}  // namespace demo
