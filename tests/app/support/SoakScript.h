#pragma once
// Random input for the demo game, drawn from a seed: what a player who
// presses anything might do. The same seed gives the same script on every
// machine (the generator is the test's own, not the library's
// distributions).

#include <cstdint>
#include <string>

namespace apptest
{
/// The frame the front end's walk starts on: the boot movies have played
/// and the title shows the profile page.
constexpr uint32_t kSoakWalkFrom = 250;
/// The first frame of play: the walk (a profile named, then "NewGame") has
/// ended and the demo list has loaded after the fade.
constexpr uint32_t kSoakPlayFrom = kSoakWalkFrom + 170;

/// An input script (KOO_INPUT_SCRIPT) for frames frames of the demo started
/// at its boot list: the front-end walk, then from kSoakPlayFrom on keys of
/// the keyboard's default bindings, mouse buttons 0 to 2, pad buttons 0 to 15
/// and the pad's six axes at random values, each held for a random span (a
/// frame to four seconds) and overlapping, and now and then the pause menu
/// opened with Escape, its focus moved up and down and closed with Escape
/// again.
std::string SoakScript(uint64_t seed, uint32_t frames);
}  // namespace apptest
