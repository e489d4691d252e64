/*
 * Writes the collision files for the ball and the crate, and points their game objects at them by
 * key. AddPhysics puts the zone lists, the zone sets and the crate's collision set into the
 * container. MakeCollider and PhysicsBallStart only store keys of those files, so the same
 * container needs AddPhysics too.
 */
#include "DemoPhysics.h"

#include <cmath>

#include "contentkit/CollisionWriter.h"

namespace demo
{
namespace
{
constexpr uint32_t kBallZonesKey = 0x00D00901u, kBallZoneSetKey = 0x00D00902u;
constexpr uint32_t kCrateZonesKey = 0x00D00903u, kCrateZoneSetKey = 0x00D00904u;
constexpr uint32_t kCrateSetKey = 0x00D00905u;
constexpr uint32_t kCollisionSet = 0x100, kCollisionMover = 0x200, kExtended = 0x2000;
/// Zone flags: collides (taken by the pair test) and answers queries.
constexpr uint8_t kColliding = 0x01 | 0x04;
constexpr uint8_t kSphere = 2;

}  // namespace

void AddSphereZone(contentkit::ContainerWriter& c, uint32_t listKey, uint32_t setKey, const char* name, float radius)
{
    using namespace contentkit;
    const CollisionForm form{};
    ZoneDescriptorFile zones;
    // Entry 0 names zone 0, the only zone in the list; the other entries keep 0xFF.
    zones.indexTable.fill(0xFF);
    zones.indexTable[0] = 0;
    zones.zones = {{kColliding, kSphere, 0, 0, name, {0, 0, 0, radius}}};
    c.AddFile(listKey, WriteZoneDescriptorFile(zones, form));
    ZoneSetFile set;
    set.descriptorKey = listKey;
    set.zoneCount = 1, set.sharedCount = 1, set.indices = {0};
    set.activeZone = -1;
    c.AddFile(setKey, WriteZoneSetFile(set, form));
}

void AddPhysics(contentkit::ContainerWriter& c, uint32_t boxCobKey)
{
    AddSphereZone(c, kBallZonesKey, kBallZoneSetKey, "ball body", 0.35f);
    AddSphereZone(c, kCrateZonesKey, kCrateZoneSetKey, "crate body", 0.5f);
    c.AddFile(kCrateSetKey, contentkit::WriteCobSetFile({boxCobKey}, 0xFF, contentkit::CollisionForm{}));
}

void MakeCollider(contentkit::Gao& crate)
{
    // ORed in, so identity bits the crate already has stay set.
    crate.identity |= kExtended | kCollisionSet | kCollisionMover;
    crate.collisionSetKey = kCrateSetKey;
    crate.zoneSetKey = kCrateZoneSetKey;
}

BallStart PhysicsBallStart()
{
    BallStart start;
    start.height = 2.0f;
    // The crate stands at (-2, -2), the ball at (2, -1): the sight (-J)
    // points from the ball to the crate.
    const float dx = -4.0f, dy = -1.0f, len = std::sqrt(dx * dx + dy * dy);
    // The length is sqrt(17), about 4.12, so the sight becomes the unit vector (-0.97, -0.24).
    start.sight[0] = dx / len;
    start.sight[1] = dy / len;
    start.zoneSetKey = kBallZoneSetKey;
    return start;
}
}  // namespace demo
