#pragma once
// Object modifiers called by the engine; the type table and the engine pass
// are the modifier library's, the steps below are not built yet.

#include "engine/ENGine/pending/ENGpendingCore.h"
#include "modifier/MDFhooked.h"
#include "modifier/MDFik.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFwind.h"

struct GEO_tdst_Geometry;
/// While wind sources exist, bends the points of a drawn geometry.
void MDF_WindDeformPoints(OBJ_tdst_GameObject* object, GEO_tdst_Geometry* geometry);

// Display steps of the world display pass.
void MDF_Water_UpdateAll();
void MDF_WaterSurface_BeginFrame();
void MDF_Strands_DrawQueued();
void MDF_Trail_DrawAll();
/// The modifiers' screen-space step after the 2-D mode is set.
void MDF_ScreenSpaceStep(WOR_tdst_World* world);

struct PCOQ_tdst_Key;
/// The glow sprite's draw for the occlusion-query manager, brightness scaled by ratio.
void MDF_GlowSprite_QueryDraw(PCOQ_tdst_Key* key, float ratio);
