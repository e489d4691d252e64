// The flock manager's and the bat's model test, scopes and sends.

#include "scripts/enemies/bats/BatsCommon.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFmessage.h"

namespace enemy::bats
{
namespace
{
LayoutCheck g_FlockCheck{"FlockManager", flock::kVarTable, flock::kBufferSize};
LayoutCheck g_BatCheck{"Bat", bat::kVarTable, bat::kBufferSize};

bool Holds(OBJ_tdst_GameObject* object, uint32_t functionKey, LayoutCheck& check)
{
    return RunsModelOf(object, functionKey) && birds::HoldsLayout(object, 0, check);
}
}  // namespace

bool RunsModelOf(OBJ_tdst_GameObject* object, uint32_t functionKey)
{
    return ModelHasFunction(object, birds::FunctionOfKey(functionKey));
}

bat::Vars BatVars(OBJ_tdst_GameObject* bat)
{
    if (!Holds(bat, kBatFrameKey, g_BatCheck)) return bat::Vars(nullptr);
    return bat::Vars(AI_InstanceOfObject(bat));
}

flock::Vars FlockVars(OBJ_tdst_GameObject* manager)
{
    if (!Holds(manager, kFlockInitKey, g_FlockCheck)) return flock::Vars(nullptr);
    return flock::Vars(AI_InstanceOfObject(manager));
}

birds::Target<flock::Vars> OnFlock(OBJ_tdst_GameObject* manager, const char* procedure)
{
    if (!RunsModelOf(manager, kFlockInitKey)) manager = nullptr;
    return birds::Target<flock::Vars>(manager, 0, g_FlockCheck, procedure);
}

birds::Target<bat::Vars> OnBat(OBJ_tdst_GameObject* bat, const char* procedure)
{
    if (!RunsModelOf(bat, kBatFrameKey)) bat = nullptr;
    return birds::Target<bat::Vars>(bat, 0, g_BatCheck, procedure);
}

void SendEvent(OBJ_tdst_GameObject* to, OBJ_tdst_GameObject* sender, OBJ_tdst_GameObject* object, int32_t value3,
               int32_t value4, float value1)
{
    if (!to) return;
    AI_tdst_Message m{};
    m.l_Id = msg::kEvent;
    m.ul_Sender = AI_ObjectToValue(sender);
    m.ul_Object2 = AI_ObjectToValue(object);
    m.l_Int1 = value3;
    m.l_Int2 = value4;
    m.f_Float1 = value1;
    AI_EvalFunc_MSGSend_C(to, &m);
}
}  // namespace enemy::bats
