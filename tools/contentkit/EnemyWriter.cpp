/*
 * Builds test content for scripted objects: AI models with their variable buffers, action kits,
 * collision zones, box collision and placed objects. A factory such as SoldierModel fills an
 * EnemyModel with a layout, the keys of its procedures and start values, which the setters keep as
 * raw words by byte offset. EnemyVariables then walks the layout's variable table and turns those
 * words into declared variables, with fillers for the gaps. EnemyModelFiles adds the function
 * files and the model that lists them. Words that were not set come out as 0, so factories set
 * every other start value themselves.
 */
#include "contentkit/EnemyWriter.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "contentkit/HeroWriter.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/encounters/groups/ActorGroupVars.h"
#include "scripts/encounters/spawners/SpawnerVars.h"
#include "scripts/encounters/vision/VeshVisionVars.h"
#include "scripts/encounters/sectors/SectorManagerVars.h"
#include "scripts/encounters/sectors/SectorModelVars.h"
#include "scripts/encounters/objects/CompanionLeverVars.h"
#include "scripts/encounters/objects/DoorVars.h"
#include "scripts/encounters/objects/HangTriggerVars.h"
#include "scripts/encounters/objects/PressurePlateVars.h"
#include "scripts/encounters/objects/PullHandleVars.h"
#include "scripts/encounters/objects/RotatingFollowerVars.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/encounters/objects/TeleportGateVars.h"
#include "scripts/encounters/objects/TrapezeTriggerVars.h"
#include "scripts/enemies/actors/ActorManagerVars.h"
#include "scripts/enemies/bats/BatVars.h"
#include "scripts/enemies/bats/FlockManagerVars.h"
#include "scripts/enemies/bats/SwarmManagerVars.h"
#include "scripts/enemies/climbers/ColumnManagerVars.h"
#include "scripts/enemies/climbers/KomodoVars.h"
#include "scripts/enemies/small/CompanionLinksVars.h"
#include "scripts/enemies/small/LinkFlyerVars.h"
#include "scripts/enemies/small/MenuWatchersVars.h"
#include "scripts/enemies/small/PathConvoyVars.h"
#include "scripts/enemies/small/ProximityOpenerVars.h"
#include "scripts/enemies/birds/ProjectileVars.h"
#include "scripts/enemies/birds/SplitCopyVars.h"
#include "scripts/enemies/birds/VeshBirdVars.h"
#include "scripts/enemies/birds/VeshGriffinVars.h"
#include "scripts/enemies/bosscopy/CombatManagerVars.h"
#include "scripts/enemies/bosscopy/MorcadBossVars.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/enemies/villain/MorcadVars.h"
#include "scripts/encounters/rewind/VCRManagerVars.h"
#include "scripts/objects/IOManagerVars.h"
#include "scripts/encounters/objects/BoxVars.h"
#include "scripts/encounters/objects/BreakableVars.h"
#include "scripts/encounters/objects/SwingPoleVars.h"
#include "scripts/encounters/objects/CollapsingFloorVars.h"
#include "scripts/encounters/objects/TrapVars.h"
#include "scripts/encounters/objects/BreakableBarrierVars.h"
#include "scripts/encounters/objects/DamageZoneVars.h"
#include "scripts/encounters/objects/ThreeHitBreakableVars.h"
#include "scripts/encounters/managers/SmallEffectsVars.h"
#include "scripts/objects/ActorLauncherVars.h"
#include "scripts/objects/ViewPoolVars.h"
#include "scripts/objects/MovieTriggerVars.h"
#include "scripts/objects/VolleyLauncherVars.h"
#include "scripts/encounters/objects/EventTrackTriggerVars.h"
#include "scripts/encounters/objects/InputGateVars.h"
#include "scripts/encounters/objects/MoverVars.h"
#include "scripts/encounters/objects/EventSequenceVars.h"
#include "scripts/encounters/managers/CombatPostVars.h"
#include "scripts/encounters/objects/PowerReservoirVars.h"
#include "scripts/encounters/objects/SmallObjectsVars.h"
#include "scripts/objects/ParticleBurstVars.h"
#include "scripts/objects/RailRiderVars.h"
#include "scripts/objects/RisingPlatformVars.h"

