// Recorded stand-ins of the companion's procedures and tracks that later
// work builds.

#include "scripts/companion/TalwePending.h"

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

int Talwe_trk_Pending()
{
    const AI_tdst_Instance* instance = AI_gpst_CurrentInstance;
    const AI_tdst_Function* f = instance ? AI_ValueToFunction(instance->aul_TrackFunctions[2]) : nullptr;
    Record("Talwe_trk_Pending", {Ref(AI_gpst_CurrentGameObject), f ? double(f->ul_Key) : 0.0});
    return AI_Cl_CompiledDone;
}

void Talwe_fnb_TryUseLadder(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = int32_t(Record("Talwe_fnb_TryUseLadder", {Ref(companion)}));
}

void Talwe_fnb_TryInteract(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = int32_t(Record("Talwe_fnb_TryInteract", {Ref(companion)}));
}

void Talwe_fnv_FindGripPoint(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out, float minDistance,
                             float maxDistance, float minHeight, float maxHeight, int32_t ownObject)
{
    *out = RecordVector("Talwe_fnv_FindGripPoint",
                        {Ref(companion), minDistance, maxDistance, minHeight, maxHeight, double(ownObject)});
}

void Talwe_fnv_ResumeMainTrack(OBJ_tdst_GameObject* companion, int32_t action)
{
    Record("Talwe_fnv_ResumeMainTrack", {Ref(companion), double(action)});
}

void Talwe_fnv_IdleReactions(OBJ_tdst_GameObject* companion)
{
    Record("Talwe_fnv_IdleReactions", {Ref(companion)});
}
