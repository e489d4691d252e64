// Short registered functions of the hero bound by key to a track slot: the
// corner ground probe, the second weapon's charge, the hop on a narrow
// ledge, the hang climb cycle, the run-off, the ladder steps and the state
// restore.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace shorttracks
{
// Each registered function works on the current object, gives up if that is not the hero, and
// keeps its progress in the hero's Vars, so it can be called again without locals that outlive a
// frame. The moves wait for the action's state bit, a timer or a button, then set the next action
// and hand the track on by key. The climb cycle is split between two helpers: ClimbJumps may end
// the frame first, and only after that does NextClimbAction choose what follows.
constexpr uint32_t kCombatTrack = 0x057ccb4du, kChargeCopyKey = 0x057ccbb3u, kNarrowLedgeTrack = 0x4e000910u;
constexpr uint32_t kColumnClimbTrack = 0x057cc848u, kHangTrack = 0xbb000019u, kParticleKey = 0x2e005825u;
constexpr MATH_tdst_Vector kNull{0, 0, 0};

// The scale applies to b alone, so s = -1 gives the difference a - b; the climb jump and the
// ladder code use it that way.
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float s = 1.0f)
{
    return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}

MATH_tdst_Vector World(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& local)
{
    return AI_EvalFunc_MATHLocalToWorldVector_C(hero, &local);
}

/// A ray of the corner probe: the local direction in world axes, flattened
/// to the length; true when it met something.
bool FlatRay(OBJ_tdst_GameObject* hero, MATH_tdst_Vector& from, const MATH_tdst_Vector& local, float length)
{
    MATH_tdst_Vector ray = World(hero, local);
    // Height is dropped before the length is set, so a tilted hero still probes the full length on
    // the level.
    ray.z = 0;
    AI_EvalFunc_MATHSetVectorNorm_C(&ray, length);
    if (AI_EvalFunc_COLRayCast_C(hero, &from, &ray, -1, 0, 0, 1)) return true;
    // The start point moves on only after a miss, so the next ray begins where this one ended.
    from = Add(from, ray);
    return false;
}

void ToTrack(uint32_t key)
{
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(key));
}

bool Since(float start, float seconds)
{
    return AI_EvalFunc_TIMEElapsed_C(start, seconds) != 0;
}

/// The charge button let go: a full charge after 0.7 s, else back to the
/// fight with nothing spent.
void ReleaseCharge(OBJ_tdst_GameObject* hero, Vars& v)
{
    // Until the release mf_ChargeTime holds the start of the charge; a full release overwrites it
    // below with the release time.
    if (!Since(v.Get(mf_ChargeTime), 0.7f))
    {
        v.Set(mi_BhvSubState, 1106);
        AI_EvalFunc_ACTSetAction_C(hero, 450);
        ToTrack(kCombatTrack);
        return;
    }
    // Two units are spent only if there are at least two, so the count can't fall below zero: 3
    // becomes 1, while 1 stays 1 and the release still goes on.
    if (v.Get(mi_PowerUnits) > 1) v.Set(mi_PowerUnits, v.Get(mi_PowerUnits) - 2);
    if (OBJ_tdst_GameObject* weapon = v.Object(mo_SecondWeapon))
    {
        const MATH_tdst_Vector scale{3, 3, 3};
        OBJ_SetScale(weapon, &scale);
    }
    // Kaelor_Bhv_WeaponCharge measures its 0.35 s wait from this new time, so it has to be written
    // before sub-state 1142 is acted on.
    v.Set(mf_ChargeTime, AI_EvalFunc_TIMEGet_C());
    AI_EvalFunc_ACTSetAction_C(hero, 458);
    v.Set(mi_BhvSubState, 1142);
}