namespace contentkit
{
namespace
{
// Picks the variable table that describes a layout's buffer. A layout without a line of its own
// falls through to the soldier table, so a new one needs an entry here and in EnemyLayoutBytes, or
// it silently gets the soldier's variables or size. Plain has no rows, and its whole buffer
// becomes filler.
std::span<const enemy::VarRow> Rows(EnemyLayout layout)
{
    if (layout == EnemyLayout::ActorManager) return enemy::actors::kVarTable;
    if (layout == EnemyLayout::Companion) return talwe::kVarTable;
    if (layout == EnemyLayout::FightManager) return encounters::fight::kVarTable;
    if (layout == EnemyLayout::Projectile) return enemy::projectile::kVarTable;
    if (layout == EnemyLayout::Bird) return enemy::bird::kVarTable;
    if (layout == EnemyLayout::SplitCopy) return enemy::splitcopy::kVarTable;
    if (layout == EnemyLayout::Griffin) return enemy::griffin::kVarTable;
    if (layout == EnemyLayout::GriffinStation) return enemy::griffinstation::kVarTable;
    if (layout == EnemyLayout::Flock) return enemy::flock::kVarTable;
    if (layout == EnemyLayout::Bat) return enemy::bat::kVarTable;
    if (layout == EnemyLayout::Swarm) return enemy::swarm::kVarTable;
    if (layout == EnemyLayout::Columns) return enemy::columns::kVarTable;
    if (layout == EnemyLayout::Komodo) return enemy::komodo::kVarTable;
    if (layout == EnemyLayout::Opener) return enemy::opener::kVarTable;
    if (layout == EnemyLayout::Relay) return enemy::relay::kVarTable;
    if (layout == EnemyLayout::Flyer) return enemy::flyer::kVarTable;
    if (layout == EnemyLayout::Convoy) return enemy::convoy::kVarTable;
    if (layout == EnemyLayout::Menus) return enemy::menus::kVarTable;
    if (layout == EnemyLayout::Plain) return {};
    if (layout == EnemyLayout::BossCopy) return enemy::bosscopy::kVarTable;
    if (layout == EnemyLayout::CombatManager) return enemy::bosscopy::manager::kVarTable;
    if (layout == EnemyLayout::Villain) return enemy::villain::kVarTable;
    if (layout == EnemyLayout::IoManager) return objects::io::kVarTable;
    if (layout == EnemyLayout::VcrManager) return encounters::vcr::kVarTable;
    if (layout == EnemyLayout::SectorManager) return encounters::sectormanager::kVarTable;
    if (layout == EnemyLayout::Sector) return encounters::sectors::kVarTable;
    if (layout == EnemyLayout::ActorGroup) return encounters::groups::kVarTable;
    if (layout == EnemyLayout::SwingPole) return objects::pole::kVarTable;
    if (layout == EnemyLayout::Breakable) return objects::breakable::kVarTable;
    if (layout == EnemyLayout::Trap) return objects::trap::kVarTable;
    if (layout == EnemyLayout::CollapsingFloor) return objects::floor::kVarTable;
    if (layout == EnemyLayout::Box) return objects::box::kVarTable;
    if (layout == EnemyLayout::RotatingLever) return encounters::lever::kVarTable;
    if (layout == EnemyLayout::Door) return encounters::door::kVarTable;
    if (layout == EnemyLayout::RotatingFollower) return encounters::follower::kVarTable;
    if (layout == EnemyLayout::PressurePlate) return encounters::plate::kVarTable;
    if (layout == EnemyLayout::HangTrigger) return encounters::hang::kVarTable;
    if (layout == EnemyLayout::TrapezeTrigger) return encounters::trapeze::kVarTable;
    if (layout == EnemyLayout::PullHandle) return encounters::handle::kVarTable;
    if (layout == EnemyLayout::CompanionLever) return encounters::companionlever::kVarTable;
    if (layout == EnemyLayout::TeleportGate) return encounters::gate::kVarTable;
    if (layout == EnemyLayout::Spawner) return encounters::spawners::kVarTable;
    if (layout == EnemyLayout::Vision) return encounters::vision::kVarTable;
    if (layout == EnemyLayout::PowerReservoir) return objects::reservoir::kVarTable;
    if (layout == EnemyLayout::InputGate) return objects::inputgate::kVarTable;
    if (layout == EnemyLayout::BreakableBarrier) return objects::barrier::kVarTable;
    if (layout == EnemyLayout::EventTrackTrigger) return objects::tracktrigger::kVarTable;
    if (layout == EnemyLayout::DamageZone) return objects::damagezone::kVarTable;
    if (layout == EnemyLayout::ThreeHitBreakable) return objects::threehit::kVarTable;
    if (layout == EnemyLayout::ScreenFlash) return encounters::flash::kVarTable;
    if (layout == EnemyLayout::FrameCounters) return encounters::counters::kVarTable;
    if (layout == EnemyLayout::PingPongMover) return encounters::pingpong::kVarTable;
    if (layout == EnemyLayout::SoldierWatch) return encounters::watch::kVarTable;
    if (layout == EnemyLayout::WeaponGrant) return encounters::weapongrant::kVarTable;
    if (layout == EnemyLayout::BurstFlash) return encounters::burst::kVarTable;
    if (layout == EnemyLayout::ShockRings) return encounters::rings::kVarTable;
    if (layout == EnemyLayout::Mover) return objects::mover::kVarTable;
    if (layout == EnemyLayout::EventSequence) return objects::sequence::kVarTable;
    if (layout == EnemyLayout::CombatPost) return encounters::post::kVarTable;
    if (layout == EnemyLayout::VolleyLauncher) return objects::volley::kVarTable;
    if (layout == EnemyLayout::ActorLauncher) return objects::actorlauncher::kVarTable;
    if (layout == EnemyLayout::ViewPool) return objects::viewpool::kVarTable;
    if (layout == EnemyLayout::ProximityGlow) return objects::glow::kVarTable;
    if (layout == EnemyLayout::CurvePreview) return objects::curve::kVarTable;
    if (layout == EnemyLayout::TiltingPost) return objects::post::kVarTable;
    if (layout == EnemyLayout::MotionSound) return objects::motionsound::kVarTable;
    if (layout == EnemyLayout::GlowFade) return objects::glowfade::kVarTable;
    if (layout == EnemyLayout::PoseFollower) return objects::posefollow::kVarTable;
    if (layout == EnemyLayout::MessageRelay) return objects::relay::kVarTable;
    if (layout == EnemyLayout::HoverFollower) return objects::hover::kVarTable;
    if (layout == EnemyLayout::ChanceSet) return objects::chance::kVarTable;
    if (layout == EnemyLayout::MovieTrigger) return objects::movie::kVarTable;
    if (layout == EnemyLayout::PairedAnimator) return objects::paired::kVarTable;
    if (layout == EnemyLayout::WorldPortal) return objects::portal::kVarTable;
    if (layout == EnemyLayout::ParticleBurst) return objects::particleburst::kVarTable;
    if (layout == EnemyLayout::EffectCycle) return objects::effectcycle::kVarTable;
    if (layout == EnemyLayout::RailRider) return objects::railrider::kVarTable;
    if (layout == EnemyLayout::RisingPlatform) return objects::risingplatform::kVarTable;
    return enemy::soldier::kVarTable;
}

// Maps a table type to the type number stored in the file. Types not named here get the number
// 0x21, the one the integer Assign also uses, and 0x22 matches the float Assign.
uint16_t TypeId(enemy::VarType t)
{
    switch (t)
    {
    case enemy::VarType::F32: return 0x22;
    case enemy::VarType::Vec: return 0x25;
    case enemy::VarType::Obj: return 0x28;
    case enemy::VarType::Msg: return 0x29;
    case enemy::VarType::Fn: return 0x27;
    case enemy::VarType::Net: return 0x2b;
    default: return 0x21;
    }
}

// Gives the float's bit pattern and not its rounded value: 1.0f becomes 0x3F800000. Copying the
// bytes avoids reading a float through an integer pointer.
uint32_t Bits(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Covers bytes that no table row describes, so that the variables together fill the buffer without
// holes. A gap of 8 bytes at 100 becomes pad_100 with two words, taken from offsets 100 and 104.
// The byte count is divided by 4, so gaps have to be whole words.
AiVariable Filler(uint32_t offset, uint32_t bytes, const EnemyModel& model)
{
    AiVariable v;
    v.name = "pad_" + std::to_string(offset);
    v.elementWord = bytes / 4;
    for (uint32_t k = 0; k < bytes / 4; ++k)
    {
        // A start value set at an offset outside the rows still reaches the file this way.
        auto it = model.initWords.find(offset + 4 * k);
        v.words.push_back(it == model.initWords.end() ? 0 : it->second);
    }
    return v;
}

AiVariable Variable(const enemy::VarRow& row, const EnemyModel& model)
{
    AiVariable v;
    v.name = row.name;
    v.type = TypeId(row.type);
    // The element count takes the low bits and the number of dimensions the top two: six elements
    // in two dimensions give 0x80000006.
    v.elementWord = row.count | (uint32_t(row.dims) << 30);
    // The dimension words come first in the value list, as they do in the buffer. They are
    // computed from the row, so a start value stored at their offsets is not used.
    for (int d = 0; d < row.dims; ++d) v.words.push_back(enemy::DimensionWord(row, d));
    // Elements begin behind the dimension words: an array of one dimension at offset 40 has its
    // size at 40 and element 0 at 44, which is where the array setters store it.
    const uint32_t first = row.offset + 4u * row.dims, words = row.count * enemy::TypeBytes(row.type) / 4;
    for (uint32_t k = 0; k < words; ++k)
    {
        auto it = model.initWords.find(first + 4 * k);
        v.words.push_back(it == model.initWords.end() ? 0 : it->second);
    }
    auto moved = model.moved.find(row.name);
    // A moved variable is declared at a shifted offset, while its start values are still looked up
    // under the row's own offset. Callers therefore keep using the normal setters for it.
    if (moved != model.moved.end()) v.offset = int64_t(row.offset) + moved->second;
    return v;
}

/// Element i's offset of an AI array of one dimension.
uint32_t At(uint32_t offset, int32_t i, uint32_t bytes)
{
    // The 4 skips the array's one dimension word: with offset 40 and 4-byte elements, element 2 is
    // at 52.
    return offset + 4 + uint32_t(i) * bytes;
}

/// The nodes of a procedure of content: each assignment as variable,
/// constant, assign.
AiFunction Procedure(const EnemyProcedure& p)
{
    // These mark what a node is. The order matters: the target variable comes first, then the
    // value, and the assign keyword last, so one assignment always takes three nodes.
    constexpr uint8_t kConstant = 0x01, kKeyword = 0x02, kFunction = 0x03, kInstanceVar = 0x14;
    constexpr int16_t kAssign = 0x898;
    AiFunction f;
    for (const EnemyAssign& a : p.assigns)
    {
        f.nodes.push_back({int32_t(a.offset), int16_t(a.type), 0, kInstanceVar});
        // A function number other than 0 takes the place of the constant, and the word of the
        // assignment is then ignored. Zero means that the value is a constant.
        if (a.function)
            f.nodes.push_back({0, a.function, 0, kFunction});
        else
            f.nodes.push_back({int32_t(a.word), int16_t(a.type), 0, kConstant});
        f.nodes.push_back({0, kAssign, 0, kKeyword});
    }
    return f;
}
}  // namespace

void EnemyModel::Set(enemy::Var<enemy::VarType::I32> v, int32_t x)
{
    // Negative numbers keep their bit pattern, so -1 is stored as 0xFFFFFFFF. Setting the same
    // offset again replaces the earlier word.
    initWords[v.offset] = uint32_t(x);
}

void EnemyModel::Set(enemy::Var<enemy::VarType::F32> v, float x)
{
    initWords[v.offset] = Bits(x);
}

void EnemyModel::Set(enemy::Var<enemy::VarType::Vec> v, Vec3 x)
{
    // A vector takes three consecutive words, at the offset, 4 and 8 bytes behind it.
    for (uint32_t k = 0; k < 3; ++k) initWords[v.offset + 4 * k] = Bits(x[k]);
}

void EnemyModel::SetKey(enemy::Var<enemy::VarType::Obj> v, uint32_t key)
{
    initWords[v.offset] = key;
}

void EnemyModel::SetKey(enemy::Var<enemy::VarType::Net> v, uint32_t key)
{
    initWords[v.offset] = key;
}

void EnemyModel::Set(enemy::Arr<enemy::VarType::I32> a, int32_t i, int32_t x)
{
    // The index is not checked against the array's size, so it must lie inside it; a larger one
    // would name the words of whatever follows in the buffer.
    initWords[At(a.offset, i, 4)] = uint32_t(x);
}

void EnemyModel::Set(enemy::Arr<enemy::VarType::F32> a, int32_t i, float x)
{
    initWords[At(a.offset, i, 4)] = Bits(x);
}

void EnemyModel::SetKey(enemy::Arr<enemy::VarType::Obj> a, int32_t i, uint32_t key)
{
    initWords[At(a.offset, i, 4)] = key;
}

void EnemyModel::Set(enemy::Grid<enemy::VarType::I32> g, int32_t i, int32_t j, int32_t x)
{
    // Rows follow one another behind two dimension words. In a grid at offset 100 with an inner
    // size of 5, element (2, 3) is number 13 and lands at 100 + 8 + 52 = 160.
    initWords[g.offset + 8 + 4 * uint32_t(i * int32_t(g.inner) + j)] = uint32_t(x);
}

void EnemyModel::Set(enemy::Grid<enemy::VarType::F32> g, int32_t i, int32_t j, float x)
{
    initWords[g.offset + 8 + 4 * uint32_t(i * int32_t(g.inner) + j)] = Bits(x);
}

void EnemyModel::SetKey(enemy::Grid<enemy::VarType::Obj> g, int32_t i, int32_t j, uint32_t key)
{
    initWords[g.offset + 8 + 4 * uint32_t(i * int32_t(g.inner) + j)] = key;
}

void EnemyModel::SetKey(enemy::Words<enemy::VarType::Obj> w, int32_t i, uint32_t key)
{
    // A run of plain words has no dimension word in front, so element 0 is at the offset itself,
    // unlike in the array setters.
    initWords[w.offset + 4 * uint32_t(i)] = key;
}

void EnemyModel::Set(enemy::Words<enemy::VarType::I32> w, int32_t i, int32_t x)
{
    initWords[w.offset + 4 * uint32_t(i)] = uint32_t(x);
}

// Binds a procedure with real content to an event number, which must not be negative. The key goes
// into the event's slot and the assignments into the list that EnemyModelFiles writes out. A
// second call for the same event replaces the key in the slot, but the earlier procedure stays in
// the list and is still written.
void EnemyModel::OnEvent(int32_t event, uint32_t key, std::vector<EnemyAssign> assigns)
{
    // The table grows just far enough, and the slots skipped on the way get 0, the same value the
    // factories use for events without a procedure.
    if (eventProcs.size() <= size_t(event)) eventProcs.resize(size_t(event) + 1, 0);
    eventProcs[size_t(event)] = key;
    procedures.push_back({key, std::move(assigns)});
}

EnemyAssign Assign(enemy::Var<enemy::VarType::I32> v, int32_t x)
{
    return {v.offset, 0x21, uint32_t(x)};
}

EnemyAssign Assign(enemy::Var<enemy::VarType::F32> v, float x)
{
    return {v.offset, 0x22, Bits(x)};
}

// A vector is assigned as three floats at neighbouring offsets. It answers a list, which the
// caller can hand to OnEvent whole or join to other assignments.
std::vector<EnemyAssign> Assign(enemy::Var<enemy::VarType::Vec> v, Vec3 x)
{
    std::vector<EnemyAssign> out;
    for (uint32_t k = 0; k < 3; ++k) out.push_back({v.offset + 4 * k, 0x22, Bits(x[k])});
    return out;
}

// The assigned value comes from a function call when the procedure runs, not from a constant. The
// 0 only fills the word's place; Procedure does not look at it once a function is named.
EnemyAssign AssignAiTime(enemy::Var<enemy::VarType::F32> v)
{
    constexpr int16_t kTimeGet = 0x1bbd;
    return {v.offset, 0x22, 0, kTimeGet};
}

// Model of a soldier with three attacks. As in the other factories, the keys put in initTracks and
// eventProcs stand in functionKeys too: EnemyModelFiles writes a function file only for the keys
// listed there and for procedures added by OnEvent, so a key missing from the list would point at
// a file this code does not make.
EnemyModel SoldierModel()
{
    using namespace enemy::soldier;
    EnemyModel m;
    m.layout = EnemyLayout::Soldier;
    m.initTracks[0] = 0x32000875u;
    m.initTracks[1] = 0x320007cdu;
    // The table ends with the registration event, the only slot in use; all the others hold 0.
    m.eventProcs.assign(kSoldierRegistrationEvent + 1, 0);
    m.eventProcs[kSoldierRegistrationEvent] = 0x320007ccu;
    m.functionKeys = {0x320007bdu, 0x320007beu, 0x320007bfu, 0x320007c1u, 0x320007c2u, 0x320007c3u, 0x320007c4u,
                      0x320007c6u, 0x320007c9u, 0x320007d0u, 0x320007d1u, 0x320007d2u, 0x320007d3u, 0x320007d4u,
                      0x32000da7u, 0x320012aeu, 0x320012afu, 0x320012b3u, 0x320012b5u, 0x320017f4u, 0x320017f5u,
                      0x32001f76u, 0x3200319fu, 0x32001ab9u, 0x320007c0u, 0x320007cfu, 0x320007d5u, 0x320007d6u,
                      0x320007d8u, 0x320007d9u, 0x320007ceu, 0x320007cdu, 0x32000875u, 0x320007ccu, 0x32001293u,
                      0x320007cau, 0x320017b8u, 0x320007c8u, 0x3200582du, 0x32002799u, 0x32003477u};
    m.Set(i_LifeMax, 100);
    m.Set(i_ActorType, 1);
    // These must be set by hand, because a word left alone is written as 0 and not as -1.
    for (int32_t i = 0; i < 3; ++i) m.Set(ai_IdleActions, i, -1);
    const int32_t attacks[3] = {140, 141, 142};
    const float ranges[3] = {2.0f, 2.5f, 3.0f};
    // Attack actions and ranges are parallel arrays joined by index: action 140 goes with range
    // 2.0, 141 with 2.5 and 142 with 3.0. Adding an attack means extending both.
    for (int32_t i = 0; i < 3; ++i)
    {
        m.Set(ai_AttackActions, i, attacks[i]);
        m.Set(af_AttackRanges, i, ranges[i]);
    }
    m.Set(f_AnimMaxRatio, 1.5f);
    m.Set(f_SpeedRatio, 1.0f);
    m.Set(f_BlockBase, 50.0f);
    m.Set(i_CinematicAction, -1);
    m.Set(i_ResumeAction, -1);
    return m;
}

EnemyModel ActorManagerModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::ActorManager;
    // The position in the list is the event number, so the leading zeros matter: here only events
    // 4 and 5 have procedures. The other factories that write the list out in full count the same
    // way.
    m.eventProcs = {0, 0, 0, 0, 0x320003a9u, 0x320003a8u};
    m.functionKeys = {0x080003acu, 0x080003adu, 0x32000868u, 0x320003a8u, 0x320003a9u, 0x32002fa0u};
    m.Set(enemy::actors::i_FactoryKey, -1);
    return m;
}

// Model of the companion. Its event slots are filled one by one after the table has been sized to
// nine, so the order of the three lines is free, but a higher event number would need a larger
// table first.
EnemyModel CompanionModel()
{
    using namespace talwe;
    EnemyModel m;
    m.layout = EnemyLayout::Companion;
    m.initTracks[0] = 0x33000695u;
    m.eventProcs.assign(9, 0);
    m.eventProcs[5] = 0x33000689u;
    m.eventProcs[4] = 0x3300068bu;
    m.eventProcs[8] = 0x3300068au;
    m.functionKeys = {0x0a000557u, 0x33000689u, 0x3300068au, 0x3300068bu, 0x3300068cu, 0x0a000511u,
                      0x33000695u, 0x0a0004d9u, 0x0a0004e2u, 0x0a0004e9u, 0x0a000503u, 0x0a00050au,
                      0x3300074eu, 0x33000750u, 0x33000756u, 0x33000764u, 0x0a000546u, 0x6400052du,
                      0x3300096du, 0x33000979u, 0x640009d5u, 0x0a00051cu, 0x6400744bu};
    m.Set(i_Life, 5);
    m.Set(i_State, 1);
    m.Set(i_CurrentOrder, -1);
    m.Set(i_PathIndex, -1);
    m.Set(f_DamageTime, -1.0f);
    m.Set(f_RunFrequency, 15.0f);
    m.Set(f_ArrivalDistance, 0.5f);
    m.Set(i_VoiceBank, 1);
    m.Set(k_FactoryKey, -1);
    m.Set(b_CombatAllowed, 1);
    m.Set(b_EvasiveAllowed, 1);
    // The qualified name picks the talwe helper, whose result Set accepts. The At of this file
    // answers a bare byte offset instead.
    m.Set(talwe::At(ai_TransStartAction, 0), -1);
    m.Set(talwe::At(ai_TransEndAction, 0), -1);
    return m;
}

// A fight manager that holds only data: no procedure key is set here. Use RunFightManager on the
// result when its procedures should be present as well.
EnemyModel FightManagerModel()
{
    using namespace encounters::fight;
    EnemyModel m;
    m.layout = EnemyLayout::FightManager;
    m.Set(i_LayoutCapacity, 4);
    // Only the first element of the two parameter arrays gets a value; the others stay 0 although
    // the capacity is 4.
    m.Set(af_LayoutParamB, 0, 2.0f);
    m.Set(af_LayoutParamA, 0, 2.0f);
    m.SetKey(o_Self, kFightManagerKey);
    return m;
}

// Gives a fight manager model its procedures. It assigns the event table and the function list as
// a whole, so anything put there before is lost, including slots filled by OnEvent. Call it first
// and add events afterwards.
void RunFightManager(EnemyModel& m)
{
    constexpr uint32_t kStartLayouts = 0x08001e23u, kMessagePump = 0x08001e24u, kUpdate = 0x08001e25u,
                       kInit = 0x0800277eu, kRegisterRemoval = 0x0800277fu, kOnRemove = 0x32002fa5u,
                       kResync = 0x320116f4u;
    m.Set(encounters::fight::b_RunUpdateAtStart, 1);
    m.eventProcs = {0, 0, 0, 0, kRegisterRemoval, kInit};
    // Tracks 1 and 2 are used and track 0 is left as it was.
    m.initTracks[1] = kMessagePump;
    m.initTracks[2] = kStartLayouts;
    m.functionKeys = {kStartLayouts, kMessagePump, kUpdate, kInit, kRegisterRemoval, kOnRemove, kResync};
}

// The model names one procedure, in init track 0, and no event. The other two keys are only
// listed, so that their function files exist.
EnemyModel IoManagerModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::IoManager;
    m.initTracks[0] = 0x330009e5u;
    m.functionKeys = {0x330009e5u, 0xb6002476u, 0x32002f9au};
    return m;
}

