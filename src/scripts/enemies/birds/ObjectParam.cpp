// Word 1 of any object's AI variables.

#include "scripts/enemies/birds/ObjectParam.h"

#include <cstring>

#include "ai/AIstack.h"
#include "ai/AIstruct.h"

// Stores an int over bytes 4 to 7 of an object's raw variable buffer, once the size test proves
// they exist.
void fnv_SetObjectParam(OBJ_tdst_GameObject* object, int32_t value)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < 8) return;
    std::memcpy(instance->puc_Variables + 4, &value, sizeof value);
}
