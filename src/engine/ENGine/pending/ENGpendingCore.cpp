// Engine-core services called by the main loop; placeholders until their
// modules land.

#include "engine/ENGine/pending/ENGpendingCore.h"

int WOR_gb_ReattachDisplay = 0;

