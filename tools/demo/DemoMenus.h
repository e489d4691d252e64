#pragma once
// The demo built for menus (koo_demo --menus): the menu host of
// src/scripts/demo/SCRdemoMenus.h, an AI object of the demo room that takes
// messages, with its instance, model and variables. Its pages are named by
// the menu text banks of the flow's text list (demo/DemoTitle.h).

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace demo
{
/// Writes the host's files; answers the keys of the objects to list in the
/// room (the host).
std::vector<uint32_t> AddMenuHost(contentkit::ContainerWriter& container);
}  // namespace demo
