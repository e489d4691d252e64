#pragma once
// A current (and super) world for the tests of the object functions, plain
// objects made by the object module and entered into the world by its
// membership routine, and a recorder of the object events the functions send.

#include <utility>
#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "AITestActors.h"

namespace kootest
{

class AIObjectTest : public AITest
{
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

    WOR_tdst_World* m_World = nullptr;
    /// Object events sent, in order.
    static std::vector<std::pair<OBJ_tdst_GameObject*, int>> s_Events;

private:
    std::vector<OBJ_tdst_GameObject*> m_Objects;
};

}  // namespace kootest
