// The fight manager's registered functions: its start-up and that of its
// layouts, its message pump, its removal and the resynchronisation of the
// fight state after a rewind or a load.

#include "scripts/encounters/managers/FightManagerProcs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFsound.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"

using namespace encounters::fight;

namespace
{
constexpr uint32_t kUpdateKey = 0x08001e25u, kRemovalKey = 0x32002fa5u;
constexpr uint32_t kFightManagerPresent = 304;
constexpr int32_t kOrder = 32, kReachable = 0x8000, kRemovalEvent = 6, kMusicFight = 3, kMusicCalm = 0;
constexpr MATH_tdst_Vector kZero{0, 0, 0};

// The order of these entries must match KeyIndex, because the keys are looked up by position.
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', enemy::kFightManagerKey}, enemy::KeyRef{'(', enemy::kGameStateKey},
                          enemy::KeyRef{'\'', kUpdateKey}, enemy::KeyRef{'\'', kRemovalKey});
enum KeyIndex : size_t
{
    kSelf,
    kGameState,
    kUpdate,
    kRemoval,
};

/// The running manager and its variables; invalid for another layout. A
/// variables file whose table places a variable elsewhere than this code
/// reads it ends in the fatal report naming the variable.
Vars Running()
{
    // Static, so the check object is built once and shared by all calls, while the check itself is
    // asked on every call with the current instance.
    static enemy::LayoutCheck s_Check{"Fight_Manager", kVarTable, kBufferSize};
    s_Check.Check(AI_gpst_CurrentInstance);
    return Vars(AI_gpst_CurrentInstance);
}

// Writes the word in the game state object that tells whether a fight manager exists: 1 from Init,
// 0 from OnRemove.
void SetPresence(const char* caller, int32_t present)
{
    OBJ_tdst_GameObject* state = g_Keys.Object(kGameState);
    if (!state) enemy::ReportMissing(caller, enemy::kGameStateKey);
    enemy::SetWordOf(state, kFightManagerPresent, present);
}

/// Target index t back to no layout, no slot held, no attack running.
void ClearTarget(Vars& v, int32_t t)
{
    v.Set(ao_LayoutTargets, t, 0u);
    // The 0 index here and in the slot arrays below is the layout number; only layout 0 is used.
    v.Set(af_SlotRadius, 0, t, 0.0f);
    v.Set(af_LayoutWidth, 0, t, 0.0f);
    v.Set(ai_SlotCount, 0, t, 0);
    v.Set(af_LayoutAngle, 0, t, 0.0f);
    for (int32_t s = 0; s < kSlots; ++s)
    {
        v.Set(av_SlotDirections, s, 0, t, kZero);
        v.Set(ao_SlotOccupant, s, 0, t, 0u);
        v.Set(af_SlotTime, s, 0, t, 0.0f);
    }
    for (int32_t s = 0; s < kSlots; ++s)
        for (int32_t p = 0; p < kProbes; ++p)
        {
            // The ray arrays are indexed target, slot, probe, while the slot arrays above run
            // slot, layout, target. Swapping the two orders would clear the wrong entries.
            v.Set(aaao_RayHit, t, s, p, 0u);
            v.Set(aaav_RayNormal, t, s, p, kZero);
            v.Set(aaav_RayPoint, t, s, p, kZero);
        }
    // 0 marks a free timer; StartAttack looks for exactly that value.
    for (int32_t k = 0; k < kAttackTimers; ++k) v.Set(af_AttackTimers, k, t, 0.0f);
    v.Set(ai_MaxAttacks, t, v.Get(i_DefaultMaxAttacks));
    // Starts closed. StepAttackTimers opens it on its next run if fewer attacks are running than
    // ai_MaxAttacks allows.
    v.Set(ab_AttackOpen, t, 0);
    v.Set(af_TargetCooldown, t, 0.0f);
}
}  // namespace

// Brings every target and attacker entry and each layout back to empty. Without valid variables it
// finishes having changed nothing, not even the presence word.
int Fight_Manager_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Running();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    AI_EvalFunc_AISetOrder_C(self, kOrder);
    AI_EvalFunc_OBJSetIdentityFlags_C(self, 0, kReachable);
    v.Set(o_Self, enemy::RefOf(self));
    // Running on another object is only reported; start-up carries on.
    if (self != g_Keys.Object(kSelf)) enemy::Report("Fight_Manager_Init", "runs on another object than 0x08002717", self);
    SetPresence("Fight_Manager_Init", 1);
    v.Set(b_StopRequested, 0);
    v.Set(b_ForceUpdate, 1);
    for (int32_t i = 0; i < kTargets; ++i) v.Set(ao_Targets, i, 0u);
    for (int32_t i = 0; i < kAttackers; ++i) v.Set(ao_Attackers, i, 0u);
    for (int32_t t = 0; t < kLayouts; ++t) ClearTarget(v, t);
    return AI_Cl_CompiledDone;
}

