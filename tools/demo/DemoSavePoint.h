#pragma once
// The demo room's save point, in the east of the north room, where the way
// through the opened door ends (off the walks to the north room's
// checkpoint): a one-shot sector whose entry by the hero sends the save
// point its trigger (message 110); the save point (save value 1: the
// two-button box) activates its checkpoint, a kind-5 sector that stores
// itself as the universe's checkpoint (spawn id and world list) and, when a
// saved game brings the demo list back with that checkpoint, puts the hero
// on its spot: at lever L's upper limit, where he lets the bar go after
// opening the door, so a loaded game starts beside the puzzle it saved.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace demo
{
inline constexpr uint32_t kSaveTriggerKey = 0x00D0F200u, kSavePointKey = 0x00D0F210u,
                          kSaveCheckpointKey = 0x00D0F220u;
/// The trigger sector's centre and box (relative to it).
inline constexpr float kSaveTriggerAt[3] = {4.6f, 7.6f, 0.0f};
inline constexpr float kSaveTriggerBox[6] = {-0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 2.0f};
/// The save spot: the checkpoint sector's place, facing east to the bar's
/// end at the lever's upper limit.
inline constexpr float kSaveSpot[3] = {4.4f, 4.8f, 0.0f};
/// The checkpoint's id: the universe's spawn id once it is stored.
inline constexpr int32_t kSaveCheckpointId = 1;

/// Writes the trigger, the save point and its checkpoint naming the list;
/// answers their object keys.
std::vector<uint32_t> AddSavePoint(contentkit::ContainerWriter& container, uint32_t listKey);
}  // namespace demo
