// The object-function fixture.

#include "AIObjectFixture.h"

#include <algorithm>
#include <cstring>

#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "contentkit/AiWriter.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORportal.h"
#include "engine/WORld/WORworld.h"
#include "engine/support/EngineFixture.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BigTestSupport.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{
using contentkit::AiNode;

// Byte offsets into the instance's variable buffer. They follow the order of the two four-byte
// integers declared in EventActorInWorld, so reordering those means changing these.
constexpr uint32_t kEventsOffset = 0, kInWorldOffset = 4;
// Keys count up from here: four procedures take +0 to +3, then variables, model, instance and
// object take +4 to +7.
constexpr uint32_t kFirstKey = 0x3D0E0000u;

/// events = events × 10 + event; inWorld = OBJIsInCurrentWorld().
contentkit::AiFunction RecordingProcedure(int32_t event)
{
    constexpr uint8_t kConstant = 0x01, kKeyword = 0x02, kFunction = 0x03, kInstanceVar = 0x14;
    constexpr int16_t kInt = 0x21, kAssign = 0x898, kAddAssign = 0x899, kMulAssign = 0x89d, kIsInCurrentWorld = 0x1fe0;
    // For an instance variable, the node's value is the byte offset of the variable, not its
    // content.
    const AiNode events{int32_t(kEventsOffset), kInt, 0, kInstanceVar};
    contentkit::AiFunction f;
    // The nodes are in postfix order: target, operand, operator. Starting from 0, event 5 gives 0
    // × 10 + 5 = 5, and event 4 after it gives 5 × 10 + 4 = 54. This keeps the order readable as
    // long as each event number is a single digit.
    f.nodes = {events,
               AiNode{10, kInt, 0, kConstant},
               AiNode{0, kMulAssign, 0, kKeyword},
               events,
               AiNode{event, kInt, 0, kConstant},
               AiNode{0, kAddAssign, 0, kKeyword},
               AiNode{int32_t(kInWorldOffset), kInt, 0, kInstanceVar},
               AiNode{0, kIsInCurrentWorld, 0, kFunction},
               AiNode{0, kAssign, 0, kKeyword}};
    return f;
}

// Returns -1 when the actor, its extended data, its instance or the buffer is missing. That
// differs from 0, which means that no event procedure has run.
int32_t Variable(const OBJ_tdst_GameObject* actor, uint32_t offset)
{
    const AI_tdst_Instance* instance = actor && actor->pst_Extended ? actor->pst_Extended->pst_AI : nullptr;
    if (!instance || !instance->puc_Variables) return -1;
    int32_t v;
    std::memcpy(&v, instance->puc_Variables + offset, 4);
    return v;
}
}  // namespace

namespace kootest
{

// Both are defined here because the header only forward-declares OpenContainer, and destroying the
// unique_ptr member needs the complete type.
AIObjectTest::AIObjectTest() = default;
AIObjectTest::~AIObjectTest() = default;

void AIObjectTest::SetUp()
{
    AITest::SetUp();
    MATH_Init();
    m_World = NewTestWorld();
    WOR_gpst_CurrentWorld = WOR_gpst_SuperWorld = m_World;
    WOR_gpst_CurrentPortal = nullptr;
}

// Plain and loaded objects go first, then the base removes the actors, all while the world still
// exists. Only after that are the world pointers cleared and the world freed.
void AIObjectTest::TearDown()
{
    for (OBJ_tdst_GameObject* o : m_Objects) OBJ_GameObject_Remove(o, false);
    AITest::TearDown();
    WOR_gpst_CurrentWorld = WOR_gpst_SuperWorld = nullptr;
    WOR_gpst_CurrentPortal = nullptr;
    FreeTestWorld(m_World);
    // Set only by EventActorInWorld, which also created the address tables, so they are cleared
    // here only when that function ran.
    if (m_Content)
    {
        m_Content.reset();
        LOA_ClearAddressTables();
    }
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

// The actor is already in the base fixture's list. Adding it to m_Objects too would have it
// removed twice.
OBJ_tdst_GameObject* AIObjectTest::ActorInWorld()
{
    OBJ_tdst_GameObject* o = Actor();
    WOR_World_AddObject(m_World, o, 0);
    o->pst_World = m_World;
    return o;
}

// Does nothing for an object that isn't listed. Actors made by Actor or ActorInWorld are held by
// the base fixture, so this doesn't release them from removal.
void AIObjectTest::Forget(OBJ_tdst_GameObject* object)
{
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), object), m_Objects.end());
}

// Writes a complete actor as files, from procedures up to the object, then loads it through the
// object reader. Each file is given the keys of the files it refers to. Returns null if the object
// did not load.
OBJ_tdst_GameObject* AIObjectTest::EventActorInWorld()
{
    EXPECT_EQ(m_Content, nullptr) << "one kit container per test";
    contentkit::ContainerWriter kit;
    uint32_t key = kFirstKey;
    const contentkit::AiWriter ai;
    contentkit::AiVars vars;
    vars.variables = {{"events", 0x21, 0, 1, {0}}, {"inWorld", 0x21, 0, 1, {0}}};
    vars.events = true;
    // Indexed by event number, 0 to 8. A zero key means that the event has no procedure.
    vars.eventProcs.assign(9, 0);
    std::vector<contentkit::AiModelEntry> model;
    // Each procedure's key goes into two places: the event table, which selects it by number, and
    // the model, which lists the files to load.
    for (int event : {4, 5, 6, 8})
    {
        vars.eventProcs[event] = key;
        model.push_back({key, ".ofc"});
        kit.AddFile(key++, ai.Function(RecordingProcedure(event)));
    }
    const uint32_t varsKey = key++, modelKey = key++, instanceKey = key++, objectKey = key++;
    // The variables file is put ahead of the four procedures, giving a model of five entries.
    model.insert(model.begin(), {varsKey, ".ova"});
    kit.AddFile(varsKey, ai.Vars(vars));
    kit.AddFile(modelKey, ai.Model(model));
    kit.AddFile(instanceKey, ai.Instance(modelKey, 0));
    contentkit::Gao gao;
    gao.identity = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_AI;
    gao.matrix.type = 2;
    gao.ext.aiKey = instanceKey;
    kit.AddFile(objectKey, contentkit::WriteGao(gao, false));

    LOA_InitAddressTables();
    m_Content = std::make_unique<bigtest::OpenContainer>(kit.Build());
    void* loaded = nullptr;
    LOA_AddPendingRef(objectKey, &loaded, &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    auto* o = static_cast<OBJ_tdst_GameObject*>(loaded);
    if (!o) return nullptr;
    // The world is set before the fix-up and the preparation run, as both work on an object that
    // already belongs to it.
    o->pst_World = m_World;
    OBJ_PostLoadFixUp(m_World, o, true);
    OBJ_PrepareLoadedObject(o);
    m_Objects.push_back(o);
    return o;
}

int32_t AIObjectTest::Events(const OBJ_tdst_GameObject* actor)
{
    return Variable(actor, kEventsOffset);
}

int32_t AIObjectTest::InWorldAtEvent(const OBJ_tdst_GameObject* actor)
{
    return Variable(actor, kInWorldOffset);
}

}  // namespace kootest