/// The climb cycle's next action by the held use button.
int32_t NextClimbAction(int32_t action, bool hold)
{
    // Without the button the chain runs 349, 350, 348, 351, 352 and ends at 152, which has no
    // successor here; -1 tells the caller to leave the action alone.
    if (!hold)
    {
        switch (action)
        {
        case 349: return 350;
        case 351: return 352;
        case 348: return 351;
        case 352:
        case 354: return 152;
        case 350:
        case 355: return 348;
        default: return -1;
        }
    }
    // With the button 152 leads to 349, then 350, then 348, which follows itself for as long as
    // the hold is noted again. A hold that comes during 351 turns back to 350 instead of going on
    // to 352.
    switch (action)
    {
    case 152:
    case 352:
    case 353: return 349;
    case 349:
    case 351: return 350;
    case 350:
    case 348:
    case 355: return 348;
    default: return -1;
    }
}

/// Steps 1 to 4 of the climb cycle (jump pending, jump press, stick jump,
/// flag 0x20); true when the frame ends there.
bool ClimbJumps(OBJ_tdst_GameObject* hero, Vars& v, int32_t action, int32_t item, float m, float a)
{
    const int32_t flags = AI_EvalFunc_ACTGetItemFlags_C(hero);
    // A jump asked for at the wrong moment waits here as item 1 or 2, with -1 for none. It starts
    // once action 348 or 351 shows that same item.
    if (const int32_t pending = v.Get(mi_ClimbJumpItem); pending != -1)
    {
        if ((action == 348 || action == 351) && item == pending)
        {
            v.Set(mi_ClimbJumpItem, -1);
            Kaelor_fn_TransitionToAirborne(hero, item == 1 ? 356 : 357, 0, 0, -2, 0, 0, 0);
        }
        else if ((flags & 4) && AI_EvalFunc_ACTGetStateBit_C(hero)) AI_EvalFunc_ACTSetAction_C(hero, 348);
        // The frame ends even while the jump is still waiting, so the caller neither advances the
        // cycle nor stores a new bone position.
        return true;
    }
    if (PressedWithin(hero, v, 0, 0.3f))
    {
        // Flags 4 and 16 only book the jump for item 1 or 2; the airborne change follows in a
        // later frame through the pending branch above.
        if (flags & 4) return v.Set(mi_ClimbJumpItem, 1), true;
        if (flags & 16) return v.Set(mi_ClimbJumpItem, 2), true;
        if (!(flags & 0x60))
        {
            MATH_tdst_Vector bone = kNull;
            if (OBJ_tdst_GameObject* b = v.Object(mo_Bone3)) bone = PosOf(b);
            // The difference between the bone's position now and the one ClimbCycle last stored
            // gives the direction in which the hero leaves the hold.
            const MATH_tdst_Vector d = Add(bone, v.Get(mv_Bone3Pos), -1.0f);
            AI_EvalFunc_DYNSetSpeed_C(hero, &d);
            // The drive grows with the bone's movement: a frame of 0.02 s and a shift of 0.1 give
            // 1000 * 0.02 * 0.1 = 2. A value near zero is not passed on.
            const float drive = 1000.0f * AI_EvalFunc_TIMEGetFrameTime_C() * MATH_f_NormVector(&d);
            if (!AI_EvalFunc_MATHIsNearlyZero_C(drive)) AI_EvalFunc_DYNSetDriveValue_C(hero, drive);
            Kaelor_fn_TransitionToAirborne(hero, 59, 0, 0, -2, 0, 0, 0);
            return true;
        }
    }
    // The stick starts a jump only in a frame where the item differs from the remembered one, so
    // holding it over can't start one while the item stays the same.
    if (m > 0.25f && item != v.Get(mi_HangPrevItem) && (action == 348 || action == 351))
    {
        // Angles are in radians and already unsigned: under about 45 degrees goes with item 1,
        // from 45 to 135 degrees with item 2. Other pairings fall through to the cycle.
        if (a < 0.785385f && item == 1)
            return Kaelor_fn_TransitionToAirborne(hero, 356, 0, 0, -2, 0, 0, 0), true;
        if (a > 0.785385f && a < 2.356155f && item == 2)
            return Kaelor_fn_TransitionToAirborne(hero, 357, 0, 0, -2, 0, 0, 0), true;
    }
    v.Set(mi_HangPrevItem, item);
    if ((flags & 0x20) && m > 0.25f) return AI_EvalFunc_ACTSetAction_C(hero, 355), true;
    return false;
}
}  // namespace shorttracks
}  // namespace

