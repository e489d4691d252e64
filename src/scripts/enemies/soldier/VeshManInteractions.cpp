// The soldier's action interactions: the hero's special moves on a soldier
// (counter, wall attack, grab and throw, freeze, the slices of the time
// power) handed over by the fight manager's dispatch. Each starts its
// reaction through the guard, weapon, action and desintegration services
// and answers whether it was taken (1) or refused (0); an unknown id is
// refused.

#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// kSliced and kHeld are bits of i_StateFlags. Retrieve sets kHeld alone, while
// VeshMan_fnv_StartAction96 sets both at once (0x8000 | 0x40000 = 0x48000), so a sliced soldier
// normally reads as held too.
constexpr int32_t kSliced = 0x8000, kHeld = 0x40000, kGroundReport = 64;
constexpr int32_t kGrabGuard = 0x80000, kSecondGuard = 0x400000;
constexpr uint32_t kHeroKey = 0xcc000431u, kVcrKey = 0x0a000411u;
/// Word 912 of the hero's variables: the reference object of a desintegration.
constexpr uint32_t kHeroReference = 912u * 4u;
const char* const kName = "VeshMan_fni_ActionInteraction";

// The key set is built once and kept in a static. The answer can be null, and the callers that
// read the hero's data test for that first.
OBJ_tdst_GameObject* Hero()
{
    static auto keys = Keys(KeyRef{'(', kHeroKey});
    return keys.Object(0);
}

bool Desintegrates(const Vars& v)
{
    return v.Get(f_DesintegrateOnDeath) > 0.0f;
}

bool State(const Vars& v, int32_t bit)
{
    // One set bit of the mask is enough, so a mask of several bits would ask for any of them, not
    // for all.
    return (v.Get(i_StateFlags) & bit) != 0;
}

void ClearState(Vars& v, int32_t bits)
{
    v.Set(i_StateFlags, v.Get(i_StateFlags) & ~bits);
}

/// The weapon effects reset, then the weapons no longer hit.
void WeaponsOff(OBJ_tdst_GameObject* self)
{
    VeshMan_fnv_SetAllWeaponStates(self, 0);
    VeshMan_fnv_ClearWeaponsActive(self);
}

/// Steps (pending time-factor steps, a reaction, or no grab guard) that
/// let the hero's special move finish the soldier.
bool Finishable(const Vars& v)
{
    // With no pending step and no reaction, a soldier that has the grab guard is the single case
    // refused; one pending step is enough to lift that.
    return v.Get(i_TimePulseCount) > 0 || !(v.Get(i_CombatOptions) & kGrabGuard) || v.Get(i_ReactionKind) != 0;
}

/// Forces the camera's next combat shot when the spawner has one actor left
/// to make.
void ForceLastActorShot(const Vars& v)
{
    OBJ_tdst_GameObject* spawner = v.Object(o_Spawner);
    if (spawner && Spawner_fni_GetRemainingCount(spawner) == 1)
        if (OBJ_tdst_GameObject* camera = CameraObject()) Camera_fnv_ForceShot(camera);
}

/// The desintegration's frame taken from the hero's reference object.
void FrameFromReference(const Vars& v)
{
    OBJ_tdst_GameObject* hero = Hero();
    // Word 912 lies at byte offset 3648 of the hero's variables. A missing hero and an empty
    // reference both end in the report below, with the head bone's frame left as it was.
    OBJ_tdst_GameObject* reference = hero ? AI2C_RefToObject(uint32_t(WordOf(hero, kHeroReference))) : nullptr;
    if (!reference)
    {
        Report(kName, "AI Error: no desintegration reference");
        return;
    }
    MATH_tdst_Matrix m{};
    AI_ObjectWorldMatrix(reference, &m);
    AI_EvalFunc_MDF28SetMatrix_C(v.Object(o_HeadBone), 0, 0, &m.T, &m.I, &m.J, &m.K);
}

