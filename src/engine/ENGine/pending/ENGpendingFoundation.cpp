// Foundation services called by the engine's start-up; placeholders until
// their bodies land.

#include "engine/ENGine/pending/ENGpendingFoundation.h"

void BIG_InitStreamer() {}  // not built yet
void LOA_InitKeyTable() {}  // not built yet
