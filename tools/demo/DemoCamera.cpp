#include "DemoCamera.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <map>
#include <numbers>
#include <set>
#include <string>

#include "DemoHero.h"
#include "contentkit/AiWriter.h"
#include "contentkit/CameraWriter.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/FlowWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"
#include "scripts/camera/CAMvars.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWprocs.h"

namespace demo
{
namespace
{
using cam::CameraVars;
using cam::ManagerVars;
using cam::ZoneVars;

constexpr uint32_t kManagerKey = 0xb60024edu, kGlobalKey = 0x4e000254u;
// Models, their variables and instances.
constexpr uint32_t kCameraModelKey = 0x00D0C001u, kManagerModelKey = 0x00D0C002u,
                   kZoneModelKey = 0x00D0C004u, kGlobalModelKey = 0x00D0C007u;
constexpr uint32_t kVarsOf = 0x00000100u, kInstanceOf = 0x00000200u;
constexpr uint32_t kZoneADescriptorKey = 0x00D0C310u, kZoneBDescriptorKey = 0x00D0C311u, kZoneASetKey = 0x00D0C312u,
                   kZoneBSetKey = 0x00D0C313u;
constexpr uint32_t kCameraDescriptorKey = 0x00D0C314u, kCameraSetKey = 0x00D0C315u;
constexpr uint32_t kAI = 0x20, kMsg = 0x8000, kDetectionZones = 0x400, kZoneMover = 0x200, kBroadPhase = 0x80;
constexpr float kFocale = std::numbers::pi_v<float> / 2.0f;
constexpr float kTransitionAccel = 5.0f;
/// The camera's collision radius.
constexpr float kCameraRadius = 0.3f;

// The Camera's functions: the control track, the behaviours it binds, its
// look, start-up and message functions and its effects track.
constexpr uint32_t kCameraInit = 0x3200043eu, kCameraControl = 0x32000eb1u, kCameraEffects = 0x5500001au,
                   kCameraStart = 0x3200043du;
const uint32_t kCameraFunctions[] = {kCameraControl, 0x55000040u, 0x08000010u, 0x9000114bu, 0x32000451u,
                                     0xb6002512u,    0x5500003eu, 0xb6002511u, 0x55000018u, 0x08002787u,
                                     0xb60025bdu,    0x080009c9u, 0x55000048u, 0x5500002du, kCameraInit,
                                     0xb60024e0u,    kCameraEffects, kCameraStart, 0x5500003cu, 0xb60024dfu,
                                     0x5500004eu,    0x33004aa4u, 0xb60024ddu};
// The manager's: start, camera start, removal, state requests, idle,
// follow zones, wait, scripted camera, return delay.
constexpr uint32_t kManagerStart = 0x32000454u, kManagerStartCamera = 0x32000455u;
const uint32_t kManagerFunctions[] = {kManagerStart, kManagerStartCamera, 0x32002f96u, 0xb60024f7u, 0xb60024f8u,
                                      0xb6002509u,   0x08000398u,         0x320002edu, 0x55000124u};
// A zone's: init, message handler, bounds, register, removal, unregister.
constexpr uint32_t kZoneInit = 0xb60024e6u, kZoneBounds = 0x3200000fu, kZoneRegister = 0x32000010u;
const uint32_t kZoneFunctions[] = {kZoneInit, 0xb60024e7u, kZoneBounds, kZoneRegister, 0x32000f3fu, 0x32001f8au};

/// Initial words by byte offset.
struct Words
{
    Words& I(size_t offset, int32_t v)
    {
        map[uint32_t(offset)] = uint32_t(v);
        return *this;
    }
    Words& F(size_t offset, float v)
    {
        map[uint32_t(offset)] = std::bit_cast<uint32_t>(v);
        return *this;
    }
    Words& V(size_t offset, float x, float y, float z) { return F(offset, x).F(offset + 4, y).F(offset + 8, z); }
    /// A reference to the object of the content key (the loader resolves it).
    Words& O(size_t offset, uint32_t key)
    {
        map[uint32_t(offset)] = key;
        return *this;
    }
    std::map<uint32_t, uint32_t> map;
};

/// Writes the model (its variables, its functions as empty files the
/// registry runs in place of their nodes) and an instance; answers the
/// instance key.
uint32_t AddModel(contentkit::ContainerWriter& c, std::set<uint32_t>& written, uint32_t modelKey,
                  const contentkit::AiVars& vars, const uint32_t* functions, size_t count)
{
    const contentkit::AiWriter w;
    std::vector<contentkit::AiModelEntry> entries{{modelKey + kVarsOf, ".ova"}};
    for (size_t i = 0; i < count; ++i)
    {
        entries.push_back({functions[i], ".ofc"});
        if (written.insert(functions[i]).second) c.AddFile(functions[i], w.Function(contentkit::AiFunction{}));
    }
    c.AddFile(modelKey, w.Model(entries));
    c.AddFile(modelKey + kVarsOf, w.Vars(vars));
    return modelKey + kInstanceOf;
}

contentkit::AiVars Layout(contentkit::CameraLayout layout, const Words& words, std::vector<uint32_t> events,
                          uint32_t slot0)
{
    contentkit::CameraModel m;
    m.layout = layout;
    m.initWords = words.map;
    m.eventProcs = std::move(events);
    m.initTracks[0] = slot0;
    return contentkit::CameraVariables(m);
}

contentkit::Gao Object(uint32_t identity, float x, float y, float z, uint32_t aiKey)
{
    contentkit::Gao g = contentkit::PlacedGao(identity);
    g.matrix.t[0] = x, g.matrix.t[1] = y, g.matrix.t[2] = z;
    g.ext.aiKey = aiKey;
    return g;
}

/// The camera: by the south wall behind the hero's start, looking north
/// (engine axes I = (-1, 0, 0), J = (0, -1, 0), K = (0, 0, 1)) until its
/// zone places it. The camera is the microphone: placed in the door's sound
/// zone, its first frame would enter the zone and its second leave it.
contentkit::Gao CameraObject(uint32_t aiKey)
{
    contentkit::Gao g = Object(kAI | kMsg | kZoneMover, kHeroStart[0], -5.5f, 2.5f, aiKey);
    g.controlFlags = kBroadPhase;
    g.zoneSetKey = kCameraSetKey;
    const float axes[12] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0};
    std::copy(axes, axes + 12, g.matrix.axes);
    g.matrix.type = 6;
    return g;
}

Words CameraWords()
{
    Words w;
    for (size_t offset : {offsetof(CameraVars, maf_RaySkipLimit), offsetof(CameraVars, maf_RayInterval),
                          offsetof(CameraVars, maf_RayLastTime), offsetof(CameraVars, maf_RaySkipCount)})
        w.I(offset, 20);
    w.I(offsetof(CameraVars, mav_ShotCandidateSight), 4).I(offsetof(CameraVars, mav_ShotCandidatePos), 4);
    w.I(offsetof(CameraVars, mb_SlowMotionStopped), 1).F(offsetof(CameraVars, mf_TransitionT), 1.0f);
    w.F(offsetof(CameraVars, mf_CollisionRadius), kCameraRadius)
        .F(offsetof(CameraVars, mf_CurrentCollisionRadius), kCameraRadius);
    w.F(offsetof(CameraVars, mf_CollisionRadiusFar), kCameraRadius);
    w.F(offsetof(CameraVars, mf_DefaultFocale), kFocale).F(offsetof(CameraVars, mf_Focal), kFocale);
    w.F(offsetof(CameraVars, mf_TurnSpeed), 0.2f).F(offsetof(CameraVars, mf_IdleDelay), 1000.0f);
    w.O(offsetof(CameraVars, mo_TrackedActor), kHeroKey);
    return w;
}

/// A zone's settings: found through zone 2, registered, able to be the
/// current zone, the normal focale and transitions that ease in with
/// kTransitionAccel (a zone's acceleration of 0 with its start factor 0
/// would hold a started transition on its first point for good).
Words ZoneWords(int32_t type, int32_t priority)
{
    return Words()
        .F(offsetof(ZoneVars, mf_TransitionAccel), kTransitionAccel)
        .I(offsetof(ZoneVars, mi_ZoneType), type)
        .I(offsetof(ZoneVars, mi_Priority), priority)
        .I(offsetof(ZoneVars, mi_DetectMode), 1)
        .I(offsetof(ZoneVars, mb_Registered), 1)
        .I(offsetof(ZoneVars, mb_CombatOn), 1)
        .F(offsetof(ZoneVars, mf_Focale), kFocale)
        .F(offsetof(ZoneVars, mf_FocaleSpeed), 1.0f)
        .V(offsetof(ZoneVars, mv_TargetOffset), 0.0f, 0.0f, kFollowedHeight)
        .V(offsetof(ZoneVars, mv_AimOffsetNear), 0.0f, 0.0f, kFollowedHeight)
        .V(offsetof(ZoneVars, mv_AimOffsetFar), 0.0f, 0.0f, kFollowedHeight);
}

/// A zone object's detection zone: zone number 2, a sphere (x, y, z, r) in
/// the object's frame.
void AddDetection(contentkit::ContainerWriter& c, uint32_t descriptorKey, uint32_t setKey, const char* name,
                  std::vector<float> sphere)
{
    contentkit::ZoneDescriptorFile d;
    d.indexTable.fill(0xFF);
    d.indexTable[2] = 0;
    const contentkit::ZoneEntry zone{0x01 | 0x04, 2, 0, 0, name, std::move(sphere)};
    d.zones = {zone};
    contentkit::ZoneSetFile z;
    z.descriptorKey = descriptorKey;
    z.indices = {0};
    z.ownZones = {zone};
    z.ownMask = 1;
    z.zoneCount = z.ownCount = 1;
    c.AddFile(descriptorKey, contentkit::WriteZoneDescriptorFile(d, {}));
    c.AddFile(setKey, contentkit::WriteZoneSetFile(z, {}));
}

/// The camera's collision sphere: zone number 0, the radius the camera's
/// collision radius variables give it (the camera resizes it as it rises).
void AddCameraSphere(contentkit::ContainerWriter& c)
{
    contentkit::ZoneDescriptorFile d;
    d.indexTable.fill(0xFF);
    d.indexTable[0] = 0;
    const contentkit::ZoneEntry zone{0x01 | 0x04, 2, 0, 0, "camera", {0, 0, 0, kCameraRadius}};
    d.zones = {zone};
    contentkit::ZoneSetFile z;
    z.descriptorKey = kCameraDescriptorKey;
    z.indices = {0};
    z.ownZones = {zone};
    z.ownMask = 1;
    z.zoneCount = z.ownCount = 1;
    c.AddFile(kCameraDescriptorKey, contentkit::WriteZoneDescriptorFile(d, {}));
    c.AddFile(kCameraSetKey, contentkit::WriteZoneSetFile(z, {}));
}

contentkit::Gao ZoneObject(float x, float y, float z, uint32_t aiKey, uint32_t zoneSetKey)
{
    contentkit::Gao g = Object(kAI | kMsg | kDetectionZones, x, y, z, aiKey);
    g.zoneSetKey = zoneSetKey;
    return g;
}
constexpr uint32_t kNavBlockerModelKey = 0x00D0C006u;
constexpr uint32_t kNavRun = 0x3200366eu, kNavInit = 0x32003671u, kNavStart = 0x32003672u;
const uint32_t kNavBlockerFunctions[] = {kNavRun, kNavInit, kNavStart};
}  // namespace