/// The finishing reaction: the alternative death 88 (then 121) or death now.
int32_t Finish(OBJ_tdst_GameObject* self, Vars& v)
{
    if (v.Get(f_AltDeath) > 0.0f)
    {
        // Action 88 is started first and 121 is requested after it; DesintegratingFinish starts 88
        // without the follow-up.
        VeshMan_fnv_StartRegisteredAction(self, 88, 1, 1);
        VeshMan_fnv_RequestAction(self, 121);
    }
    else
        VeshMan_fnv_KillNow(self);
    // Both bits go, so a repeated id 5 or 8 finds neither a slice nor a hold and cannot finish the
    // soldier a second time.
    ClearState(v, kSliced | kHeld);
    return 1;
}

// Unlike Finish, this refuses a soldier without desintegration, leaving kHeld set, and on success
// clears kHeld but not kSliced.
int32_t DesintegratingFinish(OBJ_tdst_GameObject* self, Vars& v)
{
    if (!Desintegrates(v)) return 0;
    if (v.Get(f_AltDeath) > 0.0f) VeshMan_fnv_StartRegisteredAction(self, 88, 1, 1);
    else VeshMan_fnv_KillNow(self);
    ClearState(v, kHeld);
    return 1;
}

/// The fight manager makes room round the point 1.5 m from the soldier away from X.
void MakeRoom(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* x)
{
    const Vector pos = PosOf(self);
    // The direction runs from X to the soldier and is extended past it: X at (0, 0, 0) and the
    // soldier at (4, 0, 0) give the point (5.5, 0, 0).
    const Vector point = Add(pos, Scale(Unit(Flat(Sub(pos, PosOf(x)))), 1.5f));
    Fight_Manager_fnv_MakeRoom(FightManager(), x, point, 2.0f, self);
}

// ------------------------------------------------ the interactions

int32_t WallingAttack(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* x)
{
    // The weapons and the teleport are stopped before the reaction is tested, so a refused wall
    // attack has still had these two effects.
    WeaponsOff(self);
    VeshMan_fnv_CancelTeleport(self);
    const int32_t reaction = v.Get(i_ReactionKind);
    if (reaction != 0 && reaction != 1) return 0;
    VeshMan_fnv_SetTarget(self, x);
    // The start reports through this flag. Without it the block streak is kept and the fight
    // manager is not asked for room.
    int32_t started = 0;
    VeshMan_fnb_StartGuardTaunt(self, &started);
    if (!started) return 0;
    v.Set(i_BlockStreak, 0);
    MakeRoom(self, x);
    return 1;
}

int32_t Retrieve(OBJ_tdst_GameObject* self, Vars& v)
{
    // The tests run left to right: the hero must be known before its position is read. A height
    // difference of exactly 1.5 already refuses the move.
    if (!AI_EvalFunc_COLReportExists_C(self, kGroundReport) || !Hero() ||
        std::fabs(PosOf(self).z - PosOf(Hero()).z) >= 1.5f)
        return 0;
    // The time is stamped before the decision, so a refusal further down still leaves a fresh
    // f_ReactionTime.
    v.Set(f_ReactionTime, Now());
    // There are two ways in: a desintegrating soldier in reaction 2, or behaviour class 256 while
    // it is not frozen.
    const bool taken = (Desintegrates(v) && v.Get(i_ReactionKind) == 2) ||
                       (v.Get(i_BehaviorClass) == 256 && !v.Get(b_Frozen));
    if (!taken) return 0;
    ForceLastActorShot(v);
    // This bit is what the later ids 5, 8 and 12 look for; without it they treat the soldier as
    // not held.
    v.Set(i_StateFlags, v.Get(i_StateFlags) | kHeld);
    return 1;
}

// Each option counts only with its own guard state: 0x80000 with state 0x40000, and 0x400000 with
// state 0x800000. The state 0x40000 is an argument of the guard test here, not the kHeld bit of
// the same value.
bool GuardOptionHolds(OBJ_tdst_GameObject* self, const Vars& v)
{
    int32_t a = 0, b = 0;
    VeshMan_fnb_TestGuardState(self, &a, 0x40000);
    VeshMan_fnb_TestGuardState(self, &b, 0x800000);
    const int32_t options = v.Get(i_CombatOptions);
    return ((options & kGrabGuard) && a) || ((options & kSecondGuard) && b);
}

