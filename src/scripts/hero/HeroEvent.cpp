// The hero's event messages (id 2): fine-grained commands from the event
// tracks of its own animations (hit windows, footfalls), level scripts and
// interactive objects (pick-ups, weapons handed over, a scripted walk). The
// event number is value 3, its argument V value 4, a float argument F value
// 1. Weapon slots: 0 the sword, 1 the second weapon, 2 the feet.

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroEventEffects.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroLever.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWinterface.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
constexpr uint32_t kInterfaceKey = 0x0e00027fu, kPickupSound = 0xf00300edu;
constexpr uint32_t kSheathKey = 0x2e010f40u, kStanceParticleKey = 0x2e005825u;
constexpr int32_t kLifeCap = 250, kLifeUpgrade = 15, kChargeLimit = 10, kPiecesPerCharge = 7;

// Keeps the resolved interface reference between messages; it is resolved again only when the key
// cache reports a refresh.
struct EventRefs
{
    AI2C_KeyCache cache;
    uint32_t interface = 0;
    void Refresh()
    {
        if (!cache.Refresh()) return;
        interface = AI_ResolveKey('(', kInterfaceKey);
    }
};
// Shared by all handlers. Interface reads it without resolving, so the entry point refreshes it
// before any event runs.
EventRefs g_EventRefs;

// Holds references to the variables and the message, so it must not outlive the call that built
// it.
struct Event
{
    OBJ_tdst_GameObject* hero;
    Vars& v;
    const AI_tdst_Message& m;
    int32_t V() const { return m.l_Int2; }
    float F() const { return m.f_Float1; }
};

void Interface(int32_t part)
{
    GameInterfaceManager_fnv_Update(AI2C_RefToObject(g_EventRefs.interface), part);
}

/// Slot of a hit-window event: V 1 and 2 the feet (slot 2), 3 the second
/// weapon, any other V the slot itself.
int32_t WindowSlot(int32_t value)
{
    // Opening and closing both go through this mapping, so a window is closed on the slot it was
    // opened on.
    return value == 1 || value == 2 ? 2 : value == 3 ? 1 : value;
}

void OpenHitWindow(const Event& e)
{
    // No window opens in this sub-state, though a closing event still takes effect.
    if (e.v.Get(mi_BhvSubState) == 1140) return;
    if (e.V() == 1 || e.V() == 2) Kaelor_fn_SnapFootZDE(e.hero, e.V());
    // The list is emptied at both ends of a window, so hits from one don't carry over into the
    // next.
    Kaelor_fnv_ClearHitList(e.hero);
    Kaelor_fn_SetWeaponActivation(e.hero, WindowSlot(e.V()), 1);
}

void CloseHitWindow(const Event& e)
{
    // A window that ends with no hit counted clears the attack's hit flag. The count is read
    // before the hit list is cleared.
    if (e.v.Get(mi_HitCount) == 0) e.v.Set(mb_AttackHit, 0);
    Kaelor_fnv_ClearHitList(e.hero);
    Kaelor_fn_SetWeaponActivation(e.hero, WindowSlot(e.V()), 0);
}

/// A collectable picked up (pick-up kind 2): pieces add up to a new rewind
/// charge below ten charges; the charges and power are refilled.
void PickUp(const Event& e)
{
    if (e.v.Get(mi_PickupKind) != 2) return;
    Vars& v = e.v;
    if (v.Get(mi_MaxRewindCharges) < kChargeLimit)
    {
        const int32_t pieces = v.Get(mi_ChargePieces);
        v.Set(mi_ChargePieces, pieces + 1);
        // The count here is the one before this pick-up: 6 is stored as 7, while 7 adds a charge
        // and returns the count to 0.
        if (pieces >= kPiecesPerCharge)
        {
            v.Set(mi_MaxRewindCharges, v.Get(mi_MaxRewindCharges) + 1);
            v.Set(mi_ChargePieces, 0);
        }
        // Refilled after the maximum may have grown, so a new charge arrives full: a maximum of 3
        // with 7 pieces ends with 4 charges of 4.
        v.Set(mi_RewindCharges, v.Get(mi_MaxRewindCharges));
        v.Set(mi_PowerUnits, v.Get(mi_MaxPowerUnits));
        Interface(pieces >= kPiecesPerCharge ? 2 : 1);
    }
    else
    {
        // At ten charges no piece is counted and the interface isn't updated, but the refill still
        // happens.
        v.Set(mi_RewindCharges, v.Get(mi_MaxRewindCharges));
        v.Set(mi_PowerUnits, v.Get(mi_MaxPowerUnits));
    }
    AI_EvalFunc_SNDPlay_C(e.hero, 2, int32_t(kPickupSound));
    // The held object is told before its reference is cleared below; the other way round there
    // would be nobody to tell.
    if (OBJ_tdst_GameObject* held = v.Object(mo_HeldObject)) AI_EvalFunc_MSGSendId_C(held, 2, 215);
    v.Set(mo_HeldObject, 0u);
}

