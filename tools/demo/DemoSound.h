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

/// The music (scrdemo::kMusicEvent, a theme over a two-track IMA-ADPCM
/// MultiTrack streamed from the pack member "sound/theme.mtt"): one tone per
/// track, kMusicFrames long, looping; and the voice line's tone
/// (scrdemo::kVoiceLineEvent, 0.5 s).
constexpr const char* kMusicFile = "theme.mtt";
constexpr uint32_t kMusicChannel = 0x31;
constexpr double kMusicHertz[2] = {330.0, 487.0};
constexpr double kMusicAmplitude = 8000.0;
constexpr uint32_t kMusicFrames = 2 * 44100;
constexpr double kVoiceLineHertz = 1760.0;

/// Writes Sound/Sound.BIG and Sound/Sound.FAT under root, and the empty
/// localised pair. False when one cannot be written.
bool WriteSound(const std::filesystem::path& root);

}  // namespace demo
