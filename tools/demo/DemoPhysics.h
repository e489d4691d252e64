#pragma once
// The demo's physics: the ball gets a colliding sphere zone and starts above
// the floor heading for the crate; the crate gets a collision object (the
// room's box) and a colliding sphere zone of its own. At run time the demo
// flow gives both gravity, the ball its speed and the crate its pushable
// flag, so the ball drops, rolls into the crate and pushes it until the
// crate stops at a wall. Keys 0x00D009xx.

#include <cstdint>

#include "DemoDynamics.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"

namespace demo
{
/// Writes a zone list of one colliding sphere zone (centred, of the radius)
/// and a zone set naming it.
void AddSphereZone(contentkit::ContainerWriter& container, uint32_t listKey, uint32_t setKey, const char* name,
                   float radius);
/// Writes the zone lists, zone sets and the crate's collision set (naming the
/// room's box collision object).
void AddPhysics(contentkit::ContainerWriter& container, uint32_t boxCobKey);
/// The crate: its collision set and its zone set (identity 0x100 and 0x200).
void MakeCollider(contentkit::Gao& crate);
/// Where and how the ball starts: above the floor, its sight towards the
/// crate, with its zone set.
BallStart PhysicsBallStart();
}  // namespace demo