// Only the effect number needs a start value, since its idle value here is -1 and not 0.
EnemyModel VcrManagerModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::VcrManager;
    m.initTracks[0] = 0x0a000410u;
    m.functionKeys = {0x3200582fu, 0x0a00040du, 0x0a000410u, 0x3200e5f6u, 0x24020a2au};
    m.Set(encounters::vcr::mi_EffectId, -1);
    return m;
}

EnemyModel SectorManagerModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::SectorManager;
    // Event 4 has the higher key and event 5 the lower one. Several factories share this order, so
    // do not sort the two.
    m.eventProcs = {0, 0, 0, 0, 0x08002828u, 0x08002827u};
    m.initTracks[1] = 0x080003d0u;
    m.functionKeys = {0x080003cdu, 0x080003d0u, 0x080003d1u, 0x08002827u, 0x08002828u, 0x32002f98u};
    // Left out, this flag would be written as 0.
    m.Set(encounters::sectormanager::b_Enabled, 1);
    return m;
}

EnemyModel SectorModel()
{
    using namespace encounters::sectors;
    EnemyModel m;
    m.layout = EnemyLayout::Sector;
    m.eventProcs = {0, 0, 0, 0, 0x08002824u, 0x08002823u};
    // The sector starts its procedure on track 2, whereas the sector manager above uses track 1.
    // The tracks are copied by position into the variables file, so the index is part of the
    // content.
    m.initTracks[2] = 0x6400782bu;
    m.functionKeys = {0x080003ebu, 0x080003f6u, 0x080003f7u, 0x6400782bu,
                      0x08002823u, 0x08002824u, 0x32000f9cu, 0x32041f0fu};
    // The sector begins without an owner or a number of its own: both are -1, and a test that
    // needs a particular sector sets them on the returned model.
    m.Set(k_OwnerKey, -1);
    m.Set(i_SectorId, -1);
    return m;
}

