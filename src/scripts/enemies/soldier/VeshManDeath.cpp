// The soldier's death: what it does to the soldier (collisions off, tracks
// emptied, the body-removal track in slot 2) and to the managers that know
// it (spawner, fight manager, actor manager), the objects created for it,
// the desintegration effect of the type-28 modifier (key 0) on its head bone
// (parameter 12 its progress, 0 before it starts), the slice beam's flash,
// and the transition check that keeps or lets go of the current behaviour.

#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"

#include <algorithm>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjphysics.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// Content key of the function that StartDeath puts in track slot 2 once the other slots are empty.
constexpr uint32_t kBodyRemovalTrack = 0x32001ab9u;
// The answer a destroy call must give before the stored handle is cleared.
constexpr int32_t kDestroyed = AI_Cl_CompiledDone;
/// Word 912 of the hero's variables: the object a desintegration flies to.
constexpr uint32_t kHeroDesintegrationTarget = 912u * 4u;
// Minus one has every bit set, so the collision calls in StartDeath cover all zones and collision
// objects.
constexpr int32_t kAll = -1;

OBJ_tdst_GameObject* HeroObject()
{
    static auto keys = Keys(KeyRef{'(', kHeroObjectKey});
    return keys.Object(0);
}

/// The desintegration start: the effect raised towards its flag-2 target or
/// the reference object, the weapons dark, no life left.
void Desintegrate(OBJ_tdst_GameObject* soldier, Vars& v, OBJ_tdst_GameObject* towards)
{
    // This condition guards the effect alone. The weapons and both life counters further down are
    // handled for every soldier, with or without the modifier.
    if (v.Get(f_DesintegrateOnDeath) > 0.0f && v.Get(b_HasDesintegration))
    {
        OBJ_tdst_GameObject* head = v.Object(o_HeadBone);
        if (towards)
            AI_EvalFunc_MDF28SetObject_C(head, 0, 0, towards);
        else
            AI_EvalFunc_MDF28SetFlag_C(head, 0, 2, 1);
        // The request follows the choice of destination, so the effect starts with its target
        // already written.
        AI_EvalFunc_MDF28Request_C(head, 0, 0);
    }
    VeshMan_fnv_WeaponsOffAtDeath(soldier);
    v.Set(i_Life, 0);
    v.Set(i_ExtraLife, 0);
}

/// The three timing parameters of bone's desintegration; false when there
/// is nothing to write.
bool TimingTarget(const Vars& v, OBJ_tdst_GameObject* bone, const char* caller)
{
    // A soldier without the modifier leaves quietly here; a null bone is reported only for one
    // that has it.
    if (!v.Get(b_HasDesintegration)) return false;
    if (!bone) Report(caller, "AI Error: Invalid Bone");
    return bone != nullptr;
}

/// The priority nibble of a registered entry.
int32_t Priority(int32_t entry)
{
    // Bits 16 to 19 hold the priority and the low 16 bits the action id: 0x30050 gives priority 3
    // and id 80. An entry of -1 gives 15, the highest value, so nothing outranks it.
    return (entry >> 16) & 0xf;
}

bool IsIdle(OBJ_tdst_GameObject* soldier, int32_t id)
{
    // Starting at 0 makes the answer false if the call writes nothing.
    int32_t idle = 0;
    VeshMan_fnb_IsIdleAction(soldier, &idle, id);
    return idle != 0;
}

