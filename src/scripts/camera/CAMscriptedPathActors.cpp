// A scripted camera's actors (up to ten): their cinematic actions, places
// and activity for the cinematic and after it, the state a cinematic seen
// before leaves them in, and the small services other scripts call on a
// scripted camera.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFevents.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFobjvisual.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"

using namespace cam;

namespace
{
// Indexes of words in the hero's and companion's own variables, used with SetWordOf and WordOf.
// They must match the layout of those scripts.
constexpr uint32_t kHeroLockFlags = 4540, kHeroReleaseFlags = 4424, kHeroRestoreMode = 2288;
constexpr uint32_t kCompanionStart = 1936, kCompanionEnd = 1928, kCompanionHeld = 1860;
constexpr int32_t kDisplayBit21 = 1 << 21;
constexpr int32_t kIdentityDynamics = 4, kIdentityKeepsAction = 0x20000;
constexpr int kSlots = 10;

// A reference of 0 means an empty entry and gives null without being resolved, so callers need
// only one test.
OBJ_tdst_GameObject* Obj(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

/// The actor placed on the reference: the companion by her own procedure and
/// into the reference's world, any other by the reference's matrix (the
/// speed stopped at the start for an actor with dynamics).
void PlaceOn(OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* reference, bool stop)
{
    // Main actor 1 is the companion. She returns early, so neither the matrix copy nor the speed
    // reset below applies to her.
    if (actor == AI_EvalFunc_AIGetMainActor_C(1))
    {
        const MATH_tdst_Vector at = PosOf(reference);
        MATH_tdst_Vector sight = SightOf(reference);
        Talwe_fnv_PlaceAt(actor, &at, &sight);
        AI_EvalFunc_OBJCopyWorld_C(actor, reference);
        return;
    }
    AI_EvalFunc_OBJCopyMatrix_C(actor, reference);
    // Without this, an actor moved while in motion would carry its old speed into the cinematic.
    if (stop && AI_EvalFunc_OBJTestIdentityFlags_C(actor, kIdentityDynamics))
    {
        const MATH_tdst_Vector still{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_DYNSetSpeed_C(actor, &still);
    }
}

// Sets or clears display bit 21 on each object of a list. The first value passed is the bits to
// set and the second the bits to clear; empty entries are skipped.
void DisplayBit(const uint32_t* refs, int count, bool on)
{
    for (int i = 0; i < count; ++i)
        if (OBJ_tdst_GameObject* o = Obj(refs[i]))
            AI_EvalFunc_OBJSetVisualFlags_C(o, on ? kDisplayBit21 : 0, on ? 0 : kDisplayBit21);
}

// The fields say what should be on, while the calls take what should be off, so each value is
// inverted: mab_ActiveAfter of 1 passes 0.
void AfterActivity(OBJ_tdst_GameObject* actor, const PathVars& p, int i)
{
    AI_EvalFunc_OBJSetInactive_C(actor, p.mab_ActiveAfter[i] ? 0 : 1);
    AI_EvalFunc_OBJSetAIDisabled_C(actor, p.mab_AIAfter[i] ? 0 : 1);
}
}  // namespace

// Called by Begin once the tracks have started. It gives the actors their cinematic actions,
// places and activity, and ScriptedPath_fnv_RestoreActors is its counterpart.
void ScriptedPath_fnv_SetupActors(OBJ_tdst_GameObject* path)
{
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnv_SetupActors"));
    if (!t) return;
    PathVars& p = t.V();
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1);
    SetWordOf(hero, kHeroLockFlags, p.mi_HeroLockFlags);
    if (companion) SetWordOf(companion, kCompanionStart, p.mi_CompanionStartValue);
    // Turned down by 96 for the cinematic. ScriptedPath_fnv_RestoreActors sets it to 0.0, not to a
    // remembered volume.
    if (OBJ_tdst_GameObject* muted = Obj(p.mo_MutedObject)) SND_SetObjectVolume(muted, 2, -96.0f);
    OBJ_tdst_GameObject *ambient = nullptr, *ambient2 = nullptr;
    // Both targets come from the one reference object. Without a first target the actors keep
    // their own, and the second is not used either.
    if (OBJ_tdst_GameObject* ref = Obj(p.mo_AmbientRef))
    {
        ambient = AI_EvalFunc_OBJGetTargetObject_C(ref);
        ambient2 = AI_EvalFunc_OBJGetSecondTarget_C(ref);
        if (!ambient) ERR_LogPrintf("Object used for ambient reference doesn't have an ambient\n");
    }
    for (int i = 0; i < kSlots; ++i)
    {
        OBJ_tdst_GameObject* a = Obj(p.mao_Actors[i]);
        if (!a) continue;
        if (OBJ_tdst_GameObject* kit = Obj(p.mao_CineKit[i]))
        {
            if (AI_EvalFunc_ACTHasActionKit_C(kit) != 1) ERR_LogPrintf("Invalid ActionKit for cinematic use\n");
            // Read before the kit is copied and a new action is set, because the end returns the
            // actor to this action.
            p.mai_SavedAction[i] = AI_EvalFunc_ACTGetAction_C(a);
            const int32_t first = p.mai_FirstCineAction[i];
            // A last action of 0 means a single action: a first of 12 and a last of 0 copy the
            // range 12 to 12.
            const int32_t last = p.mai_LastCineAction[i] != 0 ? p.mai_LastCineAction[i] : first;
            // The copy that saves the actor's own actions first: the end
            // puts them back.
            AI_EvalFunc_ACTCopyActionRange_C(a, kit, first, last);
        }
        if (OBJ_tdst_GameObject* ref = Obj(p.mao_PlaceRef[i]))
        {
            if (a == hero) AI_EvalFunc_ANIStopSecondaryAction_C(a);
            PlaceOn(a, ref, true);
        }
        // Actors with identity flag 0x20000 keep the action they are in. The others are set to
        // action 0 with the top bit added.
        if (!AI_EvalFunc_OBJTestIdentityFlags_C(a, kIdentityKeepsAction))
            AI_EvalFunc_ACTSetAction_C(a, int32_t(0x80000000u));
        // Every actor is active with its AI enabled during the cinematic, whatever it was before.
        // AfterActivity sets the state that follows.
        AI_EvalFunc_OBJSetInactive_C(a, 0);
        AI_EvalFunc_OBJSetAIDisabled_C(a, 0);
        AI_EvalFunc_MSGSendId_C(a, 7, 8);
        if (ambient)
        {
            AI_EvalFunc_OBJSetTargetObject_C(a, ambient);
            AI_EvalFunc_OBJSetSecondTarget_C(a, ambient2);
        }
    }
    // The two lists get opposite settings, and ScriptedPath_fnv_RestoreActors reverses both
    // without looking at what the bit was before.
    DisplayBit(p.mao_HideDuring, 5, false);
    DisplayBit(p.mao_ShowDuring, 2, true);
}

void ScriptedPath_fnv_RestoreActors(OBJ_tdst_GameObject* path)
{
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnv_RestoreActors"));
    if (!t) return;
    PathVars& p = t.V();
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1);
    // SyncToMusic may have left the clock at 0.9 and a music time stored, so both are reset before
    // the actors are handled.
    AI_EvalFunc_TIMESetScale_C(1.0f);
    AI_EvalFunc_SNDMusicClearTime_C();
    SetWordOf(hero, kHeroReleaseFlags, p.mi_HeroReleaseFlags);
    if (companion) SetWordOf(companion, kCompanionEnd, p.mi_CompanionEndValue);
    // The weapon is given only when both it and the hero resolve.
    if (OBJ_tdst_GameObject* weapon = Obj(p.mo_HeroWeapon); weapon && hero)
        Kaelor_fnv_EquipWeapon(hero, weapon, p.mi_HeroWeaponKind);
    AI_EvalFunc_SFXSetPostEffect_C(4, 0, 0, 0.0f);
    if (OBJ_tdst_GameObject* muted = Obj(p.mo_MutedObject)) SND_SetObjectVolume(muted, 2, 0.0f);
    AI_EvalFunc_WORActivateObjects_C(0, -1);
    bool companionActed = false;
    for (int i = 0; i < kSlots; ++i)
    {
        OBJ_tdst_GameObject* a = Obj(p.mao_Actors[i]);
        if (!a) continue;
        if (a == companion) companionActed = true;
        // Only actors with a kit had their actions replaced. The hero is left out when
        // mb_HeroKeepsState is set, and then stays in the cinematic's action.
        if (!(a == hero && p.mb_HeroKeepsState) && Obj(p.mao_CineKit[i]))
        {
            // The actor's own actions go back first, so that the saved number below refers to them
            // and not to the kit's.
            AI_EvalFunc_ACTRestoreInitActions_C(a);
            AI_EvalFunc_ACTSetAction_C(a, int32_t(uint32_t(p.mai_SavedAction[i]) | 0x80000000u));
        }
        // Passing false keeps the actor's speed, unlike the placement at the start.
        if (OBJ_tdst_GameObject* ref = Obj(p.mao_EndPlaceRef[i])) PlaceOn(a, ref, false);
        AfterActivity(a, p, i);
        // Clears the targets that the setup gave the actors. Without an ambient reference they
        // were not touched and stay as they are.
        if (p.mo_AmbientRef)
        {
            AI_EvalFunc_OBJSetTargetObject_C(a, nullptr);
            AI_EvalFunc_OBJSetSecondTarget_C(a, nullptr);
        }
        if (a == hero) SetWordOf(hero, kHeroRestoreMode, p.mi_HeroRestoreMode);
        if (p.mab_NotifyAtEnd[i]) AI_EvalFunc_MSGSendId_C(a, 111, 0);
    }
    // companionActed can only be true if an actor matched the companion, so she is not null here.
    if (companionActed)
        if (OBJ_tdst_GameObject* held = Obj(uint32_t(WordOf(companion, kCompanionHeld))))
            AI_EvalFunc_ACTSetAction_C(held, int32_t(0x80000000u));
    DisplayBit(p.mao_HideDuring, 5, true);
    DisplayBit(p.mao_ShowDuring, 2, false);
}