EnemyModel ActorGroupModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::ActorGroup;
    m.eventProcs = {0, 0, 0, 0, 0x6c000168u, 0x6c000169u};
    m.initTracks[0] = 0x6c00017au;
    m.functionKeys = {0x6c000168u, 0x6c000169u, 0x6c000171u, 0x6c000172u, 0x6c00017au, 0x03089b38u};
    // Room for ten actors, of whom one is asked for; both would be 0 if they were not set, as
    // would the rest of the group's variables.
    m.Set(encounters::groups::i_Capacity, 10);
    m.Set(encounters::groups::i_RecruitQuota, 1);
    return m;
}

// A lever that turns up to 90 and has messages on. The keys are -1 until a caller replaces them,
// which works because a later Set on the same variable overwrites the word stored here.
EnemyModel RotatingLeverModel()
{
    using namespace encounters::lever;
    EnemyModel m;
    m.layout = EnemyLayout::RotatingLever;
    m.eventProcs = {0, 0, 0, 0, 0x0a000697u, 0x0a00068fu};
    m.initTracks[0] = 0x0a000694u;
    m.functionKeys = {0x0a00068fu, 0x0a000694u, 0x0a000697u, 0x0a000698u, 0x33000b5bu, 0x70005db1u};
    m.Set(mf_MaxAngle, 90.0f);
    m.Set(mb_SendMessages, 1);
    m.Set(mi_Key, -1);
    m.Set(mi_TurnEndKey, -1);
    m.Set(mk_owner, -1);
    m.Set(mf_DeltaRatio, 1.0f);
    return m;
}

EnemyModel DoorModel()
{
    using namespace encounters::door;
    EnemyModel m;
    m.layout = EnemyLayout::Door;
    m.eventProcs = {0, 0, 0, 0, 0x3200e619u, 0x3200e618u};
    m.functionKeys = {0x080013d8u, 0x080013dau, 0x3200115eu, 0x7b000a07u, 0x3200e618u, 0x3200e619u, 0x32040aa2u};
    // The offset becomes three words, with 2.2 in the third and zeros in the first two.
    m.Set(mv_WorldOffset, {0.0f, 0.0f, 2.2f});
    m.Set(mf_OpenTime, 1.0f);
    m.Set(mf_CloseTime, 1.0f);
    m.Set(mf_WaitTime, 2.0f);
    m.Set(mi_Key, -1);
    m.Set(mk_owner, -1);
    // All six handles start at -1. A handle added to the door's variables belongs in this list
    // too, or it would start at 0.
    for (auto h : {mh_Closing, mh_Shut, mh_MovingClose, mh_Open, mh_MovingOpen, mh_Start}) m.Set(h, -1);
    return m;
}

EnemyModel RotatingFollowerModel()
{
    using namespace encounters::follower;
    EnemyModel m;
    m.layout = EnemyLayout::RotatingFollower;
    // One procedure, at event 5; the five zeros keep it there, while track 0 has a procedure of
    // its own.
    m.eventProcs = {0, 0, 0, 0, 0, 0x330009f1u};
    m.initTracks[0] = 0x330009ecu;
    m.functionKeys = {0x330009ecu, 0x330009f1u, 0x330009f2u};
    // A ratio of 1 has to be stated: an unset word would make it 0.
    m.Set(mf_Ratio, 1.0f);
    m.Set(mk_owner, -1);
    return m;
}

EnemyModel PressurePlateModel()
{
    using namespace encounters::plate;
    EnemyModel m;
    m.layout = EnemyLayout::PressurePlate;
    m.functionKeys = {0x08001388u, 0x08001389u, 0x640006e1u, 0x080013cdu, 0x320476d0u};
    // The plate names a procedure on track 2 and none for events; its remaining function keys are
    // there only to have files.
    m.initTracks[2] = 0x08001389u;
    m.Set(mb_Active, 1);
    m.Set(mf_TravelTime, 0.5f);
    m.Set(mi_Key, -1);
    m.Set(mi_RaiseKey, -1);
    m.Set(mk_owner, -1);
    return m;
}

// Same shape as the pressure plate: a procedure on track 2 and no events. Only the two keys differ
// from 0 at the start.
EnemyModel HangTriggerModel()
{
    using namespace encounters::hang;
    EnemyModel m;
    m.layout = EnemyLayout::HangTrigger;
    m.functionKeys = {0x080015a8u, 0x080015a9u, 0x080015aau, 0x3200115cu};
    m.initTracks[2] = 0x080015a9u;
    m.Set(mi_Key, -1);
    m.Set(mk_owner, -1);
    return m;
}

