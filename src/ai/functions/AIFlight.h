#pragma once
// C implementations of the light functions compiled scripts call, on the
// light an object with identity flag 0x10 shows. They do nothing for a null
// object or one without a light.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Omni, spot and fog-zone lights only: each value that is not negative
/// replaces its range value.
void AI_EvalFunc_LIGHTSetRange_C(OBJ_tdst_GameObject* object, float first, float second);
/// Bit (bit mod 32) of the light's flags set or cleared; bits 0-3 are its kind.
void AI_EvalFunc_LIGHTSetFlag_C(OBJ_tdst_GameObject* object, int32_t bit, int32_t on);