/// Steps 2 to 7 of the transition check: the blend d as the reports, the
/// ground, the entry flags, the next item and the priorities make it.
int32_t TransitionBlend(OBJ_tdst_GameObject* soldier, const Vars& v, int32_t e, int32_t c)
{
    // Twenty stands for no reason to leave the current behaviour; the caller stops when it gets it
    // back unchanged. The tests below run in order and some assign while others take the minimum,
    // so moving a line can change the result.
    int32_t d = 20;
    const int32_t options = v.Get(i_CollisionReportOptions), flags = v.Get(i_StateFlags), id = v.Get(i_BehaviorId);
    if ((options & 1) && AI_EvalFunc_COLReportExists_C(soldier, 128)) d = 5;
    if ((options & 2) && AI_EvalFunc_COLReportExists_C(soldier, 64)) d = 5;
    if (options & 4) Report("VeshMan_fni_GetTransitionBlend", "Error");
    // More than 0.02 s since the last ground contact, or the 0x800000 flag, counts only while one
    // of the 0xf00 flags is set, and never for behaviours 13 and 14. The 2 replaces a 5 from the
    // collision reports.
    if ((Now() - v.Get(f_LastGroundTime) > 0.02f || (flags & 0x800000)) && id != 13 && id != 14 && (flags & 0xf00))
        d = 2;
    if (c != -1 && (v.Get(i_ActionEntryFlags) & 0x2000000) && AI_EvalFunc_ACTGetStateBit_C(soldier)) d = std::min(d, 5);
    // This is a plain assignment, so a 2 from the ground test becomes 5 here, while the lines
    // using std::min would have kept the 2.
    if (AI_EvalFunc_ACTTestNextItemKey_C(soldier, 0x2000) && e != c && (IsIdle(soldier, e & 0xffff) || id == 80))
        d = 5;
    // With entry 0x20001 against current 0x10003, priority 2 beats 1 and a blend of 20 drops to 5;
    // a blend of 2 stays. A current value of -1 reads as priority 15 and is never beaten.
    if (Priority(e) > Priority(c)) d = std::min(d, 5);
    if (v.Get(i_MoveFlags) & 1)
    {
        if (v.Get(i_BehaviorClass) == 32 && (v.Get(f_AngleBand) == 9999.0f || v.Get(f_RadialBand) == 9999.0f) &&
            AI_EvalFunc_ACTTestNextItemKey_C(soldier, 1) && Priority(e) > Priority(c) && (e & 0xffff) != (c & 0xffff))
            d = std::min(d, 5);
    }
    else
    {
        // Zero means the fight manager is not idle. If the call leaves it untouched, an idle entry
        // can still bring the blend down to 2, provided no teleport was requested.
        int32_t idle = 0;
        Fight_Manager_fnb_IsIdle(FightManager(), &idle);
        // The idle test compares action ids: the entry's id is handed to it,
        // so that idle behaviours pass.
        if (IsIdle(soldier, e & 0xffff) && !v.Get(b_TeleportRequested) && !idle) d = 2;
    }
    return d;
}

/// Step 8: a current move towards a wall cell may be left.
int32_t WallBlend(const Vars& v, int32_t c, int32_t d)
{
    // A suspended contact cancels the wall test for behaviours 1, 3 and 19 only. Behaviours 20 and
    // 21 look at the left and right cell whatever this says.
    const bool free = v.Get(b_ContactSuspended) == 0;
    // The low half is the action id. A current value of -1 becomes 65535 here and falls to the
    // default, which leaves the blend alone. A wall hit assigns 5 even over a smaller value.
    switch (c & 0xffff)
    {
    case 1:
    case 3:
    case 19:
        if ((v.Get(i_CellFront) & cell::kWall) && free) d = 5;
        break;
    case 20:
        if (v.Get(i_CellLeft) & cell::kWall) d = 5;
        break;
    case 21:
        if (v.Get(i_CellRight) & cell::kWall) d = 5;
        break;
    default: break;
    }
    return d;
}

/// Step 9: a desintegrating soldier is reported; nothing changes.
void ReportDesintegrating(OBJ_tdst_GameObject* soldier, const Vars& v)
{
    const char* const name = "VeshMan_fni_GetTransitionBlend";
    // The effect's progress is exactly 0 until it starts, so a plain comparison separates a
    // soldier that is merely able to desintegrate from one that is doing so.
    if (!v.Get(b_HasDesintegration) || AI_EvalFunc_MDF28GetParam_C(v.Object(o_HeadBone), 0, 12) == 0.0f) return;
    Report(name, "* DEBUG INFO: Desintegration of an actor");
    Report(name, "AI BAD ERROR: The actor is desintegrating itself. Cannot resurrect itself", soldier);
}
}  // namespace

// ---------------------------------------------------------------- death and release