EnemyModel TrapezeTriggerModel()
{
    using namespace encounters::trapeze;
    EnemyModel m;
    m.layout = EnemyLayout::TrapezeTrigger;
    m.functionKeys = {0x3200256du, 0x3200256eu, 0x3200256fu, 0x32002570u};
    m.initTracks[0] = 0x3200256du;
    m.Set(mf_DropDepth, 0.3f);
    m.Set(mi_MaxUses, 1);
    // Fills the six notice keys with -1. The setter does not check the bound, so it has to agree
    // with the size of the array.
    for (int32_t n = 0; n < 6; ++n) m.Set(mak_NoticeKey, n, -1);
    m.Set(mk_owner, -1);
    return m;
}

EnemyModel PullHandleModel()
{
    using namespace encounters::handle;
    EnemyModel m;
    m.layout = EnemyLayout::PullHandle;
    m.eventProcs = {0, 0, 0, 0, 0, 0x3201685cu};
    m.initTracks[0] = 0x3201685du;
    m.functionKeys = {0x08001410u, 0x08001412u, 0x32001169u, 0x3201685cu, 0x3201685du};
    m.Set(mf_MaxDistance, 1.0f);
    m.Set(mf_ReturnTime, 1.0f);
    m.Set(mk_NoticeKey, -1);
    // This handle starts at -2, unlike the notice and owner keys, which start at -1. Keep the two
    // values apart when adding start values.
    m.Set(mi_LoopHandle, -2);
    m.Set(mk_owner, -1);
    return m;
}

EnemyModel CompanionLeverModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::CompanionLever;
    // Six zeros stand before the key, so it belongs to event 6, not to event 5 as in the pull
    // handle above.
    m.eventProcs = {0, 0, 0, 0, 0, 0, 0x3200288cu};
    m.initTracks[1] = 0x0a0004feu;
    m.functionKeys = {0x3200288cu, 0x0a0004feu};
    m.Set(encounters::companionlever::mk_NoticeKey, -1);
    return m;
}

// A gate with procedures at event 5 and on track 0. The notice key and the owner are both -1 until
// the caller sets them.
EnemyModel TeleportGateModel()
{
    using namespace encounters::gate;
    EnemyModel m;
    m.layout = EnemyLayout::TeleportGate;
    m.eventProcs = {0, 0, 0, 0, 0, 0x320028dau};
    m.initTracks[0] = 0x320028dbu;
    m.functionKeys = {0x320028d9u, 0x320028dau, 0x320028dbu, 0x320028deu};
    m.Set(mk_NoticeKey, -1);
    m.Set(mk_owner, -1);
    return m;
}

EnemyModel SpawnerModel()
{
    using namespace encounters::spawners;
    EnemyModel m;
    m.layout = EnemyLayout::Spawner;
    m.eventProcs = {0, 0, 0, 0, 0x32000851u, 0x32000850u};
    m.functionKeys = {0x32000850u, 0x32000851u, 0x01000034u, 0x32000853u, 0x32000859u, 0x320389f5u};
    // The spawner starts with -1 for its key and both notices, and allows one living actor at a
    // time. Tests that want a larger group raise i_MaxAlive on the result.
    m.Set(k_SpawnerKey, -1);
    m.Set(i_MaxAlive, 1);
    m.Set(i_ClearedNotice, -1);
    m.Set(i_TwoThirdsNotice, -1);
    return m;
}

// Built like the spawner, with procedures at events 4 and 5 and no init track set. The flag at the
// end makes this model one that wants spawners; clear it for one that does not.
EnemyModel VisionModel()
{
    using namespace encounters::vision;
    EnemyModel m;
    m.layout = EnemyLayout::Vision;
    m.eventProcs = {0, 0, 0, 0, 0x32002672u, 0x32002671u};
    m.functionKeys = {0x32002670u, 0x32002671u, 0x32002672u, 0x32002673u, 0x32050167u, 0x320029cbu};
    m.Set(k_OwnerKey, -1);
    m.Set(i_EndNotice, -1);
    m.Set(i_ArrivalNotice, -1);
    m.Set(b_NeedsSpawners, 1);
    return m;
}

// A projectile with damage 10 and range 100. Both are floats and pass through Bits, so the file
// holds their bit patterns; the procedures hang on events 4 and 5.
EnemyModel ProjectileModel()
{
    using namespace enemy::projectile;
    EnemyModel m;
    m.layout = EnemyLayout::Projectile;
    m.eventProcs = {0, 0, 0, 0, 0x32000f91u, 0x32000f90u};
    m.functionKeys = {0x32000f90u, 0x32000f91u, 0x32000f92u, 0x32000f93u, 0x32000f94u,
                      0x32000f95u, 0x32000f96u, 0x32000f97u, 0x32001fb7u, 0x3200347au};
    m.Set(f_Damage, 10.0f);
    m.Set(f_MaxRange, 100.0f);
    return m;
}

// Model of the bird, with the longest function list after the soldier's. Only the track and event
// keys are referred to from the variables file; the others are listed so that the model has an
// entry and a file for each.
EnemyModel BirdModel()
{
    using namespace enemy::bird;
    EnemyModel m;
    m.layout = EnemyLayout::Bird;
    m.eventProcs = {0, 0, 0, 0, 0x33000906u, 0x33000905u};
    m.initTracks[0] = 0x0a0005a8u;
    m.functionKeys = {0x33000905u, 0x33000906u, 0x3300090au, 0x0a0005a3u, 0x0a0005a4u, 0x0a0005a8u, 0x0a0005aeu,
                      0x0a0005b7u, 0x0a0005b9u, 0x3300091cu, 0x3300091eu, 0x3300092au, 0x0a000652u, 0x6c000226u,
                      0x330051d1u, 0x6c000184u, 0x6c000186u, 0x6c000196u, 0x6c0001b3u, 0x6c0001b6u, 0x6c0001b8u,
                      0x6c0001beu, 0x6c0001c1u, 0x6c0001c7u, 0x6c0001cdu, 0x6c000220u, 0x6c0002ccu, 0x6c00031eu,
                      0x6c000320u, 0x6c000351u, 0x6c000353u, 0x6c000355u, 0x6c00038cu};
    // Minimum and maximum form a pair here, 2 to 8. The path speed has only its minimum set, so
    // the other path values stay 0.
    m.Set(f_AttackSpeedMin, 2.0f);
    m.Set(f_AttackSpeedMax, 8.0f);
    m.Set(f_BrakeDistance, 4.0f);
    m.Set(f_PathSpeedMin, 2.0f);
    m.Set(f_GroundTime, 3.0f);
    m.Set(f_Damage, 10.0f);
    // A factor of 1 has to be written explicitly, because an unset one would be 0.
    m.Set(f_TimeFactor, 1.0f);
    return m;
}

// No start value is set, so all element words of this layout are written as 0.
EnemyModel SplitCopyModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::SplitCopy;
    m.eventProcs = {0, 0, 0, 0, 0, 0x3200180cu};
    m.functionKeys = {0x70005da8u, 0x3200180bu, 0x3200180cu, 0x3200180du, 0x32001f83u, 0x32001812u};
    return m;
}

EnemyModel GriffinModel()
{
    using namespace enemy::griffin;
    EnemyModel m;
    m.layout = EnemyLayout::Griffin;
    m.eventProcs = {0, 0, 0, 0, 0, 0x33000e0eu};
    m.initTracks[0] = 0x0a00078fu;
    m.functionKeys = {0x33000e0eu, 0x33000e18u, 0x0a00078fu, 0x33001170u, 0x33001176u, 0x330011e3u};
    // A unit vector along the second axis, stored as the words 0, 0x3F800000 and 0. Unset, it
    // would have no direction.
    m.Set(v_RestSight, Vec3{0, 1, 0});
    return m;
}

EnemyModel GriffinStationModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::GriffinStation;
    // The list has five elements, so the key is at event 4, while the griffin itself has its
    // procedure at event 5.
    m.eventProcs = {0, 0, 0, 0, 0x330011afu};
    m.functionKeys = {0x330011afu};
    return m;
}

EnemyModel FlockManagerModel()
{
    using namespace enemy::flock;
    EnemyModel m;
    m.layout = EnemyLayout::Flock;
    m.initTracks[1] = 0x0a000668u;
    m.eventProcs = {0, 0, 0, 0, 0, 0x0a00060eu};
    m.functionKeys = {0x0a00060eu, 0x0a00061cu, 0x0a000668u, 0x33000ac1u, 0x33000abcu};
    // Index 0 would name the first member, so the flock starts at -1 instead. The total is 6.
    m.Set(i_LeaderIndex, -1);
    m.Set(i_Total, 6);
    m.Set(f_WakeDistance, 5.0f);
    return m;
}

