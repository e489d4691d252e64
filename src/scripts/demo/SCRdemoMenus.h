#pragma once
// The demo's menu host: what the game-flow scripts do with the front end
// until that subsystem is built. With the demo built for menus
// (tools/demo, --menus) an AI object of the demo room that takes messages
// runs the compiled track below: on its first pass it creates and opens an
// in-game page named by text 0 of the main-menu bank, so the front end shows
// its main page for it (profile creation, the profile list or the main
// menu). Front-end messages (50) reach it as the page's owner: code 999
// (new game) closes that page and the game plays; codes 2007 (credits) and
// 0 (quit to the menu) open it again. In play, the pause action (9) opens a
// page named by text 0 of the in-game bank, so the front end shows its
// pre-in-game and pause pages; the next pause action (the one the front end
// forces when it resumes) closes it. Every step logs a "Demo menus:" line.

#include <cstdint>

#include "ai/AIcompiled.h"

namespace scrdemomenus
{
constexpr uint32_t kHostKey = 0x00D0E000u;
constexpr uint32_t kInstanceKey = 0x00D0E001u;
constexpr uint32_t kModelKey = 0x00D0E002u;
constexpr uint32_t kVarsKey = 0x00D0E003u;
constexpr uint32_t kTrackKey = 0x00D0E004u;
/// The text banks whose text 0 names the host's two pages.
constexpr uint32_t kMainMenuBank = 0x0B0041D2u;
constexpr uint32_t kInGameBank = 0x0B00411Fu;
/// The pause action's bit.
constexpr uint32_t kPauseAction = 9;

/// Offsets of the host's variables: the main page's and the in-game page's
/// pool indices in the in-game menu engine + 1 (0: not created yet).
constexpr uint32_t kMainPageOffset = 0;
constexpr uint32_t kGamePageOffset = 4;
constexpr uint32_t kVariableBytes = 8;
}  // namespace scrdemomenus

/// The menu host's table of compiled scripts.
extern const AI_tdst_CompiledTable SCR_gst_DemoMenusTable;
