#include "DemoCompanion.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "DemoEnemies.h"
#include "DemoFigureKit.h"
#include "contentkit/ActionWriter.h"
#include "contentkit/AiWriter.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweOrderVars.h"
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
constexpr uint32_t kLeverVarsKey = 0x00D00CA1u, kLeverInstanceKey = 0x00D00CA2u;
constexpr uint32_t kOrderModelKey = 0x00D00CA5u, kOrderVarsKey = 0x00D00CA6u, kOrderInstanceKey = 0x00D00CA7u;
constexpr uint32_t kBase = 0x1000, kExtended = 0x2000, kAI = 0x20, kDynamics = 0x4, kAnimated = 0x2,
                   kMessages = 0x8000, kZoneMover = 0x200, kBoneMatrices = 0x200000;
constexpr uint32_t kBroadPhase = 0x80, kWantsOverlapList = 0x100000;
constexpr float kHalfWidth = 0.22f, kHalfDepth = 0.16f, kHeight = 1.65f;

/// Her figure's files: mesh, material, texture, look, group, and her bone map.
contentkit::FigureKeys FigureKeys()
{
    return {0x00D00C60u, 0x00D00C61u, 0x1C00D009u, 0x00D00C63u, 0x00D00C64u, 0x00D00C65u, 0x00D00C66u, kCompanionKey};
}

/// Her skeleton's group holds the hero's bones with the head at entry 3,
/// where her scripts take their head object, and the hips at the head's
/// entry in the hero's order.
constexpr int32_t kHeadEntry = 3;
int32_t EntryOf(int32_t heroEntry)
{
    using namespace contentkit::herobone;
    return heroEntry == Head ? kHeadEntry : heroEntry == kHeadEntry ? Head : heroEntry;
}

contentkit::FigureEntries Entries()
{
    contentkit::FigureEntries entries = contentkit::HeroFigureEntries();
    for (int32_t& e : entries) e = EntryOf(e);
    return entries;
}

/// The skeleton's files: the hero's build's bones in her proportions (bone
/// of the hero's entry e: kBoneKeys + e), her group in her order.
std::vector<std::pair<uint32_t, std::string>> SkeletonFiles(const contentkit::FigureKeys& keys,
                                                            const contentkit::FigureBody& body)
{
    std::vector<std::pair<uint32_t, std::string>> files =
        contentkit::HeroSkeletonFiles(&keys, kCompanionKey, {kSkeletonKey, kBoneKeys, body});
    std::vector<uint32_t> group(static_cast<size_t>(contentkit::herobone::Count));
    for (int32_t e = 0; e < contentkit::herobone::Count; ++e) group[size_t(EntryOf(e))] = kBoneKeys + uint32_t(e);
    for (auto& [key, bytes] : files)
        if (key == kSkeletonKey) bytes = contentkit::ActionWriter::Group(group);
    return files;
}

/// Slighter and shorter than the hero: about 1.65 m. Her head bone's J axis
/// lies along her face: her look sets the head's sight away from what she
/// looks at.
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
    b.headSightBack = true;
    look.colours.tunic = kCompanionColour;
    look.colours.hair = 0x602810;
    look.colours.trousers = 0x385828;
    look.longSleeves = true;
    return look;
}

/// Stand 1 and 2, a brisk walk 3 and 4 at 2.5 m/s, run 5 (1.33 m a stride
/// of 4 frames, played by her main track at 15 to 20 frames a second: 5 to
/// 6.7 m/s), the turns 6 and 7 on the spot, the lever pull 24 (the arm
/// raised and brought down in front of her). The run's item is authored at
/// 15 frames a second, the rate her script starts it at: each stride starts
/// the item again at the item's rate, and the rest of that frame plays at
/// it before her script sets hers again (at 60 the new stride's first frame
/// went four times her run's length). An item's root moves along her
/// facing at its start: the walk and the run are one step or stride long, so
/// that her steering bends her way between them. The pull's root is keyed
/// in place: her lever use waits for its end, which the action player sees
/// only at the root track's last key; it hands its (still) root to her
/// dynamics, so that the lever's transition places her. Nothing waits for
/// the turns' end (their items let her choose her move at any frame).
std::vector<FigureMove> Moves()
{
    const contentkit::FigureClip stand{contentkit::FigureMotion::Stand}, turn{contentkit::FigureMotion::Turn};
    const contentkit::FigureClip walk{contentkit::FigureMotion::Walk, 1, 0.5f},
        run{contentkit::FigureMotion::Run, 1, 20.0f / 15.0f};
    std::vector<FigureMove> moves = {
        {1, 60, 0, true, stand, 0, 20},        {2, 60, 0, true, stand, 0, 20},
        {3, 12, 0.5f, true, walk},             {4, 12, 0.5f, true, walk},
        {5, 4, 20.0f / 15.0f, true, run, 0, 15}, {6, 20, 0, false, turn},
        {7, 20, 0, false, turn},               {24, 40, 0, false, {contentkit::FigureMotion::Strike}}};
    moves.back().keyedRoot = true;
    moves.back().rootMode = 6;
    return moves;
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
/// and her instance's own variables: the model's, with the current order 0
/// (no order: her first choice, -1, differs and sends her to the hero); with
/// the lever order, that order first in her list and the current order -1
/// (her first choice, 0, differs and starts it). Her record, under her own
/// object's key, keeps her mode and place through a checkpoint's save.
void AddModel(contentkit::ContainerWriter& c, bool leverOrder)
{
    const contentkit::AiWriter writer;
    const contentkit::EnemyModel model = contentkit::CompanionModel();
    for (const auto& [key, bytes] : contentkit::EnemyModelFiles(model, contentkit::kTalweModelKey, kModelVarsKey, writer))
        c.AddFile(key, bytes);
    contentkit::EnemyModel own = model;
    own.Set(talwe::i_CurrentOrder, leverOrder ? -1 : 0);
    own.Set(talwe::k_FactoryKey, int32_t(kCompanionKey));
    if (leverOrder) own.SetKey(talwe::ao_InitialOrders, 0, kCompanionOrderKey);
    AddOwnInstance(c, own, contentkit::kTalweModelKey, kVarsKey, kInstanceKey);
}

/// Facing north, as she starts: sight -J = (0, 1, 0).
void FacingNorth(contentkit::Matrix* m, const float (&at)[3])
{
    const float axes[12] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0};
    std::copy(axes, axes + 12, m->axes);
    m->type = 6;
    std::copy(at, at + 3, m->t);
}

