#pragma once
// The demo built for menus (koo_demo --menus): the menu host of
// src/scripts/demo/SCRdemoMenus.h, an AI object of the demo room that takes
// messages, with its instance, model and variables, and the menu text banks
// its pages are named by.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace demo
{
/// The text list holding the menu banks; the demo room names it as its text
/// bank list when built for menus.
constexpr uint32_t kMenuTextListKey = 0x0B0000D0u;

/// Writes the host's files and the text list; answers the keys of the
/// objects to list in the room (the host).
std::vector<uint32_t> AddMenuHost(contentkit::ContainerWriter& container);
}  // namespace demo
