#pragma once
// The demo room's navigation content: a grid over its floor with its walls
// and the box marked, and a link network of waypoints around the box. The
// world file names the grid group and the link-set list; the waypoints join
// its object list.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace demo
{
struct Navigation
{
    uint32_t gridGroupKey;
    uint32_t linkSetListKey;
    std::vector<uint32_t> objectKeys;  ///< the waypoints
};

Navigation AddNavigation(contentkit::ContainerWriter& container);
}  // namespace demo
