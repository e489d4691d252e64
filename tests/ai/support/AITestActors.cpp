// Actors and the fixture of the AI tests.

#include "AITestActors.h"

#include "ai/functions/AIFobjcreate.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/OBJects/OBJsubrecords.h"

namespace kootest
{

// Builds by hand what EventActorInWorld gets from files. The identity flags make the object come
// with extended data, which the lines below fill without a null check.
OBJ_tdst_GameObject* AINewActor(uint32_t variableBytes)
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_AI |
                                                   OBJ_C_IdentityFlag_DesignStruct);
    auto* instance = OBJ_New<AI_tdst_Instance>();
    // Clears the instance, so that fields not set below are zero or null instead of whatever the
    // allocation held.
    std::memset(instance, 0, sizeof *instance);
    instance->puc_Variables = static_cast<uint8_t*>(OBJ_p_Alloc(variableBytes));
    std::memset(instance->puc_Variables, 0, variableBytes);
    instance->ul_VariableSize = variableBytes;
    o->pst_Extended->pst_AI = instance;
    o->pst_Extended->pst_ScriptData = OBJ_New<OBJ_tdst_ScriptData>();
    std::memset(o->pst_Extended->pst_ScriptData, 0, sizeof(OBJ_tdst_ScriptData));
    return o;
}

void AIRemoveActor(OBJ_tdst_GameObject* object)
{
    OBJ_GameObject_Remove(object, false);
}

// The main actors and the local stack are globals shared by all tests, so they are cleared here to
// keep values from an earlier test out of this one.
void AITest::SetUp()
{
    AIPrepare();
    AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
    std::memset(AI_gac_LocalStack, 0, sizeof AI_gac_LocalStack);
}

void AITest::TearDown()
{
    for (OBJ_tdst_GameObject* o : m_Actors) AIRemoveActor(o);
    AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
    AI_ResetRegisters();
    // The engine call empties the list of objects destroyed in it: no test's
    // records (naming objects freed since) outlive the test.
    AI_ResetDestroyedObjects();
}

OBJ_tdst_GameObject* AITest::Actor(uint32_t variableBytes)
{
    m_Actors.push_back(AINewActor(variableBytes));
    return m_Actors.back();
}

// Sets the current and the function registers alike, so a function called without a CallOn key
// acts on the actor itself. The actor must have extended data.
void AITest::RunAs(OBJ_tdst_GameObject* actor)
{
    AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject = actor;
    AI_gpst_CurrentInstance = AI_gpst_FuncInstance = actor->pst_Extended->pst_AI;
}

// The cursor is cleared so that each run begins at the first node. It is a member so that a test
// can look at where the run stopped.
AIRunResult AITest::Run(AI_tdst_Function* f)
{
    m_Cursor = nullptr;
    return AIRunNodes(f, &m_Cursor);
}

// A failed assertion returns from this function only; the caller goes on and may read a result
// that was not pushed.
void AITest::RunToEnd(AI_tdst_Function* f)
{
    const AIRunResult r = Run(f);
    ASSERT_EQ(r.end, AIRunEnd::End) << "status " << r.status;
}

// The fatal report arrives as an AIFatal exception. If the run returns normally, the test is
// marked as failed and the message is empty; other exceptions pass through.
std::string AITest::RunFatal(AI_tdst_Function* f)
{
    try
    {
        Run(f);
    }
    catch (const AIFatal& e)
    {
        return e.message;
    }
    ADD_FAILURE() << "no fatal report";
    return {};
}

}  // namespace kootest
