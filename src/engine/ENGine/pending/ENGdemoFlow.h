#pragma once
// The demo flow: what the game-flow script does until it is built. The demo's
// global AI script (src/scripts/demo/) starts it with the start list, the
// camera and the interstitial its variables hold: the list is loaded, view 0
// of the loaded world follows the camera object (the demo's effects are the
// script's: SCRdemoEffects.h); then the script runs its frame steps every pass.

#include <cstdint>

struct WOR_tdst_World;

/// The demo data's start list and camera object (tools/demo).
constexpr uint32_t ENG_Cul_DemoListKey = 0x00D00001u;
constexpr uint32_t ENG_Cul_DemoCameraKey = 0x00D00010u;

/// Loads the start list, plays interstitial number interstitial (0: none) and
/// points view 0 at the camera object (0: none); answers the loaded world, or
/// null when listKey is 0.
WOR_tdst_World* ENG_DemoFlow_Start(uint32_t listKey, uint32_t cameraKey, uint32_t interstitial);
/// The stand-in for containers without a global AI instance: the demo flow
/// on the demo's list and camera, when the container holds that list.
void ENG_DemoFlow_StartWithoutScript();
/// Per-frame steps of the flow (none left: the effects are the script's).
void ENG_DemoFlow_Frame();
/// The physics the game-flow script would give the demo's moving objects:
/// every collision mover with dynamics falls with gravity (0, 0, -10) and
/// slides on floors; one with collision objects of its own is pushable, the
/// others start at 3 units a second along their sight.
void ENG_DemoFlow_SetUpPhysics(WOR_tdst_World* world);
/// Starts action 0 of every animated object of the world that has actions
/// and plays none, as the scripts would.
void ENG_DemoFlow_StartActions(WOR_tdst_World* world);
