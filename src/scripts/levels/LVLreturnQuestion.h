#pragma once
// The IO_Manager's question to a listener: will its level controller put
// the companion in place itself after a reload?

#include <cstdint>

struct OBJ_tdst_GameObject;

/// out = 1 when the listener's model is one of the six controllers that
/// answer (2200, 2400, 2500, 3500, 5100, 6100, tried in that order) and its
/// own procedure says yes; any other model answers 0.
void LevelListener_fnb_QueryState(OBJ_tdst_GameObject* listener, int32_t* out);
