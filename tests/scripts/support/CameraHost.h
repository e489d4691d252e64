#pragma once
// A kit world for the camera scripts, over the hero's world: the camera
// object 0xcc000403 (a Camera model of plain words whose slot 1 runs the
// control track), the hero 0xcc000431 made main actor 0 with its tracks
// unbound, the Global 0x4e000254 (the two stick arrays), the GameState
// 0xcc00008e, the camera manager 0xb60024ed, the Actor_Manager 0x080003b6 (of
// its model, started by its start-up events),
// camera zones and walls of box collision objects, all written with the
// content kit and read back through the object reader. Frames set the
// injected input, update the input module and run the world's AI pass at a
// fixed frame time.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

#include "HeroWorld.h"
#include "ai/AIcompiled.h"
#include "scripts/camera/CAMvars.h"
#include "contentkit/CameraWriter.h"

struct GDI_tdst_DisplayData;

namespace camtest
{
constexpr uint32_t kCameraKey = 0xcc000403u, kManagerKey = 0xb60024edu, kGlobalKey = 0x4e000254u,
                   kGameStateKey = 0xcc00008eu, kActorManagerKey = 0x080003b6u, kFocusZoneModelKey = 0xb60024e9u;
constexpr uint32_t kHeroKey = 0xcc000431u;
constexpr float kFrameTime = 0.02f;
/// Behaviours the camera binds to its slots.
constexpr uint32_t kTransitionKey = 0x55000040u, kZoneChangeKey = 0x08000010u, kCombatKey = 0x5500003eu,
                   kManualOrbitKey = 0xb6002511u, kFollowZoneKey = 0xb6002512u, kHoldKey = 0x32000451u,
                   kFreeCamKey = 0x55000018u, kSpecialViewCamKey = 0x9000114bu;

/// Initial words of a buffer by byte offset.
class Words
{
public:
    Words& I(uint32_t offset, int32_t v);
    Words& F(uint32_t offset, float v);
    Words& V(uint32_t offset, MATH_tdst_Vector v);
    /// An object reference variable naming the object of the content key
    /// (1 and 2: the main actors); the loader resolves it.
    Words& O(uint32_t offset, uint32_t key);
    std::map<uint32_t, uint32_t> map;
};

class CameraHost
{
public:
    explicit CameraHost(bool withScreen = false);
    ~CameraHost();

    // ------------------------------------------------ content, before Load
    /// The Camera's initial words (ray-cache arrays dimensioned, no slow
    /// motion running, the transition idle; the hero tracked unless a test
    /// names another actor).
    Words camera;
    Words gameState;
    Words manager;
    /// A zone object (model CAM_Zone, or the focus-zone model); answers its index.
    size_t AddZone(uint32_t key, const Words& words, MATH_tdst_Vector position = {0, 0, 0}, bool focusModel = false);
    /// An actor object (plain words) the Actor_Manager lists as enemy i (type 1).
    size_t AddEnemy(uint32_t key, MATH_tdst_Vector position);
    /// Another object with a plain-words model of the size; answers it after Load.
    void AddObject(uint32_t key, uint32_t bytes, const Words& words);
    /// The fight manager (0x08002717) with the variables of its model.
    void AddFightManager();
    /// An object of a camera-band model (a camera sequence, a scripted
    /// path) with its functions, slot 0 track and start-up events (event
    /// number -> function key); it has a message box.
    void AddModelObject(uint32_t key, contentkit::CameraLayout layout, const Words& words,
                        std::vector<uint32_t> functions, uint32_t slot0 = 0, std::vector<uint32_t> events = {},
                        MATH_tdst_Vector position = {0, 0, 0});
    /// A wall: one box collision object of the material's filter word.
    void AddWall(MATH_tdst_Vector centre, MATH_tdst_Vector half, uint32_t materialFlags);
    /// Where the camera object stands when the world is loaded.
    MATH_tdst_Vector cameraPosition{0, 0, 0};
    /// Runs the control track on the camera's slot 1 (else no track).
    bool controlTrack = true;
    /// Keys of the neighbours (Global, GameState, manager, Actor_Manager)
    /// left out of the world.
    std::set<uint32_t> leaveOut;
    /// The manager and the zones run their own scripts: the manager starts on
    /// the start-up events 5 and 4 (its start, then its camera start), a zone
    /// computes its bounds on event 5, registers on event 4 and runs its init
    /// (then its message handler) on slot 0.
    bool startScripts = false;
    /// The camera runs its own start-up: its init on slot 0 (which binds its
    /// message handler there), its effects track on slot 4 and its start
    /// function on start-up event 5, sent once the world is loaded.
    bool cameraScripts = false;
    /// The world is entered in the engine's world table (as world 0 when the
    /// table is empty), as a loaded game's world is: the world functions by
    /// index and the messages to every object reach it.
    bool worldTable = false;
    /// The world is the engine's super world, as a running game's world is:
    /// destroying a run-time object takes it out of the world's active and
    /// display tables and lets go of the objects hanging on it.
    bool superWorld = false;
    /// The world's event tracks play before each AI pass, as the engine's
    /// frame plays them.
    bool playEvents = false;
    /// Of the camera's start-up only its start function on event 5 (view 0
    /// shows the camera at its default focale, the microphone is set).
    bool cameraStart = false;
    /// With a screen: the display of the world's view 0, 640 x 480 pixels,
    /// the whole screen, made the engine's main display before the world so
    /// that the world's first view takes it (without one, view 0 has no
    /// display and projects nothing). After each frame's AI pass the view follows its
    /// camera object and the display's camera takes the view's matrix, as
    /// the engine's view update and display pass do: screen projections
    /// read the camera of the frame before.
    struct Screen
    {
        explicit Screen(bool on);
        ~Screen();
        Screen(const Screen&) = delete;
        Screen& operator=(const Screen&) = delete;
        /// The view update and the display pass's camera step.
        void Show(WOR_tdst_World* world) const;
        GDI_tdst_DisplayData* display = nullptr;
        void* savedMain = nullptr;
    } screen;

    void Load();

    // ------------------------------------------------ running
    /// One frame with these input actions just pressed (released after it).
    void Frame(std::initializer_list<int32_t> pressed = {});
    /// The stick entries of pad 0 in the Global's arrays.
    void SetMoveStick(MATH_tdst_Vector v);
    void SetCameraStick(MATH_tdst_Vector v);

    /// True when the camera's track slot runs the function of the key.
    bool SlotRuns(int32_t slot, uint32_t key) const;
    /// Runs fn with the AI registers switched to the camera.
    template <typename F>
    void OnCamera(F fn) const
    {
        AI2C_ScopedTarget scope(cameraObject);
        fn();
    }

    cam::CameraVars& C() const;
    cam::ZoneVars& Z(size_t i) const;
    cam::ManagerVars& M() const;
    /// A reference word naming the object (0 for none).
    static uint32_t Ref(OBJ_tdst_GameObject* object);

    herotest::HeroWorld world;
    OBJ_tdst_GameObject* cameraObject = nullptr;
    OBJ_tdst_GameObject* managerObject = nullptr;
    OBJ_tdst_GameObject* global = nullptr;
    OBJ_tdst_GameObject* gameStateObject = nullptr;
    OBJ_tdst_GameObject* actorManager = nullptr;
    std::vector<OBJ_tdst_GameObject*> zones, enemies, walls;

private:
    void StartUp();
    std::vector<uint32_t> m_ZoneKeys, m_EnemyKeys;
    std::vector<Words> m_ZoneWords;
    uint32_t m_NextFile = 0x3d00d000u;
};
}  // namespace camtest
