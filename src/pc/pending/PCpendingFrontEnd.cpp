// The PC front-end menu manager; placeholders until it lands.

#include "pc/pending/PCpendingFrontEnd.h"

PCMenuManager* PC_gpst_MenuManager = nullptr;

void PCMenuManager::Init() {}                    // not built yet
void PCMenuManager::ReleasePendingPackages() {}  // not built yet
void PCMenuManager::AttachHandlers(MNU_CPage*) {}  // not built yet
