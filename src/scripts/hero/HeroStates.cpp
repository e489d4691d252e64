// The hero's state changes in one step, and the fight-status values other
// models read from the hero's current move.

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
// One table keyed by sub-state answers two questions about the hero's move, its attack value and
// its state value, and each getter has its own fallback when the table gives none. The two setters
// write state and sub-state together, then change the track. Everything goes through Target, and
// when it doesn't resolve, setters do nothing and getters return 0.
constexpr int32_t kNone = -1;

struct MoveValues
{
    int32_t subState;
    int32_t attack;  ///< kNone: the sub-state gives no attack value of its own
    int32_t state;   ///< kNone: no state value (0)
};

// A missing value differs by column: 1106 has no attack value, so the action decides, while 1112
// has attack 110 and reads as state 0.
constexpr MoveValues kMoveValues[] = {
    {1101, 50, 50},   {1103, 70, 70},   {1106, kNone, 0}, {1107, 70, 70},     {1110, 110, 110},
    {1111, 110, 110}, {1112, 110, kNone}, {1120, 70, 70}, {1124, 190, 190},   {1125, kNone, 190},
    {1126, kNone, 50}, {1128, 50, 110}, {1129, 50, 110},  {1131, 110, kNone}, {1132, 50, kNone},
    {1136, 50, 50},   {1140, 156, 156}, {1143, kNone, 211}, {1144, kNone, 211}, {1145, kNone, 211},
    {1603, kNone, 211}, {1803, 220, 220}, {1804, 220, 220}, {1805, 220, 220}, {1807, 220, 220},
    {1806, 230, 230}, {1808, 50, 50},
};

const MoveValues* ValuesOf(int32_t subState)
{
    for (const MoveValues& v : kMoveValues)
        if (v.subState == subState) return &v;
    return nullptr;
}

// The secondary action is tested before 523, so 523 with secondary 99 gives 50 and not 131.
int32_t AttackOfAction(int32_t action, int32_t secondary)
{
    if (action == 524 || action == 481 || action == 482) return 50;
    if (secondary == 99 || secondary == 100) return 50;
    return action == 523 ? 131 : 0;
}
}  // namespace

void Kaelor_fn_SetActionAndState(OBJ_tdst_GameObject* obj, AI_tdst_Function* function, int32_t action,
                                 int32_t state, int32_t subState)
{
    Target t(obj, "Kaelor_fn_SetActionAndState");
    if (!t) return;
    AI_EvalFunc_ACTSetAction_C(t.Obj(), action);
    t.V().Set(i_State, state);
    t.V().Set(i_SubState, subState);
    AI_EvalFunc_AITrackCurChange_C(function);
}

void Kaelor_fnv_StartLifeUpgrade(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_StartLifeUpgrade");
    if (!t) return;
    // Controls go off and the time is noted together, so the length of the lock can be measured
    // from its start.
    t.V().Set(b_ControlsEnabled, 0);
    t.V().Set(f_NoControlTime, AI_EvalFunc_TIMEGet_C());
    t.V().Set(i_State, 24);
    t.V().Set(i_SubState, 2401);
    AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kLifeUpgradeTrackKey));
}

void Kaelor_fni_GetAttackWeight(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fni_GetAttackWeight");
    if (!t) return;
    const MoveValues* v = ValuesOf(t.V().Get(i_SubState));
    if (v && v->attack != kNone)
    {
        *out = v->attack;
        return;
    }
    // Reached for an unlisted sub-state as well as for a listed one without an attack value.
    const int32_t secondary = AI_EvalFunc_ANIGetSecondaryAction_C(t.Obj());
    *out = AttackOfAction(t.V().Get(i_Action), secondary);
}

void Kaelor_fni_GetStateWeight(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fni_GetStateWeight");
    if (!t) return;
    // State 9 wins over the table, whatever the sub-state.
    if (t.V().Get(i_State) == 9)
    {
        *out = 20;
        return;
    }
    const MoveValues* v = ValuesOf(t.V().Get(i_SubState));
    *out = v && v->state != kNone ? v->state : 0;
}

void Kaelor_fnb_IsNotAction89(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_IsNotAction89");
    // A result of 0 means either action 89 or an object that didn't resolve.
    if (t) *out = t.V().Get(i_Action) != 89 ? 1 : 0;
}
