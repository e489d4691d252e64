#pragma once
// The words of the global game-state object (0xcc00008e) that the level
// scripts read and write, by byte position of its AI variables. The
// game-flow model owns the object and gives the other words their values.

#include <cstdint>

namespace lvl::universe
{
constexpr uint32_t kObjectKey = 0xcc00008eu;
/// The game-flag word: bit n (n mod 32) is game flag n.
constexpr uint32_t kGameFlags = 148;
/// The section number a level controller's init writes (`i_StateWord232`).
constexpr uint32_t kStateWord232 = 232;
/// `Level_Controller_4000`'s visit counter (signed).
constexpr uint32_t kVisitCounter = 236;
/// Not 0: level controllers register with the Sector_Manager.
constexpr uint32_t kSectorRegistration = 260;
/// Not 0: level controllers register with the IO_Manager.
constexpr uint32_t kIoRegistration = 280;
}  // namespace lvl::universe

namespace lvl::global
{
constexpr uint32_t kObjectKey = 0x4e000254u;
/// The Global instance's flag word (`Global_fnv_ChangeFlags`).
constexpr uint32_t kFlagWord = 652;
}  // namespace lvl::global