int32_t RetrieveStanding(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* x)
{
    if (!Desintegrates(v))
    {
        VeshMan_fnv_GuardEvent(self, 4);
        return 0;
    }
    v.Set(f_ReactionTime, Now());
    VeshMan_fnv_GuardEvent(self, 2);
    // One of these four is enough to take the soldier. It is refused when there are no pending
    // steps, no reaction, no slow motion of the hero, and a guard option that holds; guard event 4
    // then follows the event 2 already sent.
    if (v.Get(i_TimePulseCount) > 0 || v.Get(i_ReactionKind) != 0 ||
        Fight_Manager_fnb_IsHeroSlowMotion(FightManager()) || !GuardOptionHolds(self, v))
    {
        VeshMan_fnv_SetTarget(self, x);
        if (v.Get(b_HasDesintegration)) AI_EvalFunc_MDF28SetParam_C(v.Object(o_HeadBone), 0, 0, 0.75f);
        WeaponsOff(self);
        VeshMan_fnv_StartAction96(self);
        ForceLastActorShot(v);
        return 1;
    }
    v.Set(i_HurtDirection, 5);
    VeshMan_fnv_GuardEvent(self, 4);
    return 0;
}

int32_t RetrieveStandingCancel(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* x)
{
    // kSliced must be tested before kHeld, because action 96 sets both. The other order would send
    // a sliced soldier to DesintegratingFinish, which leaves kSliced set.
    if (State(v, kSliced)) return Finish(self, v);
    if (State(v, kHeld)) return DesintegratingFinish(self, v);
    if (v.Get(i_TimePulseCount) == 0 && (v.Get(i_CombatOptions) & kGrabGuard) && v.Get(i_ReactionKind) == 0)
    {
        VeshMan_fnv_SetTarget(self, x);
        v.Set(i_HurtDirection, 5);
    }
    return 0;
}

int32_t Release(OBJ_tdst_GameObject* self, Vars& v)
{
    if (!State(v, kHeld)) return 0;
    const int32_t action = AI_EvalFunc_ACTGetAction_C(self);
    // A hold comes from action 96 when sliced and otherwise from 84. A mismatch is reported but
    // does not stop the release.
    if (action != (State(v, kSliced) ? 96 : 84)) Report(kName, "AI Error: unexpected action in a hold");
    if (!Finishable(v)) return 0;
    // Life, extra life and the alternative death are zeroed before the desintegration starts, so
    // it begins on a soldier with nothing left.
    v.Set(i_Life, 0);
    v.Set(i_ExtraLife, 0);
    v.Set(f_AltDeath, 0.0f);
    static auto keys = Keys(KeyRef{'(', kVcrKey});
    VCR_Manager_fnv_RaiseAvailableTime(keys.Object(0), 3.0f);
    VeshMan_fnv_StartDesintegration(self);
    return 1;
}

// Answers 1 or 0 for the move. Some ids have side effects before they refuse, so a 0 does not mean
// that nothing changed.
int32_t ById(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* x, int32_t id)
{
    int32_t result = 0;
    switch (id)
    {
    case 1:
        WeaponsOff(self);
        VeshMan_fnb_StartGuardCounter(self, &result);
        VeshMan_fnv_ClearSetSwitchDelay(self);
        VeshMan_fnv_CancelTeleport(self);
        return 1;
    case 2: return WallingAttack(self, v, x);
    case 3:
        if (!Desintegrates(v)) return 0;
        WeaponsOff(self);
        VeshMan_fnv_StartAction84(self);
        return 1;
    case 4: return Retrieve(self, v);
    case 5:
        // Here kHeld is looked at first, the reverse of id 8: a soldier with both bits goes to
        // DesintegratingFinish, and Finish serves one that is sliced without being held.
        if (!State(v, kHeld)) return State(v, kSliced) ? Finish(self, v) : 0;
        return DesintegratingFinish(self, v);
    // This id is a pure question: it changes nothing and passes on b_Frozen while time-factor
    // steps are pending.
    case 6: return v.Get(i_TimePulseCount) > 0 ? v.Get(b_Frozen) : 0;
    case 7: return RetrieveStanding(self, v, x);
    case 8: return RetrieveStandingCancel(self, v, x);
    case 9:
        VeshMan_fnv_StartGuardEvade(self);
        MakeRoom(self, x);
        return 1;
    case 10:
        // Both conditions are checked before the frame, the weapons or the flags are touched, so a
        // refusal leaves them as they were.
        if (!State(v, kSliced) || !Finishable(v)) return 0;
        FrameFromReference(v);
        WeaponsOff(self);
        ClearState(v, kSliced | kHeld);
        return 1;
    case 11:
        if (!Desintegrates(v)) return 0;
        if (v.Get(b_HasDesintegration)) FrameFromReference(v);
        VeshMan_fnv_ClearWeaponsActive(self);
        ClearState(v, kHeld);
        return 1;
    case 12: return Release(self, v);
    default: return 0;
    }
}

