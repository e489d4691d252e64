// The starting slots of the portal step's services. The dynamic loader's
// slots call it. The synchronous list load, the AI messages and the
// collision pre-pass's previous positions belong to modules that are not built yet; until each
// lands, its slot here says so and does nothing, and the owning module
// replaces the body with its call.

#include "engine/WORld/WORportal.h"

#include "engine/DynamicLoading/cLoader.h"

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

// Not built yet: WOR_LoadWorldList.
void LoadWorldList(uint32_t)
{
}

// Not built yet: AI_EvalFunc_MSGSendId2_C.
void SendMessage(OBJ_tdst_GameObject*, int32_t, int32_t, uint32_t)
{
}

// Not built yet: the collision pre-pass keeps no previous-frame matrix, so
// the segment test has no motion to follow.
bool PreviousPosition(OBJ_tdst_GameObject*, MATH_tdst_Vector*)
{
    return false;
}
}  // namespace

WOR_tdst_PortalServices WOR_PortalServices_Default()
{
    return WOR_tdst_PortalServices{LoaderExists,  LoaderRequest, LoaderRunSlice,  LoaderSwitchToList,
                                   LoadWorldList, SendMessage,   PreviousPosition};
}