void LetGoInState25(const Event& e)
{
    // Outside state 25, or in another of its sub-states, nothing is released.
    if (e.v.Get(mi_BhvState) != 25) return;
    const int32_t sub = e.v.Get(mi_BhvSubState);
    if (sub == 2501 || sub == 2502) Kaelor_fnv_ReleaseInteractObject(e.hero);
    else if (sub == 2503) Kaelor_fnv_LetGoInteractObject(e.hero);
}

/// A scripted walk to the second object (with its sight in vector 2).
void GoTo(const Event& e)
{
    // Comes first, while the state still tells how the object is held; the transition below may
    // follow.
    LetGoInState25(e);
    e.v.Set(mb_GotoMode, 1);
    e.v.Set(mb_Dead, 0);
    e.v.Set(mi_GotoFlags, e.V());
    if (e.V() & 4) Kaelor_fn_TransitionToMovement(e.hero, 0, -2, 0, 0);
    OBJ_tdst_GameObject* to = AI_ValueToObject(e.m.ul_Object2);
    // The reference is stored even when it names no object; in that case the move direction stays
    // as it was.
    e.v.Set(mo_HeldObject, e.m.ul_Object2);
    if (to)
    {
        const MATH_tdst_Vector a = PosOf(e.hero), b = PosOf(to);
        // Height is ignored: from (1, 1, 0) to (4, 5, 2) the difference is (3, 4), its length 5
        // and the direction (0.6, 0.8, 0). A target straight above or below gives a null
        // direction.
        MATH_tdst_Vector d{b.x - a.x, b.y - a.y, 0.0f};
        const float n = std::sqrt(d.x * d.x + d.y * d.y);
        if (n > 0.0f) d = {d.x / n, d.y / n, 0.0f};
        e.v.Set(mv_MoveDir, d);
    }
    e.v.Set(mv_GotoSight, MATH_tdst_Vector{e.m.af_Vector2[0], e.m.af_Vector2[1], e.m.af_Vector2[2]});
    Kaelor_fnv_EnableControls(e.hero, 0);
}

void Equip(const Event& e)
{
    // The message's own object wins; without one, the weapon stored earlier by event 244 is used.
    uint32_t weapon = e.m.ul_Object2 ? e.m.ul_Object2 : e.v.Get(mo_PendingWeapon);
    if (!AI_ValueToObject(weapon)) return;
    Kaelor_fnv_EquipWeapon(e.hero, AI_ValueToObject(weapon), 0);
}

void LifeUpgrade(const Event& e)
{
    // The cap cuts the last step short: 240 + 15 gives 250. Life is then filled to the new
    // maximum.
    e.v.Set(mi_MaxLife, std::min(e.v.Get(mi_MaxLife) + kLifeUpgrade, kLifeCap));
    e.v.Set(mi_Life, e.v.Get(mi_MaxLife));
    Interface(0);
}

