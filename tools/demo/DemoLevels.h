#pragma once
// The demo room's level scripts: `Level_Controller_200`, listening on the
// interactive-object manager, answers door D's notice (key 200, sent when
// the door is fully open) with line 2 of voice bank 20101 on the game camera
// once per game (game flag 4 of the universe); a `VoiceBank_Registrar`
// registers bank 20101 at its start, line 2 a tone of the demo's sound bank
// (lines 0 and 1 without a voice event). Neither stands in the hero's way.
//
// And the tutorials: the tutorial display object (a text object drawn only
// through its display effect, its manager's built-in rules off) and a
// tutorial zone round lever L, switched on, needing the hero, running rule
// T55: while the hero stands in it the display fades in text A, "Turn the
// lever", of the tutorial text bank; once he leaves it the text fades out.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/TextWriter.h"

namespace demo
{
/// The controller's and the registrar's objects and AI instances (the
/// instance key is the one KOO_LEVEL_TRACE names).
inline constexpr uint32_t kLevel200Key = 0x00D0EA01u, kLevel200Instance = 0x00D0EA11u;
inline constexpr uint32_t kRegistrarKey = 0x00D0EA02u, kRegistrarInstance = 0x00D0EA12u;
/// The controller's factory record: its completed word is kept in a save.
inline constexpr int32_t kLevel200SaveKey = 0x00D0EA20;
/// The bank, the line door D's notice queues and its delay (s).
inline constexpr int32_t kLevelBank = 20101, kLevelLine = 2;
inline constexpr float kLevelLineDelay = 1.5f;
/// The line's voice event in the demo's sound bank: a 1 s tone.
inline constexpr uint32_t kLevelLineEvent = 0x00D0EA30u;
inline constexpr double kLevelLineHertz = 2093.0;
inline constexpr uint32_t kLevelLineFrames = 44100;

/// The tutorial zone round lever L: its object and AI instance, its box
/// (in its own frame, placed on the lever's pivot) and the tutorial its
/// rule asks for.
inline constexpr uint32_t kTutorialZoneKey = 0x00D0EB10u, kTutorialZoneInstance = 0x00D0EB11u;
inline constexpr float kTutorialZoneBox[6] = {-2.0f, -1.5f, 0.0f, 2.0f, 1.5f, 2.0f};
inline constexpr int32_t kLeverTutorial = 55;
/// The tutorial text bank (in the room's text list) and its one text.
inline constexpr uint32_t kTutorialBank = 0x00D0EB20u;
inline constexpr uint32_t kLeverTextIndex = 0;
inline constexpr const char* kLeverText = "Turn the lever";

/// The tutorial text bank, for the room's text list.
contentkit::TextBank TutorialTextBank();

/// Writes the controller and the registrar with their models, variables
/// and instances; answers the keys of the objects to list in the room's
/// world.
std::vector<uint32_t> AddDemoLevels(contentkit::ContainerWriter& container);
/// The same for the tutorial display and the tutorial zone.
std::vector<uint32_t> AddDemoTutorials(contentkit::ContainerWriter& container);
}  // namespace demo
