// The air behaviour against walls: the double jump, the wall contact that
// turns into a wall action (217, 218, or the armed kick 223), the wall jump
// that follows it (215, 216), and the attacks from a jump.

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
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAir.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroPole.h"

using namespace hero;

namespace
{
// Turns a press or a wall report during a jump into a change of action, sight and sub-state. The
// airborne pass calls the double jump, wall contact and jump attacks in sub-state 1042; a started
// wall step sets 1043, which sends later passes to AirWallAction until it restores 1042. The
// hero's variables carry the rest between passes: b_WallKickSide picks between paired actions,
// b_WallKickArmed allows the kick 223, and the fall-start values are reset so that height is
// measured afresh. g_Refs must be refreshed before a step or floor ray uses its references.
constexpr MATH_tdst_Vector kZ{0, 0, 1}, kNull{0, 0, 0};
constexpr int32_t kWallMaterialNoKick = 54;

struct ContactRefs
{
    AI2C_KeyCache cache;
    uint32_t self = 0, caster = 0, air = 0;
    void Refresh()
    {
        // The references are resolved again only when the cache asks for it, so calling this at
        // each entry point costs little.
        if (!cache.Refresh()) return;
        self = AI_ResolveKey('(', kHeroObjectKey);
        caster = AI_ResolveKey('(', kCasterKey);
        air = AI_ResolveKey('\'', kBhvAirKey);
    }
};
ContactRefs g_Refs;

MATH_tdst_Vector Horizontal(MATH_tdst_Vector v)
{
    v.z = 0;
    return v;
}

float AirContactLength(const MATH_tdst_Vector& v)
{
    return MATH_f_NormVector(&v);
}

/// One orient step into a wall action facing sight, back into this track.
void WallStep(OBJ_tdst_GameObject* hero, Vars& v, const MATH_tdst_Vector& sight, int32_t action)
{
    // The transition count comes first, then transition 0 is filled, then the orient behaviour
    // starts from it. Sub-state 1043 makes the air behaviour run AirWallAction once it is back in
    // control.
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &kNoPoint, &sight, &kZ, 0.133f, action, 0, g_Refs.air, -2);
    Kaelor_fnv_StartBhv_OrientToObject(hero, 0, 1);
    v.Set(i_SubState, 1043);
}

}  // namespace

float hero::AirWallContactHeight(OBJ_tdst_GameObject* hero)
{
    MATH_tdst_Vector points[15] = {};
    const AI_tdst_VectorArray array{reinterpret_cast<uint8_t*>(points), 15};
    // The count is clamped to the array size, so a larger reported total can't make the loop read
    // past points.
    const int32_t n = std::min(AI_EvalFunc_COLGetReportPoints_C(hero, &array, 15, 128), 15);
    float lowest = 1e30f;
    for (int32_t i = 0; i < n; ++i) lowest = std::min(lowest, points[i].z);
    // With the hero at z 10 and contacts at 10.4 and 11.2 this gives 0.4. With no points it stays
    // near 1e30, which callers handle as a contact too high to use.
    return lowest - PosOf(hero).z;
}

