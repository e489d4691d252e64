#pragma once
// AI runtime services the main loop calls; the runtime is not built yet.

#include <cstdint>

#include "ai/AIeval.h"
#include "ai/AIfactory.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFtime.h"
#include "engine/ENGine/pending/ENGpendingCore.h"

struct OBJ_tdst_GameObject;

/// Clears the AI state tied to the running world.
void AI_ResetWorldState();
/// Clears the AI's grid query parameters.
void AI_ResetGridQuery();
void AI_EvalFunc_WORDeactivateObjects_C(int world, int mask);
void AI_EvalFunc_WORActivateObjects_C(int world, int mask);
