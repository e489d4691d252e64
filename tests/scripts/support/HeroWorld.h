#pragma once
// A kit world with the hero: the hero object (0xcc000431, animated with the
// model's action kit, with dynamics) and the ray caster (0x330057fd) written
// with the content kit, read back through the object reader, the hero's AI
// instance loaded from the kit's model through the AI loader and given to
// the object, the object added to the world, every animated object
// attached as the engine's load does, and activated (event 5, which runs the
// object setup). The engine's time recorder exists as the engine's start-up makes
// it; factory records start and end empty. Frames run the world's AI pass
// at a fixed frame time.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <memory>
#include <vector>

#include "contentkit/CollisionWriter.h"
#include "contentkit/ContainerWriter.h"
#include "anim/TIMErecorder.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/ParticleWriter.h"
#include "contentkit/WorldWriter.h"
#include "HeroPad.h"
#include "ModifierTypes.h"
#include "ai/AIhandles.h"
#include "ai/AIstruct.h"
#include "engine/WORld/WORworld.h"
#include "scripts/hero/HeroVars.h"

struct OBJ_tdst_GameObject;
struct AI_tdst_Instance;

namespace bigtest
{
class OpenContainer;
}

namespace herotest
{

/// The key that names nothing, and one frame at 60 frames a second.
inline constexpr uint32_t kNoKey = 0xFFFFFFFFu;
inline constexpr float kFrame = 1.0f / 60.0f;
class HeroWorld
{
public:
    /// The game clock every world starts at (seconds); the clock before is
    /// put back when the world ends.
    static constexpr float kStartClock = 100.0f;

    explicit HeroWorld(const contentkit::HeroModel& model = {});
    ~HeroWorld();

private:
    /// The modifier types the engine's start-up installs: objects with
    /// modifiers (the skeleton's feet and hands, ...) load as in the game.
    /// First in, last out.
    ModifierTypes m_ModifierTypes;

public:

    /// Writes, loads and activates everything.
    void Load();
    /// Before Load: the hero gets the kit's skeleton (contentkit::
    /// HeroSkeletonFiles, the feet and hands at the ends of type-25 chains),
    /// its actions pose the bones at rest, and every action's first item
    /// goes back to standing (action 1) by a blend from the held pose, which
    /// saves the chains' poses.
    void WithSkeleton();
    /// The hero's bone of a skeleton entry (null without one).
    OBJ_tdst_GameObject* Bone(int32_t entry) const;
    /// A detection zone of an object by its number (0 to 15), written as one
    /// of the object's own zones. An object with zones is a detection-zone
    /// object (identity 0x400), as weapons and fighters are.
    struct DetectionZone
    {
        uint8_t number;
        contentkit::ZoneEntry entry;
    };
    /// One frame: the clock moves by the frame time, the pad's state is read
    /// into the action mask, then the AI pass.
    void Frame(float seconds = 1.0f / 60.0f);

