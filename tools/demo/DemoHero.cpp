#include "DemoHero.h"

#include "DemoEnemies.h"
#include "DemoFigureKit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>

#include "ai/AIcompiled.h"
#include "contentkit/ActionWriter.h"
#include "contentkit/AiWriter.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/FigureMotion.h"
#include "contentkit/FigureWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/TrackListWriter.h"
#include "contentkit/WorldWriter.h"
#include "scripts/hero/HeroVars.h"

extern const AI_tdst_CompiledTable kHeroCompiledTable;

namespace demo
{
namespace
{
// The model's key is the hero model's: the managers and the cameras know
// the hero by it.
constexpr uint32_t kInstanceKey = 0x00D0B000u, kModelKey = 0xcc000230u, kVarsKey = 0x00D0B002u;
/// The keys of his sword's zone files.
constexpr uint32_t kSwordZoneKeys = 0x00D0B051u;
constexpr uint32_t kKitKey = 0x00D0B010u, kFirstActionKey = 0x00D0B100u, kFirstListKey = 0x00D0B200u;
constexpr uint32_t kZoneDescriptorKey = 0x00D0B030u, kZoneSetKey = 0x00D0B031u;
/// His body's collision files: its game material, its box and their set.
constexpr uint32_t kBodyMaterialKey = 0x00D0B060u, kBodyCobKey = 0x00D0B061u, kBodySetKey = 0x00D0B062u;
constexpr uint32_t kCasterKey = 0x330057fdu, kFirstMarker = 0xbb0000d9u, kLastMarker = 0xbb0000ddu;
constexpr uint32_t kBase = 0x1000, kExtended = 0x2000, kCollisionSet = 0x100;
constexpr uint32_t kBroadPhase = 0x80, kWantsOverlapList = 0x100000, kZoneMover = 0x200, kZoneTarget = 0x400;
/// His volume stays the content's box: a reset would otherwise take it from
/// his skeleton's bones, which have no place yet then.
constexpr uint32_t kVolumeFrozen = 0x02000000;
/// His custom byte: a fighter, whose actor zone the weapons' sweeps meet.
constexpr uint8_t kFighter = 0x01;
constexpr float kHalfWidth = 0.25f, kHalfDepth = 0.18f, kHeight = 1.8f, kBodyHalfWidth = 0.15f;

/// The figure's files: its mesh, material and texture, the look its skin
/// bone takes, that bone's group, and the hero's bone map.
contentkit::FigureKeys FigureKeys()
{
    return {0x00D0B020u, 0x00D0B021u, 0x1C00D008u, 0x00D0B040u, 0x00D0B041u, 0x00D0B042u, 0x00D0B043u, kHeroKey};
}

using contentkit::FigureClip;
using contentkit::FigureMotion;
constexpr FigureClip kStand{FigureMotion::Stand}, kTurn{FigureMotion::Turn}, kStop{FigureMotion::Stop},
    kJump{FigureMotion::Jump}, kFall{FigureMotion::Fall}, kLand{FigureMotion::Land}, kHurt{FigureMotion::Hurt},
    kDeath{FigureMotion::Death};
// Stand 1 (and 0, 2; a breath every 3 s), walk 3 at 1.5 m/s (a stride of
// 1.5 m over 60 frames), run 4 (5 with his sword drawn) at about 5 m/s (the
// ground movement plays the run at 12 to 16 frames a second: a stride of 3 m
// over its 9 frames; it starts at 12, as the ground movement starts it),
// U-turns 7, 11, 14 (half a
// turn on the spot), stops 17, 18, jumps 48 and 42 (on the run he keeps the
// run's speed), fall 59, landings 60, 61, falls 69, 70, the fight stance
// 450 the combat start enters, the attacks 523, 524 the combat start plays,
// the sword's draw 440 (a secondary action), the hurt reactions 409, 411,
// 413, 415 a blow plays by its side with their landings 410 to 416, the
// death 402, and the sword combo 597 to 603 his attack input plays. A
// move's root goes along his sight as each of its cycles starts (the first
// key re-bases it): the walk and the run are a stride long, so that he
// follows his turning sight from his next stride.
const FigureMove kMoves[] = {
    {0, 60, 0, true, kStand, 0, 20},
    {1, 60, 0, true, kStand, 0, 20},
    {2, 60, 0, true, kStand, 0, 20},
    {3, 60, 1.5f, true, {FigureMotion::Walk, 1, 1.5f}},
    {4, 9, 3.0f, true, {FigureMotion::Run, 1, 3.0f}, 0.0f, 12.0f},
    {5, 9, 3.0f, true, {FigureMotion::Run, 1, 3.0f}, 0.0f, 12.0f},
    {7, 20, 0, false, kTurn, 0, 60, 0, 0, true},
    {11, 20, 0, false, kTurn, 0, 60, 0, 0, true},
    {14, 20, 0, false, kTurn, 0, 60, 0, 0, true},
    {17, 15, 0, false, kStop},
    {18, 15, 0, false, kStop},
    {42, 60, 0.0f, false, kJump, 0.9f},
    {48, 60, 0, false, kJump, 0.9f},
    {59, 60, 0, true, kFall},
    {60, 12, 0, false, kLand},
    {61, 12, 0, false, kLand},
    {69, 60, 0, true, kFall},
    {70, 60, 0, true, kFall},
    {450, 60, 0, true, kStand, 0, 20},
    {523, 30, 0, false, {FigureMotion::Strike}, 0, 60, 12, 18},
    {524, 30, 0, false, {FigureMotion::Sweep}, 0, 60, 13, 19},
    {440, 20, 0, false, kStand},
    {597, 30, 0, false, {FigureMotion::Strike}, 0, 60, 12, 18},
    {598, 30, 0, false, {FigureMotion::Strike}, 0, 60, 12, 18},
    {599, 30, 0, false, {FigureMotion::Sweep}, 0, 60, 13, 19},
    {600, 30, 0, false, {FigureMotion::Strike}, 0, 60, 12, 18},
    {601, 30, 0, false, {FigureMotion::Sweep}, 0, 60, 13, 19},
    {602, 30, 0, false, {FigureMotion::Strike}, 0, 60, 12, 18},
    {603, 30, 0, false, {FigureMotion::Sweep}, 0, 60, 13, 19},
    {409, 24, 0, false, kHurt},
    {411, 24, 0, false, kHurt},
    {413, 24, 0, false, kHurt},
    {415, 24, 0, false, kHurt},
    {410, 12, 0, false, kLand},
    {412, 12, 0, false, kLand},
    {414, 12, 0, false, kLand},
    {416, 12, 0, false, kLand},
    {402, 90, 0, false, kDeath},
};

/// A trap's blow and a life source. A blade's hurt 391 (he stands through
/// it), its death 393 and the dead pair after it, 397 and 398; the drink
/// from a source: 375 turns to it and asks whether he drinks on (item flag
/// 4), each 376 takes a draught (flag 1), 377 lets go (flag 8).
std::vector<FigureMove> TrapAndSourceMoves()
{
    std::vector<FigureMove> moves = {
        {391, 30, 0, false, kHurt}, {393, 90, 0, false, kDeath}, {397, 30, 0, false, kDeath},
        {398, 60, 0, true, kDeath}, {375, 20, 0, false, kStand},  {376, 30, 0, false, kStand},
        {377, 20, 0, false, kStand},
    };
    for (FigureMove& m : moves)
    {
        m.keyedRoot = !m.loops;
        m.itemFlags = m.number == 375 ? 4 : m.number == 376 ? 1 : m.number == 377 ? 8 : 0;
    }
    return moves;
}

/// His figure: the hero's, his hand bones' +z running out of the fist, the
/// axis his scripts hang his drawn sword along and sweep its hit zone along.
contentkit::FigureLook Look()
{
    contentkit::FigureLook look = contentkit::HeroFigureLook();
    look.body.handsGrip = true;
    look.colours.tunic = kHeroColour;
    return look;
}

/// Moves on the ground hand their move to the hero's dynamics (root motion
/// mode 6): the scripts read his speed, and what the air left in it does not
/// carry him on along the ground. The jumps and falls move him themselves,
/// gravity bringing him down.
void AddActionKit(contentkit::ContainerWriter& c)
{
    std::vector<FigureMove> moves(std::begin(kMoves), std::end(kMoves));
    for (const FigureMove& m : TrapAndSourceMoves()) moves.push_back(m);
    for (FigureMove& m : moves)
    {
        const bool air = m.rise > 0.0f || m.number == 59 || m.number == 69 || m.number == 70;
        m.rootMode = air ? 0 : 6;
        // A blow's reaction throws him (its first item) and lands him (its
        // second, where his scripts wait to play the landing move after it);
        // the reactions, landings and death end.
        if (m.number >= 409 && m.number <= 416 && m.number % 2 == 1) m.thenMove = uint16_t(m.number + 1);
        if ((m.number >= 409 && m.number <= 416) || m.number == 402) m.keyedRoot = true;
        // The combo's blows play to their end before the next is chosen
        // (item flag 1, without the combo window's 2); their hits count
        // (flag 0x80); they end, so that he leaves the last one.
        if (m.number >= 597 && m.number <= 603)
        {
            m.itemFlags = 0x01 | 0x80;
            m.keyedRoot = true;
        }
        // His blows' direction, which the hurt message of each carries
        // (bits 5-7 of the item's first key field; strength 0 in bits 0-2,
        // an ordinary blow): the strikes come from the front (3), the
        // sweeps from his sword's side (1).
        if ((m.number >= 597 && m.number <= 603) || m.number == 523 || m.number == 524)
            m.itemKey = uint16_t((m.clip.motion == FigureMotion::Sweep ? 1 : 3) << 5);
        // Taking his fight stance snaps his equipped sword into his hand
        // (event 230 with bit 1, the weapon slot his equipped sword is in),
        // on its first frame: with nobody near, the stance gives way to his
        // guard before its second.
        if (m.number == 450) m.events = {{0, 230, 1}};
    }
    AddFigureKit(c, moves, {kKitKey, kFirstActionKey, kFirstListKey}, Look().body);
}

/// The figure's files (its tunic in the hero's colour) and the skeleton
/// whose skin bone shows it.
void AddFigure(contentkit::ContainerWriter& c)
{
    const contentkit::FigureKeys keys = FigureKeys();
    const contentkit::FigureLook look = Look();
    for (const auto& [key, bytes] :
         contentkit::FigureFiles(look, contentkit::HeroFigureEntries(), contentkit::herobone::Skin, keys))
        c.AddFile(key, bytes);
    for (const auto& [key, bytes] : contentkit::HeroSkeletonFiles(&keys, kHeroKey)) c.AddFile(key, bytes);
}

/// The body's sphere zones 0, 1, 2 and 4 (body, feet, head, reach), the
/// hero's own.
void AddZones(contentkit::ContainerWriter& c)
{
    contentkit::ZoneDescriptorFile d;
    d.indexTable.fill(0xFF);
    const std::pair<uint8_t, contentkit::ZoneEntry> zones[] = {
        {0, {0x01 | 0x04, 2, 0, 0, "body", {0, 0, 0, 0.5f}}},
        {1, {0x01 | 0x04, 2, 0, 0, "feet", {0, 0, 0, 0.3f}}},
        {2, {0x01 | 0x04, 2, 0, 0, "head", {0, 0, 0, 0.3f}}},
        {4, {0x04, 2, 0, 0, "reach", {0, 0, 0, 0.8f}}},
    };
    contentkit::ZoneSetFile z;
    z.descriptorKey = kZoneDescriptorKey;
    for (const auto& [number, zone] : zones)
    {
        d.indexTable[number] = uint8_t(d.zones.size());
        z.indices.push_back(uint8_t(d.zones.size()));
        z.ownMask = uint16_t(z.ownMask | (1u << d.zones.size()));
        d.zones.push_back(zone);
        z.ownZones.push_back(zone);
    }
    z.zoneCount = z.ownCount = uint8_t(z.ownZones.size());
    c.AddFile(kZoneDescriptorKey, contentkit::WriteZoneDescriptorFile(d, {}));
    c.AddFile(kZoneSetKey, contentkit::WriteZoneSetFile(z, {}));
}

/// His body: a narrow upright box round his middle, which the enemies'
/// sight and hit rays meet.
void AddBody(contentkit::ContainerWriter& c)
{
    constexpr uint32_t kFlesh = 1;
    c.AddFile(kBodyMaterialKey, contentkit::WriteGameMaterialFile({{kFlesh, 0, 0, 0, 0, 0, 0}}, {}));
    contentkit::CobFile cob;
    cob.materialKey = kBodyMaterialKey;
    cob.kind = 1;
    cob.volumeValue = kFlesh;
    cob.shape = {-kBodyHalfWidth, -kBodyHalfWidth, 0.0f, kBodyHalfWidth, kBodyHalfWidth, kHeight};
    c.AddFile(kBodyCobKey, contentkit::WriteCobFile(cob, {}));
    c.AddFile(kBodySetKey, contentkit::WriteCobSetFile({kBodyCobKey}, 0xFF, {}));
}

contentkit::HeroModel Model()
{
    contentkit::HeroModel model;
    model.varsKey = kVarsKey;
    model.kitKey = kKitKey;
    model.functionKeys.clear();
    for (uint32_t i = 0; i < kHeroCompiledTable.ul_NbRows; ++i)
        model.functionKeys.push_back(kHeroCompiledTable.pst_Rows[i].ul_Key);
    model.initWords[hero::mb_Active.offset] = 1;
    model.initWords[hero::mb_InputEnabled.offset] = 1;
    model.initWords[hero::mi_PadIndex.offset] = 0;
    model.initWords[hero::mk_FactoryKey.offset] = 0xFFFFFFFFu;
    // Time runs at its own speed: no slow motion to ease out of.
    model.initWords[hero::mf_TimeScale.offset] = std::bit_cast<uint32_t>(1.0f);
    // Standing on the ground.
    model.initWords[hero::i_State.offset] = 3;
    model.initWords[hero::i_SubState.offset] = 1031;
    model.initWords[hero::mo_EquippedWeapon.offset] = kHeroSwordKey;
    model.skeleton = true;
    return model;
}

/// Facing north: sight -J along +y, up +z.
void FacingNorth(contentkit::Matrix* m)
{
    const float axes[12] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0};
    std::copy(axes, axes + 12, m->axes);
    m->type = 6;
    std::copy(kHeroStart, kHeroStart + 3, m->t);
}

/// The hero's object: dynamics, its zones (his actor zone found by the
/// weapons' sweeps, a fighter's), his body's collision box (met by rays and
/// by other movers' zones), in the broad phase with an overlap list;
/// animated with the skeleton, whose skin bone shows the figure once the
/// default bone map is applied (the first action).
contentkit::Gao HeroObject(const contentkit::HeroModel& model)
{
    contentkit::Gao g = contentkit::HeroGao(model, kInstanceKey);
    g.animWords[1] = FigureKeys().boneMap;
    g.name = "hero";
    g.identity |= kBase | kExtended | kZoneMover | kZoneTarget | kCollisionSet;
    g.collisionSetKey = kBodySetKey;
    g.typeFlags = kFighter;
    FacingNorth(&g.matrix);
    const float box[6] = {-kHalfWidth, -kHalfDepth, 0.0f, kHalfWidth, kHalfDepth, kHeight};
    std::copy(box, box + 6, g.bv);
    g.controlFlags = kBroadPhase | kWantsOverlapList | kVolumeFrozen;
    g.zoneSetKey = kZoneSetKey;
    return g;
}

contentkit::Gao Plain(float x, float y, float z)
{
    contentkit::Gao g = contentkit::PlacedGao(0);
    g.matrix.t[0] = x, g.matrix.t[1] = y, g.matrix.t[2] = z;
    return g;
}
}  // namespace

