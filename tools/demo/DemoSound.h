#pragma once
// The demo's sound data: the project "gamesnd" and the bank set of the start
// list ("0x00d00001") with one bank: a looping ambient (no position), a
// looping 3-D hum that fades out from 8 to 12 units, the one-shot the door
// zone plays when the hero or the listener enters it, the room's reverb it
// brings in, the sting its exit sets as music slot 4, and the level
// controller's voice line (demo/DemoLevels.h).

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

/// The door zone (tools/demo/DemoModifiers): entering plays the door's
/// one-shot (a 3-D tone that feeds the reverb) and the effect event (type 8)
/// that sets the room's reverb preset; leaving sets the sting (a music
/// event) as music slot 4, which the demo script plays, and slot 0 returns
/// after it.
constexpr uint32_t kDoorEvent = 0x00D0C101u, kStingEvent = 0x00D0C102u, kRoomReverbEvent = 0x00D0C103u;
constexpr uint32_t kRoomReverbPreset = 1;
constexpr double kDoorHertz = 2640.0, kStingHertz = 990.0;
constexpr uint32_t kDoorFrames = 66150, kStingFrames = 44100;
/// Where the door zone is (a sphere of radius 2, its exit sphere of radius
/// 3 about the same centre) and where its object stands, apart from it.
constexpr float kDoorZoneCentre[3] = {0.0f, -5.0f, 1.0f}, kDoorZoneObject[3] = {0.0f, 1.0f, 1.0f};

/// Writes Sound/Sound.BIG and Sound/Sound.FAT under root, and the empty
/// localised pair. False when one cannot be written.
bool WriteSound(const std::filesystem::path& root);

}  // namespace demo
