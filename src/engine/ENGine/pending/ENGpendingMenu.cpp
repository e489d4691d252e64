// The menu framework's root; a stand-in until the engine binding lands.

#include "engine/ENGine/pending/ENGpendingMenu.h"

MNU_CManager* MNU_gpst_Manager = nullptr;
