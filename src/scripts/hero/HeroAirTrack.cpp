// The air behaviour (track slot 2, state 4): sub-state 1042 while airborne
// decides each pass between staying in the air, catching a hold, kicking off
// a wall and landing; 1043 plays a wall action and the wall jump after it.
// K below is "the next item key has bit 0x1000": the action has planned the
// landing. A pass that ends early leaves the track at its answer 1000.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAir.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroEdge.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroPole.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/encounters/objects/ObjectAliases.h"
#include "scripts/objects/IOManagerProcs.h"

using namespace hero;

namespace
{
// Runs one pass of the hero's air behaviour, choosing by sub-state between the airborne pass and
// the wall action. The airborne pass first adjusts the hero and updates the top of the fall, then
// tries catches, and only then reads a ground report as a landing; without one it tries the double
// jump, wall contact, attacks and the pending turn. The order matters because catches and landing
// use the drop computed just before, and any catch ends the pass. The steps exposed in the hero
// namespace also serve the second airborne behaviour, with LandingKind telling the two apart where
// they differ.
constexpr MATH_tdst_Vector kZ{0, 0, 1}, kNull{0, 0, 0};
constexpr float kOutOfWorldZ = -200.0f;
constexpr uint32_t kSwingPoleModel = 0x33000f88u, kActorManagerKey = 0x080003b6u;

struct TrackRefs
{
    AI2C_KeyCache cache;
    uint32_t global = 0, self = 0, caster = 0, actorManager = 0, swingPole = 0, air = 0;
    void Refresh()
    {
        // Keys are resolved again only when the cache reports a need. The first argument is the
        // kind of key: '(' for objects, '*' for a model and '\'' for a function.
        if (!cache.Refresh()) return;
        global = AI_ResolveKey('(', kGlobalKey);
        self = AI_ResolveKey('(', kHeroObjectKey);
        caster = AI_ResolveKey('(', kCasterKey);
        actorManager = AI_ResolveKey('(', kActorManagerKey);
        swingPole = AI_ResolveKey('*', kSwingPoleModel);
        air = AI_ResolveKey('\'', kBhvAirKey);
    }
};
TrackRefs g_Refs;

float AirTrackNow()
{
    return AI_EvalFunc_TIMEGet_C();
}

bool Elapsed(float since, float seconds)
{
    return AI_EvalFunc_TIMEElapsed_C(since, seconds) != 0;
}

bool ActionIs(Vars& v, std::initializer_list<int32_t> actions)
{
    const int32_t a = v.Get(i_Action);
    return std::find(actions.begin(), actions.end(), a) != actions.end();
}

bool ItemFlag(OBJ_tdst_GameObject* hero, int32_t flag)
{
    return AI_EvalFunc_ACTTestItemFlags_C(hero, flag) != 0;
}

void SetFriction(OBJ_tdst_GameObject* hero, float f)
{
    // Only the horizontal axes get the value; the vertical one stays zero, so falling isn't braked
    // by it.
    const MATH_tdst_Vector friction{f, f, 0};
    AI_EvalFunc_DYNSetFriction_C(hero, &friction);
}

/// Stuck in a falling action against a wall or the ground: a random hop.
void Unstick(OBJ_tdst_GameObject* hero, Vars& v)
{
    // The count restarts whenever the hero leaves these actions or caught an edge less than 0.5 s
    // ago, so only an unbroken stay can lead to a hop.
    if (!ActionIs(v, {59, 69, 70, 399}) || !Elapsed(v.Get(f_EdgeCatchTime), 0.5f))
    {
        v.Set(i_StuckFrames, 0);
        return;
    }
    // Needs a count of at least 21 and a wall or ground report; a long free fall touching nothing
    // never hops.
    if (v.Get(i_StuckFrames) >= 21 &&
        (AI_EvalFunc_COLReportExists_C(hero, 128) || AI_EvalFunc_COLReportExists_C(hero, 64)))
        Kaelor_fnv_RandomHop(hero, 10.0f, 3.0f);
}

}  // namespace

void hero::AirRepulse(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (ItemFlag(hero, 8) || ActionIs(v, {48, 479})) return;
    const MATH_tdst_Vector p = PosOf(hero);
    Actor_Manager_fn_Repulse_At(AI2C_RefToObject(g_Refs.actorManager), AI2C_RefToObject(g_Refs.self), p, 1.3f, 0.1f,
                                100.0f, -3, 3);
}

