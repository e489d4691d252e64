// Recorded stand-ins of the companion's procedures.

#include "scripts/pending/SCRpendingCompanion.h"

#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

// Both vectors are read, so neither may be null. The recorded arguments are the companion at 0,
// the position at 1 to 3 and the sight at 4 to 6.
void Talwe_fnv_PlaceAt(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector* position,
                       const MATH_tdst_Vector* sight)
{
    Record("Talwe_fnv_PlaceAt",
           {Ref(companion), position->x, position->y, position->z, sight->x, sight->y, sight->z});
}

void Talwe_fnv_StartPath(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector* position)
{
    Record("Talwe_fnv_StartPath", {Ref(companion), position->x, position->y, position->z});
}

// No ladder is looked up: unless a test scripts another value, she declines with 0.
int32_t Talwe_fnb_TryUseLadder(OBJ_tdst_GameObject* companion)
{
    return int32_t(Record("Talwe_fnb_TryUseLadder", {Ref(companion)}));
}