// Model of a single bat. Its speeds come in pairs, one for flight, one for a leader and one for
// the swarm, and each minimum is below its maximum; keep that order when tuning them.
EnemyModel BatModel()
{
    using namespace enemy::bat;
    EnemyModel m;
    m.layout = EnemyLayout::Bat;
    m.initTracks[0] = 0x6c000099u;
    m.eventProcs = {0, 0, 0, 0, 0, 0x6c0000a6u};
    m.functionKeys = {0x6c000098u, 0x6c000099u, 0x6c00009au, 0x6c00009bu, 0x6c00009cu, 0x6c00009du, 0x6c00009eu,
                      0x6c00009fu, 0x6c0000a0u, 0x6c0000a1u, 0x6c0000a2u, 0x6c0000a3u, 0x6c0000a5u, 0x6c0000a6u,
                      0x6c0000a7u};
    m.Set(f_LifeMax, 10.0f);
    m.Set(f_Damage, 5.0f);
    m.Set(f_TimeFactor, 1.0f);
    m.Set(f_FlightSpeedMin, 0.5f);
    m.Set(f_FlightSpeedMax, 2.0f);
    // The steering speed has no minimum set here, so that one remains 0 if the layout has it.
    m.Set(f_SteerSpeedMax, 7.0f);
    m.Set(f_BrakeDistance, 2.0f);
    m.Set(f_LeaderSpeedMin, 1.0f);
    m.Set(f_LeaderSpeedMax, 3.0f);
    m.Set(f_SwarmSpeedMin, 2.0f);
    m.Set(f_SwarmSpeedMax, 6.0f);
    m.Set(f_SeparationRadius, 1.0f);
    return m;
}

EnemyModel SwarmManagerModel()
{
    using namespace enemy::swarm;
    EnemyModel m;
    m.layout = EnemyLayout::Swarm;
    m.initTracks[0] = 0x33000d6cu;
    m.eventProcs = {0, 0, 0, 0, 0, 0x33000d6du};
    m.functionKeys = {0x33000d6cu, 0x33000d6du, 0x33000d74u, 0x33000d77u, 0x33000d78u, 0x33000d89u, 0x330057fbu};
    // The total and the most at once are equal, so the second does not hold any of the twelve
    // back. Lower it on the returned model to get waves.
    m.Set(i_Total, 12);
    m.Set(i_MaxAtOnce, 12);
    m.Set(f_TriggerDistance, 5.0f);
    m.Set(f_SteerFactor, 0.98f);
    m.Set(f_SteerSpeedMin, 1.0f);
    m.Set(f_SteerSpeedMax, 8.0f);
    m.Set(f_ArrivalDistance, 2.0f);
    m.Set(i_FactoryKey, -1);
    return m;
}

// Only procedures are given, one on track 0 and one at event 5. The columns start from zeroed
// values.
EnemyModel ColumnManagerModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::Columns;
    m.initTracks[0] = 0x0a000722u;
    m.eventProcs = {0, 0, 0, 0, 0, 0x0a00071eu};
    m.functionKeys = {0x0a00071eu, 0x0a000722u};
    return m;
}

EnemyModel KomodoModel()
{
    using namespace enemy::komodo;
    EnemyModel m;
    m.layout = EnemyLayout::Komodo;
    m.initTracks[0] = 0x0a0006b2u;
    m.eventProcs = {0, 0, 0, 0, 0, 0x33000a8au};
    m.functionKeys = {0x33000a8au, 0x0a0006b2u, 0x0a0006b3u, 0x0a000709u, 0x0a0006afu, 0x0a0006bcu, 0x0a0006f9u,
                      0x0a0006c4u, 0x0a00076du, 0x0a000773u, 0x0a0006c5u, 0x0a0006c6u, 0x0a00073au};
    m.Set(f_Life, 30.0f);
    m.Set(f_Damage, 10.0f);
    // The sign is set to 1 because a zero would be neither direction.
    m.Set(i_ClimbSign, 1);
    return m;
}

// The only factory besides RunFightManager that fills two of the later init tracks, 1 and 2, and
// it has procedures at events 4 and 5 as well. All four keys appear in the function list.
EnemyModel ProximityOpenerModel()
{
    using namespace enemy::opener;
    EnemyModel m;
    m.layout = EnemyLayout::Opener;
    m.initTracks[1] = 0x70001ae9u;
    m.initTracks[2] = 0x70001af7u;
    m.eventProcs = {0, 0, 0, 0, 0x70001b04u, 0x70001af3u};
    m.functionKeys = {0x70001ae9u, 0x70001af3u, 0x70001b04u, 0x70001af7u, 0x70001aefu, 0x70001af8u,
                      0x70001af0u, 0x70001af1u, 0x70001af9u, 0x70001b02u, 0x70001af2u};
    m.Set(f_HitDelay, 0.5f);
    m.Set(f_StunnedDuration, 2.0f);
    m.Set(f_OpenDuration, 3.0f);
    return m;
}

EnemyModel OrderRelayModel()
{
    using namespace enemy::relay;
    EnemyModel m;
    m.layout = EnemyLayout::Relay;
    m.initTracks[1] = 0x0a000552u;
    m.eventProcs = {0, 0, 0, 0, 0, 0x0a000555u};
    m.functionKeys = {0x0a000552u, 0x0a000554u, 0x0a000555u};
    // The limit is -1, while 0 is what the word would hold if nobody set it.
    m.Set(i_Limit, -1);
    return m;
}

EnemyModel HeldObjectModel()
{
    EnemyModel m;
    // Plain has no variable table: the variables file gets a single 4-byte filler named pad_0. A
    // model needs at least this to have a variables file to list.
    m.layout = EnemyLayout::Plain;
    m.functionKeys = {0x64008ca4u, 0x64008ca5u};
    return m;
}

// The same plain layout as the held object; just the two function keys tell them apart.
EnemyModel FightListObjectModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::Plain;
    m.functionKeys = {0x64000504u, 0x64000505u};
    return m;
}

EnemyModel LinkFlyerModel()
{
    using namespace enemy::flyer;
    EnemyModel m;
    m.layout = EnemyLayout::Flyer;
    m.initTracks[0] = 0x6c000303u;
    m.eventProcs = {0, 0, 0, 0, 0, 0x6c000305u};
    m.functionKeys = {0x6c000303u, 0x6c000305u, 0x6c000306u};
    // Time factor 1 and speeds from 2 to 8, all floats that would otherwise be 0.
    m.Set(f_TimeFactor, 1.0f);
    m.Set(f_MinSpeed, 2.0f);
    m.Set(f_MaxSpeed, 8.0f);
    return m;
}

EnemyModel PathConvoyModel()
{
    using namespace enemy::convoy;
    EnemyModel m;
    m.layout = EnemyLayout::Convoy;
    m.eventProcs = {0, 0, 0, 0, 0x010000a2u, 0x010000a1u};
    m.functionKeys = {0x010000a1u, 0x010000a2u, 0x010000a3u, 0x010000a4u, 0x320029c1u, 0x32002ee0u};
    // Low and high values are stored in pairs, with the low one never above the high one. The A
    // speeds, 4 to 6, lie above the B speeds, 1 to 2, so the two phases can be told apart in a
    // test.
    m.Set(f_SpeedALow, 4.0f);
    m.Set(f_SpeedAHigh, 6.0f);
    m.Set(f_SpeedBLow, 1.0f);
    m.Set(f_SpeedBHigh, 2.0f);
    m.Set(f_TimeALow, 2.0f);
    m.Set(f_TimeAHigh, 3.0f);
    m.Set(f_TimeBLow, 2.0f);
    m.Set(f_TimeBHigh, 3.0f);
    m.Set(f_AccelLow, 1.0f);
    m.Set(f_AccelHigh, 2.0f);
    m.Set(f_BrakeLow, 1.0f);
    m.Set(f_BrakeHigh, 2.0f);
    return m;
}

EnemyModel MenusModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::Menus;
    // Neither tracks nor events refer to these functions; the model just lists them beside its
    // variables.
    m.functionKeys = {0x0b01d628u, 0x0b01d62au, 0x0b01d62cu};
    return m;
}

