// The proximity opener's phases: each track starts its action (step 0),
// then waits for its end or its timer (step 1) and hands over to the next
// phase in slot 2.

#include "scripts/enemies/small/ProximityOpenerProcs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/enemies/small/ProximityOpenerVars.h"

using namespace enemy;
using namespace enemy::opener;

namespace
{
constexpr uint32_t kInitKey = 0x70001af3u, kClosedKey = 0x70001af7u, kOpeningKey = 0x70001aefu,
                   kOpenKey = 0x70001af8u, kClosingKey = 0x70001af0u, kHitKey = 0x70001af1u,
                   kStunnedKey = 0x70001af9u, kRecoveryKey = 0x70001af2u;
// Squared distances, compared without a square root: 2, 5 and 8 units. Opening below 5 and closing
// only beyond 8 keeps an object that hovers in between from toggling the opener.
constexpr float kNearSqr = 4.0f, kOpensSqr = 25.0f, kGoneSqr = 64.0f;

LayoutCheck g_Check{"ProximityOpener", kVarTable, kBufferSize};

/// The running opener's variables (invalid for an object of another model).
Vars Current()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!ModelHasFunction(self, birds::FunctionOfKey(kInitKey)) || !birds::HoldsLayout(self, 0, g_Check))
        return Vars(nullptr);
    return Vars(AI_gpst_CurrentInstance);
}

// Resetting the step makes the next track start its own action. The state is written even when the
// key yields no function, in which case slot 2 keeps its track.
void HandOver(Vars& v, int32_t state, uint32_t track)
{
    v.Set(i_State, state);
    v.Set(i_Step, 0);
    if (AI_tdst_Function* f = birds::FunctionOfKey(track)) AI_EvalFunc_AITrackChange_C(2, f);
}

/// Starts the action in step 0; true once started and the step is 1.
bool Started(Vars& v, int32_t action)
{
    if (v.Get(i_Step) == 1) return true;
    AI_EvalFunc_ACTSetAction_C(AI_gpst_CurrentGameObject, action);
    v.Set(i_Step, 1);
    return false;
}

bool Ended()
{
    return AI_EvalFunc_ACTGetStateBit_C(AI_gpst_CurrentGameObject) != 0;
}

/// Squared horizontal distance to the watched object; false without one.
bool Within(const Vars& v, Var<VarType::Obj> watched, float squared)
{
    OBJ_tdst_GameObject* o = v.Object(watched);
    if (!o) return false;
    const MATH_tdst_Vector a = PosOf(AI_gpst_CurrentGameObject), b = PosOf(o);
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < squared;
}

// Also false without an object, so the test in the open phase needs both watched objects to be
// present and far. A distance exactly at the limit satisfies neither this nor Within.
bool Beyond(const Vars& v, Var<VarType::Obj> watched, float squared)
{
    OBJ_tdst_GameObject* o = v.Object(watched);
    if (!o) return false;
    const MATH_tdst_Vector a = PosOf(AI_gpst_CurrentGameObject), b = PosOf(o);
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy > squared;
}

/// A two-step phase whose action's end hands over.
int ActionPhase(int32_t action, int32_t hitState, uint32_t hitTrack, int32_t state, uint32_t track)
{
    Vars v = Current();
    if (!v.Valid() || !Started(v, action) || !Ended()) return 1000;
    // A hit does not cut the action short; it only chooses the successor at its end. The flag
    // stays set here: a hit while opening leads to closing, closing then leads to the hit phase,
    // and that phase clears it.
    if (v.Get(b_Hit))
        HandOver(v, hitState, hitTrack);
    else
        HandOver(v, state, track);
    return 1000;
}

/// A timed phase: its action and the duration from its start.
int TimedPhase(int32_t action, Var<VarType::F32> duration)
{
    Vars v = Current();
    if (!v.Valid()) return 1000;
    if (v.Get(i_Step) == 0)
    {
        AI_EvalFunc_ACTSetAction_C(AI_gpst_CurrentGameObject, action);
        v.Set(f_PhaseTime, birds::Now());
        v.Set(i_Step, 1);
        return 1000;
    }
    // Both timed phases lead to the recovery. Their action's end is not looked at, only the time
    // since f_PhaseTime.
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_PhaseTime), v.Get(duration))) HandOver(v, kRecovering, kRecoveryKey);
    return 1000;
}
}  // namespace

