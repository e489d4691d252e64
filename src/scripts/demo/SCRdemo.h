#pragma once
// The demo's global AI script. Its model (written by tools/demo/DemoAI) has
// four integer variables and two tracks: slot 0 an interpreted track that
// adds 1 to the counter through a dynamic function of the model's
// translation table, slot 1 the compiled track below, which starts the demo
// flow on its first pass with the start list, camera and interstitial of the
// variables, runs the flow's frame steps every pass and logs the pass and the
// counter every 300 passes. On its first pass it also starts the demo's
// sounds through the AI sound functions: the ambient without object and the
// 3-D hum on the object the variables name.

#include <cstdint>

#include "ai/AIcompiled.h"

struct OBJ_tdst_GameObject;

namespace scrdemo
{
constexpr uint32_t kInstanceKey = 0x00D0A000u;
constexpr uint32_t kModelKey = 0x00D0A001u;
constexpr uint32_t kVarsKey = 0x00D0A002u;
constexpr uint32_t kCounterTrackKey = 0x00D0A003u;
constexpr uint32_t kFlowTrackKey = 0x00D0A004u;
constexpr uint32_t kTableKey = 0x00D0A005u;
/// ID of the dynamic function that adds 1 to the counter.
constexpr int32_t kAddOneId = 100;

/// Offsets of the variables in the instance's buffer, in the order the model
/// declares them.
constexpr uint32_t kStartListOffset = 0;
constexpr uint32_t kCameraOffset = 4;
constexpr uint32_t kInterstitialOffset = 8;
constexpr uint32_t kCounterOffset = 12;
constexpr uint32_t kVariableBytes = 16;
/// The sound variables after them: the ambient's and the hum's event editor
/// ids and the content key of the object the hum plays on.
constexpr uint32_t kAmbientOffset = 16;
constexpr uint32_t kHumOffset = 20;
constexpr uint32_t kHumObjectOffset = 24;
constexpr uint32_t kSoundVariableBytes = 28;

/// Passes between two log lines of the flow track.
constexpr uint32_t kLogPeriod = 300;

/// The instance ids of the demo's sounds (-1: not started).
struct Sounds
{
    int32_t ambient;
    int32_t hum;
};
/// Plays the ambient (category 0, no object) and the hum (category 2, on
/// humObject) through the AI sound functions, as the flow track's first pass
/// does, and logs "AI demo: ambient instance %d, hum instance %d".
Sounds StartSounds(uint32_t ambient, uint32_t hum, OBJ_tdst_GameObject* humObject);
}  // namespace scrdemo

/// The demo group's table of compiled scripts.
extern const AI_tdst_CompiledTable SCR_gst_DemoTable;
