#pragma once
// Graphics-library services the spine calls. The display data, its driver
// slots, window and world attach and the frame's begin and end are those of
// the graphics library; the world display pass and the per-frame texture
// steps are not built yet.

#include <cstdint>

#include "engine/ENGine/pending/ENGpendingCore.h"
#include "gfx/GDIdisplay.h"

/// The world display pass of the active world.
void WOR_DisplayPass(GDI_tdst_DisplayData* display, WOR_tdst_World* world);
void TEX_Proc_Update(GDI_tdst_DisplayData* display);
void TEX_Anim_Update();
