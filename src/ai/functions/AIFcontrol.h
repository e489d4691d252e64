#pragma once
// C implementations of the AI control functions that compiled scripts call.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// A vector of three numbers (integers converted by the handler).
MATH_tdst_Vector AI_EvalFunc_MATHMakeVector_C(float x, float y, float z);
/// Main actor slot (0 or 1; another slot is fatal) = the object.
void AI_EvalFunc_AISetMainActor_C(OBJ_tdst_GameObject* object, int32_t slot);
OBJ_tdst_GameObject* AI_EvalFunc_AIGetMainActor_C(int32_t slot);
void AI_EvalFunc_AIClearMainActor_C(int32_t slot);
