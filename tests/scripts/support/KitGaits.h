#pragma once
// The ground gaits of a kit figure that walks: looping actions whose item
// carries the figure along its sight and hands the move to its dynamics as
// its speed (root-motion mode 6), as the game's gaits do, so that collision,
// floors and slopes act on the walk.

#include <cstdint>

#include "contentkit/HeroWriter.h"

namespace herotest
{
/// A looping gait of the number moving the figure `metres` forward (-y in
/// its own axes) over the item's `frames` (at 60 frames a second). An item
/// moves along the sight the figure has at the item's start: a short item
/// lets the figure's steering bend its way between two items.
inline contentkit::HeroAction RootGait(uint16_t number, float metres, uint16_t frames = 60)
{
    contentkit::HeroAction a{number, frames};
    a.rootTravel = {0, -metres, 0};
    a.mode = 6;
    return a;
}
}  // namespace herotest
