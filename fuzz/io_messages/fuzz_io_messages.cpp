// Random 52-byte messages into kit objects of the interactive models: a
// plain and a physics box, traps of kinds 1, 8, 9 and 12, a swing pole, a
// breakable, a collapsing floor of two groups, a power reservoir, a
// two-input gate, a breakable barrier, an event-track trigger, a damage
// zone, a three-hit breakable, a rotating lever, a door, a rotating
// follower, a pressure plate, a hang trigger, a trapeze trigger, a pull
// handle and a teleport gate, a volley launcher of twelve projectiles, an
// actor launcher and a view pool of one group in front of the camera, a
// proximity glow, a curve preview, a tilting post, a motion sound, a glow
// fade, a pose follower, a message relay, a hover follower, a chance set, a
// paired animator, a world portal, a particle burst, an effect cycle, a rail
// rider, a rising platform, two movie triggers (one handing its number to
// the game flow, one playing a movie), an object mover of a slide and a turn
// that may run again, and an event sequence of two message entries and a
// waited track entry, with kit actors about them and the registry.
// Each input loads the encounter kit world and reads a list of messages: an
// id among those the models take (1 the hurt or crush message, 2, 7, 103
// to 111, 119, 208 to 213, 250 to 253) or any word; value 3 a hurt
// descriptor (1 + 16 x type + 4096 x (512 + side)), the crush descriptor
// 20, a known event code or any word; sender and second object among the
// world's objects or any word; floats and vectors small, zero or any bits.
// Now and then a box is pushed or asked about a face along a vector of any
// bits, and every few messages a frame runs. After every step the
// mechanisms' states are within their models' states and every position is
// finite. The fatal report is an accepted end of an input.

#include <cstdint>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "contentkit/BurstRailWriter.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/LauncherWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "contentkit/ReservoirWriter.h"
#include "contentkit/SmallObjectsWriter.h"
#include "contentkit/TrapWriter.h"
#include "scripts/encounters/objects/BoxProcs.h"
#include "scripts/encounters/objects/DoorVars.h"
#include "scripts/encounters/objects/HangTriggerVars.h"
#include "scripts/encounters/objects/PressurePlateVars.h"
#include "scripts/encounters/objects/PullHandleVars.h"
#include "scripts/encounters/objects/RotatingFollowerVars.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/encounters/objects/TeleportGateVars.h"
#include "scripts/encounters/objects/TrapezeTriggerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/encounters/objects/EventSequenceVars.h"
#include "scripts/encounters/objects/MoverVars.h"
#include "scripts/objects/ActorLauncherVars.h"
#include "scripts/objects/ViewPoolVars.h"
#include "scripts/objects/VolleyLauncherVars.h"
#include "scripts/objects/ParticleBurstVars.h"
#include "scripts/objects/RailRiderVars.h"
#include "scripts/objects/RisingPlatformVars.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/EncounterWorld.h"

