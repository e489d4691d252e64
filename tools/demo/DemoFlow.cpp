#include "DemoFlow.h"

#include <algorithm>
#include <cstddef>

#include "DemoHero.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"

#include "contentkit/AiWriter.h"
#include "contentkit/FlowWriter.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/flow/UniverseVars.h"

namespace demo
{
namespace
{
constexpr uint32_t kAI = 0x20, kMsg = 0x8000;
constexpr uint32_t kStartPointInstance = 0x00D0F011u, kStartPointModel = 0x00D0F012u, kStartPointVars = 0x00D0F013u;
constexpr uint32_t kCheckpointInstance = 0x00D0F021u, kCheckpointModel = 0x00D0F022u, kCheckpointVars = 0x00D0F023u;

/// A model of integer words with its initial tracks (slot -> function), its
/// instance and its tracks' (compiled) function files.
void AddWordsModel(contentkit::ContainerWriter& c, uint32_t model, uint32_t vars, uint32_t instance,
                   const std::vector<uint32_t>& words, const std::vector<std::pair<int, uint32_t>>& tracks,
                   const std::vector<uint32_t>& others = {}, bool writeFunctions = true)
{
    const contentkit::AiWriter ai;
    contentkit::AiVars v;
    v.variables = {contentkit::AiVariable{"ai_Words", 0x21, 0, uint32_t(words.size()), words}};
    std::vector<contentkit::AiModelEntry> files = {{vars, ".ova"}};
    for (const auto& [slot, function] : tracks) v.initTracks[slot] = function;
    std::vector<uint32_t> functions = others;
    for (const auto& [slot, function] : tracks) functions.push_back(function);
    for (uint32_t function : functions)
    {
        files.push_back({function, ".ofc"});
        // The compiled track runs in place of its nodes: the file holds none.
        if (writeFunctions) c.AddFile(function, ai.Function({}));
    }
    c.AddFile(vars, ai.Vars(v));
    c.AddFile(model, ai.Model(files));
    c.AddFile(instance, ai.Instance(model, 0));
}
}  // namespace

std::vector<uint32_t> AddStartPointAndCheckpoint(contentkit::ContainerWriter& c, uint32_t listKey)
{
    // Start point: enabled, main actor 0; facing north (sight -J along +y).
    AddWordsModel(c, kStartPointModel, kStartPointVars, kStartPointInstance, {1, 0}, {{0, flow::kStartPointKey}});
    contentkit::Gao start = contentkit::PlacedGao(kAI);
    start.name = "start point";
    const float axes[12] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0};
    std::copy(axes, axes + 12, start.matrix.axes);
    start.matrix.type = 6;
    std::copy(kHeroStart, kHeroStart + 3, start.matrix.t);
    start.ext.aiKey = kStartPointInstance;
    c.AddFile(kStartPointKey, contentkit::WriteGao(start, false));

    AddCheckpointTrigger(c, {kCheckpointKey, kCheckpointInstance, kCheckpointModel, kCheckpointVars}, kCheckpointAt,
                         true, listKey, true);
    return {kStartPointKey, kCheckpointKey};
}

void AddCheckpointTrigger(contentkit::ContainerWriter& c, const CheckpointKeys& keys, const float (&at)[3], bool enabled,
                          uint32_t listKey, bool writeTracks)
{
    // The list and spawn point -1; its messages on slot 0, its arming
    // (which hands the slot to the watch when enabled) on slot 2.
    AddWordsModel(c, keys.model, keys.vars, keys.instance, {enabled ? 1u : 0u, listKey, 0xFFFFFFFFu},
                  {{0, flow::kCheckpointMessagesKey}, {2, flow::kCheckpointArmKey}}, {flow::kCheckpointWatchKey},
                  writeTracks);
    contentkit::Gao checkpoint = contentkit::PlacedGao(kAI | kMsg);
    checkpoint.name = "checkpoint";
    std::copy(at, at + 3, checkpoint.matrix.t);
    std::copy(kCheckpointBox, kCheckpointBox + 6, checkpoint.bv);
    checkpoint.ext.aiKey = keys.instance;
    c.AddFile(keys.object, contentkit::WriteGao(checkpoint, false));
}

void AddUniverse(contentkit::ContainerWriter& c, uint32_t changeMovie, bool tutorials)
{
    const contentkit::AiWriter ai;
    contentkit::FlowModel universe;
    universe.initWords[flow::kSwordWordOffset] = 2;
    universe.initWords[flow::kLayoutWordOffset] = 1;
    // Level controllers enter the interactive-object manager's listener list.
    universe.initWords[offsetof(flow::UniverseVars, b_IoRegistration)] = 1;
    if (changeMovie) universe.initWords[offsetof(flow::UniverseVars, i_ChangeMovie)] = changeMovie;
    // The interface (its display switch) on; the tutorials as asked.
    universe.initWords[flow::menuword::b_HudEnabled * 4] = 1;
    universe.initWords[flow::menuword::b_Tutorials * 4] = tutorials ? 1 : 0;
    universe.initTracks[0] = flow::kChangeMapKey;
    c.AddFile(flow::kUniverseKey, ai.Instance(kUniverseModelKey, 0));
    c.AddFile(kUniverseModelKey, ai.Model({{kUniverseVarsKey, ".ova"}, {flow::kChangeMapKey, ".ofc"}}));
    // A saved game keeps the spawn id (the stored checkpoint), the game
    // flags, the settings word and the checkpoint's world list.
    contentkit::AiVars vars = contentkit::FlowVariables(universe);
    contentkit::MarkSavedUniverseWords(vars);
    c.AddFile(kUniverseVarsKey, ai.Vars(vars));
    // The compiled track runs in place of its nodes: the file holds none.
    c.AddFile(flow::kChangeMapKey, ai.Function({}));
    c.SetGlobalAIKey(flow::kUniverseKey);
}
}  // namespace demo