/// Steps 3 to 5 of every interaction taken up.
void Common(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* x, OBJ_tdst_GameObject* spawner)
{
    // The target is read once, before an order can change it. All this runs ahead of ById, so the
    // alert and the order stand even when the move itself is then refused.
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    if (!Spawner_fnb_IsAlerted(spawner) && target && target == Hero()) Spawner_fnv_SetAlerted(spawner, 1);
    v.Set(b_ContactSuspended, 0);
    if (!target)
    {
        // The order starts zeroed, so l_Id stays 0 unless the manager fills it in; 0 means there
        // is nothing to post.
        AI_tdst_Message order{};
        Fight_Manager_fnv_MakeOrderKind3(FightManager(), &order, x);
        if (order.l_Id == 0) return;
        VeshMan_fnv_PostCombatOrder(self, &order);
        VeshMan_fnv_ProcessCombatOrders(self, 0, 0);
        VeshMan_fnv_ApplyCombatOrder(self);
    }
    else if (target == Hero())
        Fight_Manager_fnv_NoteHeroHit(FightManager(), target);
}
}  // namespace

// The answer is 0 from the start, and each early return relies on that. A dead soldier or one
// without a spawner is reported, while behaviour class 64 is refused silently.
void VeshMan_fni_ActionInteraction(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* actor, int32_t id)
{
    *out = 0;
    Target t(soldier, kName);
    if (!t) return;
    Vars& v = t.V();
    if (v.Get(b_Dead))
    {
        Report(kName, "AI Error: a dead soldier cannot interact", soldier);
        return;
    }
    OBJ_tdst_GameObject* spawner = v.Object(o_Spawner);
    if (!spawner)
    {
        Report(kName, "AI Error: The object is NOT yet ready to interact with", soldier);
        return;
    }
    if (v.Get(i_BehaviorClass) == 64) return;
    Common(soldier, v, actor, spawner);
    *out = ById(soldier, v, actor, id);
}

void VeshMan_fni_Interact(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* actor, int32_t id)
{
    VeshMan_fni_ActionInteraction(soldier, out, actor, id);
}

void VeshMan_fnv_StartAction96(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_StartAction96");
    if (!t) return;
    Vars& v = t.V();
    // Both the permission and a desintegration value other than 0 are needed; otherwise neither
    // the flags nor the action change.
    if (!v.Get(b_Action96Allowed) || v.Get(f_DesintegrateOnDeath) == 0.0f) return;
    v.Set(i_StateFlags, v.Get(i_StateFlags) | 0x48000);
    int32_t entry = -1, taken = -1;
    VeshMan_fni_GetRegisteredAction(soldier, &entry, 96);
    VeshMan_fni_ChangeBehavior(soldier, &taken, entry);
    // The value taken packs two things: the top byte is kept as entry flags and the low 16 bits
    // are the action. For example, 0x02000060 gives flags 0x02000000 and action 0x60, which is 96.
    v.Set(i_ActionEntryFlags, int32_t(uint32_t(taken) & 0xff000000u));
    VeshMan_fnv_RequestAction(soldier, taken & 0xffff);
}