namespace
{
using encountertest::EncounterWorld;
using encountertest::V;

constexpr size_t kMaxMessages = 64;
constexpr int32_t kIds[] = {1,   1,   2,   2,   7,   103, 104, 105, 106, 107, 109, 110, 110, 111,
                            111, 119, 213, 250, 251, 252, 253, 208, 209, 210, 211, 212};
constexpr int32_t kCodes[] = {1, 20, 202, 206, 207, 253, 350, 351, 352, 0, 2, 3, 5, 239, 240};

struct Scene
{
    EncounterWorld w;
    std::vector<OBJ_tdst_GameObject*> targets;
    std::vector<OBJ_tdst_GameObject*> boxes;
};

float Float(FuzzReader& in)
{
    const uint8_t kind = in.Byte() % 4;
    const uint32_t bits = uint32_t(in.Word());
    float f = 0.0f;
    if (kind == 0) std::memcpy(&f, &bits, 4);
    else if (kind == 2) f = float(int32_t(bits % 8001u) - 4000) / 1000.0f;
    return f;
}

uint32_t Object(FuzzReader& in, const Scene& s)
{
    const uint8_t pick = in.Byte();
    if (pick < 200 && !s.targets.empty()) return AI_ObjectToValue(s.targets[pick % s.targets.size()]);
    if (pick < 230) return 0u;
    return uint32_t(in.Word());
}

AI_tdst_Message Message(FuzzReader& in, const Scene& s)
{
    AI_tdst_Message m{};
    const uint8_t id = in.Byte();
    m.l_Id = id < 240 ? kIds[id % std::size(kIds)] : in.Word();
    const uint8_t code = in.Byte() % 8;
    if (code < 3)
    {
        // A hurt descriptor: type and side of any size now and then.
        const int32_t type = in.Byte() % 8 == 0 ? in.Word() : in.Byte() % 16;
        const int32_t side = in.Byte() % 8 == 0 ? in.Word() : in.Byte() % 3;
        m.l_Int1 = int32_t(uint32_t(1 + 16 * uint32_t(type) + 4096u * (512u + uint32_t(side))));
    }
    else if (code < 6)
        m.l_Int1 = kCodes[in.Byte() % std::size(kCodes)];
    else
        m.l_Int1 = in.Word();
    m.l_Int2 = in.Byte() % 2 ? int32_t(in.Byte() % 8) : in.Word();
    m.ul_Sender = Object(in, s);
    m.ul_Object2 = Object(in, s);
    m.f_Float1 = Float(in);
    m.f_Float2 = Float(in);
    if (in.Byte() % 4 == 0)
        for (int i = 0; i < 3; ++i)
        {
            m.af_Vector1[i] = Float(in);
            m.af_Vector2[i] = Float(in);
        }
    return m;
}

/// Placed word objects of a plain model: generators, a platform and its loop
/// and switched objects.
constexpr uint32_t kPlainModel = 0x3d6b0b22u, kGenerator = 0x3d6c2b00u, kPlatform = 0x3d6c2b10u;

void AddPlain(EncounterWorld& w, uint32_t key, V at)
{
    herotest::HeroWorld::WordObject o{key, kPlainModel, {}};
    o.position = at;
    w.e.world.wordObjects.push_back(o);
}

/// A burst of two generators (delays 0 and 0.2 s) with shake and pulse,
/// taking triggers again.
contentkit::EnemyModel BurstContent()
{
    namespace pb = objects::particleburst;
    contentkit::EnemyModel m = contentkit::ParticleBurstModel();
    for (int32_t i = 0; i < 2; ++i)
    {
        m.SetKey(pb::mao_Particle, i, kGenerator + uint32_t(i));
        m.Set(pb::maf_Delay, i, 0.2f * float(i));
    }
    m.Set(pb::mf_ShakeDuration, 0.3f);
    m.Set(pb::mi_PulseValue, 200);
    m.Set(pb::mb_Retrigger, 1);
    return m;
}

/// A cycle of short phases with every switch on, a fade without fade-out
/// time, a lifetime and a start delay.
contentkit::EnemyModel CycleContent()
{
    namespace ec = objects::effectcycle;
    contentkit::EnemyModel m = contentkit::EffectCycleModel();
    m.SetKey(ec::mao_Particle, 0, kGenerator + 2);
    m.Set(ec::mf_OnLengthMin, 0.0f);
    m.Set(ec::mf_OnLengthMax, 0.3f);
    m.Set(ec::mf_OffLengthMin, 0.1f);
    m.Set(ec::mf_OffLengthMax, -1.0f);
    m.Set(ec::mb_UseLifetime, 1);
    m.Set(ec::mf_LifetimeMin, 2.0f);
    m.Set(ec::mf_LifetimeMax, 3.0f);
    m.Set(ec::mb_UseStartDelay, 1);
    m.Set(ec::mf_StartDelayMax, 0.2f);
    for (const auto on : {ec::mb_Particles, ec::mb_Shake, ec::mb_Fade, ec::mb_Sounds}) m.Set(on, 1);
    m.Set(ec::mi_PeakLevel, 80);
    m.Set(ec::mf_FadeIn, 0.1f);
    return m;
}

/// A rider on a network whose first segment has no length, moving.
contentkit::EnemyModel RiderContent(EncounterWorld& w)
{
    namespace rr = objects::railrider;
    using Link = enemytest::EnemyWorld::Link;
    const size_t net = w.e.Network({{6, 6, 0}, {8, 6, 0}, {6, 6, 0}, {6, 9, 0}, {3, 9, 0}},
                                   {Link{0, 1, 1}, Link{1, 2, 1}, Link{2, 3, 1}, Link{3, 4, 1}});
    contentkit::EnemyModel m = contentkit::RailRiderModel();
    m.SetKey(rr::mk_Network, w.e.NetworkKey(net));
    m.Set(rr::mb_Moving, 1);
    m.Set(rr::mi_NotifyKind, 1);
    m.SetKey(rr::mo_Notify1, kPlatform);
    return m;
}

/// A platform with its loop objects and the two switched ones.
contentkit::EnemyModel PlatformContent(EncounterWorld& w)
{
    namespace rp = objects::risingplatform;
    contentkit::EnemyModel m = contentkit::RisingPlatformModel();
    AddPlain(w, kPlatform, {-6, 6, 0});
    m.SetKey(rp::mo_Platform, kPlatform);
    for (uint32_t i = 0; i < 3; ++i)
    {
        AddPlain(w, kPlatform + 1 + i, {-6, 6, -60.0f + 30.0f * float(i)});
        m.SetKey(rp::mao_Loop, int32_t(i), kPlatform + 1 + i);
    }
    AddPlain(w, kPlatform + 4, {-8, 6, 0});
    AddPlain(w, kPlatform + 5, {-8, 8, 0});
    m.SetKey(rp::mo_SwitchOn, kPlatform + 4);
    m.SetKey(rp::mo_SwitchOff, kPlatform + 5);
    return m;
}

/// A mover sliding one placed object 2 m along its y axis in 1 s and
/// turning another 90 degrees in 0.5 s, runnable again.
contentkit::EnemyModel MoverContent(EncounterWorld& w)
{
    namespace mv = objects::mover;
    contentkit::EnemyModel m = contentkit::MoverModel();
    for (uint32_t i = 0; i < 2; ++i)
    {
        herotest::HeroWorld::WordObject o{kPlatform + 8 + i, kPlainModel, {}};
        o.position = {-6.0f + 2.0f * float(i), -8, 0};
        o.identity = OBJ_C_IdentityFlag_HasInitialPos;
        w.e.world.wordObjects.push_back(o);
        const int32_t t = int32_t(i);
        m.SetKey(mv::mao_Targets, t, o.key);
        m.Set(mv::mai_MoveType, t, i == 0 ? mv::kSlide : mv::kTurn);
        m.Set(mv::mai_AxisCode, t, 1);
        m.Set(mv::maf_Duration, t, i == 0 ? 1.0f : 0.5f);
        m.Set(i == 0 ? mv::maf_Distance : mv::maf_Angle, t, i == 0 ? 2.0f : 90.0f);
    }
    m.Set(mv::mb_Repeatable, 1);
    return m;
}

/// A sequence whose entries are two of the world's actors (start 2/206 and
/// 110, end 2/207 and 111) and an object of one 0.5 s track, waited for.
contentkit::EnemyModel SequenceContent(EncounterWorld& w, uint32_t first, uint32_t second)
{
    namespace es = objects::sequence;
    contentkit::EnemyModel m = contentkit::EventSequenceModel();
    const uint32_t entries[2] = {first, second};
    const int32_t starts[2][2] = {{2, 206}, {110, 0}}, ends[2][2] = {{2, 207}, {111, 0}};
    for (int32_t i = 0; i < 2; ++i)
    {
        m.SetKey(es::mao_Entry, i, entries[i]);
        m.Set(es::mai_EntryKind, i, es::kMessage);
        for (int32_t k = 0; k < 2; ++k)
        {
            m.Set(es::mai_StartMessage, k, i, starts[i][k]);
            m.Set(es::mai_EndMessage, k, i, ends[i][k]);
        }
    }
    m.SetKey(es::mao_Entry, 2, w.AddTrackObject({4, -8, 0}, {0.5f}));
    m.Set(es::mai_EntryKind, 2, es::kEventTracks);
    m.Set(es::mai_WaitFlag, 2, 1);
    m.SetKey(es::mo_Notified1, first);
    return m;
}

void Build(Scene& s)
{
    EncounterWorld& w = s.w;
    w.objectManagers = true;
    w.AddReservoirEffects();
    for (uint32_t i = 0; i < 3; ++i)
    {
        herotest::HeroWorld::Marker g{kGenerator + i};
        g.particles = contentkit::ParticleGenerator{};
        w.e.world.markers.push_back(g);
    }
    std::vector<size_t> others;
    const size_t plainBox = w.AddBox(contentkit::BoxModel(), {2, 0, 0});
    const size_t physicsBox = w.AddBox(contentkit::BoxModel(true), {2, 2, 0});
    others.push_back(plainBox);
    others.push_back(physicsBox);
    std::vector<contentkit::EnemyAction> kit{contentkit::EnemyAction(0, true, 30)};
    for (uint16_t a = 1; a <= 7; ++a) kit.emplace_back(a, false, 6);
    others.push_back(w.AddTrap(contentkit::TrapModel(1), {-2, 0, 0}, 0.5f, kit));
    others.push_back(w.AddTrap(contentkit::TrapModel(8), {-2, 2, 0}, 0.6f, kit));
    others.push_back(w.AddTrap(contentkit::TrapModel(9), {-2, -2, 0}, 0.5f, kit));
    others.push_back(w.AddTrap(contentkit::TrapModel(12), {-4, 0, 0}, 0.5f, kit));
    others.push_back(w.AddPole({0, 3, 0}));
    others.push_back(w.AddBreakable(contentkit::BreakableModel(), {3, -2, 0}));
    others.push_back(w.AddFloor(contentkit::CollapsingFloorModel(), {{{0, 0, 0}}, {{4, 0, 0}, {4, 1, 0}}}));
    const std::pair<contentkit::EnemyModel, uint32_t> mechanisms[] = {
        {contentkit::PowerReservoirModel(1), contentkit::kPowerReservoirModelKey},
        {contentkit::InputGateModel(), contentkit::kInputGateModelKey},
        {contentkit::BreakableBarrierModel(), contentkit::kBreakableBarrierModelKey},
        {contentkit::EventTrackTriggerModel(), contentkit::kEventTrackTriggerModelKey},
        {contentkit::DamageZoneModel(1), contentkit::kDamageZoneModelKey},
        {contentkit::ThreeHitBreakableModel(), contentkit::kThreeHitBreakableModelKey},
        {contentkit::RotatingLeverModel(), contentkit::kRotatingLeverModelKey},
        {contentkit::DoorModel(), contentkit::kDoorModelKey},
        {contentkit::RotatingFollowerModel(), contentkit::kRotatingFollowerModelKey},
        {contentkit::PressurePlateModel(), contentkit::kPressurePlateModelKey},
        {contentkit::HangTriggerModel(), contentkit::kHangTriggerModelKey},
        {contentkit::TrapezeTriggerModel(), contentkit::kTrapezeTriggerModelKey},
        {contentkit::PullHandleModel(), contentkit::kPullHandleModelKey},
        {contentkit::TeleportGateModel(), contentkit::kTeleportGateModelKey},
        {BurstContent(), contentkit::kParticleBurstModelKey},
        {CycleContent(), contentkit::kEffectCycleModelKey},
        {RiderContent(w), contentkit::kRailRiderModelKey},
        {PlatformContent(w), contentkit::kRisingPlatformModelKey},
        {MoverContent(w), contentkit::kMoverModelKey},
    };
    std::vector<size_t> placed;
    float x = -6.0f;
    for (const auto& [content, key] : mechanisms)
    {
        placed.push_back(w.AddMechanism(content, key, {x, -5, 0}));
        x += 1.0f;
    }
    // The launchers' templates, the camera and the view pool's objects and spots.
    {
        constexpr uint32_t kPlain = 0x3d6b0345u, kProjectile = 0x3d6c4000u, kActor = 0x3d6c4001u;
        const std::pair<uint32_t, V> plain[] = {{kProjectile, {20, 20, 0}}, {kActor, {21, 20, 0}},
                                                {0xcc000403u, {0, 0, 2}},    {0x3d6c4002u, {22, 20, 0}},
                                                {0x3d6c4003u, {23, 20, 0}},  {0x3d6c4004u, {0, -6, 0}},
                                                {0x3d6c4005u, {1, 8, 0}},    {0x3d6c4006u, {-2, -30, 0}}};
        for (const auto& [key, at] : plain)
        {
            herotest::HeroWorld::WordObject o{key, kPlain, {}};
            o.position = at;
            w.e.world.wordObjects.push_back(o);
        }
        contentkit::EnemyModel volley = contentkit::VolleyLauncherModel(kProjectile, 12);
        volley.Set(objects::volley::mb_Endless, 1);
        contentkit::EnemyModel actors = contentkit::ActorLauncherModel(kActor, 4.0f);
        actors.Set(objects::actorlauncher::mf_OffsetScale, 1.0f);
        contentkit::EnemyModel pool = contentkit::ViewPoolModel();
        pool.Set(objects::viewpool::mb_RunFromStart, 1);
        for (int32_t j = 0; j < 2; ++j) pool.SetKey(objects::viewpool::mao_Pooled, j, 0, 0x3d6c4002u + uint32_t(j));
        for (int32_t c = 0; c < 3; ++c) pool.SetKey(objects::viewpool::mao_Spot, c, 0, 0x3d6c4004u + uint32_t(c));
        placed.push_back(w.AddMechanism(volley, contentkit::kVolleyLauncherModelKey, {x, -5, 0}));
        placed.push_back(w.AddMechanism(actors, contentkit::kActorLauncherModelKey, {x + 1, -5, 0}));
        placed.push_back(w.AddMechanism(pool, contentkit::kViewPoolModelKey, {x + 2, -5, 0}));
    }
    // The small models, tied to the boxes and the animated traps.
    const uint32_t a = w.e.OtherKey(plainBox), b = w.e.OtherKey(physicsBox);
    const uint32_t leader = w.e.OtherKey(others[2]), second = w.e.OtherKey(others[3]);
    const uint32_t pair[2] = {a, b}, members[5] = {a, 0, b, 0, 0};
    const int32_t values[5] = {-1, 2, 3, -4, 5}, percents[5] = {120, -3, 50, 0, 100};
    const contentkit::Vec3 p0{0, 0, 0}, p1{1, 2, 0}, p2{2, 0, 1};
    const float lean[4] = {10, 20, 30, 40};
    const std::pair<contentkit::EnemyModel, uint32_t> small[] = {
        {contentkit::ProximityGlowModel(0), contentkit::kProximityGlowModelKey},
        {contentkit::CurvePreviewModel(p0, p1, p2, true), contentkit::kCurvePreviewModelKey},
        {contentkit::TiltingPostModel(lean), contentkit::kTiltingPostModelKey},
        {contentkit::MotionSoundModel(1, 0.5f), contentkit::kMotionSoundModelKey},
        {contentkit::GlowFadeModel(a), contentkit::kGlowFadeModelKey},
        {contentkit::PoseFollowerModel({{a, b}, {leader, 0}}), contentkit::kPoseFollowerModelKey},
        {contentkit::MessageRelayModel(pair, pair), contentkit::kMessageRelayModelKey},
        {contentkit::HoverFollowerModel(b), contentkit::kHoverFollowerModelKey},
        {contentkit::ChanceSetModel(members, values, percents, -1), contentkit::kChanceSetModelKey},
        {contentkit::PairedAnimatorModel(leader, second, true), contentkit::kPairedAnimatorModelKey},
        {contentkit::WorldPortalModel(0x3d6b0a50u, 0x3d6b0a51u, 0, 0x3d6b0a60), contentkit::kWorldPortalModelKey},
        {contentkit::MovieTriggerModel(1, 82, 110, (3 << 16) | 2, pair), contentkit::kMovieTriggerModelKey},
        {contentkit::MovieTriggerModel(2, 1, (206 << 16) | 2, 111, pair), contentkit::kMovieTriggerModelKey},
    };
    x = -6.0f;
    for (const auto& [content, key] : small)
    {
        placed.push_back(w.AddMechanism(content, key, {x, 5, 0}));
        x += 1.0f;
    }
    // The portal's object carries the sphere a portal needs.
    const float sphere[6] = {0, 0, 1, 1.5f, 0, std::bit_cast<float>(OBJ_Cul_BVSphereWord)};
    std::copy(sphere, sphere + 6, w.e.world.plainObjects.back().bv);
    const size_t actors[] = {w.e.AddActor({1, 1, 0}), w.e.AddActor({-2, 0.5f, 0}), w.e.AddActor({2, 0.8f, 0})};
    placed.push_back(w.AddMechanism(SequenceContent(w, w.e.ActorKey(actors[0]), w.e.ActorKey(actors[1])),
                                    contentkit::kEventSequenceModelKey, {x, 5, 0}));
    w.Load();
    for (size_t i : others) s.targets.push_back(w.e.others.at(i));
    for (size_t i = 0; i < placed.size(); ++i) s.targets.push_back(w.Mechanism(i));
    for (size_t i : actors) s.targets.push_back(w.e.actors.at(i));
    s.targets.push_back(w.Hero());
    s.boxes = {w.e.others.at(plainBox), w.e.others.at(physicsBox)};
}

bool Finite(const MATH_tdst_Vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// After every step: the states of the levers, doors, followers, plates,
/// triggers, handles and gates within their models' states, their angles
/// finite, and every object's position finite.
void Check(const Scene& s)
{
    // Their places in Build's list of mechanisms.
    enum : size_t
    {
        kLever = 6,
        kDoor,
        kFollower,
        kPlate,
        kHang,
        kTrapeze,
        kHandle,
        kGate,
    };
    auto in = [&](size_t i) { return AI_InstanceOfObject(s.w.Mechanism(i)); };
    auto state = [](const char* what, int32_t value, int32_t last) {
        if (value < 0 || value > last) FUZZ_Fail(what, value);
    };
    const encounters::lever::Vars lever(in(kLever));
    const int32_t leverFlags = lever.Get(encounters::lever::mi_Flags);
    if (leverFlags & ~0x3f) FUZZ_Fail("lever flags", leverFlags);
    if (!std::isfinite(lever.Get(encounters::lever::mf_Angle))) FUZZ_Fail("lever angle", 0);
    const encounters::follower::Vars follower(in(kFollower));
    const int32_t followerFlags = follower.Get(encounters::follower::mi_TurnFlags);
    if (followerFlags & ~0x7) FUZZ_Fail("follower flags", followerFlags);
    if (!std::isfinite(follower.Get(encounters::follower::mf_Angle))) FUZZ_Fail("follower angle", 0);
    state("door state", encounters::door::Vars(in(kDoor)).Get(encounters::door::mi_State), encounters::door::kOpen);
    state("plate state", encounters::plate::Vars(in(kPlate)).Get(encounters::plate::mi_State), 6);
    state("hang trigger state", encounters::hang::Vars(in(kHang)).Get(encounters::hang::mi_State), 6);
    const encounters::trapeze::Vars trapeze(in(kTrapeze));
    state("trapeze state", trapeze.Get(encounters::trapeze::mi_State), 6);
    state("trapeze done", trapeze.Get(encounters::trapeze::mb_Done), 1);
    state("handle state", encounters::handle::Vars(in(kHandle)).Get(encounters::handle::mi_State),
          encounters::handle::kBackAtRest);
    state("gate state", encounters::gate::Vars(in(kGate)).Get(encounters::gate::mi_State), 3);
    for (size_t i = 0; i < s.targets.size(); ++i)
        if (!Finite(enemy::PosOf(s.targets[i]))) FUZZ_Fail("position of object", double(i));
}

/// A box pushed, or asked about the face, along a vector of any bits.
void BoxCall(FuzzReader& in, const Scene& s)
{
    OBJ_tdst_GameObject* box = s.boxes[in.Byte() % s.boxes.size()];
    const MATH_tdst_Vector d{Float(in), Float(in), Float(in)};
    const uint8_t what = in.Byte() % 4;
    int32_t out = 0;
    float length = 0.0f;
    if (what == 0) IO_Box_fnv_Push(box, d);
    else if (what == 1) IO_Box_fnv_CanMove(box, &out, d);
    else if (what == 2) IO_Box_fnv_Grab(box, &length);
    else IO_Box_fnv_Released(box);
}

int OneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunScene([&] {
        Scene s;
        Build(s);
        FuzzReader in(data, size);
        FUZZ_Steps(
            in, kMaxMessages,
            [&] {
                const uint8_t to = in.Byte();
                if (to >= 240) BoxCall(in, s);
                else
                {
                    AI_tdst_Message m = Message(in, s);
                    AI_EvalFunc_MSGSend_C(s.targets[to % s.targets.size()], &m);
                }
                if (in.Byte() % 3 == 0) s.w.Frame(in.Byte() % 4 == 0 ? 0.5f : 1.0f / 60.0f);
                Check(s);
            },
            [&] {
                s.w.Frame();
                Check(s);
            });
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