int ProximityOpener_Trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(self);
        // This message closes the opener from whatever phase it is in.
        if (m && m->l_Id == msg::kState && m->l_Int1 == msg::kCinematicEnd) HandOver(v, kClosed, kClosedKey);
    }
    return 1000;
}

int ProximityOpener_Init()
{
    if (Current().Valid()) AI_EvalFunc_MSGEnable_C(AI_gpst_CurrentGameObject);
    return 1000;
}

int ProximityOpener_InitWatched()
{
    Vars v = Current();
    if (v.Valid()) v.Set(o_FirstWatched, AI_ObjectToValue(AI_EvalFunc_AIGetMainActor_C(0)));
    return 1000;
}

// While the action runs, only an object within 2 units opens it; once the action has ended, a hit
// comes first and the radius grows to 5. An object at distance 3 (9 against 4, then 25) thus waits
// for the action's end. With nothing to do the action is started again.
int ProximityOpener_Trk_Closed()
{
    Vars v = Current();
    if (!v.Valid() || !Started(v, 5)) return 1000;
    if (!Ended())
    {
        if (Within(v, o_FirstWatched, kNearSqr) || Within(v, o_SecondWatched, kNearSqr))
            HandOver(v, kOpening, kOpeningKey);
        return 1000;
    }
    if (v.Get(b_Hit))
        HandOver(v, kHit, kHitKey);
    else if (Within(v, o_FirstWatched, kOpensSqr) || Within(v, o_SecondWatched, kOpensSqr))
        HandOver(v, kOpening, kOpeningKey);
    else
        AI_EvalFunc_ACTSetAction_C(AI_gpst_CurrentGameObject, 5);
    return 1000;
}

int ProximityOpener_Trk_Opening()
{
    return ActionPhase(4, kClosing, kClosingKey, kOpen, kOpenKey);
}

int ProximityOpener_Trk_Open()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || !Started(v, 3)) return 1000;
    if (!Ended())
    {
        AI_EvalFunc_ACTSetAction_C(self, 3);
        return 1000;
    }
    // After a recovery the opener stays open for a set time, and hits and distances are not looked
    // at. f_PhaseTime was stamped by the timed phase before the recovery, so the time counts from
    // there. Then the phase restarts under its normal rules.
    if (v.Get(b_Reopened))
    {
        if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_PhaseTime), v.Get(f_OpenDuration)))
        {
            v.Set(i_State, kOpen);
            v.Set(i_Step, 0);
            v.Set(b_Reopened, 0);
        }
        else
            AI_EvalFunc_ACTSetAction_C(self, 3);
        return 1000;
    }
    if (v.Get(b_Hit) || (Beyond(v, o_FirstWatched, kGoneSqr) && Beyond(v, o_SecondWatched, kGoneSqr)))
        HandOver(v, kClosing, kClosingKey);
    return 1000;
}

int ProximityOpener_Trk_Closing()
{
    return ActionPhase(2, kHit, kHitKey, kClosed, kClosedKey);
}

int ProximityOpener_Trk_Hit()
{
    Vars v = Current();
    if (!v.Valid()) return 1000;
    if (v.Get(i_Step) == 0)
    {
        // The action waits until the delay since f_HitTime has passed; the step stays 0 until
        // then.
        if (!AI_EvalFunc_TIMEElapsed_C(v.Get(f_HitTime), v.Get(f_HitDelay))) return 1000;
        AI_EvalFunc_ACTSetAction_C(AI_gpst_CurrentGameObject, 8);
        // Cleared as the action starts, so a hit flagged later counts for the phases that follow.
        v.Set(b_Hit, 0);
        v.Set(i_Step, 1);
        return 1000;
    }
    if (Ended()) HandOver(v, kStunned, kStunnedKey);
    return 1000;
}

int ProximityOpener_Trk_Stunned()
{
    return TimedPhase(6, f_StunnedDuration);
}

int ProximityOpener_Trk_StunnedAlt()
{
    return TimedPhase(4, f_OpenDuration);
}

int ProximityOpener_Trk_Recovery()
{
    Vars v = Current();
    if (!v.Valid() || !Started(v, 7) || !Ended()) return 1000;
    // Set before the opening so that the open phase it leads to uses the timed branch.
    v.Set(b_Reopened, 1);
    HandOver(v, kOpening, kOpeningKey);
    return 1000;
}