void StickReleased(const Event& e)
{
    // Only a stick that was really pushed on the previous reading marks a release time; the
    // sectors are cleared either way.
    if (e.v.Get(mf_PrevStickMagnitudeRaw) > 0.25f) e.v.Set(mf_StickReleaseTime, AI_EvalFunc_TIMEGet_C());
    e.v.Set(mi_LastStickSector, 0);
    e.v.Set(mi_StickSector, 0);
    e.v.Set(mi_StickPadSector, 0);
}

/// The second weapon's power: shown with its sheath object, or made inactive.
void PowerAbility(const Event& e)
{
    e.v.Set(mb_PowerAbility, e.V());
    // The argument is reversed, because SetInactive takes 1 to switch an object off.
    SetInactive(e.v.Object(mo_SecondWeapon), e.V() ? 0 : 1);
    SetInactive(ObjectOfKey(kSheathKey), e.V() ? 0 : 1);
}

/// Event 265: the particle generator's flag 0x40000 set (V 1) or cleared with
/// its height parameter just above the hero.
void DeathParticles(const Event& e)
{
    OBJ_tdst_GameObject* particles = ObjectOfKey(kStanceParticleKey);
    // Setting the flag leaves the height parameter alone; only the clearing branch updates it.
    if (e.V() == 1) return AI_EvalFunc_SFXParticleSetFlags_C(particles, 0x40000, 0);
    AI_EvalFunc_SFXParticleSetFlags_C(particles, 0, 0x40000);
    const float above = e.v.Get(mb_SpecialGround) ? 0.3f : 0.65f;
    AI_EvalFunc_SFXParticleSetParam_C(particles, 23, PosOf(e.hero).z + above);
}

/// Event 263: the weapon stance is left (sheathed on the ground, back to
/// movement from combat).
void LeaveStance(const Event& e)
{
    Vars& v = e.v;
    Kaelor_fnv_LeaveState23(e.hero, 1);
    const float now = AI_EvalFunc_TIMEGet_C();
    if (v.Get(mi_BhvState) == 3)
    {
        AI_EvalFunc_ANISetSecondaryAction_C(e.hero, 437);
        v.Set(mb_SwordDrawn, 0);
        v.Set(mf_SwordToggleTime, now);
        // Set back by the idle delay, so the time elapsed since then already equals it: at time
        // 100 with a delay of 8, 92 is stored.
        v.Set(mf_IdleTime, now - v.Get(mf_IdleDelay));
        v.Set(mb_IdleStarted, 0);
        v.Set(mi_Stance, v.Get(mb_SpecialGround) ? 2 : 0);
        const int32_t gait = v.Get(mi_Gait), stance = v.Get(mi_Stance);
        // The gait can hold an action number, such as the 323 StepOnto stores, so it is checked
        // against the table size before indexing. Outside the table the current action goes on.
        if (gait >= 0 && gait < int32_t(mai_MoveActions.outer) && stance < int32_t(mai_MoveActions.inner))
            AI_EvalFunc_ACTSetAction_C(e.hero, v.GetI(mai_MoveActions, gait, stance));
    }
    else if (v.Get(mi_BhvState) == 10)
    {
        // Both enemy references are dropped before the transition back to movement.
        v.Set(mo_NearEnemy, 0u);
        v.Set(mo_TargetObject, 0u);
        v.Set(mi_Gait, 0);
        Kaelor_fn_TransitionToMovement(e.hero, 0, 23, 16, 10);
    }
    // The idle steps start over whichever state the hero was in.
    v.Set(mi_IdleStep, 0);
    v.Set(mi_IdleStepCount, 0);
}