namespace
{

/// No floor 1.6 m under the hero, or a ledge line event near the floor hit.
bool FreeBelow(OBJ_tdst_GameObject* hero)
{
    const MATH_tdst_Vector p = PosOf(hero), ray{0, 0, -1.6f};
    OBJ_tdst_GameObject* caster = AI2C_RefToObject(g_Refs.caster);
    // The ray is cast through the caster object when that resolves, otherwise through the hero;
    // the result is read back from the hero either way.
    if (!AI_EvalFunc_COLRayCastEx_C(caster ? caster : hero, &p, &ray, -1, 0, 0, 1,
                                    AI_EvalFunc_COLGetFilterMask_C(hero), AI2C_RefToObject(g_Refs.self)))
        return true;
    MATH_tdst_Vector hit;
    AI_EvalFunc_COLGetRayHitPoint_C(hero, &hit);
    if (!AI_EvalFunc_COLFindLineEventsSphere_C(hero, 0, &hit, 0.5f)) return false;
    const int32_t n = AI_EvalFunc_COLGetLineEventCount_C(0);
    // Both bits, 0x80000 and 0x400, must be set on the same event; one alone doesn't count as a
    // ledge.
    for (int32_t i = 0; i < n; ++i)
        if ((AI_EvalFunc_COLGetLineEventFlags_C(0, i) & 0x80400) == 0x80400) return true;
    return false;
}

/// The wall normal against which the hero moves (or looks); false without.
bool WallNormal(OBJ_tdst_GameObject* hero, Vars& v, MATH_tdst_Vector* n)
{
    MATH_tdst_Vector dir = Horizontal(AI_EvalFunc_DYNGetSpeed_C(hero));
    // Without horizontal speed there is no direction to normalise, so sight stands in; action 268
    // uses sight even while moving.
    if (AI_EvalFunc_MATHIsNullVector_C(&dir) || v.Get(i_Action) == 268) dir = SightOf(hero);
    else dir = AI_EvalFunc_MATHNormalizeVector_C(&dir);
    const AI_tdst_VectorRef out{n};
    return AI_EvalFunc_COLFindReportNormal_C(hero, 128, &dir, 0.5f, &out) != 0;
}

/// The wall action once the hero moves into the wall fast enough.
bool StartWallAction(OBJ_tdst_GameObject* hero, Vars& v, const MATH_tdst_Vector& n)
{
    if (v.Get(i_Action) != 268)
    {
        // A quarter turn of the flattened normal gives the direction along the wall. Taking that
        // part out of the speed leaves the part across it: with normal (0,-1,0) and speed
        // (3,0.3,0), 0.3 remains, below 0.4, so no action starts. The true result still ends the
        // airborne pass.
        MATH_tdst_Vector t = Horizontal(n);
        t = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&t, &kZ, 1.570796f);
        const MATH_tdst_Vector s = Horizontal(AI_EvalFunc_DYNGetSpeed_C(hero));
        const MATH_tdst_Vector across = AI_EvalFunc_MATHProjectPointOnOriginPlane_C(&s, &t, &t);
        if (AirContactLength(across) < 0.4f) return true;
    }
    const MATH_tdst_Vector sight = SightOf(hero), back{-sight.x, -sight.y, -sight.z};
    // The hero must face the wall within 60 degrees, as 0.5 is the cosine of 60: a 45 degree
    // approach gives about 0.71 and passes. False lets the caller go on to attacks and turning.
    if (!AI_EvalFunc_ACTTestItemFlags_C(hero, 128) || MATH_f_DotProduct(&back, &n) <= 0.5f) return false;
    v.Set(gao_InteractObject, 0);
    if (!FreeBelow(hero)) return false;
    Pulse(0.1f, 165, 165);
    // Takes out filter bit 0x200, which the falling pass adds once the drop exceeds 0.1.
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0, 0x200);
    int32_t action = v.Get(b_WallKickSide) == 1 ? 217 : 218;
    // Being armed isn't enough: secondary action 222 must also be running. A kick armed within 1 m
    // of the wall never started it, so 217 or 218 stays.
    if (v.Get(b_WallKickArmed) && AI_EvalFunc_ANIGetSecondaryAction_C(hero) == 222)
    {
        Kaelor_fnv_StopSecondary222(hero);
        action = 223;
    }
    WallStep(hero, v, {-n.x, -n.y, -n.z}, action);
    return true;
}
}  // namespace

namespace hero
{
void AirDoubleJump(OBJ_tdst_GameObject* hero, Vars& v)
{
    g_Refs.Refresh();
    // All three must hold: action 89, its first six frames, and a press of input 0 in the last 0.1
    // s.
    if (v.Get(i_Action) != 89 || AI_EvalFunc_ANIGetFrame_C(hero, 0) >= 6.0f || !PressedWithin(hero, v, 0, 0.1f))
        return;
    v.Set(gao_InteractObject, 0);
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    const MATH_tdst_Vector sight = SightOf(hero);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &kNoPoint, &sight, &kZ, 0.133f, 218, 0, g_Refs.air, -2);
    Kaelor_fnv_StartBhv_OrientToObject(hero, 0, 1);
    v.Set(v_FallStartPos, PosOf(hero));
    // Clearing the flag makes the next top of the jump set a new fall start. Until then the drop
    // is measured from the height stored here, so earlier falling no longer counts.
    v.Set(b_FallStartKnown, 0);
    v.Set(f_FallStartZ, PosOf(hero).z);
    v.Set(i_SubState, 1043);
}