void VeshMan_fnv_StartDeath(OBJ_tdst_GameObject* soldier, int32_t immediate)
{
    // The scope makes the soldier the running instance. That matters near the end, where the track
    // calls take a slot but no object and therefore act on whichever instance is current.
    Target t(soldier, "VeshMan_fnv_StartDeath");
    if (!t) return;
    Vars& v = t.V();
    // Raised before the release and destroy calls, so that whatever they reach already finds the
    // soldier dead.
    v.Set(b_Dead, 1);
    // Gravity is zeroed only for objects carrying identity flag 4. The collision zones go off
    // right after, so a body still pulled down would no longer have them to rest on.
    if (AI_EvalFunc_OBJTestIdentityFlags_C(soldier, 4))
    {
        const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_DYNSetGravity_C(soldier, &none);
    }
    AI_EvalFunc_COLChangeActiveZones_C(soldier, 0, kAll);
    AI_EvalFunc_COLChangeActiveCobs_C(soldier, 0, kAll);
    // An immediate death does not deactivate the object here; OnRecall does that itself before it
    // calls with 1.
    if (!v.Get(b_KeepActiveOnDeath) && !immediate) AI_EvalFunc_OBJSetInactive_C(soldier, 1);
    AI_EvalFunc_MDFDisable_C(soldier, 6, -1, 1);
    // The release has to come before the destruction: the spawner is told while i_Life still has
    // its value, and DestroyAttachedObjects then sets it to 0.
    VeshMan_fnv_ReleaseAtDeath(soldier, immediate);
    VeshMan_fnv_DestroyAttachedObjects(soldier, immediate);
    v.Set(i_BehaviorClass, 64);
    v.Set(i_BehaviorId, 64);
    v.Set(i_ReactionKind, 6);
    v.Set(b_Dead, 1);
    // An immediate death is dated 15 seconds back, so anything that measures the time since death
    // finds that much already gone. At time 100 it stores 85 instead of 100.
    v.Set(f_DeathTime, immediate ? Now() - 15.0f : Now());
    // Slot 2 is left out because the body-removal track goes there next. If that function is not
    // loaded, slot 2 keeps what it had.
    for (int32_t slot : {3, 1, 0, 4}) AI_EvalFunc_AITrackClear_C(slot);
    if (AI_tdst_Function* removal = SoldierFunction(kBodyRemovalTrack)) AI_EvalFunc_AITrackChange_C(2, removal);
}

// Takes the soldier out of everything that still refers to it: spawner, grid cell, fight manager
// and actor manager. The target is read for the fight manager's call and cleared only at the end,
// so the clearing must not move up.
void VeshMan_fnv_ReleaseAtDeath(OBJ_tdst_GameObject* soldier, int32_t immediate)
{
    Target t(soldier, "VeshMan_fnv_ReleaseAtDeath");
    if (!t) return;
    Vars& v = t.V();
    // A null spawner is allowed; the callee then frees the attack slots instead.
    VeshMan_fnv_ReleaseFromSpawner(soldier, v.Object(o_Spawner));
    VeshMan_fnv_RestoreGridCell(soldier);
    VeshMan_fnv_HideWeapons(soldier, immediate);
    OBJ_tdst_GameObject* state = GameState();
    OBJ_tdst_GameObject* self = v.Object(o_Self);
    OBJ_tdst_GameObject* fm = FightManager();
    // Without the game state nothing is released, as the scripts do.
    if (WordOf(state, gamestate::kLayoutFlag))
    {
        if (OBJ_tdst_GameObject* target = v.Object(o_Target)) Fight_Manager_fnv_SetAttackerEngaged(fm, soldier, target, 0);
        Fight_Manager_fnv_ReleaseAttackSlots(fm, self);
        Fight_Manager_fnv_RemoveActor(fm, v.Get(i_ActorType), self);
    }
    // The actor manager is looked for only when the game state says there is one, so its absence
    // is reported just in that case.
    if (WordOf(state, gamestate::kActorManagerPresent))
    {
        if (OBJ_tdst_GameObject* manager = ActorManager())
            Actor_Manager_fnv_RemoveActor(manager, 1, self);
        else
            ReportMissing("VeshMan_fnv_ReleaseAtDeath", kActorManagerKey);
    }
    v.Set(o_Target, 0);
    VeshMan_fnv_ClearTarget(soldier, 0);
}

// Tells the spawner once. The flag set at the end turns later calls into no-ops; the path without
// a spawner does not set it, so a later call that has one still gets through.
void VeshMan_fnv_ReleaseFromSpawner(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* spawner)
{
    Target t(soldier, "VeshMan_fnv_ReleaseFromSpawner");
    if (!t || t.V().Get(b_ReleasedFromSpawner)) return;
    Vars& v = t.V();
    if (!spawner)
    {
        Fight_Manager_fnv_ReleaseAttackSlots(FightManager(), v.Object(o_Self));
        return;
    }
    // A recalled soldier shows life during the call, so that the spawner
    // counts it as removed, not killed.
    const int32_t life = v.Get(i_Life);
    // A recalled soldier with life 0 shows 1 while the spawner is called, then gets its 0 back.
    // The real value is saved above for that reason.
    if (v.Get(b_Recalled)) v.Set(i_Life, 1);
    Spawner_fnv_ActorGone(spawner, v.Object(o_Self));
    v.Set(i_Life, life);
    v.Set(b_ReleasedFromSpawner, 1);
}