uint32_t AddNavBlocker(contentkit::ContainerWriter& c)
{
    // Its words: both message words automatic (999999), 2 s each way,
    // amount 24; the init runs on start-up event 5, the start on event 4.
    std::vector<uint32_t> words(17, 0);
    words[1] = words[2] = std::bit_cast<uint32_t>(2.0f);
    words[3] = words[6] = 999999;
    words[16] = 1;
    contentkit::AiVars vars;
    vars.variables = {contentkit::AiVariable{"ai_Words", 0x21, 0, uint32_t(words.size()), words}};
    vars.events = true;
    vars.eventProcs = {0, 0, 0, 0, kNavStart, kNavInit};
    std::set<uint32_t> written;
    const uint32_t ai = AddModel(c, written, kNavBlockerModelKey, vars, kNavBlockerFunctions, std::size(kNavBlockerFunctions));
    c.AddFile(ai, contentkit::AiWriter().Instance(kNavBlockerModelKey, 0));
    c.AddFile(kNavBlockerKey, contentkit::WriteGao(Object(kAI | kMsg, kNavBlockerAt[0], kNavBlockerAt[1],
                                                          kNavBlockerAt[2], ai),
                                                   false));
    return kNavBlockerKey;
}

std::vector<uint32_t> AddGameCamera(contentkit::ContainerWriter& c, bool zones)
{
    std::set<uint32_t> written;
    using contentkit::CameraLayout;

    contentkit::AiVars camera = Layout(CameraLayout::Camera, CameraWords(), {0, 0, 0, 0, 0, kCameraStart}, kCameraInit);
    camera.initTracks[1] = kCameraControl;
    camera.initTracks[4] = kCameraEffects;
    const uint32_t cameraAI =
        AddModel(c, written, kCameraModelKey, camera, kCameraFunctions, std::size(kCameraFunctions));
    c.AddFile(cameraAI, contentkit::AiWriter().Instance(kCameraModelKey, 0));
    AddCameraSphere(c);
    c.AddFile(kGameCameraKey, contentkit::WriteGao(CameraObject(cameraAI), false));

    const Words manager = Words()
                              .I(offsetof(ManagerVars, mi_State), 1)
                              .I(offsetof(ManagerVars, mi_SelectedZone), -1)
                              .O(offsetof(ManagerVars, mo_Camera), kGameCameraKey)
                              .O(offsetof(ManagerVars, mo_TrackedActor), kHeroKey);
    const uint32_t managerAI =
        AddModel(c, written, kManagerModelKey,
                 Layout(CameraLayout::Manager, manager, {0, 0, 0, 0, kManagerStartCamera, kManagerStart}, 0),
                 kManagerFunctions, std::size(kManagerFunctions));
    c.AddFile(managerAI, contentkit::AiWriter().Instance(kManagerModelKey, 0));
    c.AddFile(kManagerKey, contentkit::WriteGao(Object(kAI | kMsg, 0, 0, 0, managerAI), false));

    // The Global: its main track keeps pad 0's sticks and press times, which
    // the hero and the camera read, and carries the reload road.
    contentkit::FlowModel globalModel;
    globalModel.layout = contentkit::FlowLayout::Global;
    globalModel.initTracks[flow::kGlobalSlot] = flow::kGlobalInitKey;
    const uint32_t globalTracks[] = {flow::kGlobalInitKey, flow::kGlobalMainKey, flow::kGlobalReloadKey};
    const uint32_t globalAI = AddModel(c, written, kGlobalModelKey, contentkit::FlowVariables(globalModel),
                                       globalTracks, std::size(globalTracks));
    c.AddFile(globalAI, contentkit::AiWriter().Instance(kGlobalModelKey, 0));
    c.AddFile(kGlobalKey, contentkit::WriteGao(Object(kAI | kMsg, 0, 0, 0, globalAI), false));

    const std::vector<uint32_t> keys = {kGameCameraKey, kManagerKey, kGlobalKey};
    if (!zones) return keys;
    // Zone A: the room, a free camera zone; zone B: by the box, the camera
    // on its reference.
    const Words zoneA = ZoneWords(4, 1)
                            .F(offsetof(ZoneVars, mf_TrajMin), kZoneATrajMin)
                            .F(offsetof(ZoneVars, mf_TrajMax), kZoneATrajMax)
                            .F(offsetof(ZoneVars, mf_TrajOffset), kZoneATrajOffset)
                            .F(offsetof(ZoneVars, mf_TrajExponent), kZoneATrajExponent)
                            // Placed south of the hero, mid-range, on the way
                            // he walks north.
                            .F(offsetof(ZoneVars, mf_UseDefaultPlacement), 1.0f)
                            .F(offsetof(ZoneVars, mf_DefaultAngle), -90.0f)
                            .F(offsetof(ZoneVars, mf_DefaultTrajPos), (kZoneATrajMin + kZoneATrajMax) / 2.0f)
                            .O(offsetof(ZoneVars, mao_RelatedZones), kZoneBKey)
                            .I(offsetof(ZoneVars, mai_Relation), 1)
                            .I(offsetof(ZoneVars, mi_DefaultRelation), 3);
    // On B's reference the camera turns to the followed point (the
    // look-at point would be the reference itself, straight above the
    // camera) at a turn rate that keeps up with a walk.
    const Words zoneB = ZoneWords(2, 3)
                            .O(offsetof(ZoneVars, mo_Reference), kZoneBReferenceKey)
                            .I(offsetof(ZoneVars, mb_LookAtHero), 1)
                            .F(offsetof(ZoneVars, mf_TurnRate), kZoneBTurnRate)
                            .V(offsetof(ZoneVars, mv_AimOffsetFar), 0.0f, 0.0f, 0.0f)
                            .O(offsetof(ZoneVars, mao_RelatedZones), kZoneAKey)
                            .I(offsetof(ZoneVars, mai_Relation), 3)
                            .I(offsetof(ZoneVars, mi_DefaultRelation), 3);
    const std::vector<uint32_t> zoneEvents = {0, 0, 0, 0, kZoneRegister, kZoneBounds};
    for (const auto& [model, words] : {std::pair{kZoneModelKey, zoneA}, std::pair{kZoneModelKey + 1, zoneB}})
    {
        const uint32_t ai = AddModel(c, written, model, Layout(CameraLayout::Zone, words, zoneEvents, kZoneInit),
                                     kZoneFunctions, std::size(kZoneFunctions));
        c.AddFile(ai, contentkit::AiWriter().Instance(model, 0));
    }
    AddDetection(c, kZoneADescriptorKey, kZoneASetKey, "camera zone A", {0, 0, 1.5f, 9.0f});
    AddDetection(c, kZoneBDescriptorKey, kZoneBSetKey, "camera zone B", {0, 0, kZoneBSphere[2], kZoneBSphere[3]});
    c.AddFile(kZoneAKey,
              contentkit::WriteGao(ZoneObject(0, 0, 0, kZoneModelKey + kInstanceOf, kZoneASetKey), false));
    c.AddFile(kZoneBKey,
              contentkit::WriteGao(ZoneObject(kZoneBSphere[0], kZoneBSphere[1], 0, kZoneModelKey + 1 + kInstanceOf, kZoneBSetKey), false));
    contentkit::Gao reference = contentkit::PlacedGao(0);
    std::copy(kZoneBReference, kZoneBReference + 3, reference.matrix.t);
    c.AddFile(kZoneBReferenceKey, contentkit::WriteGao(reference, false));
    std::vector<uint32_t> all = keys;
    all.insert(all.end(), {kZoneAKey, kZoneBKey, kZoneBReferenceKey});
    return all;
}
}  // namespace demo
