#pragma once
// The demo room's navigation content: a grid over its floor with its walls
// and the box marked, and a link network of waypoints around the box. The
// world file names the grid group and the link-set list; the waypoints join
// its object list. The room is a sector joined by a door portal to a store
// room, a second world.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace demo
{
/// The room's loop of waypoints (its link set) and the loop's first waypoint.
constexpr uint32_t kRoomLoopKey = 0x00D00404u, kFirstWaypointKey = 0x00D00410u;

struct Navigation
{
    uint32_t gridGroupKey;
    uint32_t linkSetListKey;
    std::vector<uint32_t> objectKeys;  ///< the waypoints
};

Navigation AddNavigation(contentkit::ContainerWriter& container);

/// The room and a store room behind its north wall as two sectors joined by
/// a door portal: the store room is a second world (its key is answered; the
/// world list loads it beside the room), the room's sector and the portal
/// join roomKeys.
uint32_t AddSectors(contentkit::ContainerWriter& container, uint32_t roomWorldKey, std::vector<uint32_t>& roomKeys);
}  // namespace demo
