#pragma once
// A kit world for the companion's scripts, over the enemies' world (itself
// over the hero's): the companion (model Talwe 0x3300068e with every
// registered function, her variables the model's with the content she is
// given over them, an action kit of items that move nothing (item flags
// 0x1 and 0x2 on every action but stand, walk and run; the walk and the run
// may carry her), the
// actor zone and a 1.8 m box of collision), order objects (plain words at
// the order positions), the managers, the Global and the game state the
// enemies' world writes, the grid drawn as text, and the camera object
// 0xcc000403 as a message probe. Load() writes and loads everything, then
// sends her the events content binds to her initialisation (5) and her
// registration (4), her skeleton attached before them as the engine's load
// does. Frames run the animation step, the AI pass and the collision steps
// at a fixed frame time. The hero stands active on a floor
// at the origin, main actor 0.

#include <cstdint>
#include <map>
#include <vector>

#include "EnemyWorld.h"
#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "scripts/companion/TalweVars.h"

namespace companiontest
{
using V = MATH_tdst_Vector;

constexpr uint32_t kCameraKey = 0xcc000403u;

/// A kit object whose message box a test reads.
class MessageProbe
{
public:
    explicit MessageProbe(OBJ_tdst_GameObject* object = nullptr) : m_Object(object) {}
    /// Waiting messages of the id (and of value 3 when given).
    int Count(int32_t id, int32_t value3 = -1) const;
    /// The newest waiting message of the id; null when none.
    const AI_tdst_Message* Last(int32_t id) const;
    void Clear();

private:
    OBJ_tdst_GameObject* m_Object;
};

/// A word object of the key that is a companion of her model, not started:
/// her model's variables (the model's content given) and functions, no
/// initial track, no event procedure, messages on.
herotest::HeroWorld::WordObject CompanionWordObject(uint32_t key,
                                                    const contentkit::EnemyModel& model = contentkit::CompanionModel());

/// The actions of her kit.
std::vector<contentkit::HeroAction> CompanionActions();

/// Runs a procedure of her behaviour slot (track slot 2) as her running
/// track does: her registers, the slot current.
template <class F>
void AsBehaviour(OBJ_tdst_GameObject* companion, F&& f)
{
    AI2C_ScopedTarget scope(companion);
    const int32_t track = AI_gi_CurrentTrack;
    AI_gi_CurrentTrack = 2;
    f();
    AI_gi_CurrentTrack = track;
}

class CompanionWorld
{
public:
    CompanionWorld();

    // ------------------------------------------------ content, before Load
    /// The model's own content (its variables file), and hers over it.
    contentkit::EnemyModel model = contentkit::CompanionModel();
    contentkit::EnemyModel companion = contentkit::CompanionModel();
    V at{2.0f, 0.0f, 0.0f};
    /// The arrow template (0x33000767) her shots copy: a kit object with a
    /// message box, so that a copy's launch message can be read.
    bool arrowTemplate = false;
    /// Her walks (3 and 4) and her run (5) carry her by root motion handed
    /// to her dynamics: the walks at 2.5 m/s, the run 1.33 m a stride of 4
    /// frames (5 to 6.7 m/s at the 15 to 20 strides' frames a second her
    /// track plays it at). Clear, they move nothing.
    bool walks = false;
    /// Not 0: she is animated with a skeleton of that many plain bones (her
    /// carried objects by entry), attached with the world's load.
    int32_t skeletonBones = 0;
    /// An order object at the position with its words (byte offset → word);
    /// answers its content key.
    uint32_t AddOrder(V position, std::map<uint32_t, uint32_t> words);
    /// A plain AI object (a target; of the model when one is given, at most
    /// one object a model) under the key (a new one for 0): answers its key.
    uint32_t AddMark(V position, uint32_t modelKey = 0, uint32_t key = 0);
    /// A lever (model 0x0a0004d2) at the position, turned by the degrees
    /// about the vertical, its words: the second handle's key (word 0, 0
    /// none), the variant (12), the key of the object told of the use (16)
    /// and the seconds before a second pull (20); one lever a world (the
    /// objects of a model share its words). Answers its key.
    uint32_t AddLever(V position, float turn = 0.0f, int32_t variant = 0, uint32_t secondHandle = 0,
                      uint32_t receiver = 0, float delay = 0.0f);
    /// Her object reinitialised as a world's restart does, then the start
    /// events 5 and 4 again.
    void Restart();
    void Load();

    // ------------------------------------------------ running
    void Frame(float seconds = herotest::kFrame);
    void Run(float seconds, float frame = herotest::kFrame);
    /// Sends her a message (id, sub-id in value 3) from the sender.
    void Send(int32_t id, int32_t value3, OBJ_tdst_GameObject* sender = nullptr, OBJ_tdst_GameObject* second = nullptr,
              V vector1 = {0, 0, 0}, float value1 = 0.0f, int32_t value4 = 0);
    OBJ_tdst_GameObject* Object(uint32_t key) const { return e.world.Other(key); }

    talwe::Vars Vars() const;
    OBJ_tdst_GameObject* hero() const { return e.world.hero; }

    enemytest::EnemyWorld e;
    OBJ_tdst_GameObject* c = nullptr;
    MessageProbe camera;

private:
    uint32_t m_Placed = 0;
    uint32_t m_NextKey = 0x3d2d0100u;
};
}  // namespace companiontest
