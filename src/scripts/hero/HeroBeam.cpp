// The beam walk (track slot 2, key 0x057cca46): the hero balances on a
// line event of the flags 0x80400 found around it each frame, follows the
// beam and the beams joined to it under the stick, steps off at its end,
// jumps, attacks, or loses the balance or drops to hang below it.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "pc/TIMframe.h"
#include "scripts/hero/HeroAliases.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/hero/HeroBeam.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroPole.h"

using namespace hero;

namespace
{
namespace beamwalk
{
constexpr uint32_t kBeamFlags = 0x80400u, kNextFlags = 0x43e00fu;
constexpr uint32_t kBeamAttackTrack = 0x33000dd2u, kNarrowLedgeTrack = 0x4e000910u;
constexpr uint32_t kStartMarker = 0xbb0000d9u, kEndMarker = 0xbb0000dau, kNextMarker = 0xbb0000dcu;
constexpr uint32_t kJumpMarker = 0xbb0000ddu;
constexpr float kStickRest = 0.25f, kSideLo = 0.785385f, kSideHi = 2.356155f;
constexpr MATH_tdst_Vector kZ{0, 0, 1}, kNull{0, 0, 0};

/// The beam of this frame: its entry in list 0, its ends oriented along the
/// sight, and the hero projected on its line.
struct Beam
{
    int32_t i = -1;
    MATH_tdst_Vector a{}, b{}, d{}, p{};
};

MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Dist(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    const MATH_tdst_Vector d = Sub(a, b);
    return std::sqrt(MATH_f_DotProduct(&d, &d));
}

void Mark(uint32_t key, const MATH_tdst_Vector& at)
{
    if (OBJ_tdst_GameObject* marker = ObjectOfKey(key)) AI_EvalFunc_OBJSetPos_C(marker, &at);
}

/// Step 1: the facing and the move direction from the stick; answers the
/// stick direction (null at rest).
MATH_tdst_Vector Steer(OBJ_tdst_GameObject* hero, Vars& v)
{
    AI_EvalFunc_COLChangeActiveZones_C(hero, 19, 0);
    const MATH_tdst_Vector sight = SightOf(hero);
    v.Set(mv_Facing, sight);
    if (v.Get(mf_StickMagnitude) <= kStickRest) return v.Set(mv_MoveDir, sight), kNull;
    const MATH_tdst_Vector s = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&sight, &kZ, -v.Get(mf_StickAngle));
    v.Set(mv_MoveDir, s);
    return s;
}

void ToBeamAttack(Vars& v)
{
    v.Set(mb_CanReturnToHang, 0);
    v.Set(mi_HangSideDir, 0);
    v.Set(mf_WalkBlend, 0.0f);
    v.Set(mf_Balance, 0.0f);
    v.Set(mi_BhvSubState, 1502);
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kBeamAttackTrack));
}

/// Step 2: an attack pressed early in the turn with the sword.
bool AttackInTurn(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (v.Get(mi_Action) != 327 || AI_EvalFunc_ANIGetFrame_C(hero, 0) >= 2.0f) return false;
    if (!PressedWithin(hero, v, 2, 0.2f)) return false;
    ToBeamAttack(v);
    AI_EvalFunc_ACTSetActionEx_C(hero, 341, 341, 17, 6);
    return true;
}

/// Steps 4 and 5: the beam under the hero; false when none is near.
bool FindBeam(OBJ_tdst_GameObject* hero, Beam& beam)
{
    const MATH_tdst_Vector pos = PosOf(hero);
    if (AI_EvalFunc_COLFindLineEventsSphere_C(hero, 0, &pos, 1.0f)) beam.i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &pos, 1, kBeamFlags);
    if (beam.i < 0) return false;
    SND_SetObjectSoundParam(hero, AI_EvalFunc_COLGetLineEventValue_C(0, beam.i));
    const MATH_tdst_Vector sight = SightOf(hero);
    AI_EvalFunc_COLOrientLineEvent_C(0, beam.i, &sight);
    beam.a = AI_EvalFunc_COLGetLineEventEnd_C(0, beam.i, 0);
    beam.b = AI_EvalFunc_COLGetLineEventEnd_C(0, beam.i, 1);
    beam.d = Sub(beam.b, beam.a);
    beam.p = AI_EvalFunc_MATHClosestPointOnLine_C(&pos, &beam.a, &beam.b);
    Mark(kStartMarker, beam.a);
    Mark(kEndMarker, beam.b);
    return true;
}

