/*
 * Turns a list of objects into a sorted table of handles, rebuilt whole on each set, so that
 * membership can be answered by binary search.
 */
#include "engine/ENGine/ENGunheard.h"

#include "ai/AIhandles.h"

#include <algorithm>

ENG_tdst_UnheardObjects ENG_gst_UnheardObjects;

void ENG_SetUnheardObjects(OBJ_tdst_GameObject* const* objects, uint32_t count)
{
    std::vector<uint32_t>& ids = ENG_gst_UnheardObjects.aul_Ids;
    ids.clear();
    for (uint32_t i = 0; i < count; ++i)
        if (objects[i]) ids.push_back(AI_ObjectToValue(objects[i]));
    // std::unique drops only adjacent repeats, so the sort has to come first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

bool ENG_IsObjectUnheard(const OBJ_tdst_GameObject* object)
{
    const std::vector<uint32_t>& ids = ENG_gst_UnheardObjects.aul_Ids;
    // An empty table makes no handle for the objects asked about.
    if (ids.empty() || !object) return false;
    return std::binary_search(ids.begin(), ids.end(), AI_ObjectToValue(object));
}
