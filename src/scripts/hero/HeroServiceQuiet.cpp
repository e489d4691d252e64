// Hero procedures that other code calls at fixed points but that do nothing
// in this game: the landing's object check, event 264 and the end of the
// power effects.

#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"

void Kaelor_fnb_CheckLandingObject(OBJ_tdst_GameObject*, int32_t* out, int32_t)
{
    *out = 0;
}

void Kaelor_fnv_Event264(OBJ_tdst_GameObject*) {}

void Kaelor_fnv_EndPowerEffects(OBJ_tdst_GameObject*) {}
