#pragma once
// The level models' variables files (the pulse manager and the pulse
// zones, the level controllers, the mechanisms and the small level models),
// laid out by the models' buffers: each variable on its offset with its
// type, AI arrays with their dimension word, fillers between.

#include <cstdint>
#include <map>
#include <vector>

#include "contentkit/AiWriter.h"

namespace contentkit
{
enum class LevelLayout
{
    PulseManager,
    PulseZone,
    Controller1500,
    Controller1300,
    Controller4000,
    Controller200,
    Controller3500,
    TwoStep,
    Toggle,
    Registrar,
    Repeater,
    SpawnerCue,
    LeverLock,
    Teleporter,
    SoundTrigger,
    /// 64 plain words: a controller whose own layout is not built.
    PlainController,
    Controller2500,
    Controller2400,
    Controller2200,
    /// A keeper object: its record key in word 0.
    Keeper,
    Controller6100,
    Controller3100,
    Controller7400,
    Controller1100,
    Controller7300,
    Controller0to9,
    Controller2600,
    Controller7200,
    Controller6200,
    Controller1200,
    Controller5100,
    TutorialManager,
    TutorialZone,
    BoneHolder,
    ToggleObject,
    SparkBone,
    ParticlePins,
    FlashEffect,
    FadeObject,
    /// The words of a sector (model 0x6c00016d) that the release of all its
    /// actors touches: its counters and its three actor lists.
    SectorActors,
    Controller0to34,
    /// `MoonRod_Puzzle`.
    MoonRod,
    /// The forge of four valves (model GP73_Forges).
    Forge,
    /// The carrier mechanism (model Carrier_Mechanism).
    CarrierMechanism,
    /// The mirror puzzle (model Mirror_Puzzle).
    MirrorPuzzle,
    /// The teleport sequence puzzle (model Teleport_Puzzle).
    TeleportPuzzle,
    /// The dial selector and choice prompt (model Choice_Prompt).
    ChoicePrompt,
    /// The companion placement tool (model Companion_Placement_Tool).
    PlacementTool,
    /// A room of the room visibility (model Room_Visibility).
    RoomVisibility,
    /// Bone modes by the camera's distance (model Bone_DistanceLOD).
    BoneDistanceLOD,
    /// Group activity by gate sides (model Group_SideActivator).
    SideActivator,
};

struct LevelModel
{
    LevelLayout layout = LevelLayout::PulseManager;
    /// Initial words by byte offset (the rest are 0): numbers as their bits.
    /// Dimension words of AI arrays are written by the layout.
    std::map<uint32_t, uint32_t> initWords;
    uint32_t initTracks[5] = {0, 0, 0, 0, 0};
    /// Function key per event number (0: none).
    std::vector<uint32_t> eventProcs;
};

/// The variables of the model.
AiVars LevelVariables(const LevelModel& model);
}  // namespace contentkit
