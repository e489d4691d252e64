// Engine-core services called by the main loop; placeholders until their
// modules land.

#include "engine/ENGine/pending/ENGpendingCore.h"

int WOR_gb_ReattachDisplay = 0;

// not built yet
int32_t OBJ_GetBoneIndex(OBJ_tdst_GameObject*, int32_t)
{
    return 255;
}
