#pragma once
// A kit world for the interactive-object registry and the time-rewind
// manager, over the enemies' world (the hero, the fight manager, the
// Global, the game state): the registry (IO_Manager on 0xb60024a9) and the
// rewind manager (VCR_Manager on 0x0a000411, recorded for its AI only, as
// the recorder keeps it running while it rewinds) with their models'
// variables files, plain interactive objects of a kit model (64 words, a
// collision box that is their bounding volume) and listeners of the level
// controllers' models, all written with the content kit. Frames run as the
// engine's world call does: while the recorder rewinds, its rewind step
// (which runs the rewind manager's AI); otherwise the AI pass and the
// recorder's update at the frame time.

#include <cstdint>
#include <vector>

#include "EnemyWorld.h"
#include "scripts/encounters/rewind/VCRManagerVars.h"
#include "scripts/objects/IOManagerVars.h"

namespace objectstest
{
using V = MATH_tdst_Vector;
constexpr uint32_t kIoManagerKey = 0xb60024a9u, kVcrKey = 0x0a000411u;
/// The kit models of the interactive objects (64 plain words), one an
/// object from this key on.
constexpr uint32_t kKitObjectModelKey = 0x3d6b0110u;

/// For any hero world (before Load): the registry and the rewind manager
/// as its word objects, with their models' variables, as ObjectsWorld has
/// them; and, once loaded, their variables.
void AddManagers(herotest::HeroWorld& w);
/// A breakable of the kit's content as a word object of any hero world
/// (its own model key, so that it has its own instance).
herotest::HeroWorld::WordObject BreakableWordObject(uint32_t key, uint32_t modelKey, V at, float half = 0.25f);
objects::io::Vars IoOf(const herotest::HeroWorld& w);
encounters::vcr::Vars VcrOf(const herotest::HeroWorld& w);

class ObjectsWorld
{
public:
    ObjectsWorld();
    /// The engine clock's microsecond counters are put back.
    ~ObjectsWorld();

    // ------------------------------------------------ content, before Load
    /// A plain AI object of the kit model at the position, its words set, a
    /// box of the half size about its middle; answers its index.
    size_t AddObject(V at, std::map<uint32_t, uint32_t> words = {}, float half = 0.25f);
    /// A breakable (model IO_Breakable, the kit's content) at the position,
    /// a box of the half size; answers its index among the objects.
    size_t AddBreakable(V at, float half = 0.25f);
    /// A listener object of the model (a level controller's key or any
    /// other), its words set; answers its index.
    size_t AddListener(uint32_t modelKey, std::map<uint32_t, uint32_t> words = {});
    /// Writes and loads everything, then (unless told not to) runs the
    /// first frame: the managers' initial tracks.
    void Load(bool firstFrame = true);

    // ------------------------------------------------ running
    void Frame(float seconds = herotest::kFrame);
    /// The recorder records for the seconds (frames of the frame time, the
    /// AI not run), then goes on recording.
    void Record(float seconds, float frame = herotest::kFrame);

    OBJ_tdst_GameObject* Object(size_t i) const;
    OBJ_tdst_GameObject* Listener(size_t i) const;
    uint32_t ObjectKey(size_t i) const;
    objects::io::Vars Io() const;
    encounters::vcr::Vars Vcr() const;
    CTimeRecorder& Recorder() { return e.world.recorder; }

    enemytest::EnemyWorld e;
    OBJ_tdst_GameObject* io = nullptr;
    OBJ_tdst_GameObject* vcr = nullptr;

private:
    std::vector<uint32_t> m_Objects, m_Listeners;  ///< content keys
    uint32_t m_NextKey = 0x3d2c0000u;
    uint64_t m_FrameUs, m_TimeUs;
};
}  // namespace objectstest
