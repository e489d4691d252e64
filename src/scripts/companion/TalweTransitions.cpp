// The companion's orientation transitions (the steps the slot-1 track
// plays), the start of her airborne behaviours and her entry into a fight.

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace talwe;

namespace
{
// With C_MaxTransitionSteps at 1, step 0 is the only one that passes; -1 and 1 both fail.
bool StepInRange(int32_t step)
{
    return step >= 0 && step < C_MaxTransitionSteps;
}
}  // namespace

// Must run before the step is stored and started. EndStep compares the index of the following step
// with this count to decide whether to go on.
void Talwe_fn_SetNbBhv_OrientToObjectTransitions(OBJ_tdst_GameObject* companion, int32_t n)
{
    Target t(companion, "Talwe_fn_SetNbBhv_OrientToObjectTransitions");
    if (!t) return;
    // A count outside 1 to C_MaxTransitionSteps is traced and stored as given.
    t.V().Set(i_NbTransitions, n);
    // A finished transition leaves i_TransStep at 1. Without this reset the next
    // Talwe_fnv_StartOrientToObject would find step 1 outside the arrays and skip its start
    // action.
    t.V().Set(i_TransStep, 0);
}

// Copies one step's pose, duration, actions and follow-up track into the transition arrays and
// starts nothing. A startAction or endAction of -1 means none, and so does a nextTrack of 0.
void Talwe_fn_TransitionToBhv_OrientToObject(OBJ_tdst_GameObject* companion, int32_t step,
                                             const MATH_tdst_Vector* position, const MATH_tdst_Vector* sight,
                                             const MATH_tdst_Vector* up, float time, int32_t startAction,
                                             int32_t stretch, uint32_t nextTrack, int32_t endAction)
{
    Target t(companion, "Talwe_fn_TransitionToBhv_OrientToObject");
    // A duration of 0 or less is traced and stored; a step the arrays do not
    // hold cannot be stored.
    if (!t || !StepInRange(step)) return;
    Vars& v = t.V();
    MATH_tdst_Vector at = *position;
    // With a father the target is kept as an offset in world axes: father at (10, 0, 0) and target
    // (12, 0, 0) store (2, 0, 0). PoseStep adds the father's current position back, so the target
    // travels with it.
    if (OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(t.Obj())) at = Sub(at, PosOf(father));
    const uint32_t k = uint32_t(step);
    v.Set(av_TransPos, step, at);
    v.Set(av_TransSight, step, *sight);
    v.Set(av_TransUp, step, *up);
    v.Set(af_TransTime, step, time);
    v.Set(ai_TransStartAction, k, startAction);
    v.Set(ab_TransScaleAnim, k, stretch);
    v.Set(ai_TransEndAction, k, endAction);
    v.Set(at_TransNextTrack, step, nextTrack);
}

// Records the pose and time that PoseStep blends from, so the step must already be stored. The two
// ints act differently: mode 1 stops her once, here, while value goes to i_TransMode, where
// anything but 0 makes the track zero her speed on each run.
void Talwe_fnv_StartOrientToObject(OBJ_tdst_GameObject* companion, int32_t mode, int32_t value)
{
    Target t(companion, "Talwe_fnv_StartOrientToObject");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    v.SetBits(move::kTransition);
    v.Set(f_TransStartTime, Now());
    if (OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(c))
    {
        v.Set(v_TransStartPos, Sub(PosOf(c), PosOf(father)));
        // PoseStep compares this with the father's later sight to find how far it has turned.
        v.Set(v_TransFatherSight, SightOf(father));
    }
    else
    {
        v.Set(v_TransStartPos, PosOf(c));
    }
    v.Set(v_TransStartSight, SightOf(c));
    v.Set(v_TransStartUp, UpOf(c));
    const int32_t step = v.Get(i_TransStep);
    // An index outside the arrays only skips the actions; the track is still installed and ends
    // the transition on its first run.
    if (StepInRange(step))
    {
        const uint32_t k = uint32_t(step);
        if (v.Get(ai_TransStartAction, k) != -1) AI_EvalFunc_ACTSetAction_C(c, v.Get(ai_TransStartAction, k));
        if (v.Get(ab_TransScaleAnim, k)) Talwe_fnv_FitActionToTime(c, v.Get(af_TransTime, step));
    }
    if (mode == 1)
    {
        const MATH_tdst_Vector zero{0, 0, 0};
        AI_EvalFunc_DYNSetSpeed_C(c, &zero);
    }
    v.Set(i_TransMode, value);
    AI_EvalFunc_AITrackChange_C(1, Function(track::kOrientToObject));
}

