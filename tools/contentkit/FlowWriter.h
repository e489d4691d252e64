#pragma once
// The game-flow models' variables files: the universe (the global AI
// instance's model) and the Global object's model, laid out by their
// buffers (scripts/flow/UniverseVars.h, GlobalVars.h): each variable on its
// word with its type, AI arrays with their dimension words, fillers between.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "contentkit/AiWriter.h"

namespace contentkit
{
enum class FlowLayout
{
    Universe,
    Global,
    /// The Menus object's words (scripts/flow/FLWmenusVars.h).
    Menus,
    // Boot, credits and main menu.
    Boot,
    Credits,
    MainMenu,
};

struct FlowModel
{
    FlowLayout layout = FlowLayout::Universe;
    /// Initial words by byte offset (the rest are the layout's defaults:
    /// 0, and -1 for the universe's spawn point, change movie and checkpoint
    /// list and the Global's countdowns, fade ids and times): numbers as
    /// their bits. Dimension words of AI arrays are written by the layout.
    std::map<uint32_t, uint32_t> initWords;
    uint32_t initTracks[5] = {0, 0, 0, 0, 0};
    /// Function key per event number (0: none).
    std::vector<uint32_t> eventProcs;
};

/// The variables of the model.
AiVars FlowVariables(const FlowModel& model);
/// Flags the universe's variables a saved game keeps: the spawn id (the
/// stored checkpoint), the game flags, the settings word and the
/// checkpoint's world list.
void MarkSavedUniverseWords(AiVars& universe);

// Boot, credits and main menu.
/// A track's local data: the strings one after the other, each ended by a
/// zero byte (movie names, item texts, level rows).
std::string TrackStrings(const std::vector<std::string>& strings);
/// One content row of the main menu's level table (rows 3 to 124).
struct LevelRow
{
    uint32_t list;
    int32_t spawn;
};
/// MainMenu_trk_Init's data: the 126 level names (missing ones empty), then
/// the content rows as "LLLLLLLL SSSSSSSS" (hexadecimal).
std::string MainMenuLevelData(const std::vector<std::string>& names, const std::vector<LevelRow>& contentRows);
}  // namespace contentkit
