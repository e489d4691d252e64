// Objects the companion works (model IO_CompanionLever): registered with the
// interactive-object registry as IO type 13 under their key, unregistered
// on removal (the companion forgets them), and the notice the companion's
// use sends to the level controllers.

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/encounters/objects/CompanionLeverVars.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOManagerProcs.h"

using namespace encounters::mechanisms;

namespace
{
constexpr const char* kModel = "IO_CompanionLever";
constexpr uint32_t kKeyWord = encounters::companionlever::mk_NoticeKey.offset;
constexpr int32_t kCompanionLeverType = 13;
}  // namespace

int IO_CompanionLever_Register()
{
    OBJ_tdst_GameObject* self = Self();
    if (RegistryOpen())
    {
        IO_Manager_fnv_AddObject(Registry(), kCompanionLeverType, self);
        IO_Manager_fnv_SetObjectKey(Registry(), self, enemy::WordOf(self, kKeyWord));
    }
    AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int IO_CompanionLever_OnRemove()
{
    OBJ_tdst_GameObject* self = Self();
    LeaveRegistry(self, kCompanionLeverType);
    if (OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1)) Talwe_fnv_ForgetObject(companion, self);
    return AI_Cl_CompiledDone;
}

void IO_CompanionLever_fnv_SendNotice(OBJ_tdst_GameObject* lever)
{
    if (!lever) return;
    AI2C_ScopedTarget scope(lever);
    Notice(kModel, lever, enemy::WordOf(lever, kKeyWord));
}
