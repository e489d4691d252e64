#pragma once
// Procedures of the game-flow scripts (the Global instance, in-game menus)
// that other scripts call, until those scripts land (recorded stand-ins, see
// SCRpending.h).

struct OBJ_tdst_GameObject;

void Global_fnv_OpenInGameMenu(OBJ_tdst_GameObject* global);