// Gives the result of a cinematic without playing it. ScriptedPath_fnv_LoadState calls this when
// the saved word marks the path as finished.
void ScriptedPath_fnv_ApplyFinalState(OBJ_tdst_GameObject* path)
{
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnv_ApplyFinalState"));
    if (!t) return;
    PathVars& p = t.V();
    OBJ_tdst_GameObject *main0 = AI_EvalFunc_AIGetMainActor_C(0), *main1 = AI_EvalFunc_AIGetMainActor_C(1);
    for (int i = 0; i < kSlots; ++i)
    {
        OBJ_tdst_GameObject* a = Obj(p.mao_Actors[i]);
        if (!a) continue;
        OBJ_tdst_GameObject* ref = Obj(p.mao_EndPlaceRef[i]);
        // The two main actors are not moved, so loading a finished cinematic leaves them where
        // they stand. Their activity is still set below.
        if (ref && a != main0 && a != main1) AI_EvalFunc_OBJCopyMatrix_C(a, ref);
        AfterActivity(a, p, i);
    }
    // The same rule as ControlledAfter in CAMscriptedPath.cpp. Keep the two in step, or a loaded
    // cinematic will leave these objects differently from a played one.
    for (int i = 0; i < 4; ++i)
    {
        OBJ_tdst_GameObject* o = Obj(p.mao_Controlled[i]);
        if (!o) continue;
        const int32_t inactive = p.mab_InactiveAfter[i];
        AI_EvalFunc_OBJSetInactive_C(o, inactive);
        if (AI_EvalFunc_OBJTestIdentityFlags_C(o, 0x100))
            AI_EvalFunc_COLChangeActiveCobs_C(o, inactive == 0 ? -1 : 0, inactive == 0 ? 0 : -1);
    }
}