void VeshMan_fnv_DestroyAttachedObjects(OBJ_tdst_GameObject* soldier, int32_t immediate)
{
    (void)immediate;
    Target t(soldier, "VeshMan_fnv_DestroyAttachedObjects");
    if (!t) return;
    Vars& v = t.V();
    // The attached object is detached before it is destroyed, so it is no longer a child at that
    // moment. Any answer but kDestroyed ends the procedure with the handle still stored and the
    // later steps not run.
    if (OBJ_tdst_GameObject* attached = v.Object(o_AttachedObject))
    {
        AI_EvalFunc_OBJDetachFromFather_C(attached);
        if (AI_EvalFunc_OBJ_Destroy_C(attached) != kDestroyed) return;
        v.Set(o_AttachedObject, 0);
    }
    v.Set(i_Life, 0);
    v.Set(i_ExtraLife, 0);
    // Bone 3 of the effect is unhooked first, then the effect goes. The column, glow and particle
    // handles are cleared along with it; the death effect's update and stop test each of them for
    // null and skip what is gone.
    if (OBJ_tdst_GameObject* effect = v.Object(o_DeathEffect))
    {
        if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(effect, 3)) AI_EvalFunc_OBJDetachFromFather_C(bone);
        if (AI_EvalFunc_OBJ_Destroy_C(effect) != kDestroyed) return;
        v.Set(o_DeathEffect, 0);
        v.Set(o_DeathColumn, 0);
        v.Set(o_DeathGlow, 0);
        v.Set(o_DeathParticles, 0);
    }
    if (OBJ_tdst_GameObject* partner = v.Object(o_SlicePartner))
    {
        if (AI_EvalFunc_OBJ_Destroy_C(partner) != kDestroyed) return;
        v.Set(o_SlicePartner, 0);
    }
}

void VeshMan_fnv_OnRecall(OBJ_tdst_GameObject* soldier, int32_t key)
{
    Target t(soldier, "VeshMan_fnv_OnRecall");
    if (!t) return;
    Vars& v = t.V();
    // The soldier's own key only marks it, once, with the time of the recall; it does not start
    // the death here. A second call with the same key fails this test and goes on to the next
    // comparison.
    if (key == v.Get(i_RecallKey) && !v.Get(b_Recalled))
    {
        v.Set(b_Recalled, 1);
        v.Set(f_RecallTime, Now());
        if (OBJ_tdst_GameObject* target = v.Object(o_Target))
            Fight_Manager_fnv_LayoutRelease(FightManager(), target, v.Object(o_Self));
        v.Set(b_WasHurt, 0);
    }
    else if (uint32_t(key) == 0x32000000u)
    {
        // StartDeath skips its own deactivation when its second argument is nonzero, so it is done
        // here.
        AI_EvalFunc_OBJSetInactive_C(soldier, 1);
        VeshMan_fnv_StartDeath(soldier, 1);
    }
}

// ---------------------------------------------------------------- desintegration

void VeshMan_fnv_StartDesintegrationEffect(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* bone)
{
    Target t(soldier, "VeshMan_fnv_StartDesintegrationEffect");
    if (!t) return;
    const Vars& v = t.V();
    // Both ends of the slot range are included, and a first slot above the last disables nothing.
    // This runs even for a soldier without the desintegration modifier.
    if (v.Get(b_HasGlowSlots) && AI_EvalFunc_OBJTestIdentityFlags_C(bone, 0x2000))
        for (int32_t slot = v.Get(i_GlowSlotFirst); slot <= v.Get(i_GlowSlotLast); ++slot)
            AI_EvalFunc_MDFDisable_C(bone, 23, slot, 1);
    if (!v.Get(b_HasDesintegration)) return;
    // The final 0 lifts the disabling that a 1 sets. Coming after the loop, it leaves key 0
    // enabled even when the loop has just switched it off.
    AI_EvalFunc_MDFDisable_C(bone, 23, 0, 0);
    // Parameter 9 is drawn at random between 0 and 2, so two soldiers rarely share the same value.
    // Parameters 2, 3 and 4 are missing because the timing call below writes them.
    const std::pair<int32_t, float> params[] = {{0, 0.5f}, {1, 10.0f}, {7, 1.8f}, {8, 2.7f},
                                                {9, AI_EvalFunc_MATHRandFloat_C(0.0f, 2.0f)},
                                                {6, 3.0f}, {5, 7.0f}, {10, 0.3f}, {11, 2.5f}};
    for (const auto& [n, value] : params) AI_EvalFunc_MDF28SetParam_C(bone, 0, n, value);
    AI_EvalFunc_MDF28SetFlag_C(bone, 0, 0, 1);
    VeshMan_fnv_SetDesintegrationTiming(soldier, bone, 10.2f);
    AI_EvalFunc_MATLayerEnable_C(bone, 1, 0, 1);
}

