#pragma once
// The demo's script: the game-flow script of the demo, on a room object or
// as the global AI instance
// (src/scripts/demo/SCRdemo.h holds its keys and variable layout).

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace demo
{
/// What the script starts with.
struct FlowStart
{
    uint32_t listKey;
    uint32_t cameraKey;     ///< the object view 0 follows; 0: the game camera takes it at its start
    uint32_t interstitial;  ///< number of the interstitial movie played after the load; 0: none
    uint32_t humObjectKey;  ///< the object the 3-D hum plays on
    std::vector<uint32_t> moverKeys = {};  ///< the objects the script gives physics
};

/// Writes the instance, its model, variables, tracks and translation table
/// and names the instance as the container's global AI instance.
void AddGlobalAI(contentkit::ContainerWriter& container, const FlowStart& start);
/// Writes the script's files with no start list (the universe loads the
/// world; the game camera takes view 0 at its start; no interstitial) and
/// the room object that runs it; answers the object's key.
uint32_t AddRoomScript(contentkit::ContainerWriter& container, uint32_t humObjectKey,
                       const std::vector<uint32_t>& moverKeys);
/// Writes the ribbon mover's own instance, its model, variables and tracks
/// (src/scripts/demo/SCRdemoMover.h).
void AddMoverAI(contentkit::ContainerWriter& container);
}  // namespace demo