EnemyModel BossCopyModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::BossCopy;
    // Events 4, 5 and 6 have procedures. This list is one longer than that of most factories, and
    // the key at its end belongs to event 6.
    m.eventProcs = {0, 0, 0, 0, 0x7000045bu, 0x7000045au, 0x7000045cu};
    m.functionKeys = {0x70000457u, 0x7000045au, 0x7000045bu, 0x7000045cu, 0x7000045du, 0x7000045eu, 0x7000045fu,
                      0x70000460u, 0x70000461u, 0x70000462u, 0x70000463u, 0x70000464u, 0x70000465u, 0x70000466u,
                      0x7000046cu, 0x7000046eu, 0x70000486u, 0x7000048au, 0x70000531u, 0x700005b8u, 0x700006b0u,
                      0x70001376u, 0x70001379u, 0x7000137au, 0x700013aeu};
    // A start life of 40 and a set active flag; everything else of the boss starts at 0.
    m.Set(enemy::bosscopy::i_StartLife, 40);
    m.Set(enemy::bosscopy::b_StartActive, 1);
    return m;
}

// The smallest function list together with the griffin station: one key, which no track or event
// uses.
EnemyModel CombatManagerModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::CombatManager;
    m.functionKeys = {0x7000137cu};
    return m;
}

// The villain gets functions but no start values, tracks or events, so callers add what a test
// needs with the setters and OnEvent.
EnemyModel VillainModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::Villain;
    m.functionKeys = {0x6c0000cdu, 0x6c0000ceu, 0x6c00010du, 0x700013e0u, 0x6c0000ddu, 0x6c000104u,
                      0x6c000107u, 0x7000138du, 0x7000138eu, 0x7000138fu, 0x70001390u, 0x70001391u,
                      0x70001392u, 0x70001394u, 0x700013f1u};
    return m;
}

// Gives the size of a layout's variable buffer, which EnemyVariables needs to fill the space
// behind the last row. The cases must agree with Rows: a size smaller than the table's end adds no
// filler and does not shorten the table. Layouts not named get the soldier's size.
uint32_t EnemyLayoutBytes(EnemyLayout layout)
{
    switch (layout)
    {
    case EnemyLayout::ActorManager: return enemy::actors::kBufferSize;
    case EnemyLayout::FightManager: return encounters::fight::kBufferSize;
    case EnemyLayout::Projectile: return enemy::projectile::kBufferSize;
    case EnemyLayout::Bird: return enemy::bird::kBufferSize;
    case EnemyLayout::SplitCopy: return enemy::splitcopy::kBufferSize;
    case EnemyLayout::Griffin: return enemy::griffin::kBufferSize;
    case EnemyLayout::GriffinStation: return enemy::griffinstation::kBufferSize;
    case EnemyLayout::Companion: return talwe::kBufferSize;
    case EnemyLayout::Flock: return enemy::flock::kBufferSize;
    case EnemyLayout::Bat: return enemy::bat::kBufferSize;
    case EnemyLayout::Swarm: return enemy::swarm::kBufferSize;
    case EnemyLayout::Columns: return enemy::columns::kBufferSize;
    case EnemyLayout::Komodo: return enemy::komodo::kBufferSize;
    case EnemyLayout::Opener: return enemy::opener::kBufferSize;
    case EnemyLayout::Relay: return enemy::relay::kBufferSize;
    case EnemyLayout::Flyer: return enemy::flyer::kBufferSize;
    case EnemyLayout::Convoy: return enemy::convoy::kBufferSize;
    case EnemyLayout::Menus: return enemy::menus::kBufferSize;
    // One word, the smallest buffer that still yields a variable.
    case EnemyLayout::Plain: return 4;
    case EnemyLayout::BossCopy: return enemy::bosscopy::kBufferSize;
    case EnemyLayout::CombatManager: return enemy::bosscopy::manager::kBufferSize;
    case EnemyLayout::Villain: return enemy::villain::kBufferSize;
    case EnemyLayout::IoManager: return objects::io::kBufferSize;
    case EnemyLayout::VcrManager: return encounters::vcr::kBufferSize;
    case EnemyLayout::SectorManager: return encounters::sectormanager::kBufferSize;
    case EnemyLayout::Sector: return encounters::sectors::kBufferSize;
    case EnemyLayout::ActorGroup: return encounters::groups::kBufferSize;
    case EnemyLayout::SwingPole: return objects::pole::kBufferSize;
    case EnemyLayout::Breakable: return objects::breakable::kBufferSize;
    case EnemyLayout::Trap: return objects::trap::kBufferSize;
    case EnemyLayout::CollapsingFloor: return objects::floor::kBufferSize;
    case EnemyLayout::Box: return objects::box::kBufferSize;
    case EnemyLayout::RotatingLever: return encounters::lever::kBufferSize;
    case EnemyLayout::Door: return encounters::door::kBufferSize;
    case EnemyLayout::RotatingFollower: return encounters::follower::kBufferSize;
    case EnemyLayout::PressurePlate: return encounters::plate::kBufferSize;
    case EnemyLayout::HangTrigger: return encounters::hang::kBufferSize;
    case EnemyLayout::TrapezeTrigger: return encounters::trapeze::kBufferSize;
    case EnemyLayout::PullHandle: return encounters::handle::kBufferSize;
    case EnemyLayout::CompanionLever: return encounters::companionlever::kBufferSize;
    case EnemyLayout::TeleportGate: return encounters::gate::kBufferSize;
    case EnemyLayout::Spawner: return encounters::spawners::kBufferSize;
    case EnemyLayout::Vision: return encounters::vision::kBufferSize;
    case EnemyLayout::PowerReservoir: return objects::reservoir::kBufferSize;
    case EnemyLayout::InputGate: return objects::inputgate::kBufferSize;
    case EnemyLayout::BreakableBarrier: return objects::barrier::kBufferSize;
    case EnemyLayout::EventTrackTrigger: return objects::tracktrigger::kBufferSize;
    case EnemyLayout::DamageZone: return objects::damagezone::kBufferSize;
    case EnemyLayout::ThreeHitBreakable: return objects::threehit::kBufferSize;
    case EnemyLayout::ScreenFlash: return encounters::flash::kBufferSize;
    case EnemyLayout::FrameCounters: return encounters::counters::kBufferSize;
    case EnemyLayout::PingPongMover: return encounters::pingpong::kBufferSize;
    case EnemyLayout::SoldierWatch: return encounters::watch::kBufferSize;
    case EnemyLayout::WeaponGrant: return encounters::weapongrant::kBufferSize;
    case EnemyLayout::BurstFlash: return encounters::burst::kBufferSize;
    case EnemyLayout::ShockRings: return encounters::rings::kBufferSize;
    case EnemyLayout::Mover: return objects::mover::kBufferSize;
    case EnemyLayout::EventSequence: return objects::sequence::kBufferSize;
    case EnemyLayout::CombatPost: return encounters::post::kBufferSize;
    case EnemyLayout::VolleyLauncher: return objects::volley::kBufferSize;
    case EnemyLayout::ActorLauncher: return objects::actorlauncher::kBufferSize;
    case EnemyLayout::ViewPool: return objects::viewpool::kBufferSize;
    case EnemyLayout::ProximityGlow: return objects::glow::kBufferSize;
    case EnemyLayout::CurvePreview: return objects::curve::kBufferSize;
    case EnemyLayout::TiltingPost: return objects::post::kBufferSize;
    case EnemyLayout::MotionSound: return objects::motionsound::kBufferSize;
    case EnemyLayout::GlowFade: return objects::glowfade::kBufferSize;
    case EnemyLayout::PoseFollower: return objects::posefollow::kBufferSize;
    case EnemyLayout::MessageRelay: return objects::relay::kBufferSize;
    case EnemyLayout::HoverFollower: return objects::hover::kBufferSize;
    case EnemyLayout::ChanceSet: return objects::chance::kBufferSize;
    case EnemyLayout::PairedAnimator: return objects::paired::kBufferSize;
    case EnemyLayout::WorldPortal: return objects::portal::kBufferSize;
    case EnemyLayout::MovieTrigger: return objects::movie::kBufferSize;
    case EnemyLayout::ParticleBurst: return objects::particleburst::kBufferSize;
    case EnemyLayout::EffectCycle: return objects::effectcycle::kBufferSize;
    case EnemyLayout::RailRider: return objects::railrider::kBufferSize;
    case EnemyLayout::RisingPlatform: return objects::risingplatform::kBufferSize;
    default: return enemy::soldier::kBufferSize;
    }
}

