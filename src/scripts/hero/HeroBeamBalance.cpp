// The beam walk's steps after the buttons: the walk along the beam, the
// stand and the turn, then the balance: a stick held across the beam tilts
// it by 1 a second, a centred stick sways it within half of that, and a lost
// balance or the drop button hangs the hero below the beam.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFtime.h"
#include "pc/TIMframe.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroBeam.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace beambalance
{
constexpr uint32_t kBeamJoinFlags = 0x80400u, kHangTrack = 0xbb000019u;
constexpr float kRest = 0.25f, kAcrossLo = 1.39624f, kBack = 2.356155f;
constexpr float kAlong = 0.261795f, kAlongBack = 2.879745f;
constexpr MATH_tdst_Vector kUp{0, 0, 1};

float BeamBalanceDistance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    const MATH_tdst_Vector d{a.x - b.x, a.y - b.y, a.z - b.z};
    return std::sqrt(MATH_f_DotProduct(&d, &d));
}

void Stand(OBJ_tdst_GameObject* hero, Vars& v)
{
    const int32_t action = v.Get(mb_SwordDrawn) ? 339 : 323;
    if (AI_EvalFunc_ACTGetAction_C(hero) != action) AI_EvalFunc_ACTSetAction_C(hero, action);
    v.Set(mf_WalkBlend, 0.0f);
}

/// The walk with the stick: its blend eases toward the stick's deflection,
/// or to 0.2 within 1.2 of an end ahead; the blend sets the walk's pace.
void Walk(OBJ_tdst_GameObject* hero, Vars& v, const BeamFrame& f)
{
    const int32_t walk = v.Get(mb_SwordDrawn) ? 325 : 324;
    if (AI_EvalFunc_ACTGetAction_C(hero) != walk) AI_EvalFunc_ACTSetAction_C(hero, walk);
    const MATH_tdst_Vector pos = PosOf(hero), sight = SightOf(hero);
    const MATH_tdst_Vector toEnd{f.b.x - pos.x, f.b.y - pos.y, f.b.z - pos.z};
    const float dt = TIM_gf_FrameTime, blend = v.Get(mf_WalkBlend);
    if (BeamBalanceDistance(pos, f.b) < 1.2f && MATH_f_DotProduct(&toEnd, &sight) > 0.0f)
        v.Set(mf_WalkBlend, AI_EvalFunc_MATHLerp_C(blend, 0.2f, 3.0f * dt));
    else v.Set(mf_WalkBlend, AI_EvalFunc_MATHLerp_C(blend, (v.Get(mf_StickMagnitude) - kRest) / 0.75f, dt));
    float frequency = 0.0f;
    Kaelor_fn_fGetCoefNormWithBoundary(hero, &frequency, v.Get(mf_WalkBlend), 15.0f, f.action == 325 ? 45.0f : 60.0f);
    AI_EvalFunc_ANISetFrequency_C(hero, 0, frequency);
}

/// The hang action of a drop: lost balance or the drop button, to the side
/// the stick points away from, on a plain beam (0x400) or another kind.
int32_t DropAction(Vars& v, bool lost, bool plainBeam)
{
    const bool negative = v.Get(mf_StickAngle) < 0.0f;
    const int32_t base = (plainBeam ? 142 : 174) + (lost ? 0 : 2);
    return negative ? base : base + 1;
}

/// Below the beam at the nearest point kept 0.7 from its ends, into the
/// hang behaviour.
void DropToHang(OBJ_tdst_GameObject* hero, Vars& v, const BeamFrame& f, bool lost)
{
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 19);
    const bool plainBeam = AI_EvalFunc_COLGetLineEventFlags_C(0, f.i) == 0x400;
    Kaelor_fn_SetupHangType(hero, plainBeam ? 4 : 8);
    const MATH_tdst_Vector pos = PosOf(hero);
    const MATH_tdst_Vector c = AI_EvalFunc_MATHClosestPointOnSegmentInset_C(&pos, &f.a, &f.b, 0.7f);
    if (lost) Kaelor_fn_PutSwordAway(hero, 437);
    const int32_t action = DropAction(v, lost, plainBeam);
    const float side = v.Get(mf_StickAngle) < 0.0f ? -1.0f : 1.0f;
    MATH_tdst_Vector d{f.b.x - f.a.x, f.b.y - f.a.y, f.b.z - f.a.z};
    AI_EvalFunc_MATHNormalizeHorizontal_C(&d);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000000);
    const MATH_tdst_Vector h = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&d, &kUp, side * 1.570796f);
    const MATH_tdst_Vector wall{c.x - 0.5f * h.x, c.y - 0.5f * h.y, c.z - 1.0f - 0.5f * h.z};
    Kaelor_fnv_UpdateWallMaterial(hero, &wall, &h, 1);
    Kaelor_fnv_SetFootIK(hero, 0, 5.0, 0);
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &c, &d, &kUp, 0.1f, action, 0, AI_ResolveKey('\'', kHangTrack), -2);
    Kaelor_fn_StartBhv_OrientToObject(hero, 1, 1);
    v.Set(mf_HangBlockTimeA, AI_EvalFunc_TIMEGet_C());
    v.Set(mi_HangSideDir, 0);
    v.Set(mb_Hanging, 0);
    v.Set(mi_BhvState, 7);
    v.Set(mi_BhvSubState, 1073);
}

