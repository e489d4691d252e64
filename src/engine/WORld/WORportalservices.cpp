// The starting slots of the portal step's services. The dynamic loader, the
// synchronous list load, the AI messages and the collision pre-pass's
// previous positions belong to modules that are not built yet; until each
// lands, its slot here says so and does nothing, and the owning module
// replaces the body with its call.

#include "engine/WORld/WORportal.h"

namespace
{
// Not built yet: the dynamic loader (cLoader_gpst_Loader) does not exist, so
// no loader is reported and the portal step takes the synchronous road.
bool LoaderExists()
{
    return false;
}

// Not built yet: cLoader's requested list key and next yield switch.
void LoaderRequest(uint32_t, uint32_t)
{
}

// Not built yet: cLoader::RunSlice.
void LoaderRunSlice()
{
}

// Not built yet: cLoader::SwitchToList.
void LoaderSwitchToList(uint32_t, int)
{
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