    /// The player's pad, read every frame (centred, nothing held unless a
    /// test scripts it).
    HeroPad pad;
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* caster = nullptr;
    /// Other AI objects of the world: an object of the key whose model (of
    /// the model key) has 64 plain words of variables (more when a word lies
    /// beyond), these set.
    struct WordObject
    {
        uint32_t key, modelKey;
        std::map<uint32_t, uint32_t> words;
        OBJ_tdst_GameObject* object = nullptr;  ///< set by Load
        uint32_t wordCount = 64;                ///< plain words of the model
        uint32_t initTracks[5] = {0, 0, 0, 0, 0};
        std::vector<uint32_t> functionKeys{};   ///< functions of the model (empty bodies)
        MATH_tdst_Vector position{0, 0, 0};
        /// Degrees its axes are turned about the vertical (its x axis from
        /// world x toward world y).
        float turn = 0.0f;
        /// When set, the model's variables file in place of the plain words
        /// (with its own initial tracks and event procedures).
        std::optional<contentkit::AiVars> vars{};
        uint32_t identity = 0;  ///< identity flags besides the AI object's
        std::vector<DetectionZone> zones{};
        uint8_t typeFlags = 0;  ///< the custom byte object filters test
        /// Not 0: the key of the object's event-track list (a file of extraFiles).
        uint32_t eventsKey = 0;
        /// The time recorder's record flags (0x0800: only its AI runs, and
        /// its event 7, while the recorder rewinds).
        uint16_t recordFlags = 0;
        /// Not 0: the object is animated by the action kit of that key (a
        /// file of extraFiles, with its actions and their lists).
        uint32_t actionKitKey = 0;
        /// Not empty: a collision box (minimum then maximum, relative to the
        /// object) of the game material that rays and collisions meet; it is
        /// also its volume.
        std::vector<float> box{};
        uint32_t boxMaterial = 1, boxMaterialFlags = 0;
        /// Line events of that box's collision object (a lever's grip, an
        /// edge), and, when set, a volume (minimum then maximum) in place of
        /// the box, reaching them: searches test the volume first. Without a
        /// box the volume is the object's own (no collision).
        std::vector<contentkit::LineEventElement> lineEvents{};
        std::vector<float> volume{};
        /// Not 0: the object owns the group of that group record (a file of
        /// extraFiles, with its member table).
        uint32_t groupKey = 0;
        /// Not 0: the object is animated with the skeleton of that group (a
        /// file of extraFiles listing its bones), attached at its first
        /// animation step.
        uint32_t skeletonKey = 0;
        /// Not 0: the object shows the material of that key (a file of
        /// extraFiles) on a visual without geometry.
        uint32_t materialKey = 0;
        /// Not 0: the object shows the graphic object of that key (a file of
        /// extraFiles: a text object, say) on its visual.
        uint32_t graphicKey = 0;
        /// Not empty: the object's modifier list (contentkit::ModifierList);
        /// the object is then an extended one.
        std::string modifierList{};
    };
    std::vector<WordObject> wordObjects;
    /// Without a word object of its key, Load adds the Global of the
    /// game-flow model (scripts/support/FlowGlobal.h), which keeps the input
    /// the scripts read; false leaves the world without one.
    bool withGlobal = true;
    /// Not none: the key of the global AI instance (an instance file of
    /// extraFiles), which Load loads before the world's objects as the
    /// engine loads a container's (WOR_LoadGlobalAI); freed with the world.
    uint32_t globalAIKey = kNoKey;
    /// The loaded object of the key among wordObjects; null when none.
    OBJ_tdst_GameObject* Other(uint32_t key) const;
    /// The room: still objects of one collision box each (min then max,
    /// relative to the object at at), of one material. With a room the ray
    /// caster keeps an overlap list reaching 10 m around it and the broad
    /// phase is sorted after loading.
    struct RoomBox
    {
        MATH_tdst_Vector at;
        float box[6];
        uint32_t materialId = 1;
        uint8_t materialType = 0;
        uint32_t materialFlags = 0;
        /// Not 0: the box is also an AI object of a model of that key (64
        /// plain words), such as a pushable crate.
        uint32_t modelKey = 0;
        /// With modelKey: the model's variables file in place of the plain
        /// words, and its functions (a scripted object such as a reservoir).
        std::optional<contentkit::AiVars> vars{};
        std::vector<uint32_t> functionKeys{};
        uint16_t designFlags = 0;
        OBJ_tdst_GameObject* object = nullptr;  ///< set by Load
        /// Line events of the box's collision object (beams, poles, bars, ...).
        std::vector<contentkit::LineEventElement> lineEvents{};
        /// Not none: the box hangs from the object of that key (its initial
        /// father) standing at fatherAt (a rope's segment below its pivot).
        uint32_t fatherKey = 0xFFFFFFFFu;
        MATH_tdst_Vector fatherAt{0, 0, 0};
    };
    /// The content key of room box i (for rooms whose boxes are no AI
    /// objects) and of plain object i.
    static uint32_t RoomKey(size_t i);
    static uint32_t PlainKey(size_t i);
    /// With a room the hero moves with one body zone (a sphere of radius 0.5
    /// that its setup centres 0.5 above its feet) and keeps an overlap list.
    std::vector<RoomBox> room;
    /// More zones of the hero's own, by number, with a room (the body zone
    /// is zone 0): a detection zone other objects' zones meet.
    std::vector<DetectionZone> heroZones;
    /// Not empty, with a room: the hero's body, a collision box (minimum then
    /// maximum, relative to his feet) that rays and the others' zones meet,
    /// as the enemies' sight rays need.
    std::vector<float> heroBody;
    /// A floor whose top is at z = 0, 10 m square around the origin: the
    /// ground a standing hero's fall check finds.
    static RoomBox Floor() { return {{0, 0, 0}, {-5, -5, -0.2f, 5, 5, 0}}; }
    /// Plain objects of content keys that the scripts find by key (particle
    /// objects, ...), at the origin.
    struct Marker
    {
        uint32_t key;
        OBJ_tdst_GameObject* object = nullptr;  ///< set by Load
        std::vector<DetectionZone> zones{};
        /// Not none: the key of the graphic object the marker shows (a file
        /// of extraFiles, such as a particle generator).
        uint32_t visualKey = 0xFFFFFFFFu;
        /// When set, the object shows a generator of its own written from
        /// this (the particle objects the scripts emit from, hide and show).
        std::optional<contentkit::ParticleGenerator> particles{};
    };
    std::vector<Marker> markers;
    /// The collision steps of a frame after its AI pass, the engine's: the
    /// hierarchy, the collisions, their responses when collisionResponses is
    /// set, then event 2 to every live AI object.
    void Collide();
    /// While set, Collide runs the collision responses (COL_ProcessReports)
    /// as the engine's frame does. Clear, the reports stay for the scripts
    /// to read and nobody's speed changes by them.
    bool collisionResponses = false;
    /// The animation steps of a frame before its AI pass, as the engine runs
    /// them: the event tracks, then the action players (an action's end
    /// starts the action queued after it).
    void Animate();
    /// Objects written as given (walls of box collision sets, ...) and the
    /// files they name; set by Load, in order.
    std::vector<contentkit::Gao> plainObjects;
    std::vector<std::pair<uint32_t, std::string>> extraFiles;
    std::vector<OBJ_tdst_GameObject*> plain;
    AI_tdst_Instance* instance = nullptr;
    hero::Vars Vars() const { return hero::Vars(instance); }
    WOR_tdst_World world{};
    contentkit::HeroModel model;
    /// The key the hero is written and loaded under: another key leaves the
    /// world without the object the scripts know as the hero.
    uint32_t heroKey = 0xcc000431u;
    /// While set (before Load), the world joins the engine's table of worlds
    /// as a world loaded by its key does, so that messages sent to every AI
    /// object reach its objects; it leaves the table when it goes. Clear,
    /// such messages reach nobody here.
    bool worldTable = false;
    CTimeRecorder recorder;

private:
    /// Runs the Global's set-up and one idle main frame (Load's last step).
    void SettleGlobal();
    void AddRoom(std::vector<uint32_t>& keys, const contentkit::AiWriter& writer);
    /// The files of a collision set of one box of the material; the set's key.
    uint32_t AddBox(uint32_t& next, const float box[6], uint32_t materialId, uint8_t materialType,
                    uint32_t materialFlags, const std::vector<contentkit::LineEventElement>& lineEvents);
    uint32_t AddHeroZones();
    /// A zone set of the zones (and its descriptor) in the kit; its key.
    uint32_t AddZones(const std::vector<DetectionZone>& zones);
    uint32_t m_NextZoneKey = 0x3d0e0000u;
    uint32_t m_NextGeneratorKey = 0x3d130000u;
    uint32_t m_NextBoxKey = 0x3d150000u;
    contentkit::ContainerWriter m_Kit;
    float m_FrameTime = 0.0f;  ///< the frame time before, put back at the end
    float m_Time = 0.0f;       ///< the game clock before, put back at the end
    /// The AI clock's marks and pauses before, put back at the end: a world
    /// whose scripts paused the game (a menu, a save box) leaves the next
    /// one a running clock.
    float m_TimeMark = 0.0f, m_PauseStart = -1.0f, m_TimeScale = 1.0f;
    uint64_t m_TimeMarkUs = 0, m_PauseUs = 0;
    int m_PauseCount = 0;
    uint8_t m_PendingChange = 255;  ///< the world set's change mark before the global load
    std::unique_ptr<bigtest::OpenContainer> m_Open;
};

/// The key of the function bound to the hero's track slot 2, 0 for none.
inline uint32_t Slot2(const HeroWorld& w)
{
    const AI_tdst_Function* f = AI_ValueToFunction(w.instance->aul_TrackFunctions[2]);
    return f ? f->ul_Key : 0;
}

/// A line event from a to b with its flags and direction.
inline contentkit::LineEventElement Segment(contentkit::Vec3 a, contentkit::Vec3 b, uint32_t flags, contentkit::Vec3 r)
{
    contentkit::LineEventElement e;
    e.flags = flags;
    e.p0 = a, e.p1 = b;
    e.direction = r;
    return e;
}
}  // namespace herotest
