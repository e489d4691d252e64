#include "EngineFixture.h"

#include "platform/os/OSthread.h"

#include <gtest/gtest.h>

namespace
{
// Every test starts as the engine does: objects destroyed at once, no
// visuals waiting in the deferred ring. Loading a world list through the
// dynamic loader turns deferred destruction on, as in the game, and a test
// that loads one does not turn it off again.
class ImmediateDestructionAtEachTest : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        OBJ_SetDeferredDestruction(0);
        OBJ_FlushDeferredVisuals(true);
    }
};

const bool s_bListening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ImmediateDestructionAtEachTest);
    return true;
}();
}  // namespace


WOR_tdst_World* NewTestWorld()
{
    // From the C++ heap, so that the leak checker of a child that ends in a
    // fatal report sees the tables hanging off it.
    WOR_tdst_World* w = new WOR_tdst_World{};
    ARR_PtrValueTable_Init(&w->st_AllWorldObjects, 16, 0.1f);
    ARR_PtrValueTable_Init(&w->st_ActiveObjects, 16, 0.1f);
    ARR_PtrValueTable_Init(&w->st_LightTable, 16, 0.1f);
    ARR_PtrValueTable_Init(&w->st_ThirdTable, 16, 0.1f);
    ARR_List_Init(&w->st_DisplayList, nullptr);
    WOR_World_InitTables(&w->st_EngineTables);
    MATH_SetIdentityMatrix(&w->st_Matrix);
    return w;
}

void FreeTestWorld(WOR_tdst_World* w)
{
    ARR_Table_Free(&w->st_AllWorldObjects);
    ARR_Table_Free(&w->st_ActiveObjects);
    ARR_Table_Free(&w->st_LightTable);
    ARR_Table_Free(&w->st_ThirdTable);
    ARR_List_Free(&w->st_DisplayList);
    WOR_World_FreeTables(&w->st_EngineTables);
    delete w;
}

bool InTable(ARR_tdst_PtrValueTable* table, const OBJ_tdst_GameObject* object)
{
    return table->p_Base && ARR_PtrValueTable_Find(table, object) != nullptr;
}

bool InList(const ARR_tdst_List* list, const OBJ_tdst_GameObject* object)
{
    for (const ARR_tdst_ListNode* n = list->p_Head; n; n = n->p_Next)
        if (n->p_Value == object) return true;
    return false;
}

MATH_tdst_Matrix Translation(float x, float y, float z)
{
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    MATH_InitVector(&m.T, x, y, z);
    m.lType |= MATH_Cul_TypeTranslation;
    return m;
}
