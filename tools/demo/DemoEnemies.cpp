#include "DemoEnemies.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "DemoFigureKit.h"
#include "DemoNavigation.h"
#include "contentkit/AiWriter.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/LinkWriter.h"
#include "contentkit/ParticleWriter.h"
#include "contentkit/WorldWriter.h"
#include "demo/DemoHero.h"
#include "scripts/demo/SCRdemo.h"
#include "scripts/encounters/spawners/SpawnerVars.h"
#include "scripts/enemies/soldier/VeshManVars.h"

namespace demo
{
namespace
{
constexpr uint32_t kModelVarsKey = 0x00D09010u, kVarsKey = 0x00D09011u, kInstanceKey = 0x00D09012u;
constexpr uint32_t kSpawnerModelVarsKey = 0x00D09013u, kSpawnerVarsKey = 0x00D09014u, kSpawnerInstanceKey = 0x00D09015u;
constexpr uint32_t kSpawnerModelKey = 0x00D09050u;
constexpr uint32_t kSpotKey = 0x00D09003u, kSwordKey = 0x00D09004u, kSpotLinksKey = 0x00D09005u;
constexpr uint32_t kSwordZoneKeys = 0x00D09020u;
constexpr uint32_t kZoneDescriptorKey = 0x00D09030u, kZoneSetKey = 0x00D09031u;
constexpr uint32_t kKitKey = 0x00D09040u, kFirstActionKey = 0x00D09100u, kFirstListKey = 0x00D09200u;
constexpr uint32_t kSkeletonKey = 0x00D09300u, kBoneKeys = 0x00D09400u;
/// The object whose particle generator the struck fighters' hit sparks come
/// from (the key the soldier and hero scripts look it up by), and its
/// generator's file.
constexpr uint32_t kHitSparksKey = 0x33000baau, kHitSparksGeneratorKey = 0x00D09070u;
/// The soldier model's entry that resets its physics and weapons.
constexpr uint32_t kResetBodyKey = 0x32003477u;
/// The soldier model's entry that lets its behaviour and engage tracks leave
/// the action playing.
constexpr uint32_t kTrackMayBeLeftKey = 0x320007cau;
constexpr uint32_t kBase = 0x1000, kExtended = 0x2000, kAnimated = 0x2, kBoneMatrices = 0x200000;
/// The action item flag that lets the soldier turn while it plays.
constexpr uint8_t kTurnsInItem = 0x01;
/// The action item flag that lets the weapon of the first channel hit.
constexpr uint8_t kFirstWeaponHits = 0x80;
/// The template's AI stays off, over a restart too: only its copies run.
constexpr uint32_t kAIOffKept = 0x40000000u;
/// The template stays out of the display list, over a restart too: it is
/// neither skinned nor drawn under the floor.
constexpr uint32_t kHiddenKept = 0x20000000u;
/// The template waits this far under the floor.
constexpr float kTemplateDepth = -4.0f;
constexpr float kHalfWidth = 0.25f, kHalfDepth = 0.18f, kHeight = 1.85f;

/// The figure's files: mesh, material, texture, look, group, and its bone map.
contentkit::FigureKeys FigureKeys()
{
    return {0x00D09060u, 0x00D09061u, 0x1C00D00Au, 0x00D09063u, 0x00D09064u, 0x00D09065u, 0x00D09066u,
            kSoldierTemplateKey};
}

/// Broader and a little taller than the hero.
contentkit::FigureLook Look()
{
    contentkit::FigureLook look = contentkit::HeroFigureLook();
    contentkit::FigureBody& b = look.body;
    b.chest = 0.36f;
    b.shoulderHalfWidth = 0.25f;
    b.hipHalfWidth = 0.16f;
    b.girth = 1.15f;
    look.colours.tunic = kSoldierColour;
    look.colours.hair = 0x181010;
    look.colours.trousers = 0x303030;
    look.longSleeves = true;
    // Its hand bones' +z runs out of the fist: the sword it carries on its
    // hand lies along the blade, not up its arm.
    b.handsGrip = true;
    return look;
}

/// Idle 0, walk 1 at 1.5 m/s, run 3 at 4.5 m/s, the three attacks (the
/// sword's hit window open over their middle), the reactions 23, 24, 27, 28
/// and the death 87; the fight stance 16 and the side steps 18 to 21 (in
/// place). Moves on the ground hand their root's move to the
/// soldier's dynamics (mode 6). Idle, walk, run and the stance may be left
/// from their start and, walking or running, at each step; the soldier may
/// turn in them (item flag 1); the attacks let the sword hit (item flag
/// 0x80). The moves that do not loop end (their root track keyed).
std::vector<FigureMove> Moves()
{
    using contentkit::FigureClip;
    using contentkit::FigureMotion;
    const FigureClip stand{FigureMotion::Stand}, hurt{FigureMotion::Hurt};
    const FigureClip walk{FigureMotion::Walk, 1, 1.5f}, run{FigureMotion::Run, 1, 3.0f};
    std::vector<FigureMove> moves = {
        {0, 60, 0, true, stand, 0, 20},
        {1, 60, 1.5f, true, walk},
        {3, 40, 3.0f, true, run},
        {140, 40, 0, false, {FigureMotion::Strike}, 0, 60, 16, 24},
        {141, 40, 0, false, {FigureMotion::Sweep}, 0, 60, 16, 24},
        {142, 45, 0, false, {FigureMotion::Strike}, 0, 60, 18, 27},
        {23, 30, 0, false, hurt},
        {24, 30, 0, false, hurt},
        {27, 30, 0, false, hurt},
        {28, 30, 0, false, hurt},
        {87, 90, 0, false, {FigureMotion::Death}},
        {16, 60, 0, true, stand, 0, 30},
        {18, 30, 0, false, stand},
        {19, 30, 0, false, stand},
        {20, 30, 0, false, stand},
        {21, 30, 0, false, stand},
    };
    for (FigureMove& m : moves)
    {
        m.rootMode = 6;
        m.keyedRoot = !m.loops;
    }
    // The attacks let the sword in the first weapon channel hit. Their
    // descriptors, which the hurt messages of their blows carry: attack type
    // 2 (an ordinary blow) in bits 4-6 of the first key field, the direction
    // in bits 3-5 of the second (the strikes from the front, 3 and 4; the
    // sweep from a side, 1).
    constexpr uint16_t kOrdinaryBlow = 2 << 4;
    const std::pair<size_t, uint16_t> directions[] = {{3, 3}, {4, 1}, {5, 4}};
    for (const auto& [i, direction] : directions)
    {
        moves[i].itemFlags = kFirstWeaponHits;
        moves[i].itemKey = kOrdinaryBlow;
        moves[i].itemKey2 = uint16_t(direction << 3);
    }
    const std::pair<size_t, std::vector<uint16_t>> leaveFrames[] = {{0, {1}}, {1, {1, 30}}, {2, {1, 20}}, {11, {1}}};
    for (const auto& [i, frames] : leaveFrames)
    {
        moves[i].callKey = kTrackMayBeLeftKey;
        moves[i].callFrames = frames;
        moves[i].itemFlags = kTurnsInItem;
    }
    return moves;
}

/// The model's files (the soldier model's key, every registered function)
/// and the template's own variables.
void AddModel(contentkit::ContainerWriter& c)
{
    using namespace enemy::soldier;
    const contentkit::AiWriter writer;
    // The demo script starts the copy's registration and its body reset (its
    // weight, without which it never meets the floor) by these events.
    static_assert(scrdemo::kDemoSoldierRegistrationEvent == contentkit::kSoldierRegistrationEvent);
    contentkit::EnemyModel model = contentkit::SoldierModel();
    model.eventProcs.resize(size_t(scrdemo::kDemoSoldierBodyEvent) + 1, 0);
    model.eventProcs[size_t(scrdemo::kDemoSoldierBodyEvent)] = kResetBodyKey;
    for (const auto& [key, bytes] : contentkit::EnemyModelFiles(model, contentkit::kVeshManModelKey, kModelVarsKey, writer))
        c.AddFile(key, bytes);
    contentkit::EnemyModel own = model;
    own.Set(i_SoldierClass, 2);
    own.Set(i_LifeMax, 60);
    own.Set(b_UsesLife, 1);
    own.Set(b_NoLifeLoss, 1);
    own.Set(b_KeepActiveOnDeath, 1);
    own.Set(b_OrderKind1Allowed, 1);
    own.Set(f_BlockBase, 0.0f);
    // It never blocks: no block chance, and it would block only after more
    // of its enemies' hits than a fight gives (0 blocks from the first).
    own.Set(i_BlockOnHits, 1000);
    own.Set(i_CombatOptions2, int32_t(0xC0000000u));
    own.Set(ai_IdleActions, 0, 16);
    // The height band round its node's floor where it stands and looks for
    // targets: the room's floor, with room for the hero's jumps.
    own.Set(f_ZoneFloor, -0.5f);
    own.Set(f_ZoneCeiling, 2.0f);
    // A target it finds within its probe's length (8 m) is close enough to
    // go for.
    own.Set(f_CloseRange, 8.0f);
    // It fights: it takes attack orders (kind 3) and is ready to strike
    // every second, at a target within a metre of its own height, every
    // time its turn comes (its reach 1.4 m: its longest attack less 0.5,
    // and a margin of 0.5).
    own.Set(b_OrderKind3Allowed, 1);
    own.Set(f_CounterInterval, 1.0f);
    own.Set(f_CounterCheckInterval, 0.25f);
    own.Set(f_AttackChance, 100.0f);
    own.Set(f_AttackMinDz, -1.0f);
    own.Set(f_AttackMaxDz, 1.0f);
    own.Set(f_AttackReachMargin, 0.5f);
    // Its three attacks belong to its first attack set (the one it uses
    // without a second set).
    for (int32_t i = 0; i < 3; ++i) own.Set(ai_AttackFlags, i, 2);
    // Its blows take 10 from the hero's life, from whichever side.
    own.Set(f_AttackStrength, 10.0f);
    for (enemy::Var<enemy::VarType::F32> factor : {f_FrontFactor, f_SideFactor, f_BackFactor}) own.Set(factor, 1.0f);
    // Their ranges are what the blade reaches: with the fight manager's
    // ring of 1.2 m it strikes from its slot, not from 2 m off.
    const float ranges[3] = {1.5f, 1.7f, 1.9f};
    for (int32_t i = 0; i < 3; ++i) own.Set(af_AttackRanges, i, ranges[i]);
    // Turn limits (turn speed in blends a second, its rise a second): a
    // quarter turn in about half a second, quicker close in and attacking.
    own.Set(f_BaseMaxTurnSpeed, 6.0f);
    own.Set(f_BaseTurnAccel, 24.0f);
    own.Set(f_RunMaxTurnSpeed, 6.0f);
    own.Set(f_RunTurnAccel, 24.0f);
    own.Set(f_CloseMaxTurnSpeed, 8.0f);
    own.Set(f_CloseTurnAccel, 40.0f);
    own.Set(f_AttackMaxTurnSpeed, 8.0f);
    own.Set(f_AttackTurnAccel, 40.0f);
    own.Set(i_HeadBoneChannel, contentkit::herobone::Head);
    own.SetKey(a_WeaponTemplates, 0, kSwordKey);
    own.Set(a_WeaponChannels, 0, contentkit::herobone::HandB);
    AddOwnInstance(c, own, contentkit::kVeshManModelKey, kVarsKey, kInstanceKey);
}

/// The spawner: one template, one fixed spot, one alive at a time, started
/// by message 110 (the demo script's) rather than at its start, its state
/// kept in a factory record.
void AddSpawner(contentkit::ContainerWriter& c)
{
    using namespace encounters::spawners;
    const contentkit::AiWriter writer;
    const contentkit::EnemyModel model = contentkit::SpawnerModel();
    for (const auto& [key, bytes] :
         contentkit::EnemyModelFiles(model, kSpawnerModelKey, kSpawnerModelVarsKey, writer))
        c.AddFile(key, bytes);
    contentkit::EnemyModel own = model;
    own.Set(b_AutoStart, 0);
    own.SetKey(ao_Templates, 0, kSoldierTemplateKey);
    own.SetKey(ao_FixedSpots, 0, kSpotKey);
    // The copy's spawn options come from its rules of engagement: the
    // template's own (order weight 8).
    own.Set(ai_ChildRules, 0, int32_t(0xC0000000u));
    // Its factory record (its object's key) keeps its killed count over a
    // save and a reload: a soldier killed before it is not generated again.
    own.Set(k_SpawnerKey, int32_t(kSoldierSpawnerKey));
    AddOwnInstance(c, own, kSpawnerModelKey, kSpawnerVarsKey, kSpawnerInstanceKey);
}

/// The hit sparks: each blow adds an emission source to the generator where
/// it struck, which would throw a short burst of sparks (its budget) out
/// along the source's axes, falling and fading within half a second. A
/// generator emits only while its object is drawn, and every particle drawn
/// takes the random numbers the fighters' decisions take too: a drawn
/// generator (its own first source bursts as it comes into view) changed
/// every run that had it in view. So the object is kept out of the display
/// list: the scripts that add its sources find it, and no spark is shown.
void AddHitSparks(contentkit::ContainerWriter& c)
{
    contentkit::ParticleGenerator g;
    g.capacity = 12;
    g.flags = 0x40 | 0x4 | 0x8 | 0x10000;  // active, square, phase C fades, budget
    g.velocityMode = 2;
    g.angle1 = g.angle2 = 0.6f;
    g.speedMin = 1.5f, g.speedMax = 3.0f;
    g.rate = 240;
    g.widthMin = g.widthMax = 0.04f;
    g.lifeBMin = 0.15f, g.lifeBMax = 0.25f, g.lifeCMin = g.lifeCMax = 0.15f;
    g.gravity = {0, 0, -9.8f};
    g.colours = {0xFFFFFFD0, 0xFFFFE080, 0xFFFFA040, 0x00C06020};
    c.AddFile(kHitSparksGeneratorKey, contentkit::WriteParticleGenerator(g, 23));
    contentkit::Gao sparks = contentkit::PlacedGao(0);
    sparks.name = "hit sparks";
    contentkit::ShowParticles(sparks, kHitSparksGeneratorKey);
    sparks.matrix.t[0] = kSoldierStart[0], sparks.matrix.t[1] = kSoldierStart[1], sparks.matrix.t[2] = -1.0f;
    sparks.controlFlags |= kHiddenKept;
    c.AddFile(kHitSparksKey, contentkit::WriteGao(sparks, false));
}

/// Facing the hero's start from the soldier's: sight -J along it, up +z.
void FacingTheHero(contentkit::Matrix* m, float z)
{
    const float dx = kHeroStart[0] - kSoldierStart[0], dy = kHeroStart[1] - kSoldierStart[1];
    const float n = std::sqrt(dx * dx + dy * dy);
    const float jx = -dx / n, jy = -dy / n;
    const float axes[12] = {jy, -jx, 0, 0, jx, jy, 0, 0, 0, 0, 1, 0};
    std::copy(axes, axes + 12, m->axes);
    m->type = 6;
    m->t[0] = kSoldierStart[0], m->t[1] = kSoldierStart[1], m->t[2] = z;
}

/// The template: the soldier's object, AI off, animated with its kit and
/// skeleton, its zones, in the broad phase with an overlap list.
contentkit::Gao TemplateObject()
{
    contentkit::Gao g = contentkit::ActorGao(kInstanceKey, kKitKey, kZoneSetKey, 0xFFFFFFFFu,
                                             {kSoldierStart[0], kSoldierStart[1], kTemplateDepth}, 0, true);
    g.name = "soldier template";
    g.identity |= kBase | kExtended | kAnimated | kBoneMatrices;
    g.animWords[1] = FigureKeys().boneMap;
    g.animWords[2] = kSkeletonKey;
    g.addMatrices.assign(size_t(contentkit::herobone::Count), contentkit::Matrix{});
    FacingTheHero(&g.matrix, kTemplateDepth);
    const float box[6] = {-kHalfWidth, -kHalfDepth, -0.1f, kHalfWidth, kHalfDepth, kHeight};
    std::copy(box, box + 6, g.bv);
    g.controlFlags |= kAIOffKept | kHiddenKept;
    return g;
}
}  // namespace

void AddOwnInstance(contentkit::ContainerWriter& c, const contentkit::EnemyModel& content, uint32_t modelKey,
                    uint32_t varsKey, uint32_t instanceKey)
{
    const contentkit::AiWriter writer;
    contentkit::AiVars vars = contentkit::EnemyVariables(content);
    std::fill(vars.initTracks, vars.initTracks + 5, 0u);
    vars.events = false;
    vars.eventProcs.clear();
    c.AddFile(varsKey, writer.Vars(vars));
    c.AddFile(instanceKey, writer.Instance(modelKey, varsKey));
}

void AddSword(contentkit::ContainerWriter& c, uint32_t objectKey, uint32_t zoneKeys, Blade kind)
{
    constexpr uint8_t kQueries = 0x04, kBox = 1, kSphere = 2;
    constexpr uint32_t kColMap = 0x100, kDetection = 0x400;
    const contentkit::ZoneEntry blade =
        kind == Blade::Edge ? contentkit::ZoneEntry{kQueries, kBox, 0, 0, "blade", {-0.03f, -0.03f, 0.1f, 0.03f, 0.03f, 1.1f}}
                            : contentkit::ZoneEntry{kQueries, kSphere, 0, 0, "blade", {0, 0, 0.7f, 0.4f}};
    contentkit::ZoneDescriptorFile d;
    d.indexTable.fill(0xFF);
    d.indexTable[3] = 0;
    d.zones = {blade};
    contentkit::ZoneSetFile z;
    z.descriptorKey = zoneKeys;
    z.zoneCount = z.ownCount = 1;
    z.indices = {0};
    z.ownZones = {blade};
    z.ownMask = 0x1;
    c.AddFile(zoneKeys, contentkit::WriteZoneDescriptorFile(d, {}));
    c.AddFile(zoneKeys + 1, contentkit::WriteZoneSetFile(z, {}));
    contentkit::Gao sword = contentkit::PlacedGao(kColMap | kDetection);
    sword.name = "sword";
    sword.zoneSetKey = zoneKeys + 1;
    sword.matrix.t[2] = -5.0f;
    const float box[6] = {-0.1f, -0.1f, 0.0f, 0.1f, 0.1f, 1.1f};
    std::copy(box, box + 6, sword.bv);
    c.AddFile(objectKey, contentkit::WriteGao(sword, false));
}

std::vector<uint32_t> AddSoldier(contentkit::ContainerWriter& c)
{
    const contentkit::FigureLook look = Look();
    const contentkit::FigureKeys keys = FigureKeys();
    AddModel(c);
    AddSpawner(c);
    AddFigureKit(c, Moves(), {kKitKey, kFirstActionKey, kFirstListKey}, look.body);
    for (const auto& [key, bytes] :
         contentkit::FigureFiles(look, contentkit::HeroFigureEntries(), contentkit::herobone::Skin, keys))
        c.AddFile(key, bytes);
    for (const auto& [key, bytes] :
         contentkit::HeroSkeletonFiles(&keys, kSoldierTemplateKey, {kSkeletonKey, kBoneKeys, look.body}))
        c.AddFile(key, bytes);
    for (const auto& [key, bytes] : contentkit::ActorZoneFiles(kZoneDescriptorKey, kZoneSetKey, true))
        c.AddFile(key, bytes);
    c.AddFile(kSoldierTemplateKey, contentkit::WriteGao(TemplateObject(), false));
    AddSword(c, kSwordKey, kSwordZoneKeys, Blade::Edge);
    AddHitSparks(c);

    // The spot the copy starts on, facing the hero's start; the spawner on it.
    // The spot is the copy's first node: it links into the room's loop at
    // the loop's first waypoint, where the copy's first order sends it.
    constexpr uint32_t kLinks = 0x40000;
    contentkit::Gao spot = contentkit::PlacedGao(kLinks);
    spot.name = "soldier spot";
    FacingTheHero(&spot.matrix, 0.0f);
    spot.ext.linksKey = kSpotLinksKey;
    c.AddFile(kSpotKey, contentkit::WriteGao(spot, false));
    c.AddFile(kSpotLinksKey, contentkit::WriteLinkTable({{kRoomLoopKey, {{1, kFirstWaypointKey, 1, 0}}}}));
    constexpr uint32_t kAI = 0x20, kMessages = 0x8000;
    contentkit::Gao spawner = contentkit::PlacedGao(kAI | kMessages);
    spawner.name = "soldier spawner";
    spawner.ext.aiKey = kSpawnerInstanceKey;
    FacingTheHero(&spawner.matrix, 0.0f);
    c.AddFile(kSoldierSpawnerKey, contentkit::WriteGao(spawner, false));
    return {kSoldierTemplateKey, keys.look, kBoneKeys + uint32_t(contentkit::herobone::Skin), kSwordKey, kSpotKey,
            kSoldierSpawnerKey, kHitSparksKey};
}
}  // namespace demo
