// The hero's scripted state begun by a level script.

#include "scripts/hero/HeroScriptedState.h"

#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroCommon.h"

using namespace hero;

// Hands the hero over to a scripted state; when the target check fails, nothing changes.
void Kaelor_fnv_BeginScriptedState(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_BeginScriptedState");
    if (!t) return;
    Vars& v = t.V();
    v.Set(mb_InputEnabled, 0);
    v.Set(mf_LifeGainTime, AI_EvalFunc_TIMEGet_C());
    v.Set(mi_BhvState, 24);
    v.Set(mi_BhvSubState, 2401);
    // If the key finds no function, slot 2 keeps its track, though input is already off and the
    // state set.
    if (AI_tdst_Function* track = FunctionOfKey(kLifeUpgradeTrackKey)) AI_EvalFunc_AITrackChange_C(2, track);
}
