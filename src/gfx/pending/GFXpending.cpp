// Later graphics modules; placeholders until each lands.

#include "gfx/pending/GFXpending.h"

#include "engine/OBJects/OBJmemory.h"



void TEX_Proc_ReleaseWorld(GDI_tdst_DisplayData*, WOR_tdst_World*) {}  // not built yet

void GEO_PostLoad(GFX_tdst_Object*, uint32_t, uint32_t) {}   // not built yet


