#pragma once
// A level-script service on an object's vector array: the array of five
// vectors at byte 56 of its variables (after its element-count word).

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Multiplies the five vectors of the object's vector array at byte 56 by
/// the factor. An object whose variables do not reach that far, or a factor
/// that is no finite number, changes nothing.
void fnv_ScaleVectorArray(OBJ_tdst_GameObject* object, float factor);
