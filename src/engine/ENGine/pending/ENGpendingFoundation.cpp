// Foundation services called by the engine's start-up: nothing is left here.

#include "engine/ENGine/pending/ENGpendingFoundation.h"