bool AirWallContact(OBJ_tdst_GameObject* hero, Vars& v, bool k, float drop)
{
    g_Refs.Refresh();
    int32_t out = 0;
    // 192 is 64 + 128, the ground and wall reports together. A hero with almost no horizontal
    // speed sends no notice but still pushes objects.
    if (AirContactLength(Horizontal(AI_EvalFunc_DYNGetSpeed_C(hero))) > 0.01f) Kaelor_fnb_NotifyCollided(hero, &out, 192, 0);
    Kaelor_fnb_PushAwayObjects(hero, &out, 192);
    if (out) return true;
    Kaelor_fnb_SlideOffBeam(hero, &out, 128);
    if (out) return true;
    // These cases return false, leaving the pass free for attacks and turning; the true results
    // below end it.
    if (k || AI_EvalFunc_ACTTestItemFlags_C(hero, 8) || drop >= 6.0f || v.Get(i_Action) == 88 ||
        AI_EvalFunc_COLGetReportMaterialId_C(hero, 128) == kWallMaterialNoKick)
        return false;
    const MATH_tdst_Vector none{0, 0, 0};
    AI_EvalFunc_DYNSetFriction_C(hero, &none);
    const float h = AirWallContactHeight(hero);
    // Only a contact at most 1 m above the hero goes on, and below 1 m only when he isn't rising.
    // A lowest contact at 0.4 passes in a fall, one at 1.3 never does, and an empty report stops
    // here too.
    if ((AI_EvalFunc_DYNGetSpeed_C(hero).z > 0.0f && h < 1.0f) || h > 1.0f) return true;
    // A pole is tried before the wall, so a grab wins over a kick.
    if (PoleGrabbed(hero, -1))
        return Kaelor_fn_SnapSword(hero, 0, 3), true;
    MATH_tdst_Vector n;
    if (!WallNormal(hero, v, &n)) return true;
    return StartWallAction(hero, v, n);
}

bool AirAttacks(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (v.Get(i_Action) != 479) return false;
    const float frame = AI_EvalFunc_ANIGetFrame_C(hero, 0);
    // Both bounds are exclusive. A press up to 0.2 s old still counts, so one made just before
    // frame 3 can work; input 2 wins if both were pressed.
    if (!(frame > 3.0f && frame < 10.0f)) return false;
    if (PressedWithin(hero, v, 2, 0.2f)) return AI_EvalFunc_ACTSetAction_C(hero, 481), true;
    if (v.Get(b_PowerEnabled) && PressedWithin(hero, v, 3, 0.2f)) return AI_EvalFunc_ACTSetAction_C(hero, 482), true;
    return false;
}

void AirWallAction(OBJ_tdst_GameObject* hero, Vars& v)
{
    const int32_t action = v.Get(i_Action);
    // Ground contact during the kick hands over to sub-state 1042, whose next pass can deal with
    // the landing.
    if (action == 223 && AI_EvalFunc_COLReportExists_C(hero, 64))
    {
        v.Set(i_SubState, 1042);
        return;
    }
    if (AI_EvalFunc_ACTTestItemFlags_C(hero, 1) && !AI_EvalFunc_ACTGetStateBit_C(hero)) return;
    // Without a jump, 217 and 218 move to 221 or 220 but keep sub-state 1043, so a later pass can
    // still turn a press into the wall jump. Action 223 never leads to that jump.
    if (action == 223 || (!AI_EvalFunc_ACTTestItemFlags_C(hero, 64) && !PressedWithin(hero, v, 0, 0.5f)))
    {
        if (action == 217 || action == 218)
            return (void)AI_EvalFunc_ACTSetAction_C(hero, v.Get(b_WallKickSide) == 1 ? 221 : 220);
        if (action == 223) AI_EvalFunc_ACTSetAction_C(hero, 59);
        else
        {
            DetachUnlessKept(hero, v);
            v.Set(v_WantedSight, kNull);
        }
        v.Set(i_SubState, 1042);
        return;
    }
    const MATH_tdst_Vector sight = SightOf(hero);
    MATH_tdst_Vector next{-sight.x, -sight.y, -sight.z};
    MATH_tdst_Vector scan;
    Kaelor_fn_vScanForNearbyAutoOrientObject(hero, &scan, &next, 3.0f, 8.0f, 0.52358997f, 624);
    // The way out is straight back from the wall unless the scan found an object to aim at.
    if (!AI_EvalFunc_MATHIsNullVector_C(&scan)) next = scan;
    // The side is read here and flipped below, so this order matters: side 0 gives 218 then 215,
    // the next wall 217 then 216.
    AI_EvalFunc_ACTSetAction_C(hero, v.Get(b_WallKickSide) == 1 ? 216 : 215);
    Kaelor_fnv_RequestReaction(hero, 0, 0.5f);
    v.Set(b_WallKickArmed, 0);
    v.Set(b_WallKickSide, v.Get(b_WallKickSide) ? 0 : 1);
    v.Set(v_FallStartPos, PosOf(hero));
    v.Set(b_FallStartKnown, 0);
    AI_EvalFunc_OBJSetSightUp_C(hero, &next, &kZ);
    DetachUnlessKept(hero, v);
    // A leftover wanted sight would make the airborne pass turn the hero away from the direction
    // just set.
    v.Set(v_WantedSight, kNull);
    v.Set(i_SubState, 1042);
    // Shifts the hero 0.02 along the new direction, off the wall he was touching.
    const MATH_tdst_Vector p = PosOf(hero), moved{p.x + 0.02f * next.x, p.y + 0.02f * next.y, p.z + 0.02f * next.z};
    AI_EvalFunc_OBJSetPos_C(hero, &moved);
}
}  // namespace hero