/// The order's variables: its words up to the release flag, the object to
/// use (a content key) typed as an object, the floats as floats.
contentkit::AiVars OrderVariables()
{
    using namespace talwe::order;
    const std::map<uint32_t, std::pair<uint16_t, uint32_t>> words = {
        {f_WaitTime.offset, {0x22, 0xBF800000u}},                    // -1: no wait
        {i_OrderKind.offset, {0x21, 1u}},                            // use
        {o_OrderObject.offset, {0x28, kCompanionLeverKey}},          // the lever
        {o_OrderTarget.offset, {0x28, 0u}},                          // none: she goes to the lever
    };
    contentkit::AiVars vars;
    for (uint32_t offset = 0; offset <= b_Released.offset; offset += 4)
    {
        contentkit::AiVariable v;
        v.name = "w_" + std::to_string(offset);
        const auto it = words.find(offset);
        v.type = it == words.end() ? 0x21 : it->second.first;
        v.words = {it == words.end() ? 0u : it->second.second};
        vars.variables.push_back(v);
    }
    return vars;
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
    FacingNorth(&g.matrix, kCompanionStart);
    const float box[6] = {-kHalfWidth, -kHalfDepth, 0.0f, kHalfWidth, kHalfDepth, kHeight};
    std::copy(box, box + 6, g.bv);
    g.controlFlags = kBroadPhase | kWantsOverlapList;
    g.zoneSetKey = kZoneSetKey;
    return g;
}
}  // namespace

std::vector<uint32_t> AddCompanion(contentkit::ContainerWriter& c, bool leverOrder)
{
    const contentkit::FigureLook look = Look();
    const contentkit::FigureKeys keys = FigureKeys();
    AddModel(c, leverOrder);
    AddFigureKit(c, Moves(), {kKitKey, kFirstActionKey, kFirstListKey}, look.body, Entries());
    for (const auto& [key, bytes] : contentkit::FigureFiles(look, Entries(), EntryOf(contentkit::herobone::Skin), keys))
        c.AddFile(key, bytes);
    for (const auto& [key, bytes] : SkeletonFiles(keys, look.body)) c.AddFile(key, bytes);
    AddZones(c);
    c.AddFile(kCompanionKey, contentkit::WriteGao(CompanionObject(), false));
    contentkit::Gao arrow = contentkit::PlacedGao(0);
    arrow.name = "arrow template";
    c.AddFile(kArrowTemplateKey, contentkit::WriteGao(arrow, false));
    return {kCompanionKey, keys.look, kBoneKeys + uint32_t(contentkit::herobone::Skin), kArrowTemplateKey};
}

std::vector<uint32_t> AddCompanionLever(contentkit::ContainerWriter& c, bool leverOrder)
{
    const contentkit::AiWriter writer;
    const contentkit::EnemyModel model = contentkit::CompanionLeverModel();
    for (const auto& [key, bytes] :
         contentkit::EnemyModelFiles(model, talwe::kLeverModelKey, kLeverVarsKey, writer))
        c.AddFile(key, bytes);
    c.AddFile(kLeverInstanceKey, writer.Instance(talwe::kLeverModelKey, 0));
    contentkit::Gao lever = contentkit::PlacedGao(kAI | kMessages);
    lever.name = "companion lever";
    lever.ext.aiKey = kLeverInstanceKey;
    FacingNorth(&lever.matrix, kCompanionLeverAt);
    c.AddFile(kCompanionLeverKey, contentkit::WriteGao(lever, false));
    if (!leverOrder) return {kCompanionLeverKey};

    c.AddFile(kOrderVarsKey, writer.Vars(OrderVariables()));
    c.AddFile(kOrderModelKey, writer.Model({{kOrderVarsKey, ".ova"}}));
    c.AddFile(kOrderInstanceKey, writer.Instance(kOrderModelKey, 0));
    contentkit::Gao order = contentkit::PlacedGao(kAI);
    order.name = "companion order: the lever";
    order.ext.aiKey = kOrderInstanceKey;
    std::copy(kCompanionLeverAt, kCompanionLeverAt + 3, order.matrix.t);
    c.AddFile(kCompanionOrderKey, contentkit::WriteGao(order, false));
    return {kCompanionLeverKey, kCompanionOrderKey};
}
}  // namespace demo
