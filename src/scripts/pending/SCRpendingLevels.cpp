// Recorded stand-ins of the level models' procedures.

#include "scripts/pending/SCRpendingLevels.h"

#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

void Puzzle_fnv_LeverStep(OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* lever)
{
    Record("Puzzle_fnv_LeverStep", {Ref(target), Ref(lever)});
}