/// Step 11.2: true when the frame ends (a drop, or the sword sheathed by
/// the first press).
bool Drop(OBJ_tdst_GameObject* hero, Vars& v, const BeamFrame& f)
{
    const float balance = std::fabs(v.Get(mf_Balance));
    const bool lost = balance == 1.0f;
    if (!lost && !(balance < 0.5f && JustPressed(hero, v, 1))) return false;
    if (v.Get(mb_SwordDrawn))
    {
        v.Set(mf_WalkBlend, 0.0f);
        Kaelor_fn_PutSwordAway(hero, 437);
        Kaelor_fn_PlayPartAnimation(hero, 3, 1, 3.0f);
        return true;
    }
    DropToHang(hero, v, f, lost);
    return true;
}

void Sway(Vars& v)
{
    const float a = std::fabs(v.Get(mf_StickAngle)), dt = TIM_gf_FrameTime;
    if (a > kAlong && a < kAlongBack)
    {
        const float sign = v.Get(mf_StickAngle) > 0.0f ? -1.0f : 1.0f;
        v.Set(mf_Balance, std::clamp(v.Get(mf_Balance) + sign * dt, -1.0f, 1.0f));
        return;
    }
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(mf_SwayTime), v.Get(mf_SwayPeriod)))
    {
        v.Set(mf_SwayTime, AI_EvalFunc_TIMEGet_C());
        v.Set(mf_SwayPeriod, AI_EvalFunc_MATHRandFloat_C(0.2f, 1.5f));
        v.Set(mf_SwayTarget, AI_EvalFunc_MATHRandFloat_C(-0.5f, 0.5f));
    }
    v.Set(mf_Balance, AI_EvalFunc_MATHLerp_C(v.Get(mf_Balance), v.Get(mf_SwayTarget), 3.0f * dt));
}

/// The balance leans the hero through blend channels 1 (positive) and 2.
void Lean(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!AI_EvalFunc_ANIChannelIsValid_C(hero, 1)) return;
    const float balance = v.Get(mf_Balance);
    AI_EvalFunc_ANIResetChannels_C(hero);
    if (balance > 0.0f) AI_EvalFunc_ANISetChannelWeight_C(hero, 1, balance);
    else if (balance < 0.0f) AI_EvalFunc_ANISetChannelWeight_C(hero, 2, -balance);
    AI_EvalFunc_ANISetMainChannelFlag_C(hero, 1);
}

bool WalkOn(OBJ_tdst_GameObject* hero, Vars& v, const BeamFrame& f)
{
    const float a = std::fabs(v.Get(mf_StickAngle));
    const bool stick = v.Get(mf_StickMagnitude) > kRest;
    if (a > kAcrossLo && a < kBack) return Stand(hero, v), true;
    if (a > kBack)
    {
        v.Set(mv_Facing, f.stick);
        v.Set(mf_WalkBlend, 0.0f);
        AI_EvalFunc_ACTSetAction_C(hero, int32_t(0x80000000u | uint32_t(v.Get(mb_SwordDrawn) ? 327 : 326)));
        return false;
    }
    const bool joined = AI_EvalFunc_COLFindNextLineEvent_C(0, f.i, 1, int32_t(kBeamJoinFlags), 0) != -1;
    if (!(BeamBalanceDistance(PosOf(hero), f.b) >= 0.5f || joined)) return Stand(hero, v), true;
    if (stick) Walk(hero, v, f);
    else if (!AI_EvalFunc_ACTTestItemFlags_C(hero, 2) || AI_EvalFunc_ACTGetStateBit_C(hero)) Stand(hero, v);
    return true;
}

void Balance(OBJ_tdst_GameObject* hero, Vars& v, const BeamFrame& f)
{
    const MATH_tdst_Vector sight = SightOf(hero), move = v.Get(mv_MoveDir);
    const MATH_tdst_Vector facing = AI_EvalFunc_MATHBlendDirections_C(&sight, &move, 0.2f);
    v.Set(mv_Facing, facing);
    AI_EvalFunc_OBJSetSightUp_C(hero, &facing, &kUp);
    if (Drop(hero, v, f)) return;
    Sway(v);
    Lean(hero, v);
}
}  // namespace beambalance
}  // namespace

namespace hero
{
bool BeamWalkOn(OBJ_tdst_GameObject* hero, Vars& v, const BeamFrame& f)
{
    return beambalance::WalkOn(hero, v, f);
}

void BeamBalance(OBJ_tdst_GameObject* hero, Vars& v, const BeamFrame& f)
{
    beambalance::Balance(hero, v, f);
}
}  // namespace hero
