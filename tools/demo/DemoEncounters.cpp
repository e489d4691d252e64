#include "DemoEncounters.h"

#include <algorithm>
#include <iterator>

#include "contentkit/AiWriter.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"
#include "scripts/encounters/managers/FightManagerVars.h"

namespace demo
{
namespace
{
constexpr uint32_t kAI = 0x20, kMessages = 0x8000;
// The demo's own model keys for the managers the kit gives none.
constexpr uint32_t kFightModelKey = 0x00D0D000u, kSectorManagerModelKey = 0x00D0D001u;
constexpr uint32_t kFirstVarsKey = 0x00D0D010u, kFirstInstanceKey = 0x00D0D020u;
constexpr uint32_t kRewindVarsKey = 0x00D0D030u, kRewindInstanceKey = 0x00D0D031u;
constexpr uint32_t kSlotMarkerKey = 0x00D0D040u;
/// The recorder keeps only the AI variables of an object with this flag.
constexpr uint16_t kRecordAIOnly = 0x0800;
// The fight manager's registered functions.
constexpr uint32_t kStartLayouts = 0x08001e23u, kMessagePump = 0x08001e24u, kUpdate = 0x08001e25u,
                   kInit = 0x0800277eu, kRegisterRemoval = 0x0800277fu, kOnRemove = 0x32002fa5u,
                   kResync = 0x320116f4u;

/// The fight manager as the room runs it: the kit's layout content with a
/// ring of radius 1.2 (its slots within soldier S's reach), its start-up
/// and removal on the start-up events, its pump on slot 1 and its layouts'
/// start-up on slot 2, which makes the slot markers (copies of the marker
/// template) and then runs the fight update there every frame. Without
/// markers every slot is blocked and no target ever has room for an
/// attacker.
contentkit::EnemyModel FightManager()
{
    using namespace encounters::fight;
    contentkit::EnemyModel m = contentkit::FightManagerModel();
    m.Set(af_LayoutParamB, 0, 1.2f);
    m.SetKey(o_CopyTemplate, kSlotMarkerKey);
    m.Set(i_DefaultMaxAttacks, 1);
    m.Set(b_RunUpdateAtStart, 1);
    m.eventProcs = {0, 0, 0, 0, kRegisterRemoval, kInit};
    m.initTracks[1] = kMessagePump;
    m.initTracks[2] = kStartLayouts;
    m.functionKeys = {kStartLayouts, kMessagePump, kUpdate, kInit, kRegisterRemoval, kOnRemove, kResync};
    return m;
}

/// The interactive-object registry with its initialisation on event 5 (in
/// place of its slot 0's initial track, which runs on the first frame):
/// the objects that register on event 4, as the lever does, then find it
/// ready and are not wiped by it.
contentkit::EnemyModel IoManager()
{
    contentkit::EnemyModel m = contentkit::IoManagerModel();
    m.eventProcs = {0, 0, 0, 0, 0, m.initTracks[0]};
    m.initTracks[0] = 0;
    return m;
}
}  // namespace

std::vector<uint32_t> AddEncounterManagers(contentkit::ContainerWriter& c)
{
    struct Manager
    {
        uint32_t objectKey, modelKey;
        contentkit::EnemyModel model;
    };
    const Manager managers[] = {
        {kFightManagerKey, kFightModelKey, FightManager()},
        {kSectorManagerKey, kSectorManagerModelKey, contentkit::SectorManagerModel()},
        {kIoManagerKey, contentkit::kIoManagerModelKey, IoManager()},
    };
    const contentkit::AiWriter writer;
    std::vector<uint32_t> keys;
    uint32_t n = 0;
    for (const Manager& m : managers)
    {
        for (const auto& [key, bytes] : contentkit::EnemyModelFiles(m.model, m.modelKey, kFirstVarsKey + n, writer))
            c.AddFile(key, bytes);
        c.AddFile(kFirstInstanceKey + n, writer.Instance(m.modelKey, 0));
        contentkit::Gao object = contentkit::PlacedGao(kAI | kMessages);
        object.ext.aiKey = kFirstInstanceKey + n;
        c.AddFile(m.objectKey, contentkit::WriteGao(object, false));
        keys.push_back(m.objectKey);
        ++n;
    }
    return keys;
}

uint32_t AddSlotMarkerTemplate(contentkit::ContainerWriter& c)
{
    contentkit::Gao marker = contentkit::PlacedGao(0);
    marker.name = "fight slot marker";
    marker.matrix.t[2] = -5.0f;
    // A point: the markers stand round the hero, and the camera's and the
    // scripts' volume tests must not meet them.
    std::fill(std::begin(marker.bv), std::end(marker.bv), 0.0f);
    c.AddFile(kSlotMarkerKey, contentkit::WriteGao(marker, false));
    return kSlotMarkerKey;
}

uint32_t AddRewindManager(contentkit::ContainerWriter& c)
{
    const contentkit::AiWriter writer;
    for (const auto& [key, bytes] : contentkit::EnemyModelFiles(contentkit::VcrManagerModel(),
                                                                contentkit::kVcrManagerModelKey, kRewindVarsKey, writer))
        c.AddFile(key, bytes);
    c.AddFile(kRewindInstanceKey, writer.Instance(contentkit::kVcrManagerModelKey, 0));
    contentkit::Gao object = contentkit::PlacedGao(kAI | kMessages);
    object.ext.aiKey = kRewindInstanceKey;
    // A rewind restores its variables only: it has no place to go back to.
    object.ext.recordFlags = kRecordAIOnly;
    c.AddFile(kRewindManagerKey, contentkit::WriteGao(object, false));
    return kRewindManagerKey;
}
}  // namespace demo
