#pragma once
// The demo's effects script: a compiled track of the demo's global model
// (slot 4, after the flow track) that, once the flow has loaded its world,
// makes the demo's effects through the AI effect functions: a flare on each
// lamp, a beam between two posts, smoke from a chimney, a ribbon behind the
// mover, the screen mask opening at start, the start flash, the head-up set
// with its two gauges and the screen text. Every pass it then restarts the
// gauges' show timers and sets their values, lets the chimney puff every
// 0.2 s and, from the second pass on, feeds the ribbon with the mover's
// position. The demo-data
// builder writes the objects under these keys.

#include <cstdint>

#include "ai/AIcompiled.h"

namespace scrdemo
{
/// The lamps of the demo room (objects 6 and 7 of its list).
constexpr uint32_t kLampKeys[2] = {0x00D00017u, 0x00D00018u};
constexpr uint32_t kPostKeys[2] = {0x00D00711u, 0x00D00712u};
constexpr uint32_t kChimneyKey = 0x00D00713u;
/// The object the ribbon follows; its own AI moves it (SCRdemoMover.h).
constexpr uint32_t kRibbonMoverKey = 0x00D00714u;
constexpr uint32_t kGrassKey = 0x00D00715u;
/// The demo's text object (tools/demo/DemoText.h).
constexpr uint32_t kTextObjectKey = 0x00D00500u;

/// The effects track's function file in the global model.
constexpr uint32_t kEffectsTrackKey = 0x00D0A101u;
/// Its slot among the global model's init tracks.
constexpr int kEffectsTrackSlot = 4;

/// Screen-list ids of the effects made with a chosen id.
constexpr int32_t kMaskId = 1;
constexpr int32_t kHudId = 600;
constexpr int32_t kTextId = 601;
/// The flash's colour and times (fade in, hold, fade out, in seconds).
constexpr int32_t kFlashColour = 0x00FFFFFF;
constexpr float kFlashTimes[3] = {0.0f, 0.1f, 0.6f};
/// Seconds between two puffs of the chimney.
constexpr float kPuffPeriod = 0.2f;
}  // namespace scrdemo

/// The effects script's table of compiled scripts.
extern const AI_tdst_CompiledTable SCR_gst_DemoEffectsTable;