// Turns a model into the declaration of its variables, in buffer order and without gaps. It relies
// on the table's rows being sorted by offset. With rows at 0 to 4 and 12 to 16 and a buffer of 20
// bytes, it answers the first row, pad_4 with two words, the second row and pad_16 with one word.
AiVars EnemyVariables(const EnemyModel& model)
{
    AiVars vars;
    uint32_t at = 0;
    for (const enemy::VarRow& row : Rows(model.layout))
    {
        if (row.offset > at) vars.variables.push_back(Filler(at, row.offset - at, model));
        vars.variables.push_back(Variable(row, model));
        // The next gap is measured from the end of this row, with its dimension words and elements
        // counted in by RowEnd.
        at = enemy::RowEnd(row);
    }
    const uint32_t end = EnemyLayoutBytes(model.layout);
    if (end > at) vars.variables.push_back(Filler(at, end - at, model));
    // All five tracks are copied, used or not, so their positions survive.
    std::copy(model.initTracks, model.initTracks + 5, vars.initTracks);
    // An empty table means that the model has no events at all, which differs from a table full of
    // zeros.
    vars.events = !model.eventProcs.empty();
    vars.eventProcs = model.eventProcs;
    return vars;
}

// Produces the files of one model as pairs of key and bytes. The model file lists the variables
// first and then the functions, while the returned files start with the functions and end with the
// model and its variables. Callers that look for a file should go by key and not by position.
std::vector<std::pair<uint32_t, std::string>> EnemyModelFiles(const EnemyModel& model, uint32_t modelKey,
                                                              uint32_t varsKey, const AiWriter& writer)
{
    std::vector<AiModelEntry> entries{{varsKey, ".ova"}};
    std::vector<std::pair<uint32_t, std::string>> files;
    for (uint32_t key : model.functionKeys)
    {
        entries.push_back({key, ".ofc"});
        // These functions have no nodes. They are there so that the keys used by the model lead to
        // a file.
        files.push_back({key, writer.Function(AiFunction{})});
    }
    for (const EnemyProcedure& p : model.procedures)
    {
        // Procedures bring their own keys. One that also stands in functionKeys would be listed
        // and written twice, once empty, so OnEvent should get a key that is not in that list.
        entries.push_back({p.key, ".ofc"});
        files.push_back({p.key, writer.Function(Procedure(p))});
    }
    files.push_back({modelKey, writer.Model(entries)});
    files.push_back({varsKey, writer.Vars(EnemyVariables(model))});
    return files;
}

// Describes the enemy's actions as those of a hero and lets the hero writer make the files, so
// both kinds of kit share one format. Only the fields copied here reach the kit; the rest keep the
// hero writer's defaults.
std::vector<std::pair<uint32_t, std::string>> EnemyActionKitFiles(uint32_t kitKey,
                                                                  const std::vector<EnemyAction>& actions)
{
    HeroModel kit;
    kit.kitKey = kitKey;
    kit.freeRoot = true;
    // A new HeroModel may bring actions of its own, and the kit must hold only those passed in.
    kit.actions.clear();
    for (const EnemyAction& a : actions)
    {
        HeroAction h{a.number, a.frames};
        h.loops = a.loops;
        h.nextKey = a.nextKey;
        h.nextKey2 = a.nextKey2;
        h.mode = a.mode;
        h.code = a.code;
        h.codeFrame = a.codeFrame;
        h.lateCode = a.lateCode;
        h.lateCodeFrame = a.lateCodeFrame;
        h.flags = a.flags;
        h.rootTravel = a.rootTravel;
        // Each further item has just a frame count here; its second value is always 0.
        for (uint16_t frames : a.moreItems) h.moreItems.push_back({frames, 0});
        kit.actions.push_back(h);
    }
    return HeroActionKitFiles(kit);
}

// Makes a zone descriptor and the zone set that refers to it by key. There is always an actor
// zone, which carries the tag, and with body set a colliding zone in front of it.
std::vector<std::pair<uint32_t, std::string>> ActorZoneFiles(uint32_t descriptorKey, uint32_t setKey, bool body,
                                                             uint8_t tag)
{
    constexpr uint8_t kCollides = 0x01, kQueries = 0x04, kSphere = 2;
    const ZoneEntry actor{kQueries, kSphere, 0, tag, "actor", {0, 0, 1.0f, 0.5f}};
    const ZoneEntry bodyZone{kCollides | kQueries, kSphere, 0, 0, "body", {0, 0, 0.5f, 0.5f}};
    ZoneDescriptorFile d;
    // 0xFF marks the slots without a zone, so the table must be filled before the used slots are
    // written.
    d.indexTable.fill(0xFF);
    ZoneSetFile z;
    z.descriptorKey = descriptorKey;
    if (body)
    {
        // The index is taken before the zone is added, when the list's size equals the place the
        // zone will get.
        d.indexTable[0] = uint8_t(d.zones.size());
        d.zones.push_back(bodyZone);
    }
    // The slot is fixed at 2 but the index in it varies: 1 behind a body zone, 0 without one.
    d.indexTable[2] = uint8_t(d.zones.size());
    d.zones.push_back(actor);
    for (size_t i = 0; i < d.zones.size(); ++i)
    {
        z.indices.push_back(uint8_t(i));
        // The shift binds before the or, so each zone sets its own bit: two zones give the mask 3,
        // one zone gives 1. The mask has 16 bits, more than the two zones made here need.
        z.ownMask = uint16_t(z.ownMask | 1u << i);
    }
    z.zoneCount = z.ownCount = uint8_t(d.zones.size());
    z.ownZones = d.zones;
    return {{descriptorKey, WriteZoneDescriptorFile(d, {})}, {setKey, WriteZoneSetFile(z, {})}};
}

// Makes three linked files: the set names the collision object by cobKey, and that object names
// the material by materialKey. The same materialId goes into the object and the material, so that
// the two match; the keys must differ for the files to be kept apart.
std::vector<std::pair<uint32_t, std::string>> BoxCollisionFiles(uint32_t materialKey, uint32_t cobKey,
                                                                uint32_t setKey, const float box[6],
                                                                uint32_t materialId, uint32_t materialFlags)
{
    CobFile cob;
    cob.materialKey = materialKey;
    cob.kind = 1;
    cob.volumeValue = materialId;
    // The six floats are copied in the order given, so the pointer must lead to at least six.
    cob.shape.assign(box, box + 6);
    return {{materialKey, WriteGameMaterialFile({{materialId, materialFlags, 0, 0, 0, 0, 0}}, {})},
            {cobKey, WriteCobFile(cob, {})},
            {setKey, WriteCobSetFile({cobKey}, 0xFF, {})}};
}

// Places an actor that joins the files made above through their keys: the AI instance, the action
// kit, the zone set and the collision set. Only the position is written into the matrix; the rest
// of it is what PlacedGao supplies.
Gao ActorGao(uint32_t instanceKey, uint32_t kitKey, uint32_t zoneSetKey, uint32_t collisionSetKey, Vec3 position,
             uint8_t customBits, bool body)
{
    constexpr uint32_t kAI = 0x20, kDynamics = 0x4, kAnimated = 0x2, kMessages = 0x8000, kColMap = 0x100,
                       kMoves = 0x200, kDetection = 0x400, kBroadPhase = 0x80, kVolumeFrozen = 0x02000000,
                       kOverlapList = 0x100000;
    // Without a body the flags passed are 0x8524; a body adds kMoves and makes them 0x8724. The
    // control flags grow in the same way, from 0x02000080 to 0x02100080.
    Gao g = PlacedGao(kAI | kDynamics | kMessages | kColMap | kDetection | (body ? kMoves : 0));
    g.ext.aiKey = instanceKey;
    g.zoneSetKey = zoneSetKey;
    g.collisionSetKey = collisionSetKey;
    // The volume stays the content's: an animated object without a skeleton
    // would compute an empty one.
    g.controlFlags = kBroadPhase | kVolumeFrozen | (body ? kOverlapList : 0);
    g.typeFlags = customBits;
    g.matrix.t[0] = position[0], g.matrix.t[1] = position[1], g.matrix.t[2] = position[2];
    // A body's volume reaches a little below its feet: the ground it stands
    // on meets it.
    const float volume[6] = {-0.4f, -0.4f, body ? -0.1f : 0.0f, 0.4f, 0.4f, 1.8f};
    // The first three numbers are the lower corner and the last three the upper one, so the volume
    // is 0.8 wide both ways and reaches up to 1.8.
    std::copy(volume, volume + 6, g.bv);
    // The key 0xFFFFFFFF stands for no kit. The animated flag and the kit key are set together, so
    // an object never claims to be animated by this function without a kit to play.
    if (kitKey != 0xFFFFFFFFu)
    {
        g.identity |= kAnimated;
        g.actionKitKey = kitKey;
    }
    return g;
}
}  // namespace contentkit