// Makes the path ready to play again, with its tracks reset and its first matrix restored. The
// saved record is not written here.
void ScriptedPath_fnv_Reset(OBJ_tdst_GameObject* path)
{
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnv_Reset"));
    if (!t) return;
    PathVars& p = t.V();
    p.mb_Finished = 0;
    p.mb_Playing = 0;
    p.mb_Armed = 1;
    // Neither bit 1 nor bit 9 is set, so the path does not count as seen. Bit 0 is set, so the
    // next save after a finish gives 2 | 4 = 6 for an armed path, not 7.
    p.mi_SavedWord = 0x41;
    AI_EvalFunc_EVEObjectResetAll_C(path);
    OBJ_RestoreInitialMatrix(path);
}

// Replaces one of the ten actors. A null object empties the entry, which still counts as assigned.
void ScriptedPath_fnv_SetActor(OBJ_tdst_GameObject* path, OBJ_tdst_GameObject* object, int32_t index)
{
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnv_SetActor"));
    if (!t) return;
    if (index < 0 || index >= kSlots)
    {
        ERR_LogPrintf("AI Error: Invalid Index used for the Scripted Path\n");
        return;
    }
    t.V().mao_Actors[index] = object ? AI_ObjectToValue(object) : 0;
    t.V().mab_ActorAssigned[index] = 1;
}

void ScriptedPath_fnb_IsActor(OBJ_tdst_GameObject* path, int32_t* out, OBJ_tdst_GameObject* object)
{
    *out = 0;
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnb_IsActor"));
    if (!t || !object) return;
    for (uint32_t ref : t.V().mao_Actors)
        if (Obj(ref) == object) *out = 1;
}

// Answers the zero vector for a bad index or an empty entry, so a caller can't tell these from a
// reference placed at the origin.
void ScriptedPath_fnv_GetPlacementPos(OBJ_tdst_GameObject* path, MATH_tdst_Vector* out, int32_t index)
{
    *out = {0.0f, 0.0f, 0.0f};
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnv_GetPlacementPos"));
    if (!t || index < 0 || index >= kSlots) return;
    if (OBJ_tdst_GameObject* ref = Obj(t.V().mao_PlaceRef[index])) *out = PosOf(ref);
}

// Takes the first free entry of 0 and 1 and answers 0 when both are in use. The entry decides
// which value of mai_EndListenerMessage the listener receives at the end. Adding the same object
// twice uses both entries.
void ScriptedPath_fnb_AddListener(OBJ_tdst_GameObject* path, int32_t* out, OBJ_tdst_GameObject* object)
{
    *out = 0;
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnb_AddListener"));
    if (!t) return;
    for (int i = 0; i < 2; ++i)
        if (t.V().mao_EndListeners[i] == 0)
        {
            t.V().mao_EndListeners[i] = object ? AI_ObjectToValue(object) : 0;
            *out = 1;
            return;
        }
}

void ScriptedPath_fnf_GetFocale(OBJ_tdst_GameObject* path, float* out)
{
    *out = 0.0f;
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnf_GetFocale"));
    if (t) *out = t.V().mf_Focale;
}
