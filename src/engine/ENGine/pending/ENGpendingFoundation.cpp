// Foundation services called by the engine's start-up; placeholders until
// their bodies land.

#include "engine/ENGine/pending/ENGpendingFoundation.h"