void hero::AirStraighten(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!ActionIs(v, {259, 268})) return;
    const MATH_tdst_Vector up = UpOf(hero), sight = SightOf(hero);
    // The blend weight follows frame time, so the hero rights himself at a similar pace at
    // different frame rates: about 0.08 at 60 frames a second, 0.25 at 20.
    const MATH_tdst_Vector blended = AI_EvalFunc_MATHBlendVector_C(&up, &kZ, 5.0f * AI_EvalFunc_TIMEGetFrameTime_C());
    AI_EvalFunc_OBJSetUpSight_C(hero, &blended, &sight);
}

/// A jump press with a wall of material filter 0 within 4 m ahead arms the
/// wall kick; a wall more than 1 m away also starts the secondary action 222.
void hero::AirArmWallKick(OBJ_tdst_GameObject* hero, Vars& v)
{
    int32_t pressed = 0;
    Kaelor_fnb_IsActionJustPressed(hero, &pressed, v.Get(i_Pad), 0);
    // An armed kick isn't armed again, so repeated presses don't restart action 222. The wall jump
    // clears the flag.
    if (!pressed || ActionIs(v, {48, 333, 479}) || v.Get(b_WallKickArmed)) return;
    const MATH_tdst_Vector p = PosOf(hero), s = SightOf(hero);
    // The ray starts 1 m above the hero's position, and the distance below is measured from that
    // raised point.
    const MATH_tdst_Vector from{p.x, p.y, p.z + 1.0f}, ray{4 * s.x, 4 * s.y, 4 * s.z};
    if (!AI_EvalFunc_COLRayCast_C(hero, &from, &ray, -1, 0, 0, 1)) return;
    if (AI_EvalFunc_COLGetReportMaterialFilter_C(hero, 0xffff) != 0) return;
    v.Set(b_WallKickArmed, 1);
    MATH_tdst_Vector hit;
    AI_EvalFunc_COLGetRayHitPoint_C(hero, &hit);
    const MATH_tdst_Vector d{hit.x - from.x, hit.y - from.y, hit.z - from.z};
    // A hit at 2.5 m starts 222, which the wall contact later needs to choose kick 223. A hit at
    // 0.8 m only arms, and the contact then uses 217 or 218.
    if (MATH_f_NormVector(&d) > 1.0f) AI_EvalFunc_ANISetSecondaryAction_C(hero, 222);
}

namespace
{
/// The top of the jump, the scream of a long fall and the notice to what the
/// falling hero touches; answers the height fallen.
float Apex(OBJ_tdst_GameObject* hero, Vars& v)
{
    const MATH_tdst_Vector p = PosOf(hero);
    // The first pass without upward speed fixes the top. Jumps that clear b_FallStartKnown get a
    // new one here, while later passes of the same fall keep it.
    if (!v.Get(b_FallStartKnown) && AI_EvalFunc_DYNGetSpeed_C(hero).z <= 0.0f)
    {
        v.Set(i_MoveAction, 2);
        v.Set(b_FallStartKnown, 1);
        v.Set(f_FallStartZ, p.z);
    }
    // Before the top is known this uses the stored height, so the drop can be negative while the
    // hero rises.
    const float drop = v.Get(f_FallStartZ) - p.z;
    // Plays once per setting of the flag, and not in the first 0.3 s after an edge catch.
    if (drop > 9.0f && !v.Get(b_FallScreamPlayed) && Elapsed(v.Get(f_EdgeCatchTime), 0.3f))
    {
        v.Set(b_FallScreamPlayed, 1);
        AI_EvalFunc_SNDSkipVoice_C();
        AI_EvalFunc_SNDPlay_C(hero, 2, int32_t(0xf00f0010u));
    }
    // With the top at 14 and the hero at 13.85 the drop is 0.15, so filter bit 0x200 is added. The
    // notice repeats on every pass below that.
    if (v.Get(b_FallStartKnown) && drop > 0.1f)
    {
        AI_EvalFunc_COLChangeFilterMask_C(hero, 0x200, 0);
        int32_t out = 0;
        Kaelor_fnb_NotifyCollided(hero, &out, 8192, 0);
    }
    return drop;
}

void HangOn(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* o)
{
    if (AI_EvalFunc_AIHasModel_C(o, AI_ValueToModel(g_Refs.swingPole)))
    {
        // A swing pole is remembered as the object in use and set swinging; other holds skip this.
        v.Set(gao_InteractObject, AI_ObjectToValue(o));
        SwingPole(o, 0);
    }
    const MATH_tdst_Vector blend{0, 0.3f, 0};
    Kaelor_fnv_StartZoneBlend(hero, &blend, 0.5f);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 18);
    Kaelor_fnv_RequestReactionEx(hero, 1, 0, 5.0f);
    Kaelor_fnv_RequestReaction(hero, 0, 0.5f);
    v.Set(i_SubState, 1073);
    AI_EvalFunc_ACTSetAction_C(hero, v.Get(i_HangGrabAction));
}

