#pragma once
// A kit world for the level controllers and the small level models, over
// the companion's world (itself over the enemies' and the hero's): the hero,
// the companion (main actor 1 once her start ran), the camera object, the
// actor manager, the Global and the game state, plus the Sector_Manager with
// sectors the hero walks into, the IO_Manager, plain marks (places, objects
// registered under IO keys) and level models written with the kit's level
// layouts. A controller's Init runs as its event 5, its Start as event 4 and
// its Exit as event 6; its Main takes track slot 0 and its Update slot 1.
// Requests come from their real senders: the Sector_Manager as the hero
// enters and leaves a sector (350/351), IO_Manager_fnv_NotifyListeners as
// an interactive object calls it (352).

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "contentkit/LevelWriter.h"
#include "engine/Sound/SNDvoice.h"
#include "scripts/support/CompanionWorld.h"
#include "scripts/support/ViewCamera.h"

namespace leveltest
{
using V = MATH_tdst_Vector;

/// The functions of a level model by role (0: none).
struct ModelKeys
{
    uint32_t main = 0, update = 0, init = 0, exit = 0, start = 0, save = 0;
    /// Further functions of the model that its scripts start by key.
    std::vector<uint32_t> others{};
};

/// The registered keys of the built controllers.
ModelKeys Keys1500();
ModelKeys Keys1300();
ModelKeys Keys4000();
ModelKeys Keys200();
ModelKeys Keys3500();
ModelKeys Keys2500();
ModelKeys Keys2400();
ModelKeys Keys2200();
ModelKeys Keys6100();
ModelKeys Keys3100();
ModelKeys Keys7400();
ModelKeys Keys1100();
ModelKeys Keys7300();
ModelKeys Keys0to9();
ModelKeys Keys2600();
ModelKeys Keys7200();
ModelKeys Keys6200();
ModelKeys Keys1200();
ModelKeys Keys5100();
ModelKeys Keys0to34();
/// The tutorial display's manager (Init on its main track, SetPriorities at
/// its init event) and a tutorial zone (Wait on its main track, OnMessage
/// on the second) running the rule of the key.
ModelKeys Keys0to4();
ModelKeys Keys1400();
ModelKeys KeysTutorialManager();
ModelKeys KeysTutorialZone(uint32_t ruleKey);
/// The tutorial display's variables file: nothing shown, selected or
/// requested, no times.
std::map<uint32_t, uint32_t> TutorialManagerWords();

/// A level model's object for any kit world (before its Load): the object
/// key, the model key, the layout's variables with the words, the model's
/// functions by role (its Init on event 5, its Start on event 4, its Exit on
/// event 6, its Main on track slot 0 and its Update on slot 1), at the place.
herotest::HeroWorld::WordObject LevelModelObject(uint32_t objectKey, contentkit::LevelLayout layout, uint32_t modelKey,
                                                 const ModelKeys& keys, std::map<uint32_t, uint32_t> words = {},
                                                 V at = {0, 0, 0});
/// Its start as a loaded world's: events 5, then 4.
void StartModel(OBJ_tdst_GameObject* object);

/// The lines queued through the voice manager while a log lives.
class VoiceLog
{
public:
    VoiceLog();
    ~VoiceLog();
    struct Line
    {
        uint32_t bank;
        int32_t line;
        OBJ_tdst_GameObject* speaker;
        float due;
        float at;  ///< the game time when it was queued
    };
    const std::vector<Line>& Lines() const { return m_Lines; }
    void Clear() { m_Lines.clear(); }

private:
    static void Observe(const CVoiceManager::PlayedLine& line);
    std::vector<Line> m_Lines;
};

class LevelWorld
{
public:
    LevelWorld();
    ~LevelWorld();
    LevelWorld(const LevelWorld&) = delete;
    LevelWorld& operator=(const LevelWorld&) = delete;

    // ------------------------------------------------ content, before Load
    /// A sector of the event id at the position (0.8 m square, 1.8 m tall
    /// above it); answers its index.
    size_t AddSector(int32_t eventId, V at);
    /// A level model's object under a new key, of the model key, its
    /// variables the layout with the words; answers its index.
    size_t AddModel(contentkit::LevelLayout layout, uint32_t modelKey, const ModelKeys& keys,
                    std::map<uint32_t, uint32_t> words = {});
    /// The same under the given object key (a well-known object such as the
    /// tutorial display), at the position.
    size_t AddModelAt(uint32_t objectKey, contentkit::LevelLayout layout, uint32_t modelKey, const ModelKeys& keys,
                      std::map<uint32_t, uint32_t> words = {}, V at = {0, 0, 0});
    /// A plain mark (a place, an object of an IO key) at the position; its key.
    uint32_t AddMark(V at) { return c.AddMark(at); }
    /// Game-state words the controllers read (260 and 280 are set by default).
    std::map<uint32_t, uint32_t>& GameState() { return c.e.gameStateWords; }
    /// Writes and loads everything; the models' skeletons are attached, then
    /// their Init and Start run (events 5 and 4; then the time recorder takes
    /// those its record flags name), then one frame. Without the companion her start leaves main
    /// actor 1 empty again, as when she leaves the main actors.
    void Load(bool withCompanion = true);
    /// Before Load: the hero takes the player's pad (his input on) and his
    /// kit gets the ground gaits' actions (the walk 3, the runs 4 to 6 and
    /// the U-turns 7, 11 and 14), the walk and the runs carrying him along
    /// his sight; Load then makes view 0's camera, through which the stick
    /// is read (its sight along -y: the stick up moves him along -y).
    void OnFoot();