/// Events that only set a value or call one procedure; false for an event
/// not among them.
bool SimpleEvent(const Event& e, int32_t number)
{
    // True ends the handling of the message with handled still 0; false passes the number on to
    // the effect and step events.
    switch (number)
    {
    case 202: Kaelor_fnv_ReleaseInteractObject(e.hero); return true;
    case 224: Kaelor_fn_SetWeaponModifierActivation(e.hero, e.V(), 1); return true;
    case 225: Kaelor_fn_SetWeaponModifierActivation(e.hero, e.V(), 0); return true;
    case 226: Kaelor_fnv_ClearHitList(e.hero); return true;
    case 229: Kaelor_fn_SnapSword(e.hero, 0, e.V()); return true;
    case 230: Kaelor_fn_SnapSword(e.hero, 1, e.V()); return true;
    case 232: Kaelor_fnv_SetFootIK(e.hero, e.V(), e.F(), 0.0f); return true;
    case 233: Kaelor_fnv_StartHandTargets(e.hero, e.V(), e.F()); return true;
    case 234: Kaelor_fnv_EnableControls(e.hero, e.V()); return true;
    case 236: e.v.Set(mi_EventValue, e.V()); return true;
    case 237: e.v.Set(mf_EventMarkTime, AI_EvalFunc_TIMEGet_C()); return true;
    // Only remembers the weapon; event 243 equips it.
    case 244: e.v.Set(mo_PendingWeapon, e.m.ul_Object2); return true;
    case 255: e.v.Set(mi_EventMode, 2); return true;
    case 256: e.v.Set(mi_EventMode, 0); return true;
    case 264: Kaelor_fnv_Event264(e.hero); return true;
    case 266: e.v.Set(mb_ScriptFlag, 1); return true;
    case 267: AI_EvalFunc_DYNChangeFlags_C(e.hero, e.V() ? 0x40000 : 0, e.V() ? 0 : 0x40000); return true;
    case 270: Kaelor_fn_LandingImpact(e.hero, 4.0f); return true;
    case 700: e.v.Set(mb_LedgeHopAlt, 1); return true;
    default: return false;
    }
}

/// Events with a few steps; out handled only for the go-to.
int32_t StepEvent(const Event& e, int32_t number)
{
    switch (number)
    {
    case 213: OpenHitWindow(e); break;
    case 214: CloseHitWindow(e); break;
    case 217: PickUp(e); break;
    case 235:
        Kaelor_SetupZde(e.hero, e.V());
        // Action 42 needs its zones changed again once the set-up above has run, so the order
        // matters.
        if (AI_EvalFunc_ACTGetAction_C(e.hero) == 42) AI_EvalFunc_COLChangeActiveZones_C(e.hero, 0x13, 0);
        break;
    case 238: StickReleased(e); break;
    case 241: GoTo(e); return 1;
    case 242:
        // Only the current target can clear itself. Testing the sender first keeps a message
        // without one from matching an empty target.
        if (e.m.ul_Sender && AI_ValueToObject(e.m.ul_Sender) == e.v.Object(mo_TargetObject))
            e.v.Set(mo_TargetObject, 0u);
        break;
    case 243: Equip(e); break;
    case 247:
    {
        const MATH_tdst_Vector at{0, e.V() == 1 ? 0.3f : 0.0f, 0};
        // Only V 0 and 1 start a blend, to an offset of 0 or 0.3 along y; other values do nothing.
        if (e.V() == 0 || e.V() == 1) Kaelor_fnv_StartZoneBlend(e.hero, &at, 0.2f);
        break;
    }
    case 249: LifeUpgrade(e); break;
    case 254: PowerAbility(e); break;
    case 263: LeaveStance(e); break;
    case 265: DeathParticles(e); break;
    default: break;
    }
    // Unknown numbers end here too and count as not handled.
    return 0;
}
}  // namespace

// Runs one message through three stages, stopping at the first that takes it: simple events,
// effect events, then step events. A missing target or message leaves handled at 0.
void Kaelor_ProcessEventMessages(OBJ_tdst_GameObject* obj, int32_t* handled, const AI_tdst_Message* message)
{
    *handled = 0;
    Target t(obj, "Kaelor_ProcessEventMessages");
    if (!t || !message) return;
    g_EventRefs.Refresh();
    // A wrong id is only logged; the event number is still carried out.
    if (message->l_Id != 2) ERR_LogPrintf("Kaelor->ProcessEventMessages : Message ID is not Event type.\n");
    const Event e{t.Obj(), t.V(), *message};
    if (SimpleEvent(e, message->l_Int1) || EffectEvent(t.Obj(), t.V(), *message, handled)) return;
    *handled = StepEvent(e, message->l_Int1);
}
