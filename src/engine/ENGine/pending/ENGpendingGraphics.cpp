// Graphics-library services; placeholders until their modules land.

#include "engine/ENGine/pending/ENGpendingGraphics.h"

void PCRender_SetParameter(uint32_t, float) {}             // not built yet
void GDI_StampAfterLoad(GDI_tdst_DisplayData*) {}         // not built yet
void OBJ_PrepareSkeletonDisplay(OBJ_tdst_GameObject*) {}            // not built yet

void PCRender_ClearAndPresent() {}                                    // not built yet
// not built yet
bool PCRender_IsDeviceLost()
{
    return false;
}
// not built yet
void PCRender_GetScreenOffsets(float* x, float* y)
{
    *x = 0.0f;
    *y = 0.0f;
}
// not built yet: every size the texture memory holds
bool PCRender_CanCreateTexture(uint32_t width, uint32_t height)
{
    return width > 0 && height > 0 && width <= 4096 && height <= 4096;
}
void PCRender_DrawVideoQuad(const VIDEO_tdst_Vertex*, const uint32_t*, uint32_t, uint32_t) {}  // not built yet
void PCRender_ResetVideoState() {}                                    // not built yet
