// AI control and debug functions: the main actors, vector making, node marks.

#include "ai/functions/AIFcontrol.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
int32_t CheckedSlot(int32_t slot)
{
    ERR_X_ErrorAssert(slot == 0 || slot == 1, "AI Engine Error: main actor slot is 0 or 1", nullptr);
    return slot;
}
}  // namespace

MATH_tdst_Vector AI_EvalFunc_MATHMakeVector_C(float x, float y, float z)
{
    return MATH_tdst_Vector{x, y, z};
}

void AI_EvalFunc_AISetMainActor_C(OBJ_tdst_GameObject* object, int32_t slot)
{
    AI_gpst_MainActors[CheckedSlot(slot)] = object;
}

OBJ_tdst_GameObject* AI_EvalFunc_AIGetMainActor_C(int32_t slot)
{
    return AI_gpst_MainActors[CheckedSlot(slot)];
}

void AI_EvalFunc_AIClearMainActor_C(int32_t slot)
{
    AI_gpst_MainActors[CheckedSlot(slot)] = nullptr;
}

namespace
{
/// Marks the following node (flag 0x02, which nothing reads).
AI_tdst_Node* AI_EvalFunc_DBGMarkNextNode(AI_tdst_Node* node)
{
    node[1].c_Flags |= AI_Cuc_NodeMarked;
    return node + 1;
}

const AI_tdst_FunctionRow kRows[] = {
    AI_ROW(0x1004, DBGMarkNextNode, AI_EvalFunc_DBGMarkNextNode),
    AI_ROW(0x1770, MATHMakeVector, AI_Handler<AI_EvalFunc_MATHMakeVector_C>),
    AI_ROW(0x178f, AISetMainActor, AI_ObjHandler<AI_EvalFunc_AISetMainActor_C>),
    AI_ROW(0x1790, AIGetMainActor, AI_Handler<AI_EvalFunc_AIGetMainActor_C>),
    AI_ROW(0x1794, AIClearMainActor, AI_Handler<AI_EvalFunc_AIClearMainActor_C>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_ControlFunctions{"AIFcontrol.cpp", kRows, sizeof kRows / sizeof kRows[0]};
