// The maps module's slots. Loading maps files is not built yet: every slot
// stays empty.

#include "sound/SNDmaps.h"

#include "sound/SNDerror.h"

namespace
{
bool s_Initialised = false;
}  // namespace

bool InitMaps()
{
    s_Initialised = true;
    return true;
}

bool CloseMaps()
{
    if (!s_Initialised)
    {
        SND_fn_vDisplayError(8, "ERROR: Cannot unload project, project has not been initialized yet.");
        return false;
    }
    s_Initialised = false;
    return true;
}

void ReloadMaps() {}  // not built yet: no map is ever loaded

bool SND_AreMapsInitialised()
{
    return s_Initialised;
}

uint8_t* FindMapEvent(uint32_t)
{
    return nullptr;
}

uint8_t* GetMapEventByRef(int32_t)
{
    SND_fn_vDisplayError(8, "ERROR: Cannot find block event.");
    return nullptr;
}

SND_tdst_BinRes* GetMapResourceByRef(int32_t)
{
    SND_fn_vDisplayError(8, "ERROR: Cannot find block resource memory");
    return nullptr;
}
