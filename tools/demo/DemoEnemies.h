#pragma once
// Soldier S in the demo room: a spawner at (-3.5, 3.5, 0) that the demo's
// script starts once the hero comes within 5 m of it, whose one template is
// a soldier of the soldier model (class 2 with a sword, 60 life points,
// never blocking, probing 8 m ahead), animated with a skeleton of the hero's
// build whose skin bone shows the content kit's figure in the soldier's own
// colour, its action kit (idle 0, walk 1, run 3, attacks 140 to 142 that
// open and close the sword's hit window with events 213 and 214, reactions
// 23, 24, 27, 28, death 87, the fight stance 16, side steps 18 to 21), its
// body and actor zones and its sword template. The copy the spawner makes
// comes on the spawner's spot facing the hero's start, its node the room
// network's first waypoint, and leaves its idle to walk its first order.
// The template waits under the floor with its AI off.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/demo/SCRdemo.h"

namespace demo
{
/// The spawner's object (the demo script watches the hero's distance to it).
constexpr uint32_t kSoldierSpawnerKey = scrdemo::kDemoSoldierSpawnerKey;
/// The template the spawner copies.
constexpr uint32_t kSoldierTemplateKey = 0x00D09002u;
/// The soldier's tunic colour (0x00RRGGBB), shown by nothing else in the room.
constexpr uint32_t kSoldierColour = 0x00F0A000u;
constexpr float kSoldierStart[3] = {-3.5f, 3.5f, 0.0f};

/// Writes the soldier's files; answers the keys of the objects to list in
/// the world (the template, its figure's look and skin bone, its sword, the
/// spot, the spawner, and the hit sparks the soldier's and the hero's
/// scripts put where a blow strikes).
std::vector<uint32_t> AddSoldier(contentkit::ContainerWriter& container);

/// Writes an instance of the model whose own variables are the content's
/// (their tracks and events left to the model's).
void AddOwnInstance(contentkit::ContainerWriter& container, const contentkit::EnemyModel& content, uint32_t modelKey,
                    uint32_t varsKey, uint32_t instanceKey);

/// The blade's zone 3: a sphere 0.7 m up its length (Round), or a thin box
/// along it from 0.1 to 1.1 m (Edge), whose corners are the segment the
/// soldier's weapon sweep moves through the others' zones.
enum class Blade
{
    Round,
    Edge,
};
/// The sword template of the kit: a blade whose zone 3 is the one a weapon's
/// sweep meets others with. The demo hero's equipped weapon (Round) and the
/// soldier's sword template (Edge) are two of them.
void AddSword(contentkit::ContainerWriter& container, uint32_t objectKey, uint32_t zoneKeys, Blade blade);
}  // namespace demo
