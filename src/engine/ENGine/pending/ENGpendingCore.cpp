// The list load's reattach request.

#include "engine/ENGine/pending/ENGpendingCore.h"

int WOR_gb_ReattachDisplay = 0;