int Kaelor_fn_ProbeCornerGround()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    // Cleared before any test, so each early exit below leaves the zero vector as the sign that no
    // corner ground was found.
    v.Set(mv_CornerGroundPoint, shorttracks::kNull);
    MATH_tdst_Vector from = shorttracks::Add(PosOf(hero), UpOf(hero));
    const float k = AI_EvalFunc_MATHSign_C(v.Get(mv_StickRaw).x);
    // Both level rays must be free: first one unit to the side the stick points to, then half a
    // unit along the hero's local -y from there. Anything met on the way ends the probe.
    if (shorttracks::FlatRay(hero, from, {k, 0, 0}, 1.0f)) return AI_Cl_CompiledDone;
    if (shorttracks::FlatRay(hero, from, {0, -0.5f, 0}, 0.5f)) return AI_Cl_CompiledDone;
    // The probe starts one up vector above the hero, so with unit axes a ray of 1.5 reaches half a
    // unit below his position.
    const MATH_tdst_Vector down = shorttracks::World(hero, {0, 0, -1.5f});
    OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCast_C(hero, &from, &down, -1, 0, 0, 1);
    // The object he is holding doesn't count as ground.
    if (!hit || hit == v.Object(mo_HeldObject)) return AI_Cl_CompiledDone;
    MATH_tdst_Vector point{};
    AI_EvalFunc_COLGetRayHitPoint_C(hero, &point);
    v.Set(mv_CornerGroundPoint, point);
    return AI_Cl_CompiledDone;
}

int Kaelor_Bhv_WeaponCharge()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    // Sub-state 1141 is the holding phase, where a counter stance comes before the button test.
    // Any other sub-state is taken as the wait after the release.
    if (v.Get(mi_BhvSubState) == 1141)
    {
        int32_t counter = 0;
        Kaelor_fn_bTryCounterStance(hero, &counter);
        if (counter) return shorttracks::ToTrack(shorttracks::kCombatTrack), AI_Cl_CompiledDone;
        int32_t held = 0;
        Kaelor_fn_bInputDown(hero, &held, v.Get(mi_PadIndex), 3);
        if (!held) shorttracks::ReleaseCharge(hero, v);
        return AI_Cl_CompiledDone;
    }
    if (!shorttracks::Since(v.Get(mf_ChargeTime), 0.35f)) return AI_Cl_CompiledDone;
    if (OBJ_tdst_GameObject* source = ObjectOfKey(shorttracks::kChargeCopyKey))
    {
        // The offset is given in the hero's axes and turned into the world, so the copy appears at
        // the same place relative to him whichever way he faces.
        const MATH_tdst_Vector at = shorttracks::Add(PosOf(hero), shorttracks::World(hero, {-0.35f, -0.92f, 0}));
        if (OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(source, &at, hero)) AI_EvalFunc_OBJResetWorld_C(copy);
    }
    // The track goes back to the fight even if the source object is missing, so the hero can't
    // stay stuck in this function.
    shorttracks::ToTrack(shorttracks::kCombatTrack);
    return AI_Cl_CompiledDone;
}

int Kaelor_Bhv_LedgeHop()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero) || !AI_EvalFunc_ACTGetStateBit_C(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    // The hop has two stages: when 206 is done, 207 or 208 follows, and when that one is done the
    // landing below runs. The choice flag is used up at once, so the next hop starts from 207
    // unless it is set again.
    if (AI_EvalFunc_ACTGetAction_C(hero) == 206)
    {
        AI_EvalFunc_ACTSetAction_C(hero, v.Get(mb_LedgeHopAlt) ? 208 : 207);
        v.Set(mb_LedgeHopAlt, 0);
        return AI_Cl_CompiledDone;
    }
    Kaelor_fnv_SetFootIK(hero, 1, -1.0f, 0.0f);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0x40000000, 0);
    AI_EvalFunc_ACTSetAction_C(hero, 197);
    Kaelor_fn_PlayPartAnimation(hero, 4, 0, 3.0f);
    const MATH_tdst_Vector pos = PosOf(hero);
    const MATH_tdst_Vector probe = shorttracks::Add(shorttracks::Add(pos, {0, 0, 0.5f}), SightOf(hero), 0.2f);
    Kaelor_fnv_ScanGroundMaterial(hero, &probe, 1);
    Kaelor_fn_LandingDust(hero, &pos, 1.5f);
    shorttracks::ToTrack(shorttracks::kNarrowLedgeTrack);
    return AI_Cl_CompiledDone;
}

