#pragma once
// Object modifiers called by the engine; not built yet.

#include "engine/ENGine/pending/ENGpendingCore.h"

void MDF_InitDescriptors();
void MDF_InitGlobalObjectTable();
void MDF_CloseGlobalObjectTable();
void MDF_World_PreEngineStep(WOR_tdst_World* world);
void MDF_World_ApplyEngineModifiers(WOR_tdst_World* world);
void MDF_World_PostEngineStep(WOR_tdst_World* world);
