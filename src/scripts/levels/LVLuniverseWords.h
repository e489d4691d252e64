#pragma once
// The words of the universe (the global game-state object, 0xcc00008e) and
// of the Global that the level scripts read and write, by byte position of
// their AI variables; the game-flow models own both objects.

#include <cstddef>
#include <cstdint>

#include "scripts/flow/GlobalVars.h"
#include "scripts/flow/UniverseVars.h"

namespace lvl::universe
{
constexpr uint32_t kObjectKey = flow::kUniverseKey;
/// The game-flag word: bit n (n mod 32) is game flag n.
constexpr uint32_t kGameFlags = offsetof(flow::UniverseVars, ul_GameFlags);
/// The section number a level controller's init writes (`i_StateWord232`).
constexpr uint32_t kStateWord232 = offsetof(flow::UniverseVars, i_StateWord232);
/// `Level_Controller_4000`'s visit counter (signed).
constexpr uint32_t kVisitCounter = offsetof(flow::UniverseVars, i_VisitCounter);
/// `Level_Controller_1100`'s hint counter (3: the hints are over) and the
/// word that selects which of its hint lines may play (-1 or 0).
constexpr uint32_t kHintCounter = 180, kHintSelect = 208;
/// Not 0: level controllers register with the Sector_Manager.
constexpr uint32_t kSectorRegistration = offsetof(flow::UniverseVars, b_SectorRegistration);
/// The world list the universe changes to when it differs from the current one.
constexpr uint32_t kRequestedList = offsetof(flow::UniverseVars, ul_RequestedWOL);
/// Not 0: level controllers register with the IO_Manager.
constexpr uint32_t kIoRegistration = offsetof(flow::UniverseVars, b_IoRegistration);
}  // namespace lvl::universe

namespace lvl::global
{
constexpr uint32_t kObjectKey = flow::kGlobalKey;
/// The Global instance's flag word (`Global_fnv_ChangeFlags`).
constexpr uint32_t kFlagWord = offsetof(flow::GlobalVars, ul_Flags);
}  // namespace lvl::global
