// The hero's message hub: once per frame the hero's message box is emptied,
// most recent message first, and each message goes to the handler of its
// kind. Script control messages (id 7) take control away from the player and
// give it back; take-control requests nest.

#include <algorithm>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/birds/ObjectParam.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroLever.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
constexpr int32_t kHurt = 1, kEvent = 2, kControl = 7;
constexpr int32_t kTake = 2, kGiveBack = 3;
constexpr MATH_tdst_Vector kZero{0, 0, 0}, kFallGravity{0, 0, -25};
constexpr uint32_t kHeldObjectModelKey = 0x320000dcu, kSheathObjectKey = 0x2e010f40u, kParticleKey = 0x2e005825u;

struct Refs
{
    AI2C_KeyCache cache;
    uint32_t heldModel = 0, sheath = 0, scriptControl = 0, particle = 0;
    void Refresh()
    {
        if (!cache.Refresh()) return;
        heldModel = AI_ResolveKey('*', kHeldObjectModelKey);
        sheath = AI_ResolveKey('(', kSheathObjectKey);
        scriptControl = AI_ResolveKey('\'', kScriptControlTrackKey);
        particle = AI_ResolveKey('(', kParticleKey);
    }
};
Refs g_Refs;

/// Abilities and weapon visibility from a flag word (take control and give
/// back read them alike).
void ApplyAbilityFlags(Target& t, int32_t flags)
{
    t.V().Set(mb_PowerAbility, (flags & 1) ? 0 : 1);
    SetInactive(t.V().Object(mo_SecondWeapon), flags & 1);
    SetInactive(AI2C_RefToObject(g_Refs.sheath), t.V().Get(mb_PowerAbility) ? 0 : 1);
    t.V().Set(mb_SwordAbility, (flags & 2) ? 0 : 1);
    SetInactive(t.V().Object(mo_EquippedWeapon), (flags & 2) ? 1 : 0);
}

void TakeControl(Target& t, int32_t value4)
{
    Kaelor_fnv_EnableControls(t.Obj(), 0);
    Kaelor_fn_SetWeaponActivation(t.Obj(), -1, 0);
    Kaelor_fn_SetWeaponModifierActivation(t.Obj(), -1, 0);
    Kaelor_fnv_ResetInput(t.Obj());
    if (value4 == 1)
    {
        Kaelor_fnv_LeaveState23(t.Obj(), 1);
        return;
    }
    Kaelor_fnv_LeaveState23(t.Obj(), 0);
    Kaelor_SetupZde(t.Obj(), 0);
    t.V().Set(mi_ControlLockCount, t.V().Get(mi_ControlLockCount) + 1);
    AI_EvalFunc_COLChangeActiveZones_C(t.Obj(), 0, 19);
    AI_EvalFunc_DYNSetSpeed_C(t.Obj(), &kZero);
    AI_EvalFunc_DYNSetGravity_C(t.Obj(), &kZero);
    const int32_t sub = t.V().Get(mi_BhvSubState);
    if (t.V().Get(mi_BhvState) == 25 && (sub == 2501 || sub == 2502)) Kaelor_fnv_ReleaseInteractObject(t.Obj());
    if (t.V().Get(mi_BhvState) == 25 && sub == 2503) Kaelor_fnv_LetGoInteractObject(t.Obj());
    const int32_t flags = t.V().Get(mi_LockFlags);
    if (flags & 0x40) Kaelor_fn_EquipWeapon(t.Obj(), t.V().Object(mao_WeaponTable[0]), 0);
    ApplyAbilityFlags(t, flags);
    if (flags & 8) Kaelor_fn_SnapSword(t.Obj(), 0, 3);
    t.V().Set(mb_GotoMode, 0);
    t.V().Set(mb_Dead, 0);
    if (AI_EvalFunc_ACTGetAction_C(t.Obj()) != 0) AI_EvalFunc_ACTSetAction_C(t.Obj(), 1);
    Kaelor_fnv_SetFootIK(t.Obj(), 0, -1.0, 0);
    t.V().Set(mi_BhvState, 17);
    t.V().Set(mi_BhvSubState, 1700);
    AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(g_Refs.scriptControl));
}

void ApplyReleaseFlags(Target& t)
{
    const int32_t flags = t.V().Get(mi_ReleaseFlags);
    ApplyAbilityFlags(t, flags);
    if (flags & 4)
    {
        t.V().Set(mi_RewindCharges, 3);
        t.V().Set(mi_MaxRewindCharges, 4);
    }
    if (flags & 0x10) t.V().Set(mi_Life, t.V().Get(mi_MaxLife));
    if (flags & 0x20)
    {
        t.V().Set(mi_RewindCharges, t.V().Get(mi_MaxRewindCharges));
        t.V().Set(mi_PowerUnits, t.V().Get(mi_MaxPowerUnits));
    }
    if (flags & 0x80)
    {
        t.V().Set(mi_RewindCharges, 0);
        t.V().Set(mi_PowerUnits, 0);
    }
}

