// The object-function fixture.

#include "AIObjectFixture.h"

#include <algorithm>

#include "ai/AIpass.h"
#include "ai/functions/AIFobjflags.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORportal.h"
#include "engine/WORld/WORworld.h"
#include "engine/support/EngineFixture.h"
#include "sdk/MATHs/MATHinit.h"

namespace kootest
{

std::vector<std::pair<OBJ_tdst_GameObject*, int>> AIObjectTest::s_Events;

void AIObjectTest::SetUp()
{
    AITest::SetUp();
    MATH_Init();
    m_World = NewTestWorld();
    WOR_gpst_CurrentWorld = WOR_gpst_SuperWorld = m_World;
    WOR_gpst_CurrentPortal = nullptr;
    s_Events.clear();
    AI_gpfn_ObjectEvent = [](OBJ_tdst_GameObject* o, int event) {
        s_Events.emplace_back(o, event);
        return 1;
    };
}

void AIObjectTest::TearDown()
{
    for (OBJ_tdst_GameObject* o : m_Objects) OBJ_GameObject_Remove(o, false);
    AITest::TearDown();
    WOR_gpst_CurrentWorld = WOR_gpst_SuperWorld = nullptr;
    WOR_gpst_CurrentPortal = nullptr;
    FreeTestWorld(m_World);
    AI_gpfn_ObjectEvent = AI_TriggerEvent;
}

OBJ_tdst_GameObject* AIObjectTest::Plain(uint32_t identity)
{
    m_Objects.push_back(OBJ_GameObject_Create(identity));
    return m_Objects.back();
}

OBJ_tdst_GameObject* AIObjectTest::InWorld(uint32_t identity)
{
    OBJ_tdst_GameObject* o = Plain(identity);
    WOR_World_AddObject(m_World, o, 0);
    o->pst_World = m_World;  // as the world loader gives it
    return o;
}

OBJ_tdst_GameObject* AIObjectTest::ActorInWorld()
{
    OBJ_tdst_GameObject* o = Actor();
    WOR_World_AddObject(m_World, o, 0);
    o->pst_World = m_World;
    return o;
}

void AIObjectTest::Forget(OBJ_tdst_GameObject* object)
{
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), object), m_Objects.end());
}

}  // namespace kootest
