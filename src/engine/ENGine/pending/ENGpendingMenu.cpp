// The menu framework; placeholders until it lands.

#include "engine/ENGine/pending/ENGpendingMenu.h"

MNU_CManager* MNU_gpst_Manager = nullptr;

void MNU_CPageStack::Update(float) {}  // not built yet
void MNU_CPageStack::Draw() {}  // not built yet
