// Recorded stand-ins of the game-flow scripts' procedures.

#include "scripts/pending/SCRpendingGameFlow.h"

#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

void Global_fnv_OpenInGameMenu(OBJ_tdst_GameObject* global)
{
    Record("Global_fnv_OpenInGameMenu", {Ref(global)});
}
