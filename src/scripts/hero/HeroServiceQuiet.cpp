// Hero procedures that other code calls at fixed points but that do nothing
// in this game: event 264 and the end of the power effects.

#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"

void Kaelor_fnv_Event264(OBJ_tdst_GameObject*) {}

void Kaelor_fnv_EndPowerEffects(OBJ_tdst_GameObject*) {}
