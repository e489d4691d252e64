// Later graphics modules; placeholders until each lands.

#include "gfx/pending/GFXpending.h"

#include "engine/OBJects/OBJmemory.h"




void GEO_PostLoad(GFX_tdst_Object*, uint32_t, uint32_t) {}   // not built yet


