#pragma once
// The game camera in the demo room: the camera object 0xcc000403 of the
// Camera model (start-up on slot 0, control on slot 1, effects on slot 4,
// its start on start-up event 5), the camera manager 0xb60024ed asked for
// state 1 with the hero's object as its actor, the Global object and
// two camera zones found through collision zone 2: zone A, a free camera
// zone over the whole room, and zone B, a reference camera by the box.
// Zone A cuts to B; B blends back to A.

#include <cstdint>
#include <string_view>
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
/// Zone B's turn rate: the share of the way to the hero the sight turns in
/// a frame is rate x 0.017453 x frame time (0.175 at 60 frames a second).
constexpr float kZoneBTurnRate = 600.0f;

/// Writes the camera's, the manager's and (with zones) the zones' files;
/// answers the keys of the objects to list in the world. Without zones the
/// camera runs its no-zone orbit.
std::vector<uint32_t> AddGameCamera(contentkit::ContainerWriter& container, bool zones = true);
/// Zone B's detection sphere (centre and radius, world axes): the box's
/// front.
constexpr float kZoneBSphere[4] = {1.0f, 0.5f, 0.5f, 1.0f};

/// A navigation blocker by the west wall (its box 2 m square round
/// kNavBlockerAt) that blocks and frees its cells of the room's grid every
/// 2 s on its own; answers its key.
constexpr uint32_t kNavBlockerKey = scrdemo::kDemoNavBlockerKey;
constexpr float kNavBlockerAt[3] = {-4.0f, -2.0f, 0.5f};
uint32_t AddNavBlocker(contentkit::ContainerWriter& container);

/// The demo's walk, a scripted input file (the launcher's KOO_INPUT_SCRIPT
/// format) the builder writes beside the data: with left Shift held (a
/// walk) the hero goes west, south into the door's sound zone, east out of
/// it and north into zone B. The cut there turns the held key round: he
/// turns on the spot, takes three steps back and stops at frame 514, still
/// inside zone B (a fourth step takes him out of it).
constexpr std::string_view kWalkFile = "Walk.txt";
constexpr std::string_view kWalkScript =
    "# The demo's walk: keys 42 left Shift, 30 A, 31 S, 32 D.\n"
    "30 key 42 1\n30 key 30 1\n230 key 30 0\n230 key 31 1\n360 key 31 0\n360 key 32 1\n514 key 32 0\n"
    "514 key 42 0\n";
}  // namespace demo
