// The starting slots of the portal step's services. The dynamic loader's
// slots call it and the list-load slot loads the list at once. The previous
// position is the one the portal step kept for the object at its last call
// (the step runs once a frame for main actor 0). Listeners get an AI
// message {id kind, value 1 message, value 2 list key}.

#include "engine/WORld/WORportal.h"

#include "ai/functions/AIFmessage.h"
#include "engine/DynamicLoading/cLoader.h"
#include "engine/WORld/WORlist.h"

namespace
{
bool LoaderExists()
{
    return cLoader_gpst_Loader != nullptr;
}

void LoaderRequest(uint32_t listKey, uint32_t yieldSwitch)
{
    cLoader_gpst_Loader->ul_RequestedKey = listKey;
    cLoader_gpst_Loader->i_NextYieldSwitch = int(yieldSwitch);
}

void LoaderRunSlice()
{
    cLoader_gpst_Loader->RunSlice();
}

void LoaderSwitchToList(uint32_t listKey, int keepOld)
{
    cLoader_gpst_Loader->SwitchToList(listKey, keepOld);
}

void LoadWorldList(uint32_t listKey)
{
    WOR_LoadWorldList(0, listKey, 0);
}

void SendMessage(OBJ_tdst_GameObject* object, int32_t kind, int32_t message, uint32_t value)
{
    AI_EvalFunc_MSGSendId2_C(object, kind, message, int32_t(value));
}

bool PreviousPosition(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    return WOR_Portal_KeptPosition(object, out);
}
}  // namespace

WOR_tdst_PortalServices WOR_PortalServices_Default()
{
    return WOR_tdst_PortalServices{LoaderExists,  LoaderRequest, LoaderRunSlice,  LoaderSwitchToList,
                                   LoadWorldList, SendMessage,   PreviousPosition};
}
