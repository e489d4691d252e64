#include "demo/DemoSavePoint.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "contentkit/AiWriter.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"
#include "scripts/encounters/sectors/SectorModelVars.h"
#include "scripts/flow/FLWsavepoint.h"

namespace demo
{
namespace
{
constexpr uint32_t kAI = 0x20, kMessages = 0x8000;
constexpr uint32_t kTriggerInstance = 0x00D0F201u, kTriggerVars = 0x00D0F203u;
constexpr uint32_t kPointInstance = 0x00D0F211u, kPointModel = 0x00D0F212u, kPointVars = 0x00D0F213u;
constexpr uint32_t kCheckpointInstance = 0x00D0F221u, kCheckpointVars = 0x00D0F223u;
/// The factory record that keeps the trigger's status (fired once, it stays
/// finished in a saved game).
constexpr int32_t kTriggerRecord = 0x00D0F204;
/// The trigger message: a sector's target code 0 is message 110.
constexpr uint32_t kTriggerMessage = 110;
/// Save value 1 (tens 0, units 1): the two-button box.
constexpr uint32_t kTens = 0, kUnits = 1;
/// Sector kinds: 1 sends its targets their codes, 5 is a checkpoint.
constexpr int32_t kSendCodes = 1, kCheckpoint = 5;
/// The sector ignores the companion (actor mask 2).
constexpr int32_t kIgnoreCompanion = 2;

/// The sectors' model: the manager tests only objects of this model.
constexpr uint32_t kSectorModel = 0x080003f0u, kSectorModelVars = 0x00D0F230u;

/// A sector: its own variables (the model's tracks and events are the
/// model's) on an instance of the sectors' model, and its object.
void AddSector(contentkit::ContainerWriter& c, const contentkit::EnemyModel& model, uint32_t objectKey,
               uint32_t instanceKey, uint32_t varsKey, const contentkit::Gao& object)
{
    const contentkit::AiWriter writer;
    contentkit::AiVars own = contentkit::EnemyVariables(model);
    std::fill(std::begin(own.initTracks), std::end(own.initTracks), 0u);
    own.events = false;
    own.eventProcs.clear();
    c.AddFile(varsKey, writer.Vars(own));
    c.AddFile(instanceKey, writer.Instance(kSectorModel, varsKey));
    contentkit::Gao g = object;
    g.ext.aiKey = instanceKey;
    c.AddFile(objectKey, contentkit::WriteGao(g, false));
}

contentkit::Gao PlacedAt(const char* name, const float (&at)[3])
{
    contentkit::Gao g = contentkit::PlacedGao(kAI | kMessages);
    g.name = name;
    std::copy(at, at + 3, g.matrix.t);
    return g;
}

/// The save point: its words (trigger, units, tens, step) and its
/// checkpoint object; its set-up in slot 1 hands slot 0 to the listener.
void AddPoint(contentkit::ContainerWriter& c)
{
    const contentkit::AiWriter writer;
    contentkit::AiVars v;
    v.variables = {contentkit::AiVariable{"ai_Words", 0x21, 0, 4, {kTriggerMessage, kUnits, kTens, 0}},
                   contentkit::AiVariable{"o_Checkpoint", 0x28, 0, 1, {kSaveCheckpointKey}}};
    v.initTracks[1] = flow::kSavePointInitKey;
    std::vector<contentkit::AiModelEntry> entries{{kPointVars, ".ova"}};
    for (uint32_t f : {flow::kSavePointListenKey, flow::kSavePointEnableKey, flow::kSavePointInitKey,
                       flow::kSavePointRunKey})
    {
        entries.push_back({f, ".ofc"});
        // The compiled function runs in place of its nodes: the file holds none.
        c.AddFile(f, writer.Function(contentkit::AiFunction{}));
    }
    c.AddFile(kPointVars, writer.Vars(v));
    c.AddFile(kPointModel, writer.Model(entries));
    c.AddFile(kPointInstance, writer.Instance(kPointModel, 0));
    contentkit::Gao g = PlacedAt("save point", kSaveTriggerAt);
    g.ext.aiKey = kPointInstance;
    c.AddFile(kSavePointKey, contentkit::WriteGao(g, false));
}
}  // namespace

std::vector<uint32_t> AddSavePoint(contentkit::ContainerWriter& c, uint32_t listKey)
{
    using namespace encounters::sectors;
    const contentkit::AiWriter writer;
    for (const auto& [key, bytes] :
         contentkit::EnemyModelFiles(contentkit::SectorModel(), kSectorModel, kSectorModelVars, writer))
        c.AddFile(key, bytes);

    // The trigger: armed, once, the hero only; its entry sends the save
    // point code 0 (message 110).
    contentkit::EnemyModel trigger = contentkit::SectorModel();
    trigger.Set(b_Armed, 1);
    trigger.Set(b_OneShot, 1);
    trigger.Set(i_ActionKind, kSendCodes);
    trigger.Set(i_IgnoredActors, kIgnoreCompanion);
    trigger.Set(k_OwnerKey, kTriggerRecord);
    trigger.SetKey(ao_Targets, 0, kSavePointKey);
    trigger.Set(ai_EnterCodes, 0, 0);
    contentkit::Gao box = PlacedAt("save trigger", kSaveTriggerAt);
    std::copy(kSaveTriggerBox, kSaveTriggerBox + 6, box.bv);
    AddSector(c, trigger, kSaveTriggerKey, kTriggerInstance, kTriggerVars, box);

    // The checkpoint: unarmed (only the save point activates it), no start
    // of its own on a new game; its spot faces east (sight -J along +x), to
    // the lever's bar.
    contentkit::EnemyModel checkpoint = contentkit::SectorModel();
    checkpoint.Set(i_ActionKind, kCheckpoint);
    checkpoint.Set(i_CheckpointId, kSaveCheckpointId);
    checkpoint.Set(k_MapKey, int32_t(listKey));
    checkpoint.Set(k_HeroWorld, -1);
    contentkit::Gao spot = PlacedAt("save checkpoint", kSaveSpot);
    const float axes[12] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0};
    std::copy(axes, axes + 12, spot.matrix.axes);
    spot.matrix.type = 6;
    AddSector(c, checkpoint, kSaveCheckpointKey, kCheckpointInstance, kCheckpointVars, spot);

    AddPoint(c);
    return {kSaveTriggerKey, kSavePointKey, kSaveCheckpointKey};
}
}  // namespace demo