/// An aimed jump to a hang point catches it once the hero falls; true when
/// it was caught (the pass ends).
bool CatchHangPoint(OBJ_tdst_GameObject* hero, Vars& v, float drop)
{
    // While the hero still rises the flag stays set, so the catch waits for a later pass.
    if (!v.Get(b_JumpToHang) || AI_EvalFunc_DYNGetSpeed_C(hero).z >= 0.0f) return false;
    // Cleared before the lookup, so each aimed jump gets one attempt. If no object is found the
    // hero goes to action 59 and the pass continues with the other catches.
    v.Set(b_JumpToHang, 0);
    v.Set(mb_HangJumpDone, 0);
    OBJ_tdst_GameObject* o = nullptr;
    Kaelor_fno_GetHangPointObject(hero, &o);
    if (!o)
    {
        AI_EvalFunc_ACTSetAction_C(hero, 59);
        return false;
    }
    Kaelor_fnv_AttachToCarrier(hero, o);
    // Speed is removed before the hero is placed on the jump target, so the fall doesn't carry him
    // off it.
    AI_EvalFunc_DYNSetSpeed_C(hero, &kNull);
    const MATH_tdst_Vector target = v.Get(v_JumpTarget), hang = v.Get(v_HangPoint), s = SightOf(hero);
    AI_EvalFunc_OBJSetPos_C(hero, &target);
    // The scan starts 0.5 above the hang point and 0.1 towards the sight: for a point (2,3,10) and
    // sight (1,0,0), at (2.1,3,10.5).
    const MATH_tdst_Vector scan{hang.x + 0.1f * s.x, hang.y + 0.1f * s.y, hang.z + 0.5f + 0.1f * s.z};
    Kaelor_fnv_ScanGroundMaterial(hero, &scan, 1);
    Kaelor_fnv_LandingDust(hero, &hang, drop);
    v.Set(i_State, 7);
    if (v.Get(i_Action) == 191)
    {
        v.Set(i_SubState, 1071);
        AI_EvalFunc_ACTSetAction_C(hero, 192);
    }
    else HangOn(hero, v, o);
    // Adds filter bit 0x20 and takes out 0x200, which belongs to the fall.
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0x20, 0x200);
    SetFriction(hero, 0);
    for (auto i : {mi_HangSideDir, mb_Hanging, b_AirContact}) v.Set(i, 0);
    v.Set(f_MoveStopBlendLevel, 0.0f);
    // The track changes last, after state, sub-state and action are set for the hang behaviour.
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kHangTrackKey));
    return true;
}

}  // namespace

bool hero::AirCatches(OBJ_tdst_GameObject* hero, Vars& v, bool k, float drop, LandingKind kind)
{
    const bool air = kind == LandingKind::Air;
    if (!k)
    {
        if (CatchHangPoint(hero, v, drop)) return true;
        v.Set(mb_JumpAimed, 0);
        // While the hero rises the drop doesn't matter; after the top a pole is caught only below
        // 7 m of fall, so 6.9 passes and 7.0 doesn't.
        if ((!v.Get(b_FallStartKnown) || drop < 7.0f) && !ItemFlag(hero, 8) &&
            PoleGrabbed(hero, -1))
        {
            Kaelor_fn_SnapSword(hero, 0, 3);
            SetFriction(hero, 0);
            if (air) AI_EvalFunc_COLChangeFilterMask_C(hero, 0, 0x200);
            return true;
        }
    }
    // True here means the pass ends, not that something was caught: the first nine frames of
    // action 371 hold off catches and landing alike.
    if (v.Get(i_Action) == 371 && AI_EvalFunc_ANIGetFrame_C(hero, 0) < 9.0f) return true;
    // An aimed jump still on its way isn't taken by another hold, unless mb_HangJumpDone is set.
    const bool aimedPending = (v.Get(mb_JumpAimed) || v.Get(b_JumpToHang)) && !v.Get(mb_HangJumpDone);
    if (k || aimedPending || v.Get(i_Action) == 48) return false;
    if (!CatchesInAir(hero)) return false;
    if (air) AI_EvalFunc_COLChangeFilterMask_C(hero, 0, 0x200);
    for (auto i : {b_KnockedOff, b_AirContact, b_JumpToHang, mb_HangJumpDone}) v.Set(i, 0);
    SetFriction(hero, 0);
    return true;
}

