#pragma once
// Helpers shared by the effect modifiers (trail, glow, scatter, strands).

#include "modifier/MDFmodifier.h"

/// Queues a graphic-object reference (a material) read from the object file.
void MDF_QueueGraphicRef(MDF_tdst_LoadContext* ctx, uint32_t key, GFX_tdst_Object** out, uint32_t flags);
/// The material of the object's visual, or null.
GFX_tdst_Object* MDF_OwnerMaterial(OBJ_tdst_GameObject* object);
/// The visual of an object, or null.
OBJ_tdst_Visual* MDF_OwnerVisual(OBJ_tdst_GameObject* object);
