#include "DemoCompanion.h"

#include <algorithm>

#include "DemoEnemies.h"
#include "DemoFigureKit.h"
#include "contentkit/AiWriter.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"
#include "scripts/companion/TalweVars.h"

namespace demo
{
namespace
{
constexpr uint32_t kInstanceKey = 0x00D00C00u, kVarsKey = 0x00D00C02u, kModelVarsKey = 0x00D00C03u;
constexpr uint32_t kKitKey = 0x00D00C10u, kFirstActionKey = 0x00D00C20u, kFirstListKey = 0x00D00C40u;
constexpr uint32_t kZoneDescriptorKey = 0x00D00C80u, kZoneSetKey = 0x00D00C81u;
constexpr uint32_t kSkeletonKey = 0x00D00C90u, kBoneKeys = 0x00D00D00u;
constexpr uint32_t kArrowTemplateKey = 0x33000767u;
constexpr uint32_t kBase = 0x1000, kExtended = 0x2000, kAI = 0x20, kDynamics = 0x4, kAnimated = 0x2,
                   kMessages = 0x8000, kZoneMover = 0x200, kBoneMatrices = 0x200000;
constexpr uint32_t kBroadPhase = 0x80, kWantsOverlapList = 0x100000;
constexpr float kHalfWidth = 0.22f, kHalfDepth = 0.16f, kHeight = 1.65f;

/// Her figure's files: mesh, material, texture, look, group, and her bone map.
contentkit::FigureKeys FigureKeys()
{
    return {0x00D00C60u, 0x00D00C61u, 0x1C00D009u, 0x00D00C63u, 0x00D00C64u, 0x00D00C65u, 0x00D00C66u, kCompanionKey};
}

/// Slighter and shorter than the hero: about 1.65 m.
contentkit::FigureLook Look()
{
    contentkit::FigureLook look = contentkit::HeroFigureLook();
    contentkit::FigureBody& b = look.body;
    b.hipHeight = 0.92f;
    b.thigh = b.shin = 0.39f;
    b.chest = 0.32f;
    b.shoulderHalfWidth = 0.21f;
    b.hipHalfWidth = 0.13f;
    b.upperArm = b.forearm = 0.26f;
    b.neck = 0.15f;
    b.head = 0.27f;
    b.girth = 0.85f;
    look.colours.tunic = kCompanionColour;
    look.colours.hair = 0x602810;
    look.colours.trousers = 0x385828;
    look.longSleeves = true;
    return look;
}

/// Stand 1 and 2, a brisk walk 3 and 4 at 2.5 m/s, run 5 (1.33 m a stride
/// of 4 frames, played by her main track at 15 to 20 frames a second: 5 to
/// 6.7 m/s), the turns 6 and 7 on the spot. The run's item is authored at
/// 15 frames a second, the rate her script starts it at: each stride starts
/// the item again at the item's rate, and the rest of that frame plays at
/// it before her script sets hers again (at 60 the new stride's first frame
/// went four times her run's length). An item's root moves along her
/// facing at its start: the walk and the run are one step or stride long, so
/// that her steering bends her way between them.
std::vector<FigureMove> Moves()
{
    const contentkit::FigureClip stand{contentkit::FigureMotion::Stand}, turn{contentkit::FigureMotion::Turn};
    const contentkit::FigureClip walk{contentkit::FigureMotion::Walk, 1, 0.5f},
        run{contentkit::FigureMotion::Run, 1, 20.0f / 15.0f};
    return {{1, 60, 0, true, stand, 0, 20}, {2, 60, 0, true, stand, 0, 20}, {3, 12, 0.5f, true, walk},
            {4, 12, 0.5f, true, walk},      {5, 4, 20.0f / 15.0f, true, run, 0, 15}, {6, 20, 0, false, turn},
            {7, 20, 0, false, turn}};
}

/// Her body zone (0): a sphere of radius 0.5 half a metre above her feet
/// that holds her on the floor and meets the room's walls.
void AddZones(contentkit::ContainerWriter& c)
{
    const contentkit::ZoneEntry body{0x01 | 0x04, 2, 0, 0, "body", {0, 0, 0.5f, 0.5f}};
    contentkit::ZoneDescriptorFile d;
    d.indexTable.fill(0xFF);
    d.indexTable[0] = 0;
    d.zones = {body};
    contentkit::ZoneSetFile z;
    z.descriptorKey = kZoneDescriptorKey;
    z.zoneCount = z.ownCount = 1;
    z.indices = {0};
    z.ownZones = {body};
    z.ownMask = 0x1;
    c.AddFile(kZoneDescriptorKey, contentkit::WriteZoneDescriptorFile(d, {}));
    c.AddFile(kZoneSetKey, contentkit::WriteZoneSetFile(z, {}));
}

/// Her model's files (the companion model's key, every registered function)
/// and her instance's own variables: the model's, with the current order 0.
void AddModel(contentkit::ContainerWriter& c)
{
    const contentkit::AiWriter writer;
    const contentkit::EnemyModel model = contentkit::CompanionModel();
    for (const auto& [key, bytes] : contentkit::EnemyModelFiles(model, contentkit::kTalweModelKey, kModelVarsKey, writer))
        c.AddFile(key, bytes);
    contentkit::EnemyModel own = model;
    own.Set(talwe::i_CurrentOrder, 0);
    AddOwnInstance(c, own, contentkit::kTalweModelKey, kVarsKey, kInstanceKey);
}

/// Her object facing north at her start: AI, dynamics, messages, her body
/// zone, animated with her kit and skeleton, in the broad phase with an
/// overlap list.
contentkit::Gao CompanionObject()
{
    contentkit::Gao g = contentkit::PlacedGao(kAI | kDynamics | kMessages | kAnimated);
    g.name = "companion";
    g.identity |= kBase | kExtended | kZoneMover | kBoneMatrices;
    g.ext.aiKey = kInstanceKey;
    g.actionKitKey = kKitKey;
    g.animWords[1] = FigureKeys().boneMap;
    g.animWords[2] = kSkeletonKey;
    g.addMatrices.assign(size_t(contentkit::herobone::Count), contentkit::Matrix{});
    const float axes[12] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0};
    std::copy(axes, axes + 12, g.matrix.axes);
    g.matrix.type = 6;
    std::copy(kCompanionStart, kCompanionStart + 3, g.matrix.t);
    const float box[6] = {-kHalfWidth, -kHalfDepth, 0.0f, kHalfWidth, kHalfDepth, kHeight};
    std::copy(box, box + 6, g.bv);
    g.controlFlags = kBroadPhase | kWantsOverlapList;
    g.zoneSetKey = kZoneSetKey;
    return g;
}
}  // namespace

std::vector<uint32_t> AddCompanion(contentkit::ContainerWriter& c)
{
    const contentkit::FigureLook look = Look();
    const contentkit::FigureKeys keys = FigureKeys();
    AddModel(c);
    AddFigureKit(c, Moves(), {kKitKey, kFirstActionKey, kFirstListKey}, look.body);
    for (const auto& [key, bytes] :
         contentkit::FigureFiles(look, contentkit::HeroFigureEntries(), contentkit::herobone::Skin, keys))
        c.AddFile(key, bytes);
    for (const auto& [key, bytes] :
         contentkit::HeroSkeletonFiles(&keys, kCompanionKey, {kSkeletonKey, kBoneKeys, look.body}))
        c.AddFile(key, bytes);
    AddZones(c);
    c.AddFile(kCompanionKey, contentkit::WriteGao(CompanionObject(), false));
    contentkit::Gao arrow = contentkit::PlacedGao(0);
    arrow.name = "arrow template";
    c.AddFile(kArrowTemplateKey, contentkit::WriteGao(arrow, false));
    return {kCompanionKey, keys.look, kBoneKeys + uint32_t(contentkit::herobone::Skin), kArrowTemplateKey};
}
}  // namespace demo