void VeshMan_fnv_StartDesintegration(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_StartDesintegration");
    if (t) Desintegrate(soldier, t.V(), nullptr);
}

void VeshMan_fnv_KillNow(OBJ_tdst_GameObject* soldier)
{
    // Does the same as StartDesintegration: without an object to fly to, the effect gets flag 2.
    Target t(soldier, "VeshMan_fnv_KillNow");
    if (t) Desintegrate(soldier, t.V(), nullptr);
}

void VeshMan_fnv_DesintegrateTowardsHero(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_DesintegrateTowardsHero");
    if (!t) return;
    OBJ_tdst_GameObject* hero = HeroObject();
    if (!hero) ReportMissing("VeshMan_fnv_DesintegrateTowardsHero", kHeroObjectKey);
    // The hero's word holds an object reference, which has to be converted before use. A null
    // result is reported only if the effect would really start; the soldier still loses its
    // weapons and life through the call below.
    OBJ_tdst_GameObject* towards = AI2C_RefToObject(uint32_t(WordOf(hero, kHeroDesintegrationTarget)));
    if (!towards && t.V().Get(f_DesintegrateOnDeath) > 0.0f && t.V().Get(b_HasDesintegration))
        Report("VeshMan_fnv_DesintegrateTowardsHero", "no object to desintegrate towards");
    Desintegrate(soldier, t.V(), towards);
}

void VeshMan_fnv_SetDesintegrationTiming(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* bone, float remaining)
{
    Target t(soldier, "VeshMan_fnv_SetDesintegrationTiming");
    if (!t || !TimingTarget(t.V(), bone, "VeshMan_fnv_SetDesintegrationTiming")) return;
    // Lead, middle and tail together fill the remaining time. With lead 1 and tail 2, 10.2 seconds
    // leave a middle of 7.2; with only 2 seconds left the middle would be -1 and is held at 0.
    const float lead = t.V().Get(f_DesintegrationLead), tail = t.V().Get(f_DesintegrationTail);
    AI_EvalFunc_MDF28SetParam_C(bone, 0, 2, lead);
    AI_EvalFunc_MDF28SetParam_C(bone, 0, 3, std::max(0.0f, remaining - (lead + tail)));
    AI_EvalFunc_MDF28SetParam_C(bone, 0, 4, tail);
}

void VeshMan_fnv_SetDesintegrationTimingRaw(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* bone, float remaining)
{
    Target t(soldier, "VeshMan_fnv_SetDesintegrationTimingRaw");
    if (!t || !TimingTarget(t.V(), bone, "VeshMan_fnv_SetDesintegrationTimingRaw")) return;
    // The same split without the floor: lead 1, tail 2 and 2 seconds remaining write a middle of
    // -1.
    const float lead = t.V().Get(f_DesintegrationLead), tail = t.V().Get(f_DesintegrationTail);
    AI_EvalFunc_MDF28SetParam_C(bone, 0, 2, lead);
    AI_EvalFunc_MDF28SetParam_C(bone, 0, 3, remaining - (lead + tail));
    AI_EvalFunc_MDF28SetParam_C(bone, 0, 4, tail);
}

void VeshMan_fnv_ResetDesintegrationTiming(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* bone)
{
    Target t(soldier, "VeshMan_fnv_ResetDesintegrationTiming");
    if (!t || !TimingTarget(t.V(), bone, "VeshMan_fnv_ResetDesintegrationTiming")) return;
    // Lead and middle go to 0, so of the three phases only the tail still has a length.
    AI_EvalFunc_MDF28SetParam_C(bone, 0, 2, 0.0f);
    AI_EvalFunc_MDF28SetParam_C(bone, 0, 3, 0.0f);
    AI_EvalFunc_MDF28SetParam_C(bone, 0, 4, t.V().Get(f_DesintegrationTail));
}

