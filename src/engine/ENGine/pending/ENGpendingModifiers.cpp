// Object modifiers; placeholders until their module lands.

#include "engine/ENGine/pending/ENGpendingModifiers.h"
#include "modifier/MDFmodifier.h"

void MDF_GlowSprite_QueryDraw(PCOQ_tdst_Key*, float) {}                  // not built yet
