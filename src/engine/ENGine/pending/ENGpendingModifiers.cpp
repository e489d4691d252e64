// Object modifiers; placeholders until their module lands.

#include "engine/ENGine/pending/ENGpendingModifiers.h"

void MDF_InitDescriptors() {}                               // not built yet
void MDF_InitGlobalObjectTable() {}                         // not built yet
void MDF_CloseGlobalObjectTable() {}                        // not built yet
void MDF_World_PreEngineStep(WOR_tdst_World*) {}            // not built yet
void MDF_World_ApplyEngineModifiers(WOR_tdst_World*) {}     // not built yet
void MDF_World_PostEngineStep(WOR_tdst_World*) {}           // not built yet
void MDF_IK_SolveTwoBones(MATH_tdst_Matrix*, MATH_tdst_Matrix*, const MATH_tdst_Matrix*, float, float) {}  // not built yet