int Kaelor_Bhv_ClimbCycle()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    const float m = v.Get(mf_StickMagnitudeRaw);
    float angle = 0.0f;
    Kaelor_fn_GetStickAngle(hero, &angle, 0);
    const float a = std::fabs(angle);
    const int32_t item = AI_EvalFunc_ACTGetActionItem_C(hero);
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    MATH_tdst_Vector bone = shorttracks::kNull;
    if (OBJ_tdst_GameObject* b = v.Object(mo_Bone3)) bone = PosOf(b);
    // Jumps come before everything else; when one is taken or pending, the hold and the bone
    // position stay as they were.
    if (shorttracks::ClimbJumps(hero, v, action, item, m, a)) return AI_Cl_CompiledDone;
    // The button is latched here, ahead of the wait below, so a hold during a running action still
    // counts when the next action is chosen.
    if (Held(hero, v, 3)) v.Set(mb_HoldAction5, 1);
    const int32_t flags = AI_EvalFunc_ACTGetItemFlags_C(hero);
    if (!AI_EvalFunc_ACTGetStateBit_C(hero) && (flags & 1)) return v.Set(mv_Bone3Pos, bone), AI_Cl_CompiledDone;
    // From the resting actions 152 and 353 the stick can leave the cycle: 1.57 is sideways and
    // goes to the hang track, 3.0 is backwards and plays 354, and 0.5 falls through to the cycle.
    if (m > 0.25f && (action == 152 || action == 353))
    {
        if (a > 0.785398f && a < 2.356194f)
        {
            Kaelor_fn_SetActionAndState(hero, FunctionOfKey(shorttracks::kHangTrack), 152, 7, 1073);
            v.Set(mi_HangSideDir, 0);
            v.Set(mb_Hanging, 0);
            return AI_Cl_CompiledDone;
        }
        if (a > 2.356194f) return AI_EvalFunc_ACTSetAction_C(hero, 354), AI_Cl_CompiledDone;
    }
    if (flags & 0x20) return AI_Cl_CompiledDone;
    if (const int32_t next = shorttracks::NextClimbAction(action, v.Get(mb_HoldAction5) != 0); next != -1)
    {
        AI_EvalFunc_ACTSetAction_C(hero, next);
        // Reaching 348 uses up the latch, so another round with the button needs it to be held
        // again.
        if (next == 348) v.Set(mb_HoldAction5, 0);
    }
    v.Set(mv_Bone3Pos, bone);
    return AI_Cl_CompiledDone;
}

int Kaelor_Bhv_RunOff()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero) || !AI_EvalFunc_ACTGetStateBit_C(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    const MATH_tdst_Vector sight = SightOf(hero);
    // The limit is about 135 degrees: 1.0 keeps the sight and plays 162, while 3.0 faces the other
    // way and plays 163.
    const bool along = v.Get(mf_StickRelAngle) < 2.356155f;
    v.Set(mv_Facing, along ? sight : MATH_tdst_Vector{-sight.x, -sight.y, -sight.z});
    AI_EvalFunc_ACTSetActionEx_C(hero, 4, along ? 162 : 163, 0, 0);
    v.Set(mi_PrevGait, 2);
    v.Set(mi_Gait, 2);
    v.Set(mf_SmoothSpeed, 0.0f);
    v.Set(mi_BhvState, 3);
    v.Set(mi_BhvSubState, 1031);
    shorttracks::ToTrack(kBhvGroundMovementKey);
    return AI_Cl_CompiledDone;
}

