#pragma once
// The demo's physically moving objects: the crate gets a dynamics record and
// enters the broad phase, and a ball (a round geometry with a sphere volume
// and a dynamics record) rolls beside it. Keys 0x00D008xx.

#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"

namespace demo
{
/// Gives an object a dynamics record (identity 0x04), a box volume of half
/// size half and the status bits that put it into the broad phase with an
/// overlap list.
void MakeDynamic(contentkit::Gao& object, float half);
/// How the ball starts when the demo's physics drive it: its height, the
/// horizontal direction of its sight and its zone set (none: 0xFFFFFFFF).
struct BallStart
{
    float height = 0.35f;
    float sight[2] = {0.0f, -1.0f};
    uint32_t zoneSetKey = 0xFFFFFFFFu;
};
/// Writes the ball's geometry and object; answers the object keys to list in
/// the world (material: the shapes' multi-material). Without start the ball
/// rests on the floor facing -y.
std::vector<uint32_t> AddDynamicObjects(contentkit::ContainerWriter& container, uint32_t materialKey,
                                        const BallStart* start = nullptr);
}  // namespace demo
