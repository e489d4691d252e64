#pragma once
// Object modifiers called by the engine; not built yet.

#include "engine/ENGine/pending/ENGpendingCore.h"

struct MATH_tdst_Matrix;

/// The general two-bone solver: places the middle joint between root and end
/// (root and middle written, end read).
void MDF_IK_SolveTwoBones(MATH_tdst_Matrix* root, MATH_tdst_Matrix* middle, const MATH_tdst_Matrix* end, float first,
                          float second);
void MDF_InitDescriptors();
void MDF_InitGlobalObjectTable();
void MDF_CloseGlobalObjectTable();
void MDF_World_PreEngineStep(WOR_tdst_World* world);
void MDF_World_ApplyEngineModifiers(WOR_tdst_World* world);
void MDF_World_PostEngineStep(WOR_tdst_World* world);
