#pragma once
// The demo's game flow outside play. The boot list 0x0B015CEA: the Boot
// object (profile wait, the boot movies, then the main menu). The main-menu
// list 0x0E00016C: the MainMenu object (its pages, the level table whose
// rows name the demo list), the in-game menus, the title camera's spot, the
// hero in a small lit set and a checkpoint trigger that a new game enables,
// naming the demo list. The Menus object and the message-box owner are in
// every list that plays. And the text banks the flow scripts read, in one
// text list that every list's world names.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace demo
{
/// The text list of the flow's banks.
constexpr uint32_t kFlowTextListKey = 0x00D0F100u;
/// The bank of the result boxes' texts (the Menus object's words 214, 215).
constexpr uint32_t kResultBankKey = 0x00D0F101u;

/// The title camera's spot and the checkpoint trigger of the main-menu list.
constexpr uint32_t kTitleSpotKey = 0x00D0F140u, kTitleCheckpointKey = 0x00D0F150u;
/// Where the camera stands on the title: south of the hero, at eye height,
/// looking north and a little down at him.
constexpr float kTitleSpotAt[3] = {3.5f, -6.3f, 1.4f};

/// Writes the list and its banks.
void AddFlowTexts(contentkit::ContainerWriter& container);

/// Writes the Menus object and the message-box owner; answers their keys.
std::vector<uint32_t> AddMenusAndBoxes(contentkit::ContainerWriter& container);

/// Writes the boot list; boxes are the keys AddMenusAndBoxes answered.
void AddBootList(contentkit::ContainerWriter& container, const std::vector<uint32_t>& boxes);

/// Writes the main-menu list: the objects of the demo room it shows (the
/// floor, lamps, the hero's objects, the game camera, its manager and the
/// Global), the Menus object and the box owner, and its own objects; the
/// level rows and the checkpoint name demoList.
void AddMainMenuList(contentkit::ContainerWriter& container, const std::vector<uint32_t>& roomObjects,
                     const std::vector<uint32_t>& menusAndBoxes, uint32_t demoList);
}  // namespace demo