// A nonzero trackFlag goes through the take-off track and leaves her attached to her father; 0
// detaches her and goes straight to flight. A flagBit of 0 leaves kAirRequest as it was.
void Talwe_fnv_StartAirborne(OBJ_tdst_GameObject* companion, int32_t action, int32_t trackFlag, int32_t flagBit,
                             int32_t transition1, int32_t transition2, int32_t transition3)
{
    Target t(companion, "Talwe_fnv_StartAirborne");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    SetZone0(c, true);
    if (flagBit) v.SetBits(move::kAirRequest);
    v.ClearBits(move::kAirClear);
    v.Set(v_AirStartPos, PosOf(c));
    v.Set(f_FallStartZ, 0.0f);
    v.Set(f_AirStartTime, Now());
    v.Set(i_State, 2);
    if (trackFlag)
    {
        AI_EvalFunc_AITrackCurChange_C(Function(track::kTakeOff));
    }
    else
    {
        AI_EvalFunc_OBJDetachFromFather_C(c);
        AI_EvalFunc_DYNChangeFlags_C(c, 0, 0x40000000);
        AI_EvalFunc_AITrackCurChange_C(Function(track::kFlight));
    }
    // A transition1 of -1 selects the plain action change, and transition2 and transition3 are
    // then ignored.
    if (transition1 == -1)
        AI_EvalFunc_ACTSetAction_C(c, action);
    else
        AI_EvalFunc_ACTSetActionEx_C(c, action, transition1, transition2, transition3);
    // This is the duration slot of orientation step 0, which Talwe_trk_OrientToObject reads again
    // on each run.
    if (AI_EvalFunc_ACTHasNextAction_C(c)) v.Set(af_TransTime, 0, 0.1f);
}

void Talwe_fnv_JoinCombat(OBJ_tdst_GameObject* companion, int32_t action)
{
    const char* const name = "Talwe_fnv_JoinCombat";
    Target t(companion, name);
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    AI_EvalFunc_ACTSetAction_C(c, action);
    v.Set(i_State, 5);
    v.Set(f_AimStartTime, Now());
    v.Set(f_AimPitch, 0.0f);
    MATH_tdst_Vector offset{0, 0, 1};
    Talwe_fnv_GetEnemyAimOffset(c, &offset, v.Object(o_Enemy));
    v.Set(v_EnemyAimOffset, offset);
    // Actions other than 28 and 79 leave i_BehaviourState unchanged.
    if (action == 28) v.Set(i_BehaviourState, 5001);
    if (action == 79) v.Set(i_BehaviourState, 5005);
    // Registration is tried only while the game state names a fight manager. If its object cannot
    // be found that is reported, and the combat track still starts on slot 2.
    if (GameStateWord(name, gamestate::kFightManager))
    {
        int32_t joined = 0;
        if (OBJ_tdst_GameObject* fights = FightManager())
            Fight_Manager_fnb_AddActor(fights, &joined, 2, c);
        else
            ReportMissing(name, kFightManagerKey);
        // Not joined: traced ("Unable to join combat"); she fights anyway.
    }
    AI_EvalFunc_AITrackChange_C(2, Function(track::kCombat));
}

void Talwe_fnv_GetEnemyAimOffset(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out, OBJ_tdst_GameObject* enemy)
{
    *out = {0, 0, 1};
    Target t(companion, "Talwe_fnv_GetEnemyAimOffset");
    // The default is already written, so an invalid companion or a null enemy yields (0, 0, 1).
    if (!t || !enemy) return;
    if (RunsModel(t.V().Object(o_Enemy), kSoldierModelKey)) *out = {0, 0, 0.5f};
}