// Makes kMarkers copies of the template for each layout target, if there is a template, and then
// picks the track that follows. OnRemove destroys the copies through the references stored here.
int Fight_Manager_StartLayouts()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Running();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    for (int32_t t = 0; t < kLayouts; ++t) v.Set(af_LayoutAngle, 0, t, 0.0f);
    if (OBJ_tdst_GameObject* model = v.Object(o_CopyTemplate))
        for (int32_t t = 0; t < kLayouts; ++t)
            for (int32_t k = 0; k < kMarkers; ++k)
                v.Set(ao_TemplateCopies, k, t, enemy::RefOf(AI_EvalFunc_OBJDuplicate_C(model, &kZero, self)));
    // The update track starts only if the flag asks for it and its function resolves; otherwise
    // the current track is cleared.
    if (v.Get(b_RunUpdateAtStart) && g_Keys.Function(kUpdate))
        AI_EvalFunc_AITrackCurChange_C(g_Keys.Function(kUpdate));
    else
        AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

// Empties the whole queue in one run. A start message puts the update function on track 2, a stop
// message only raises a flag, and any other id is dropped.
int Fight_Manager_Trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Running();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(self);
        // Start needs no variables, so it works even when they are invalid; stop writes one and
        // therefore checks first.
        if (m->l_Id == enemy::msg::kStart && g_Keys.Function(kUpdate))
            AI_EvalFunc_AITrackChange_C(2, g_Keys.Function(kUpdate));
        else if (m->l_Id == enemy::msg::kStop && v.Valid())
            v.Set(b_StopRequested, 1);
    }
    return AI_Cl_CompiledDone;
}

int Fight_Manager_RegisterRemoval()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    // Without a resolved removal function no event is registered.
    if (AI_tdst_Function* removal = g_Keys.Function(kRemoval))
        AI_EvalFunc_AIRegisterEvent_C(self, self, kRemovalEvent, removal);
    return AI_Cl_CompiledDone;
}

int Fight_Manager_OnRemove()
{
    // Done before the variables are checked, so the presence word is cleared even when they are
    // invalid.
    SetPresence("Fight_Manager_OnRemove", 0);
    Vars v = Running();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    for (int32_t t = 0; t < kLayouts; ++t)
        for (int32_t k = 0; k < kMarkers; ++k)
        {
            OBJ_tdst_GameObject* marker = AI2C_RefToObject(v.Get(ao_TemplateCopies, k, t));
            if (!marker) continue;
            const int result = AI_EvalFunc_OBJ_Destroy_C(marker);
            // Any result other than done goes straight to the caller, and the copies after this
            // one are not touched in this call.
            if (result != AI_Cl_CompiledDone) return result;
        }
    return AI_Cl_CompiledDone;
}

// Clears the turn and ready state of each slot but keeps the occupants, then brings the fight flag
// and the music in line with the stored copy.
int Fight_Manager_Resync()
{
    Vars v = Running();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    for (int32_t t = 0; t < kLayouts; ++t)
        for (int32_t s = 0; s < kSlots; ++s)
        {
            v.Set(ai_SlotTurn, s, 0, t, 0);
            v.Set(ab_SlotReady, s, 0, t, 0);
            v.Set(af_SlotReadyTime, s, 0, t, 0.0f);
        }
    // Set before the early return below, so an update is forced even when the fight state already
    // agrees.
    v.Set(b_ForceUpdate, 1);
    if (v.Get(b_FightOn) == v.Get(b_FightStateCopy)) return AI_Cl_CompiledDone;
    // b_FightOn still holds the old state here and the new one differs, hence the reversed choice.
    // With b_FightOn 1 and the copy 0, the calm state is set. Moving this below the last
    // assignment would select the wrong music.
    AI_EvalFunc_SNDSetState_C(v.Get(b_FightOn) ? kMusicCalm : kMusicFight);
    v.Set(b_EndRequested, 0);
    v.Set(b_EndWhenCleared, 0);
    v.Set(i_FightScratch, 0);
    v.Set(b_FightOn, v.Get(b_FightStateCopy));
    return AI_Cl_CompiledDone;
}