    /// Before Load, with OnFoot: the hero gets the power (game-state word
    /// 172, bit 0), the life-source approach track and the use actions 382
    /// and 383 in his kit (each sends him the pick-up event 217 ten frames
    /// in), and a power reservoir of kind 2 (a life source) stands at the
    /// place, started as a loaded world starts it.
    void AddLifeSource(V at);
    /// The power button pressed: the hero draws, finds the source ahead and
    /// turns to it; frames until he is in a use action, 382 or (with use
    /// level 7) 383 (at most 3 s); whether he is.
    bool UseLifeSource();

    // ------------------------------------------------ running
    /// One frame of the world (with recorderRuns, as the engine's frame:
    /// while the time recorder rewinds, its rewind step, in which only the
    /// objects it runs as AI-only run their AI; else the world's frame, then
    /// the recorder's sample).
    void Frame(float seconds = herotest::kFrame);
    void Run(float seconds, float frame = herotest::kFrame);
    /// Frames run the time recorder (it starts recording at the first).
    bool recorderRuns = false;
    /// Moves the hero to the position relative to the sectors (the sectors
    /// move by the opposite step), then two frames: the manager's test and
    /// the controllers' run.
    void WalkTo(V at);
    /// With OnFoot: the first stick of the player's pad (x right, y up),
    /// held from the next frame on.
    void Stick(float x, float y) { c.e.world.pad.Stick(x, y); }
    /// With OnFoot: holds the stick until the hero moves along the
    /// horizontal direction at his walking speed (1.45 m/s or more of it);
    /// false when he does not within 3 s.
    bool WalkAlong(float x, float y, V along);
    /// Moves the sectors (as WalkTo does) so that sector i (in AddSector
    /// order) stands where the hero stands, then two frames.
    void SectorUnderHero(size_t sector);
    /// The hero's position and speed (his dynamics').
    V HeroAt() const;
    V HeroSpeed() const;
    /// The Sector_Manager's notice of its sector i (in start order) to its
    /// listeners: 350 on entry, 351 on leaving (what its test sends when a
    /// tracked actor enters or leaves).
    void Enter(size_t sector);
    void Leave(size_t sector);
    /// Request 352 with the event id as an interactive object sends it.
    void Notify(int32_t eventId);
    /// The same with values 1 and 2 of the message.
    void Notify(int32_t eventId, float value1, float value2);
    /// The object of the mark registered with the IO_Manager under the key.
    void RegisterIoKey(uint32_t markKey, int32_t ioKey);
    /// A save broadcast (message 7, value 3 = 1) to the model's object.
    void SaveBroadcast(size_t model);
    /// The game's save and reload of the world's models: the save broadcast
    /// to every model, a frame, the game saved through the AI save functions
    /// into a temporary profile and loaded back, then the list loaded again
    /// (a new load generation, each model's object reinitialised), the world
    /// run for away seconds (AI time passing before the models start), then
    /// the models started again (events 5 and 4).
    void Reload(float away = 0.0f);
    /// The model's Exit (event 6).
    void Exit(size_t model);

    OBJ_tdst_GameObject* Model(size_t i) const;
    uint32_t ModelKey(size_t i) const { return m_Models.at(i); }
    /// A word of the model's variables.
    uint32_t Word(size_t model, uint32_t offset) const;
    OBJ_tdst_GameObject* Mark(uint32_t key) const { return c.Object(key); }
    OBJ_tdst_GameObject* Hero() const { return c.hero(); }
    OBJ_tdst_GameObject* Companion() const { return c.c; }
    OBJ_tdst_GameObject* Camera() const { return c.Object(companiontest::kCameraKey); }
    OBJ_tdst_GameObject* Global() const;
    OBJ_tdst_GameObject* Io() const;
    OBJ_tdst_GameObject* SectorManager() const;
    uint32_t GameStateWord(uint32_t offset) const;

    companiontest::CompanionWorld c;

private:
    void StartModels();
    std::vector<uint32_t> m_Models;
    std::vector<size_t> m_Sectors;
    V m_HeroAt{0, 0, 0};
    bool m_OnFoot = false;
    uint32_t m_NextKey = 0x3d700000u;
    /// View 0's camera of a world whose hero is on foot; made after the
    /// world, gone before it.
    std::unique_ptr<herotest::ViewCamera> m_View;
    /// The engine clock's microsecond counters, put back at the end.
    uint64_t m_FrameUs = 0, m_TimeUs = 0;
};
}  // namespace leveltest