int Kaelor_Bhv_LadderAlign()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    OBJ_tdst_GameObject* held = v.Object(mo_HeldObject);
    if (!held) return AI_Cl_CompiledDone;
    const MATH_tdst_Vector pos = PosOf(hero), o = PosOf(held);
    // Until the action is done the hero slides towards the nearest step; once it is done he is
    // placed exactly and the column climb takes over.
    if (!AI_EvalFunc_ACTGetStateBit_C(hero))
    {
        const MATH_tdst_Vector rel = shorttracks::Add(pos, o, -1.0f);
        MATH_tdst_Vector local = AI_EvalFunc_MATHWorldToLocalVector_C(held, &rel);
        // Only the height in the held object's axes is brought to a multiple of 0.5; the sideways
        // offset is kept, so he slides along the object and not towards it.
        local.z = AI_EvalFunc_MATHRoundToStep_C(local.z, 0.5f);
        const MATH_tdst_Vector target = shorttracks::Add(o, AI_EvalFunc_MATHLocalToWorldVector_C(held, &local));
        // The blend weight follows the frame time: 0.02 s gives 0.2.
        const MATH_tdst_Vector to = AI_EvalFunc_MATHBlendVector_C(&pos, &target, 10.0f * AI_EvalFunc_TIMEGetFrameTime_C());
        AI_EvalFunc_OBJSetPos_C(hero, &to);
        const MATH_tdst_Vector top = shorttracks::Add(o, UpOf(held));
        // The focus stays on the object's own axis, so the camera isn't tied to the hero's
        // distance from it.
        const MATH_tdst_Vector focus = AI_EvalFunc_MATHClosestPointOnLine_C(&pos, &o, &top);
        Kaelor_fn_SetCameraFocusPoint(hero, &focus);
        return AI_Cl_CompiledDone;
    }
    const MATH_tdst_Vector sight = SightOf(hero);
    // The 0.55 along the sight is added here and taken off again below. A hero 0.55 behind the
    // axis and 2 up gives a reach of length 2, hence h = 2 and the same place again.
    const MATH_tdst_Vector reach = shorttracks::Add(shorttracks::Add(pos, sight, 0.55f), o, -1.0f);
    const float h = AI_EvalFunc_MATHRoundToStep_C(MATH_f_NormVector(&reach), 0.5f);
    const MATH_tdst_Vector at = shorttracks::Add(shorttracks::Add(o, sight, -0.55f), UpOf(hero), h);
    AI_EvalFunc_OBJSetPos_C(hero, &at);
    AI_EvalFunc_ACTSetActionEx_C(hero, 285, 311, 80, 10);
    shorttracks::ToTrack(shorttracks::kColumnClimbTrack);
    return AI_Cl_CompiledDone;
}

int Kaelor_Trk_RestoreState()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    // The stored modes are passed back to their setup functions, which rebuilds what depends on
    // them without changing the choice itself.
    Kaelor_SetupZde(hero, v.Get(mi_ZdeMode));
    Kaelor_fnv_UpdateZoneBlend(hero);
    Kaelor_fn_PreparePoleGrab(hero, v.Get(mi_PoleFlags));
    Kaelor_fn_SetupHangType(hero, v.Get(mi_HangType));
    Kaelor_fn_ResetLayer0(hero);
    if (OBJ_tdst_GameObject* particles = ObjectOfKey(shorttracks::kParticleKey))
        AI_EvalFunc_SFXParticleSetFlags_C(particles, 0, 0x40000);
    // The weapon slots below are touched only when this call answers non-zero.
    if (!AI_EvalFunc_EVEPlayerIsExhausted_C()) return AI_Cl_CompiledDone;
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        // Read once per slot, so the weapon and its modifier get the same value.
        const int32_t on = v.Get(mab_WeaponActive[uint32_t(slot)]);
        Kaelor_fn_SetWeaponActivation(hero, slot, on);
        Kaelor_fn_SetWeaponModifierActivation(hero, slot, on);
    }
    return AI_Cl_CompiledDone;
}