void hero::AirFallLoop(OBJ_tdst_GameObject* hero, Vars& v)
{
    const bool aimed = v.Get(mb_JumpAimed) || v.Get(b_JumpToHang);
    // Runs before AirCatches, which clears mb_JumpAimed; after it, an aimed jump could lose its
    // action to 59.
    if ((!aimed || v.Get(mb_HangJumpDone)) && AI_EvalFunc_ACTGetStateBit_C(hero) && v.Get(i_Action) != 70)
    {
        // The frame's stored speed is put back before the switch, so the fall goes on with it.
        const MATH_tdst_Vector s = v.Get(v_FrameSpeed);
        AI_EvalFunc_DYNSetSpeed_C(hero, &s);
        AI_EvalFunc_ACTSetAction_C(hero, 59);
    }
}

namespace
{
void Airborne(OBJ_tdst_GameObject* hero, Vars& v)
{
    const bool k = AI_EvalFunc_ACTTestNextItemKey_C(hero, 0x1000) != 0;
    Kaelor_fnv_BufferAttackInput(hero);
    Unstick(hero, v);
    AirRepulse(hero, v);
    AirStraighten(hero, v);
    if (!k) AirArmWallKick(hero, v);
    AirFallLoop(hero, v);
    const float drop = Apex(hero, v);
    if (AirCatches(hero, v, k, drop, LandingKind::Air)) return;
    // A ground report before the top isn't a landing, so ground still touched at take-off doesn't
    // end the jump.
    if (!AI_EvalFunc_COLReportExists_C(hero, 64) || !v.Get(b_FallStartKnown))
    {
        AirDoubleJump(hero, v);
        // A true answer ends the pass, which also skips attacks and the turn below.
        if (AI_EvalFunc_COLReportExists_C(hero, 128) && AirWallContact(hero, v, k, drop)) return;
        if (AirAttacks(hero, v)) return;
        const MATH_tdst_Vector wanted = v.Get(v_WantedSight);
        if (!AI_EvalFunc_MATHIsNullVector_C(&wanted))
        {
            // The turn takes 0.2 s: 0.05 s after its start the weight is 0.25. At 1 the wanted
            // sight is cleared, and null means no turn is pending.
            const float t = std::min((AirTrackNow() - v.Get(f_OrientStartTime)) / 0.2f, 1.0f);
            const MATH_tdst_Vector from = v.Get(v_OrientStartSight), to = v.Get(v_WantedSight);
            const MATH_tdst_Vector sight = AI_EvalFunc_MATHBlendVector_C(&from, &to, t);
            AI_EvalFunc_OBJSetSightUp_C(hero, &sight, &kZ);
            if (t >= 1.0f) v.Set(v_WantedSight, kNull);
        }
        return;
    }
    AirLanding(hero, v, Touchdown{k, v.Get(i_Action), drop});
}
}  // namespace

int Kaelor_Bhv_Air()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    g_Refs.Refresh();
    Vars v = CurrentVars();
    // Tested before the sub-state, so a fall out of the world opens the menu during a wall action
    // too.
    if (PosOf(hero).z < kOutOfWorldZ)
    {
        Global_fnv_OpenInGameMenu(AI2C_RefToObject(g_Refs.global));
        return AI_Cl_CompiledDone;
    }
    if (v.Get(i_SubState) == 1042) Airborne(hero, v);
    else if (v.Get(i_SubState) == 1043) AirWallAction(hero, v);
    return AI_Cl_CompiledDone;
}
