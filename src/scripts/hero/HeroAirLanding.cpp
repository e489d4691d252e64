// The second airborne behaviour (key 0x3300581b, bound by content): the air
// behaviour's pass without its wall actions, jump attacks and double jump.
// It shares the air behaviour's first steps, catches and landing; where the
// two part (Air = 0xbb000016, Second = this one):
//
//   step                          | Air                           | Second
//   ----------------------------- | ----------------------------- | -----------------------------
//   sub-state 1043 (wall action)  | plays it                      | nothing
//   below z = -200                | in-game menu                  | nothing
//   stuck hop, attack buffering   | yes                           | no
//   fall notice (filter 0x200)    | fallen more than 0.1          | fallen more than 6.0
//   scream of a long fall         | fallen more than 9.0          | none
//   pole or in-air grab           | clears filter 0x200           | leaves it
//   wall report, not landed       | wall contact and actions      | push, then pole grab near
//                                 |                               | the wall's foot
//   before the landing            | slope knock-back, edge, beam  | pulse; edge with K; fall
//                                 |                               | check; sloped edge; actor;
//                                 |                               | mi_NearbyNotified
//   (the landing itself: see the table in HeroLanding.cpp)
//
// K below is "the next item key has bit 0x1000": the action planned the
// landing.

#include <algorithm>

#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroAir.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroPole.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
constexpr float kNoticeDrop = 6.0f;
constexpr int32_t kNoLandingMaterial = 54;

void SecondStopSliding(OBJ_tdst_GameObject* hero)
{
    const MATH_tdst_Vector none{0, 0, 0};
    AI_EvalFunc_DYNSetFriction_C(hero, &none);
}

/// The top of the jump and, past 6 m of fall, the notice to what the hero
/// touches; answers the height fallen.
float SecondApex(OBJ_tdst_GameObject* hero, Vars& v)
{
    const float z = PosOf(hero).z;
    if (!v.Get(mb_FallDescending) && AI_EvalFunc_DYNGetSpeed_C(hero).z <= 0.0f)
    {
        v.Set(mi_Gait, 2);
        v.Set(mb_FallDescending, 1);
        v.Set(mf_FallStartZ, z);
    }
    const float h = v.Get(mf_FallStartZ) - z;
    if (v.Get(mb_FallDescending) && h > kNoticeDrop)
    {
        AI_EvalFunc_COLChangeFilterMask_C(hero, 0x200, 0);
        int32_t out = 0;
        Kaelor_fn_NotifyNearbyObjects(hero, &out, 0x2000, 0);
    }
    return h;
}

/// A wall report while not landed: actors pushed, a landing on an actor, and
/// near the wall's foot a pole grab.
void SecondWallReport(OBJ_tdst_GameObject* hero, Vars& v, bool k, float h)
{
    if (!AI_EvalFunc_COLReportExists_C(hero, 128)) return;
    int32_t out = 0, moved = 0;
    Kaelor_fn_NotifyNearbyObjects(hero, &out, 0xc0, 1);
    Kaelor_fnb_PushAwayObjects(hero, &moved, 0xc0);
    if (moved) return;
    if (Kaelor_fn_CheckLandOnActor(hero, &out, 128), out) return;
    if (k || AI_EvalFunc_ACTTestItemFlags_C(hero, 8) || h >= kNoticeDrop || v.Get(mi_Action) == 88 ||
        AI_EvalFunc_COLGetReportMaterialId_C(hero, 128) == kNoLandingMaterial)
        return;
    SecondStopSliding(hero);
    const float dz = AirWallContactHeight(hero);
    if (AI_EvalFunc_DYNGetSpeed_C(hero).z > 0.0f && dz < 1.0f) return;
    if (dz <= 1.0f && PoleGrabbed(hero, -1)) Kaelor_fn_SnapSword(hero, 0, 3);
}

/// The ground report after the top of the jump: the reactions that take the
/// landing first, then the landing proper.
void SecondTouchdown(OBJ_tdst_GameObject* hero, Vars& v, bool k, float h)
{
    v.Set(mb_JumpUpToHang, 0);
    v.Set(mb_HurtFall, 0);
    const int32_t a = v.Get(mi_Action);
    Pulse(0.1f, 140, 140);
    int32_t out = 0;
    if (k && (Kaelor_fn_LandOnLedgeEdge(hero, &out), out)) return Pulse(0.15f, 180, 180);
    int32_t fell = 0;
    Kaelor_fn_CheckFall(hero, &fell, 0);
    if (fell || (Kaelor_fn_PushOffSlopedEdge(hero, &out), out))
    {
        Kaelor_fn_NotifyNearbyObjects(hero, &out, 0xc0, 1);
        Kaelor_fnb_PushAwayObjects(hero, &out, 0xc0);
        return;
    }
    if ((Kaelor_fn_CheckLandOnActor(hero, &out, 64), out) || v.Get(mi_NearbyNotified)) return;
    Land(hero, v, Touchdown{k, a, h}, LandingKind::Second);
}

void SecondAirborne(OBJ_tdst_GameObject* hero, Vars& v)
{
    const bool k = AI_EvalFunc_ACTTestNextItemKey_C(hero, 0x1000) != 0;
    AirRepulse(hero, v);
    AirStraighten(hero, v);
    if (!k) AirArmWallKick(hero, v);
    AirFallLoop(hero, v);
    const float h = SecondApex(hero, v);
    if (AirCatches(hero, v, k, h, LandingKind::Second)) return;
    if (!AI_EvalFunc_COLReportExists_C(hero, 64) || !v.Get(mb_FallDescending)) return SecondWallReport(hero, v, k, h);
    SecondTouchdown(hero, v, k, h);
}
}  // namespace

int Kaelor_Trk_AirLanding()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    if (v.Get(mi_BhvSubState) == 1042) SecondAirborne(hero, v);
    return AI_Cl_CompiledDone;
}
