// Graphics-library services; placeholders until their modules land.

#include "engine/ENGine/pending/ENGpendingGraphics.h"

void PCRender_SetParameter(uint32_t, float) {}             // not built yet
void ShadowMgr::ProjectShadows() {}                        // not built yet
void PCObjectTargetPass::Draw() {}                         // not built yet
bool PCObjectTargetPass::IsAvailable() { return false; }   // not built yet
void PCObjectTargetPass::DrawSurfaceQuad(const float*) {}  // not built yet
void PCObjectTargetPass::ClearQueue() {}                   // not built yet
void GDI_StampAfterLoad(GDI_tdst_DisplayData*) {}         // not built yet
// not built yet
int32_t ShadowMgr::CreateShadow(OBJ_tdst_GameObject*, void*)
{
    return -1;
}
void ShadowMgr::DestroyShadow(OBJ_tdst_GameObject*) {}              // not built yet
void ShadowMgr::RequestClear(OBJ_tdst_GameObject*) {}               // not built yet
void OBJ_PrepareSkeletonDisplay(OBJ_tdst_GameObject*) {}            // not built yet
void OBJ_DrawVisual(OBJ_tdst_GameObject*) {}                        // not built yet
