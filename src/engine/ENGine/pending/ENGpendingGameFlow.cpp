// In-game menu engine; placeholders until it lands.

#include "engine/ENGine/pending/ENGpendingGameFlow.h"

ScriptMenuMgr* ScriptMenu_gpst_Manager = nullptr;

void ScriptMenuMgr::Update() {}              // not built yet
void ScriptMenuMgr::RemoveOwnerItems(int) {}  // not built yet

// not built yet: an empty engine so that the frame's menu step runs.
void ScriptMenu_Create()
{
    if (!ScriptMenu_gpst_Manager) ScriptMenu_gpst_Manager = new ScriptMenuMgr;
}

// not built yet
void ScriptMenu_Destroy()
{
    delete ScriptMenu_gpst_Manager;
    ScriptMenu_gpst_Manager = nullptr;
}