/// Step 6: the move direction toward the next point of this beam ahead or
/// of the beam joined in the move direction, where they leave a sphere of
/// 0.4 around the hero.
void FollowBeam(OBJ_tdst_GameObject* hero, Vars& v, const Beam& beam)
{
    const MATH_tdst_Vector move = v.Get(mv_MoveDir), pos = PosOf(hero);
    const int32_t j = AI_EvalFunc_COLFindBestNextLineEvent_C(0, beam.i, 1, int32_t(kBeamFlags), &move, 0);
    constexpr uint32_t kMost = 10;
    int32_t entries[kMost] = {};
    MATH_tdst_Vector points[kMost] = {};
    const AI_tdst_IntArray ints{reinterpret_cast<uint8_t*>(entries), kMost};
    const AI_tdst_VectorArray vecs{reinterpret_cast<uint8_t*>(points), kMost};
    const int32_t n = AI_EvalFunc_COLIntersectLineEvents_C(0, &pos, 0.4f, 1, 0, &ints, &vecs, kMost);
    const MATH_tdst_Vector* next = nullptr;
    for (int32_t k = 0; k < n; ++k)
    {
        const MATH_tdst_Vector ahead = Sub(points[k], beam.p);
        if ((entries[k] == beam.i && MATH_f_DotProduct(&beam.d, &ahead) >= 0.0f) || (j >= 0 && entries[k] == j))
            next = &points[k];
    }
    if (!next) return;
    Mark(kNextMarker, *next);
    MATH_tdst_Vector dir = Sub(*next, pos);
    AI_EvalFunc_MATHNormalizeHorizontal_C(&dir);
    v.Set(mv_MoveDir, dir);
}

/// Step 7: within 0.5 of the end with ground or a narrow ledge joined in
/// the sight's direction: off the beam onto it.
bool StepOff(OBJ_tdst_GameObject* hero, Vars& v, const Beam& beam)
{
    if (Dist(PosOf(hero), beam.b) >= 0.5f) return false;
    const MATH_tdst_Vector sight = SightOf(hero);
    const int32_t k = AI_EvalFunc_COLFindBestNextLineEvent_C(0, beam.i, 1, int32_t(kNextFlags), &sight, 0);
    if (k < 0) return false;
    AI_EvalFunc_COLChangeActiveZones_C(hero, 19, 0);
    v.Set(mv_Facing, sight);
    v.Set(mi_PrevGait, -2);
    v.Set(mi_Gait, 0);
    v.Set(mf_SmoothSpeed, 0.0f);
    if (!(AI_EvalFunc_COLGetLineEventFlags_C(0, k) & 0x1000a))
    {
        v.Set(mi_IdleStep, 0);
        v.Set(mi_IdleStepCount, 0);
        v.Set(mb_IdleStarted, 0);
        Kaelor_fn_SetActionAndState(hero, FunctionOfKey(kBhvGroundMovementKey), 330, 3, 1031);
        Kaelor_fn_PlayPartAnimation(hero, 0, 1, 3.0f);
        return true;
    }
    const MATH_tdst_Vector n = AI_EvalFunc_COLGetLineEventPoint_C(0, k), away{-n.x, -n.y, -n.z};
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &beam.b, &away, &kZ,
                                             AI_EvalFunc_ACTGetActionDuration_C(hero, 331), 331, 0,
                                             AI_ResolveKey('\'', kNarrowLedgeTrack), 197);
    Kaelor_fn_StartBhv_OrientToObject(hero, 0, 0);
    Kaelor_fn_PlayPartAnimation(hero, 4, 1, 3.0f);
    Kaelor_fn_PutSwordAway(hero, 437);
    v.Set(mi_Gait, 197);
    v.Set(mi_BhvState, 8);
    v.Set(mi_BhvSubState, 1081);
    return true;
}

/// Step 8: the attack button draws the sword and hands over to the beam
/// attack.
bool Attack(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!JustPressed(hero, v, 2)) return false;
    ToBeamAttack(v);
    if (!v.Get(mb_SwordDrawn))
    {
        v.Set(mb_AttackRequest, 1);
        AI_EvalFunc_ACTSetAction_C(hero, 338);
    }
    v.Set(mb_SwordDrawn, 1);
    Kaelor_fn_PlayPartAnimation(hero, 6, 1, 3.0f);
    return true;
}

void Launch(OBJ_tdst_GameObject* hero, int32_t blendAction)
{
    Kaelor_fn_TransitionToAirborne(hero, 54, 1, 0, blendAction, 0, blendAction == -2 ? 0 : 4, 0);
    AI_EvalFunc_ANISetChannelFlags_C(hero, 1, 1, 0);
    AI_EvalFunc_ANISetChannelWeight_C(hero, 1, 1.0f);
    AI_EvalFunc_ANIUpdateNow_C(hero);
}

