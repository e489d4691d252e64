// Graphics-library services; placeholders until their modules land.

#include "engine/ENGine/pending/ENGpendingGraphics.h"

void WOR_DisplayPass(GDI_tdst_DisplayData*, WOR_tdst_World*) {}     // not built yet
void TEX_Proc_Update(GDI_tdst_DisplayData*) {}                      // not built yet
void TEX_Anim_Update() {}                                           // not built yet
