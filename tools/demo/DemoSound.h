#pragma once
// The demo's sound data: the project "gamesnd" and the bank set of the start
// list ("0x00d00001") with one bank: a looping ambient (no position), a
// looping 3-D hum that fades out from 8 to 12 units, and the one-shot the
// door zone plays when the camera enters it (event 0x00D0C101).

#include <cstdint>
#include <filesystem>

namespace demo
{
/// Editor ids of the ambient and the hum (the demo script starts both).
constexpr uint32_t kAmbientEvent = 0x00D0C001u, kHumEvent = 0x00D0C002u;

/// Writes Sound/Sound.BIG and Sound/Sound.FAT under root, and the empty
/// localised pair. False when one cannot be written.
bool WriteSound(const std::filesystem::path& root);

}  // namespace demo
