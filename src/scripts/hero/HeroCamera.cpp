// The hero procedures only the cameras call: whether the camera shows the
// hero, the hero turned to the camera's sight when the player takes the
// hero back, and whether the first-person look may start.

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFobjorient.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

// Each procedure wraps the object in a Target and gives up if that fails; those with an answer
// write 0 first, so an early return means no. The answers come from the hero's state, action and
// input variables. Hiding the hero also zeroes the glow level, while showing leaves it alone.
void Kaelor_fnv_SetCameraShown(OBJ_tdst_GameObject* obj, int32_t shown)
{
    Target t(obj, "Kaelor_fnv_SetCameraShown");
    if (!t) return;
    t.V().Set(b_GlowEnabled, shown);
    if (shown == 0) t.V().Set(f_GlowLevel, 0.0f);
}

void Kaelor_fnv_AlignToCameraSight(OBJ_tdst_GameObject* obj, int32_t* out, const MATH_tdst_Vector* sight)
{
    *out = 0;
    Target t(obj, "Kaelor_fnv_AlignToCameraSight");
    if (!t) return;
    const int32_t state = t.V().Get(mi_BhvState);
    if (state != 3 && state != 10) return;
    MATH_tdst_Vector flat{sight->x, sight->y, 0.0f};
    MATH_NormalizeVectorOrZero(&flat, &flat);
    // A sight pointing straight up or down flattens to zero and gives no heading, so the hero
    // keeps the present one.
    if (flat.x != 0.0f || flat.y != 0.0f)
    {
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJSetSightUp_C(obj, &flat, &up);
    }
    // State 10 is turned but still answers 0; only state 3 restarts movement and answers 1, even
    // when no turn was made.
    if (state != 3) return;
    Kaelor_fn_TransitionToMovement(obj, 0, -2, 0, 0);
    *out = 1;
}

void Kaelor_fnb_CanLook(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_CanLook");
    if (!t) return;
    Vars& v = t.V();
    const int32_t action = v.Get(mi_Action), state = v.Get(mi_BhvState), sub = v.Get(mi_BhvSubState);
    if (v.Get(mb_InputEnabled) == 0 || action == 382 || action == 383) return;
    // These actions are held in variables, so they are compared at run time, unlike the fixed 382
    // and 383.
    if (action == v.Get(mi_UseEndAction) || action == v.Get(mi_LifeUseActions) || action == v.Get(mi_UseLoopAction))
        return;
    for (int32_t s : {4, 5, 18, 19, 21})
        if (state == s) return;
    if (sub == 1033 || sub == 1074 || sub == 1101) return;
    *out = 1;
}

void Kaelor_fnb_IsReadyForSpecialView(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_IsReadyForSpecialView");
    if (!t) return;
    Vars& v = t.V();
    const int32_t state = v.Get(mi_BhvState), secondary = AI_EvalFunc_ANIGetSecondaryAction_C(obj);
    // Both conditions must hold: state 3 or 10, and the sword drawn.
    if ((state != 3 && state != 10) || v.Get(mb_SwordDrawn) != 1) return;
    if (secondary == 437 || secondary == 438 || v.Get(mi_Action) == 243) return;
    *out = 1;
}

void Kaelor_fnb_CanFollowPath(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_CanFollowPath");
    if (!t) return;
    const int32_t action = t.V().Get(mi_Action);
    *out = t.V().Get(mi_BhvState) != 4 && action != 523 && action != 524;
}