std::vector<uint32_t> AddHero(contentkit::ContainerWriter& c)
{
    const contentkit::HeroModel model = Model();
    const contentkit::AiWriter writer;
    for (const auto& [key, bytes] : contentkit::HeroModelFiles(model, kModelKey, writer)) c.AddFile(key, bytes);
    c.AddFile(kInstanceKey, writer.Instance(kModelKey, 0));
    AddActionKit(c);
    AddFigure(c);
    AddZones(c);
    AddBody(c);
    AddSword(c, kHeroSwordKey, kSwordZoneKeys, Blade::Round);
    c.AddFile(kHeroKey, contentkit::WriteGao(HeroObject(model), false));
    // The figure's look and the skeleton's skin bone are objects of the room.
    std::vector<uint32_t> keys = {kHeroKey, kCasterKey, FigureKeys().look,
                                  contentkit::kHeroBoneKeys + uint32_t(contentkit::herobone::Skin)};
    // The caster follows the hero's scripts; it reaches 10 m around.
    contentkit::Gao caster = Plain(kHeroStart[0], kHeroStart[1], 0.0f);
    caster.controlFlags = kBroadPhase | kWantsOverlapList;
    const float reach[6] = {-10, -10, -10, 10, 10, 10};
    std::copy(reach, reach + 6, caster.bv);
    c.AddFile(kCasterKey, contentkit::WriteGao(caster, false));
    for (uint32_t key = kFirstMarker; key <= kLastMarker; ++key)
    {
        c.AddFile(key, contentkit::WriteGao(Plain(0.0f, 0.0f, -1.0f), false));
        keys.push_back(key);
    }
    return keys;
}
}  // namespace demo