void VeshMan_fnv_GlowSlotsOff(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_GlowSlotsOff");
    // Slots 9 and 10 depend on b_HasSecondActionSet, not on b_HasGlowSlots as the other glow
    // procedures do.
    if (!t || !t.V().Get(b_HasSecondActionSet)) return;
    OBJ_tdst_GameObject* head = t.V().Object(o_HeadBone);
    AI_EvalFunc_MDFDisable_C(head, 23, 9, 1);
    AI_EvalFunc_MDFDisable_C(head, 23, 10, 1);
}

void VeshMan_fnv_ClearDeathGlowStates(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ClearDeathGlowStates");
    if (!t || !t.V().Get(b_HasGlowSlots)) return;
    for (int32_t i = 0; i < 6; ++i)
    {
        // Only slots whose low three bits read 5 are reset, and just those bits: 0x15 becomes
        // 0x10. The lit bit survives, so AddGlowSlot goes on treating the sub-material as taken.
        const int32_t state = t.V().Get(a_GlowSlotStates, i);
        if ((state & 7) == 5) t.V().Set(a_GlowSlotStates, i, state & ~7);
    }
}

void VeshMan_fnv_UpdateBeamFlash(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdateBeamFlash");
    if (!t) return;
    Vars& v = t.V();
    const float start = v.Get(f_BeamFlashStart);
    // A start time of 0 means that no flash is running; the last branch writes it back to end the
    // flash.
    if (start == 0.0f) return;
    OBJ_tdst_GameObject* beam = v.Object(o_SliceBeam);
    const float time = Now() - start;
    if (time < 0.15f)
    {
        // Both values climb in a straight line and meet the held ones at 0.15 s. Halfway, at 0.075
        // s, parameter 10 is 0.125 and parameter 0 is 1.
        const float x = time / 0.15f;
        AI_EvalFunc_MDF23SetParam_C(beam, 0, 10, 0.25f * x);
        AI_EvalFunc_MDF23SetParam_C(beam, 0, 0, 2.0f * x);
    }
    else if (time < 0.2f)
    {
        AI_EvalFunc_MDF23SetParam_C(beam, 0, 10, 0.25f);
        AI_EvalFunc_MDF23SetParam_C(beam, 0, 0, 2.0f);
    }
    else if (time < 0.45f)
    {
        // Begins at the held 2 and reaches 3 at 0.3 s, so there is no jump when this phase takes
        // over.
        AI_EvalFunc_MDF23SetParam_C(beam, 0, 0, 2.0f + 2.0f * (time - 0.2f) / 0.2f);
        if (time > 0.3f)
        {
            // The fade overlaps the growth above. At 0.35 s y is 0.5, which gives parameter 10 a
            // value of 0.125 and parameter 3 one of 0.45.
            const float y = (time - 0.3f) / 0.1f;
            AI_EvalFunc_MDF23SetParam_C(beam, 0, 10, 0.25f * (1.0f - y));
            AI_EvalFunc_MDF23SetParam_C(beam, 0, 3, 0.2f + 0.5f * y);
        }
    }
    else
    {
        AI_EvalFunc_MDFDisable_C(beam, 23, -1, 1);
        v.Set(f_BeamFlashStart, 0.0f);
    }
}

// ---------------------------------------------------------------- transition check

void VeshMan_fni_GetTransitionBlend(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t entry)
{
    *out = 20;
    // The 20 is written before anything else, so each early return below answers that the current
    // behaviour stays.
    Target t(soldier, "VeshMan_fni_GetTransitionBlend");
    if (!t) return;
    const Vars& v = t.V();
    const int32_t c = v.Get(i_Behavior);
    if (v.Get(i_BehaviorId) == 80 || CinematicOn("VeshMan_fni_GetTransitionBlend")) return;
    // The wall test receives the blend found so far and has the last word on its value.
    const int32_t d = WallBlend(v, c, TransitionBlend(soldier, v, entry, c));
    if (d == 20) return;
    // Comes before the remaining vetoes, so a desintegrating soldier is reported even when the
    // answer ends up as 20.
    ReportDesintegrating(soldier, v);
    const bool ended = AI_EvalFunc_ACTGetStateBit_C(soldier) != 0;
    // Any one of these three flag bits holds the current behaviour, whatever blend was found.
    if (v.Get(i_StateFlags) & 0x38000) return;
    // Behaviours 25 and 120 are left only once the action's state bit says they have ended.
    if (((c & 0xffff) == 25 || (c & 0xffff) == 120) && !ended) return;
    const int32_t current = AI_EvalFunc_ACTGetAction_C(soldier);
    // Action 5 playing under a different behaviour is also allowed to finish first.
    if (current == 5 && current != (c & 0xffff) && !ended) return;
    *out = d;
}