bool IsNoPoint(const MATH_tdst_Vector& p)
{
    return (p.x == 0 && p.y == 0 && p.z == 0) || (p.x == kNoPoint.x && p.y == kNoPoint.y && p.z == kNoPoint.z);
}

/// Straight up from the beam: a pole in reach, a hang point, or the jump in
/// place.
void JumpUp(OBJ_tdst_GameObject* hero, Vars& v)
{
    v.Set(mb_JumpToHang, 0);
    int32_t action = 333;
    if (PoleGrabbed(hero, -1)) return;
    MATH_tdst_Vector target;
    Kaelor_fn_FindHangPoint(hero, &target, -0.5f, 1.5f, 1.5f, 3.2f);
    if (!IsNoPoint(target))
    {
        v.Set(mb_JumpToHang, 1);
        v.Set(mb_HangJump, 1);
        v.Set(mv_HangOffset, MATH_tdst_Vector{0, -0.5f, 1.4f});
        v.Set(mv_HangPoint, target);
        Kaelor_fn_SetupHangType(hero, v.Get(mi_HangType));
        action = (v.Get(mi_HangType) & (2 | 4)) ? 121 : 150;
        Mark(kJumpMarker, target);
        const MATH_tdst_Vector n = v.Get(mv_HangNormal), off = v.Get(mv_HangOffset);
        v.Set(mv_JumpTarget, MATH_tdst_Vector{target.x - n.x * off.y, target.y - n.y * off.y, target.z - off.z});
    }
    Kaelor_fn_TransitionToAirborne(hero, action, 1, v.Get(mb_JumpToHang), -2, 0, 0, 0);
}

/// Step 9: the jump button; true when the frame ends.
bool Jump(OBJ_tdst_GameObject* hero, Vars& v, const Beam& beam)
{
    if (!JustPressed(hero, v, 0)) return false;
    Kaelor_fn_PutSwordAway(hero, 437);
    const float angle = v.Get(mf_StickAngle), a = std::fabs(angle);
    const bool stick = v.Get(mf_StickMagnitude) > kStickRest;
    if (stick && a > kSideLo && a < kSideHi)
    {
        v.Set(mf_Balance, 0.0f);
        AI_EvalFunc_COLChangeActiveZones_C(hero, 19, 0);
        Launch(hero, angle < 0 ? 336 : 337);
        return true;
    }
    if (stick && a < kSideLo)
    {
        const MATH_tdst_Vector p = PosOf(hero), s = SightOf(hero);
        const MATH_tdst_Vector from{p.x, p.y, p.z + 1.0f}, ray{1.2f * s.x, 1.2f * s.y, 1.2f * s.z};
        if (!AI_EvalFunc_COLRayCastEx_C(ObjectOfKey(kCasterKey), &from, &ray, -1, 0, 0, 1,
                                        AI_EvalFunc_COLGetFilterMask_C(hero), ObjectOfKey(kHeroObjectKey)))
        {
            MATH_tdst_Vector along = beam.d;
            along.z = 0;
            along = AI_EvalFunc_MATHNormalizeVector_C(&along);
            AI_EvalFunc_OBJSetSightUp_C(hero, &along, &kZ);
            Launch(hero, -2);
            return true;
        }
    }
    else if (stick) return false;
    JumpUp(hero, v);
    return true;
}

int Frame()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    const MATH_tdst_Vector stick = Steer(hero, v);
    if (AttackInTurn(hero, v)) return AI_Cl_CompiledDone;
    if (AI_EvalFunc_ACTTestItemFlags_C(hero, 1) && !AI_EvalFunc_ACTGetStateBit_C(hero)) return AI_Cl_CompiledDone;
    Beam beam;
    if (!FindBeam(hero, beam))
    {
        v.Set(mv_MoveDir, kNull);
        Kaelor_fn_TransitionToAirborne(hero, 59, 0, 0, 59, 0x10, 10, 0);
        return AI_Cl_CompiledDone;
    }
    FollowBeam(hero, v, beam);
    if (StepOff(hero, v, beam) || Attack(hero, v) || Jump(hero, v, beam)) return AI_Cl_CompiledDone;
    const BeamFrame f{beam.i, beam.a, beam.b, stick, action};
    if (BeamWalkOn(hero, v, f)) BeamBalance(hero, v, f);
    return AI_Cl_CompiledDone;
}
}  // namespace beamwalk
}  // namespace

int Kaelor_Bhv_BeamWalk()
{
    return beamwalk::Frame();
}
