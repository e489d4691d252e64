#pragma once
// The in-game menu engine driven by the game-flow scripts; not built yet.

class ScriptMenuMgr
{
public:
    void Update();
    void RemoveOwnerItems(int owner);
};

/// The in-game menu engine, or null.
extern ScriptMenuMgr* ScriptMenu_gpst_Manager;

void ScriptMenu_Create();
void ScriptMenu_Destroy();
