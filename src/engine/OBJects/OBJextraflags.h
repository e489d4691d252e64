#pragma once
// The extra-flag word of a game object's extended data, as the object
// functions of the scripts read it.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// The extra-flag word ANDed with mask; 0 without extended data.
uint32_t OBJ_MaskExtraFlags(const OBJ_tdst_GameObject* object, uint32_t mask);
