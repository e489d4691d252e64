#pragma once
// Graphics-library services the spine calls. The display data, its driver
// slots, window and world attach, the frame's begin and end and the animated
// textures' step are those of the graphics library; the renderer's parameter
// slot and the display's load stamp are not built yet.

#include <cstdint>

#include "engine/ENGine/pending/ENGpendingCore.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/STRtext.h"
#include "gfx/TEXproc.h"
#include "gfx/pending/GFXpending.h"
#include "render/PCRenderVideo.h"

void TEX_Anim_Update();  ///< gfx/TEXfile.h


// Graphics steps of a world-list load and of a world's reinitialisation.
/// Clears the count of textures GDI_LoadWorldTextures has loaded.
/// Renderer parameter by number (the view value and viewport: 54, 62..65).
void PCRender_SetParameter(uint32_t id, float value);
/// Driver request of that number on the display (WORdisplay.cpp).
void GDI_DriverRequest(GDI_tdst_DisplayData* display, uint32_t request);
/// The display's load stamp: its frame counter plus 2000.
void GDI_StampAfterLoad(GDI_tdst_DisplayData* display);

