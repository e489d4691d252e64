#pragma once
// A current (and super) world for the tests of the object functions, plain
// objects made by the object module and entered into the world by its
// membership routine, and AI actors read by the object reader from kit
// content whose event procedures record the events they receive.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "AITestActors.h"

namespace bigtest
{
class OpenContainer;
}

namespace kootest
{

class AIObjectTest : public AITest
{
public:
    AIObjectTest();
    ~AIObjectTest() override;

protected:
    void SetUp() override;
    void TearDown() override;

    /// A new object with those identity flags (removed at tear-down unless
    /// Forget is called), outside any world.
    OBJ_tdst_GameObject* Plain(uint32_t identity);
    /// A plain object entered into the world (activated and linked).
    OBJ_tdst_GameObject* InWorld(uint32_t identity);
    /// An AI actor entered into the world.
    OBJ_tdst_GameObject* ActorInWorld();
    /// The object is freed by the test itself.
    void Forget(OBJ_tdst_GameObject* object);
    /// An AI actor read from kit content (object file naming its instance,
    /// model, variables and event procedures), entered into the world and
    /// prepared as a level load does. Its procedures of events 4, 5, 6 and 8
    /// do events = events × 10 + n and inWorld = OBJIsInCurrentWorld().
    OBJ_tdst_GameObject* EventActorInWorld();
    /// The actor's "events" variable: the events its procedures ran, as
    /// digits in order (54: event 5, then 4).
    static int32_t Events(const OBJ_tdst_GameObject* actor);
    /// The actor's "inWorld" variable, as the last event procedure left it.
    static int32_t InWorldAtEvent(const OBJ_tdst_GameObject* actor);

    WOR_tdst_World* m_World = nullptr;

private:
    std::vector<OBJ_tdst_GameObject*> m_Objects;
    std::unique_ptr<bigtest::OpenContainer> m_Content;
};

}  // namespace kootest
