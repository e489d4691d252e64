#pragma once
// The demo's game flow: the universe as the container's global AI instance
// (it loads the start list the platform names, KOO_START_LIST, and performs
// the later changes and reloads), with the game-state words the demo's hero
// and managers read set from the start: the sword ability (byte 172 = 2) and
// byte 304 = 1. And the room's start point and checkpoint trigger.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace demo
{
/// The universe's model and variables files.
constexpr uint32_t kUniverseModelKey = 0x00D0F000u, kUniverseVarsKey = 0x00D0F001u;

/// Writes the universe's instance, model, variables and change-map track and
/// names it the container's global AI instance. A change movie n (0: none)
/// is the loading screen's next movie and is played as cinematic n after the
/// first load. The interface is on, and the tutorials when asked.
void AddUniverse(contentkit::ContainerWriter& container, uint32_t changeMovie, bool tutorials);

/// The start point: on the hero's start, facing north; it places main actor
/// 0 there when a world starts without a spawn point.
constexpr uint32_t kStartPointKey = 0x00D0F010u;
/// The checkpoint trigger: a box on the floor of the north room, enabled,
/// naming the demo's list and no spawn point; the hero touching it asks for
/// the reload. In the room's west part, away from the doorway and from
/// where the walk through it ends.
constexpr uint32_t kCheckpointKey = 0x00D0F020u;
constexpr float kCheckpointAt[3] = {-4.0f, 8.7f, 0.0f};
constexpr float kCheckpointBox[6] = {-0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 2.0f};
/// Writes both; answers their keys.
std::vector<uint32_t> AddStartPointAndCheckpoint(contentkit::ContainerWriter& container, uint32_t listKey);

/// A checkpoint trigger's keys: its object, instance, model and variables.
struct CheckpointKeys
{
    uint32_t object, instance, model, vars;
};
/// Writes a checkpoint trigger (box kCheckpointBox at at) naming the list
/// and no spawn point; enabled, or waiting for its enabling message 110.
/// The tracks' files are shared: only one trigger writes them.
void AddCheckpointTrigger(contentkit::ContainerWriter& container, const CheckpointKeys& keys, const float (&at)[3],
                          bool enabled, uint32_t listKey, bool writeTracks);
}  // namespace demo
