#pragma once
// The demo flow: what the game-flow script does until the AI runtime runs
// it. At start it loads the world list named by KOO_START_LIST (a hex key)
// and points view 0 of the loaded world at the object named by
// KOO_START_CAMERA (a hex key), and creates the demo's effects; nothing
// happens when KOO_START_LIST is unset.

#include <cstdint>

struct WOR_tdst_World;

/// Reads the two variables; 0 for an unset or unreadable one.
uint32_t ENG_ul_DemoFlowKey(const char* variable);
/// Loads the start list and points view 0 at the camera object; answers the
/// loaded world, or null when there is no start list.
WOR_tdst_World* ENG_DemoFlow_Start();
/// Per-frame steps of the flow: the demo effects.
void ENG_DemoFlow_Frame();
/// The physics the game-flow script would give the demo's moving objects:
/// every collision mover with dynamics falls with gravity (0, 0, -10) and
/// slides on floors; one with collision objects of its own is pushable, the
/// others start at 3 units a second along their sight.
void ENG_DemoFlow_SetUpPhysics(WOR_tdst_World* world);
/// Starts action 0 of every animated object of the world that has actions
/// and plays none, as the scripts would.
void ENG_DemoFlow_StartActions(WOR_tdst_World* world);