int32_t GiveBack(Target& t, int32_t value4)
{
    const int32_t locks = t.V().Get(mi_ControlLockCount);
    if (locks > 0) t.V().Set(mi_ControlLockCount, locks - 1);
    if (t.V().Get(mi_ControlLockCount) > 0) return 0;
    if (t.V().Get(mb_SwordDrawn)) t.V().Set(mf_IdleTime, AI_EvalFunc_TIMEGet_C());
    t.V().Set(mi_IdleStep, 0);
    t.V().Set(mi_IdleStepCount, 0);
    t.V().Set(mb_IdleStarted, 0);
    t.V().Set(mf_IdleDelay, 10.0f);
    if (value4 & 2) return 1;
    Kaelor_fnv_EnableControls(t.Obj(), 1);
    if (value4 & 1) return 1;
    if (t.V().Get(mo_PendingWeapon))
    {
        // A weapon removed meanwhile reads null: nothing to put on (a null
        // weapon would take off the worn one).
        if (OBJ_tdst_GameObject* weapon = t.V().Object(mo_PendingWeapon)) Kaelor_fnv_EquipWeapon(t.Obj(), weapon, 0);
        t.V().Set(mo_PendingWeapon, 0u);
    }
    ApplyReleaseFlags(t);
    AI_EvalFunc_COLChangeActiveZones_C(t.Obj(), 19, 0);
    AI_EvalFunc_DYNSetGravity_C(t.Obj(), &kFallGravity);
    Kaelor_fnv_SetFootIK(t.Obj(), 1, 1.0, 0);
    if (t.V().Get(mi_RestoreMode) == 2)
        Kaelor_fn_EnterCombat(t.Obj(), 450);
    else
        Kaelor_fn_TransitionToMovement(t.Obj(), 0, -2, 0, 0);
    t.V().Set(mi_RestoreMode, 0);
    return 1;
}

bool SameSender(uint32_t a, uint32_t b)
{
    return AI2C_RefToObject(a) == AI2C_RefToObject(b);
}

/// A give-back whose sender's take-control waits behind it in the box: both
/// go back into the box, the take-control last, so it is handled first.
bool ReorderGiveBack(OBJ_tdst_GameObject* hero, const AI_tdst_Message& give)
{
    const int32_t n = AI_EvalFunc_MSGCount_C(hero);
    for (int32_t i = 0; i < n; ++i)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(hero, i);
        if (!m || m->l_Int1 != kTake || !SameSender(m->ul_Sender, give.ul_Sender)) continue;
        AI_tdst_Message take = *AI_EvalFunc_MSGTake_C(hero, i);
        AI_tdst_Message again = give;
        AI_EvalFunc_MSGSend_C(hero, &again);
        AI_EvalFunc_MSGSend_C(hero, &take);
        return true;
    }
    return false;
}

void HandleHurt(Target& t, const AI_tdst_Message& m)
{
    int32_t handled = 0;
    Kaelor_fn_bProcessHurtMessages(t.Obj(), &handled, &m);
    if (!handled) return;
    if (OBJ_tdst_GameObject* held = t.V().Object(mo_HeldObject))
    {
        if (AI_EvalFunc_AIHasModel_C(held, AI_ValueToModel(g_Refs.heldModel)))
        {
            HeldObject_fnv_SetVar4(held, 0);
            AI_EvalFunc_MSGSendId_C(held, kEvent, 207);
        }
    }
    t.V().Set(mo_HeldObject, 0u);
    AI_EvalFunc_SFXParticleSetFlags_C(AI2C_RefToObject(g_Refs.particle), 0x40000, 0);
}
}  // namespace

void Kaelor_fn_bProcessControlMessages(OBJ_tdst_GameObject* obj, int32_t* handled, const AI_tdst_Message* message)
{
    *handled = 0;
    Target t(obj, "Kaelor_fn_bProcessControlMessages");
    if (!t || !message) return;
    g_Refs.Refresh();
    switch (message->l_Int1)
    {
    case 1: Kaelor_fnv_SaveStateToFactory(t.Obj()); *handled = 1; break;
    case kTake: TakeControl(t, message->l_Int2); *handled = 1; break;
    case kGiveBack: *handled = GiveBack(t, message->l_Int2); break;
    case 5: *handled = 1; break;
    default: break;
    }
}

int Kaelor_ProcessMessages()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_ProcessMessages");
    if (!t) return AI_Cl_CompiledDone;
    g_Refs.Refresh();
    while (AI_EvalFunc_MSGCount_C(hero) > 0)
    {
        const AI_tdst_Message* last = AI_EvalFunc_MSGTakeLast_C(hero);
        if (!last) break;
        const AI_tdst_Message m = *last;
        if (m.l_Id == kControl)
        {
            if (m.l_Int1 == kGiveBack && ReorderGiveBack(hero, m)) continue;
            int32_t handled;
            Kaelor_fn_bProcessControlMessages(hero, &handled, &m);
        }
        else if (m.l_Id == kHurt)
            HandleHurt(t, m);
        else if (m.l_Id == kEvent)
        {
            int32_t handled;
            Kaelor_ProcessEventMessages(hero, &handled, &m);
        }
    }
    return AI_Cl_CompiledDone;
}
