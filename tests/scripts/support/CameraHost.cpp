/*
 * Builds a small game world around the camera scripts and steps it frame by frame. Tests first set
 * initial words and add zones, enemies, objects and walls, which are only queued at that point.
 * Load turns the queue into variables files and world objects, loads the world, looks up the
 * object pointers and sends the start-up events. Frame then advances a clock shared with the shell
 * hook, runs the world and brings the optional screen up to date. The index given out for a zone
 * or an enemy is its place in the key list and, after Load, in the pointer list.
 */
#include "CameraHost.h"

#include "EnemyWorld.h"
#include "FlowGlobal.h"
#include "ObjectsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFtime.h"
#include "ai/AIpass.h"
#include "contentkit/CameraWriter.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORdisplay.h"
#include "engine/WORld/WORworld.h"
#include "anim/EVEplay.h"
#include "pc/TIMframe.h"
#include "gfx/CAMcamera.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIdriver.h"
#include "pc/PCShellHooks.h"
#include "platform/input/INPdevice.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "sdk/INOut/INOjoystick.h"

namespace camtest
{
namespace
{
constexpr uint32_t kCameraModelKey = 0x3d00c001u, kManagerModelKey = 0x3d00c002u,
                   kGameStateModelKey = 0x3d00c004u, kActorManagerModelKey = 0x3d00c005u;
constexpr uint32_t kControlTrackKey = 0x32000eb1u;
constexpr uint32_t kCameraInit = 0x3200043eu, kCameraStart = 0x3200043du, kCameraEffects = 0x5500001au;
/// The behaviours the camera binds by key (0x5500011b has no function).
const std::vector<uint32_t> kCameraFunctions = {kControlTrackKey, 0x55000040u, 0x08000010u, 0x9000114bu,
                                                0x32000451u,      0xb6002512u, 0x5500003eu, 0xb6002511u,
                                                0x55000018u,      0x08002787u, 0xb60025bdu, 0x080009c9u,
                                                0x55000048u,
                                                // the look, the start-up and message functions, the effects track
                                                0x5500002du, 0x3200043eu, 0xb60024e0u, 0x5500001au, 0x3200043du,
                                                0x5500003cu, 0xb60024dfu, 0x5500004eu, 0x33004aa4u, 0xb60024ddu};
/// The manager's functions: start, camera start, removal, state requests,
/// idle, follow zones, wait, scripted camera, return delay.
constexpr uint32_t kManagerStart = 0x32000454u, kManagerStartCamera = 0x32000455u;
const std::vector<uint32_t> kManagerFunctions = {kManagerStart, kManagerStartCamera, 0x32002f96u, 0xb60024f7u,
                                                 0xb60024f8u,   0xb6002509u,         0x08000398u, 0x320002edu,
                                                 0x55000124u};
/// A zone's functions: init, message handler, bounds, register, removal,
/// unregister.
constexpr uint32_t kZoneInit = 0xb60024e6u, kZoneBounds = 0x3200000fu, kZoneRegister = 0x32000010u;
const std::vector<uint32_t> kZoneFunctions = {kZoneInit, 0xb60024e7u, kZoneBounds, kZoneRegister, 0x32000f3fu,
                                              0x32001f8au};

/// The variables file of a camera model from its initial words.
contentkit::AiVars Layout(contentkit::CameraLayout layout, const Words& words, std::vector<uint32_t> events = {},
                          uint32_t slot0 = 0)
{
    contentkit::CameraModel m;
    m.layout = layout;
    m.initWords = words.map;
    // The position in the list is the event number: {0, 0, 0, 0, 0, kCameraStart} puts the start
    // function on event 5, the event Load triggers on the camera.
    m.eventProcs = std::move(events);
    m.initTracks[0] = slot0;
    return contentkit::CameraVariables(m);
}

// The time the scripts read through the shell hook. It is shared by all hosts and no constructor
// resets it, so it runs on from one test to the next in the same process; tests should compare
// differences, not absolute times.
float g_Now = 100.0f;

// Copies the bytes instead of converting the value, because the variables files hold plain 32-bit
// words: 1.0f becomes 0x3F800000, not 1.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The offset counts bytes, and nothing checks it or T against the model's layout. The object must
// have an AI instance, so this works only after Load.
template <typename T>
T& At(OBJ_tdst_GameObject* object, uint32_t offset)
{
    return *reinterpret_cast<T*>(AI_InstanceOfObject(object)->puc_Variables + offset);
}
}  // namespace

// Negative values keep their two's complement bits, so -1 is stored as 0xFFFFFFFF. A second write
// to the same offset replaces the first, and the returned reference lets calls be chained.
Words& Words::I(uint32_t offset, int32_t v)
{
    map[offset] = uint32_t(v);
    return *this;
}

Words& Words::F(uint32_t offset, float v)
{
    map[offset] = Bits(v);
    return *this;
}

// Fills three words in a row: a vector at offset 8 takes the offsets 8, 12 and 16.
Words& Words::V(uint32_t offset, MATH_tdst_Vector v)
{
    return F(offset, v.x).F(offset + 4, v.y).F(offset + 8, v.z);
}

Words& Words::O(uint32_t offset, uint32_t key)
{
    map[offset] = key;
    return *this;
}

CameraHost::Screen::Screen(bool on) : savedMain(WOR_gpst_MainDisplay)
{
    // Without a screen the display stays null, which is what the destructor and Show test before
    // they do anything.
    if (!on) return;
    display = GDI_CreateDisplayData();
    GDI_InstallDriver(display, &GDI_gst_NullDriver, GDI_Cul_DriverVersion);
    display->l_ScreenWidth = 640;
    display->l_ScreenHeight = 480;
    // The fractions the renderer's view set-up writes back for a view of the
    // whole screen.
    display->st_Camera.f_ViewportFractionX = display->st_Camera.f_ViewportFractionY = 1.0f;
    CAM_SetupViewport(&display->st_ViewSettings, &display->st_Camera, 640, 480);
    // Set last, once the display has its driver, size and viewport, so that a world built from
    // here on finds it ready for use.
    WOR_gpst_MainDisplay = display;
}

CameraHost::Screen::~Screen()
{
    if (!display) return;
    WOR_gpst_MainDisplay = savedMain;
    // The engine may still have this display as its current one; clearing that pointer before the
    // display is destroyed keeps it from dangling.
    if (GDI_gpst_CurrentDisplay == display) GDI_gpst_CurrentDisplay = nullptr;
    GDI_DestroyDisplayData(display);
}

void CameraHost::Screen::Show(WOR_tdst_World* w) const
{
    auto* view = w->ul_NbViews ? static_cast<WOR_tdst_View*>(w->pst_Views) : nullptr;
    // Goes on only when view 0 exists and really took this display; a view with another display,
    // or none, is left alone.
    if (!display || !view || view->pst_Display != display) return;
    if (view->pfn_Update) view->pfn_Update(view);
    // The current display is switched for the camera step alone and then put back. The view's own
    // update has to run first, or the display would get the view's matrix from before the camera
    // object moved.
    GDI_tdst_DisplayData* current = GDI_gpst_CurrentDisplay;
    GDI_gpst_CurrentDisplay = display;
    WOR_View_ApplyCamera(view);
    GDI_gpst_CurrentDisplay = current;
}

// The member order matters here: screen is declared before world, so the display is already the
// main one when the world is built, and it is destroyed after the world because members go in
// reverse order. The hero model's five start tracks are cleared so that no hero script moves the
// actor the camera follows.
CameraHost::CameraHost(bool withScreen) : screen(withScreen), world([] {
    contentkit::HeroModel m;
    std::fill(m.initTracks, m.initTracks + 5, 0u);
    return m;
}())
{
    using cam::CameraVars;
    // The word at an array's own offset is its dimension and the entries come after it. The four
    // ray arrays get 20 entries and the two shot candidate arrays below get 4; left at zero they
    // would have no room for entries.
    for (uint32_t offset : {offsetof(CameraVars, maf_RaySkipLimit), offsetof(CameraVars, maf_RayInterval),
                            offsetof(CameraVars, maf_RayLastTime), offsetof(CameraVars, maf_RaySkipCount)})
        camera.I(uint32_t(offset), 20);
    camera.I(offsetof(CameraVars, mav_ShotCandidateSight), 4).I(offsetof(CameraVars, mav_ShotCandidatePos), 4);
    camera.I(offsetof(CameraVars, mb_SlowMotionStopped), 1).F(offsetof(CameraVars, mf_TransitionT), 1.0f);
    camera.F(offsetof(CameraVars, mf_CollisionRadius), 0.3f).F(offsetof(CameraVars, mf_CurrentCollisionRadius), 0.3f);
    manager.I(offsetof(cam::ManagerVars, mi_SelectedZone), -1);
    // All hooks are cleared first, so nothing set by an earlier test stays in place. Elapsed time
    // then comes from g_Now, which makes it depend on the number of frames run and not on the real
    // clock.
    PC_gst_ShellHooks = PC_tdst_ShellHooks{};
    PC_gst_ShellHooks.pfn_GetElapsedSeconds = [] { return g_Now; };
}

CameraHost::~CameraHost()
{
    // The body of the destructor runs while the world member still exists, so the engine's table
    // and super world pointer let go of it before it is destroyed.
    if (worldTable) WOR_RemoveFromWorldTable(&world.world);
    if (WOR_gpst_SuperWorld == &world.world) WOR_gpst_SuperWorld = nullptr;
    // The time scale and the input enable mask are global state; a slow motion or a disabled input
    // left by one test would otherwise carry over into the next.
    AI_EvalFunc_TIMESetScale_C(1.0f);
    INO_ResetEnableMask();
    PC_gst_ShellHooks = PC_tdst_ShellHooks{};
}

size_t CameraHost::AddZone(uint32_t key, const Words& words, MATH_tdst_Vector position, bool focusModel)
{
    // A plain zone gets a model key of its own from its index, so the third zone has 0x3d00c102.
    // Focus zones take the fixed model key in its place.
    const uint32_t model = focusModel ? kFocusZoneModelKey : 0x3d00c100u + uint32_t(m_ZoneKeys.size());
    herotest::HeroWorld::WordObject o{key, model, words.map};
    o.wordCount = sizeof(cam::ZoneVars) / 4;
    o.position = position;
    world.wordObjects.push_back(o);
    // The key and the words are pushed together, and Load pairs them by index. Only Load writes
    // the zone's variables file, since startScripts may still change until then.
    m_ZoneKeys.push_back(key);
    m_ZoneWords.push_back(words);
    return m_ZoneKeys.size() - 1;
}

size_t CameraHost::AddEnemy(uint32_t key, MATH_tdst_Vector position)
{
    herotest::HeroWorld::WordObject o{key, 0x3d00c200u + uint32_t(m_EnemyKeys.size()), {}};
    // Sixteen words, all zero. The actor manager gets to know the enemy at the end of Load, and
    // only if that manager is in the world.
    o.wordCount = 16;
    o.position = position;
    world.wordObjects.push_back(o);
    m_EnemyKeys.push_back(key);
    return m_EnemyKeys.size() - 1;
}

void CameraHost::AddObject(uint32_t key, uint32_t bytes, const Words& words)
{
    herotest::HeroWorld::WordObject o{key, 0x3d00c300u + uint32_t(world.wordObjects.size()), words.map};
    // Whole words only: a size of 10 bytes gives 2 words. The model key above comes from the
    // number of objects queued so far, which only grows, so two calls never get the same one.
    o.wordCount = bytes / 4;
    world.wordObjects.push_back(o);
}

void CameraHost::AddFightManager()
{
    world.wordObjects.push_back(enemytest::FightManagerWordObject(0x3d00c5ffu));
}

void CameraHost::AddModelObject(uint32_t key, contentkit::CameraLayout layout, const Words& words,
                                std::vector<uint32_t> functions, uint32_t slot0, std::vector<uint32_t> events,
                                MATH_tdst_Vector position)
{
    herotest::HeroWorld::WordObject o{key, 0x3d00c400u + uint32_t(world.wordObjects.size()), {}};
    o.vars = Layout(layout, words, std::move(events), slot0);
    o.functionKeys = std::move(functions);
    o.identity = OBJ_C_IdentityFlag_Msg;
    o.position = position;
    world.wordObjects.push_back(o);
}

void CameraHost::AddWall(MATH_tdst_Vector centre, MATH_tdst_Vector half, uint32_t materialFlags)
{
    // Each wall takes three file keys from the counter: the first wall gets 0x3d00d000 to
    // 0x3d00d002. The files form a chain, in which the object names the set, the set names the box
    // and the box names the material.
    const uint32_t material = m_NextFile++, cob = m_NextFile++, set = m_NextFile++;
    world.extraFiles.push_back({material, contentkit::WriteGameMaterialFile({{1, materialFlags, 0, 0, 0, 1, 0}}, {})});
    contentkit::CobFile c;
    c.materialKey = material;
    c.kind = 1;
    c.volumeValue = 1;
    // The corners are relative to the object, whose matrix holds the centre. With centre x 5 and
    // half x 1 the box runs from -1 to 1 here and from 4 to 6 in the world.
    c.shape = {-half.x, -half.y, -half.z, half.x, half.y, half.z};
    world.extraFiles.push_back({cob, contentkit::WriteCobFile(c, {})});
    world.extraFiles.push_back({set, contentkit::WriteCobSetFile({cob}, 0xFF, {})});
    contentkit::Gao g;
    g.identity = 0x1000 | 0x2000 | 0x100;
    g.controlFlags = 0x80;
    g.matrix.type = 2;
    g.matrix.t[0] = centre.x, g.matrix.t[1] = centre.y, g.matrix.t[2] = centre.z;
    const float bv[6] = {-half.x, -half.y, -half.z, half.x, half.y, half.z};
    std::copy(bv, bv + 6, g.bv);
    g.collisionSetKey = set;
    world.plainObjects.push_back(g);
}

void CameraHost::Load()
{
    // The references the camera's start and the actor registration give.
    camera.map.emplace(offsetof(cam::CameraVars, mo_TrackedActor), kHeroKey);
    // emplace does nothing when the offset already has a word, so a reference chosen by the test
    // wins over these defaults.
    manager.map.emplace(offsetof(cam::ManagerVars, mo_Camera), kCameraKey);
    manager.map.emplace(offsetof(cam::ManagerVars, mo_TrackedActor), kHeroKey);
    herotest::HeroWorld::WordObject cam{kCameraKey, kCameraModelKey, {}};
    cam.functionKeys = kCameraFunctions;
    cam.identity = OBJ_C_IdentityFlag_Msg;  // the camera's message box
    cam.position = cameraPosition;
    cam.vars = Layout(contentkit::CameraLayout::Camera, camera);
    if (cameraScripts)
    {
        // Takes precedence over cameraStart: it binds the same start function to event 5 and adds
        // the init track on slot 0.
        cam.vars = Layout(contentkit::CameraLayout::Camera, camera, {0, 0, 0, 0, 0, kCameraStart}, kCameraInit);
        cam.vars->initTracks[4] = kCameraEffects;
    }
    else if (cameraStart)
        cam.vars = Layout(contentkit::CameraLayout::Camera, camera, {0, 0, 0, 0, 0, kCameraStart});
    // Has to come after the branches above, because each of them assigns a new variables file and
    // would drop the track.
    if (controlTrack) cam.vars->initTracks[1] = kControlTrackKey;
    herotest::HeroWorld::WordObject mgr{kManagerKey, kManagerModelKey, {}};
    mgr.vars = Layout(contentkit::CameraLayout::Manager, manager);
    if (startScripts)
    {
        mgr.functionKeys = kManagerFunctions;
        // By position in the list, the camera start answers event 4 and the manager's own start
        // answers event 5. StartUp sends 5 first, so the manager's start runs before its camera
        // start.
        mgr.vars = Layout(contentkit::CameraLayout::Manager, manager, {0, 0, 0, 0, kManagerStartCamera, kManagerStart});
    }
    for (size_t i = 0; i < m_ZoneKeys.size(); ++i)
    {
        // The search always finds its object, since AddZone queued one under this key.
        auto& zone = *std::find_if(world.wordObjects.begin(), world.wordObjects.end(),
                                   [&](const auto& o) { return o.key == m_ZoneKeys[i]; });
        zone.vars = Layout(contentkit::CameraLayout::Zone, m_ZoneWords[i]);
        if (!startScripts) continue;
        zone.functionKeys = kZoneFunctions;
        zone.vars = Layout(contentkit::CameraLayout::Zone, m_ZoneWords[i], {0, 0, 0, 0, kZoneRegister, kZoneBounds},
                           kZoneInit);
    }
    // The camera tests set the sticks the camera reads in the Global's words
    // (SetMoveStick, SetCameraStick): its main track, which would read the
    // pad over them, does not run.
    herotest::HeroWorld::WordObject glob = flowtest::GlobalWordObject({}, false);
    herotest::HeroWorld::WordObject gs{kGameStateKey, kGameStateModelKey, gameState.map};
    // The actor manager of its model; the enemies are listed through it.
    herotest::HeroWorld::WordObject am = enemytest::ActorManagerWordObject(kActorManagerModelKey);
    // The camera is always added; leaveOut applies only to the four neighbours in the loop below
    // and to the world's own Global switch.
    world.wordObjects.push_back(cam);
    world.withGlobal = !leaveOut.count(kGlobalKey);
    for (auto* o : {&mgr, &glob, &gs, &am})
        if (!leaveOut.count(o->key)) world.wordObjects.push_back(*o);
    // The interactive-object registry and the rewind manager the camera
    // scripts notify and widen the rewind window through.
    objectstest::AddManagers(world);
    world.Load();
    cameraObject = world.Other(kCameraKey);
    managerObject = world.Other(kManagerKey);
    global = world.Other(kGlobalKey);
    gameStateObject = world.Other(kGameStateKey);
    actorManager = world.Other(kActorManagerKey);
    for (uint32_t key : m_ZoneKeys) zones.push_back(world.Other(key));
    for (uint32_t key : m_EnemyKeys) enemies.push_back(world.Other(key));
    walls = world.plain;
    // The hero becomes main actor 0 before any start-up event is sent, so the start functions can
    // already look it up.
    AI_EvalFunc_AISetMainActor_C(world.hero, 0);
    if (worldTable) WOR_AddToWorldTable(&world.world);
    if (superWorld) WOR_gpst_SuperWorld = &world.world;
    // The manager and the zones go through both of their events before the camera gets its event
    // 5, so the camera starts with the zones already registered.
    if (startScripts) StartUp();
    if (cameraScripts || cameraStart) AI_TriggerEvent(cameraObject, 5);
    if (!actorManager) return;
    // The manager's start-up runs before enemies are added, and they are added in the order of the
    // AddEnemy calls.
    enemytest::StartActorManager(actorManager);
    for (OBJ_tdst_GameObject* enemy : enemies) Actor_Manager_fnv_AddActor(actorManager, 1, enemy);
}

void CameraHost::StartUp()
{
    // As after a world load: event 5 to every AI object, then event 4.
    std::vector<OBJ_tdst_GameObject*> started{managerObject};
    // The manager stands first, so in each event it runs before the zones. Finishing event 5 for
    // all objects before event 4 means that every zone has its bounds, and the manager has
    // started, when the first zone registers.
    started.insert(started.end(), zones.begin(), zones.end());
    for (int event : {5, 4})
        for (OBJ_tdst_GameObject* o : started)
            if (o) AI_TriggerEvent(o, event);
}

void CameraHost::Frame(std::initializer_list<int32_t> pressed)
{
    // The world's pad builds the action mask at the start of its frame.
    for (int32_t a : pressed) world.pad.Button(a, true);
    // The shell clock moves by 0.04 a frame and ignores the time scale, while the game's frame
    // time is 0.02 times the scale.
    g_Now += 2 * kFrameTime;
    // As the engine's frame: the game's frame time is the real one scaled.
    if (playEvents)
    {
        TIM_gf_FrameTime = kFrameTime * AI_EvalFunc_TIMEGetScale_C();
        EVE_PlayWorldTracks(&world.world);
    }
    // The scale is read again here, so a change made by the event tracks just played already
    // counts: at scale 0.5 this pass gets 0.01 seconds.
    world.Frame(kFrameTime * AI_EvalFunc_TIMEGetScale_C());
    screen.Show(&world.world);
    if (pressed.size() == 0) return;
    // The release is read before the next frame, so a press in the next
    // frame is a new one.
    for (int32_t a : pressed) world.pad.Button(a, false);
    world.pad.Update();
}

void CameraHost::SetMoveStick(MATH_tdst_Vector v)
{
    // The array starts at byte 484 with its dimension word, so the added 4 reaches entry 0, the
    // one for pad 0. The Global must be in the world.
    At<MATH_tdst_Vector>(global, 484 + 4) = v;
}

void CameraHost::SetCameraStick(MATH_tdst_Vector v)
{
    At<MATH_tdst_Vector>(global, 600 + 4) = v;
}

bool CameraHost::SlotRuns(int32_t slot, uint32_t key) const
{
    const uint32_t f = AI_ResolveKey('\'', key);
    // A key that resolves to no function gives 0 or 0xFFFFFFFF. Both are turned down before the
    // comparison, since an empty slot holding 0 would otherwise seem to run an unknown key.
    return f != 0 && f != 0xFFFFFFFFu && AI_InstanceOfObject(cameraObject)->aul_TrackFunctions[slot] == f;
}

cam::CameraVars& CameraHost::C() const
{
    // Refers to the live buffer of the instance: a test sees what the scripts wrote, and its own
    // writes are there for the next frame.
    return *reinterpret_cast<cam::CameraVars*>(AI_InstanceOfObject(cameraObject)->puc_Variables);
}

cam::ZoneVars& CameraHost::Z(size_t i) const
{
    // at() throws for an index AddZone did not give out, and for any index before Load has filled
    // the list.
    return *reinterpret_cast<cam::ZoneVars*>(AI_InstanceOfObject(zones.at(i))->puc_Variables);
}

cam::ManagerVars& CameraHost::M() const
{
    return *reinterpret_cast<cam::ManagerVars*>(AI_InstanceOfObject(managerObject)->puc_Variables);
}

uint32_t CameraHost::Ref(OBJ_tdst_GameObject* object)
{
    return object ? AI_ObjectToValue(object) : 0;
}
}  // namespace camtest
