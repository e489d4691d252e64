// The combat behaviour's stances (guard, walk in guard, combat stance), the
// start of the timed power and the facing.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroFightSteps.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWinterface.h"

using namespace hero;

namespace
{
// Keeps the hero in one of four stances, walking or standing with the guard up or down, starts the
// timed power from the guard stances, and turns the hero each frame. The stances share
// mi_BhvSubState: Stance writes 1102, 1103, 1106 or 1107 on entry, and comparing with it makes the
// entry steps run once and not every frame. TimedPower accepts only 1103 and 1107, and Face reads
// the sub-state to choose its turning rule. StandInGuard also hands Face a starting animation
// frequency in mf_PushSideBlend.
constexpr float kRest = 0.25f, kQ = 1.570796f;
constexpr MATH_tdst_Vector kUp{0, 0, 1}, kNull{0, 0, 0};

bool Flag(OBJ_tdst_GameObject* hero, int32_t bit)
{
    return (AI_EvalFunc_ACTGetItemFlags_C(hero) & bit) != 0;
}

void WeaponsOff(OBJ_tdst_GameObject* hero)
{
    Kaelor_fn_SetWeaponModifierActivation(hero, -1, 0);
    Kaelor_fn_SetWeaponActivation(hero, -1, 0);
}

/// The stick in world axes, laid on the ground plane through the camera of
/// view 0 (its length kept); null without a camera.
MATH_tdst_Vector StickOnGround(Vars& v)
{
    OBJ_tdst_GameObject* camera = AI_EvalFunc_VIEWGetCamera_C(0);
    if (!camera) return kNull;
    const MATH_tdst_Vector raw = v.Get(mv_StickRaw);
    // A pitched camera tilts this vector out of the ground plane. Turning it about the camera's
    // side axis, by the angle from the camera's up to the world's up, lays it flat without
    // shortening it as dropping z would.
    const MATH_tdst_Vector w = AI_EvalFunc_MATHLocalToWorldVector_C(camera, &raw);
    const MATH_tdst_Vector side = SideOf(camera), up = UpOf(camera);
    const float tilt = AI_EvalFunc_MATHSignedAngle_C(&up, &kUp, &side);
    return AI_EvalFunc_MATHRotateVectorAroundAxis_C(&w, &side, tilt);
}

/// The eight-way blend of the walk in guard: channel 0 forward, 3 and 2 the
/// sides, 1 backward, 4 standing.
void WalkBlend(OBJ_tdst_GameObject* hero, float a, float w)
{
    // Later calls may use the other side or no backward part, so weights left from the previous
    // frame have to go first.
    AI_EvalFunc_ANIResetChannels_C(hero);
    const float m = std::fabs(a);
    const int32_t side = a >= 0.0f ? 3 : 2;
    if (m <= kQ) AI_EvalFunc_ANISetChannelWeight_C(hero, side, (m / kQ) * w);
    else
    {
        // Past a quarter turn the side fades into backward. With a = 2.356 and w = 0.8, channel 3
        // gets 0.4, channel 1 gets 0.4 and channel 4 gets 0.2, which add up to 1.
        AI_EvalFunc_ANISetChannelWeight_C(hero, side, (1.0f - (m - kQ) / kQ) * w);
        AI_EvalFunc_ANISetChannelWeight_C(hero, 1, ((m - kQ) / kQ) * w);
    }
    AI_EvalFunc_ANISetChannelWeight_C(hero, 4, 1.0f - w);
    AI_EvalFunc_ANISetMainChannelFlag_C(hero, 1);
}

void WalkInGuard(OBJ_tdst_GameObject* hero, Vars& v)
{
    const MATH_tdst_Vector w = StickOnGround(v);
    // The guard counts only once 0.5 s have passed since the sword was toggled; until then the
    // hero walks in the stance without guard.
    const bool guard = v.Get(mb_Guarding) && AI_EvalFunc_TIMEElapsed_C(v.Get(mf_SwordToggleTime), 0.5f);
    if (!guard && v.Get(mi_BhvSubState) != 1102)
    {
        Kaelor_fnv_ResetAttackState(hero);
        // Starts from the stick itself, so the walk has its direction at once; the guard branch
        // starts from zero and lets the blend below build it up.
        v.Set(mv_StrafeDir, w);
        v.Set(mi_BhvSubState, 1102);
        StartAction(hero, v, 452);
        Kaelor_fnv_RequestReactionEx(hero, 6, 1, 2.0f);
    }
    else if (guard && v.Get(mi_BhvSubState) != 1103)
    {
        WeaponsOff(hero);
        Kaelor_fnv_ResetAttackState(hero);
        v.Set(mv_StrafeDir, kNull);
        v.Set(mi_BhvSubState, 1103);
        Kaelor_fnv_RequestReactionEx(hero, 7, 1, 2.0f);
        StartAction(hero, v, 453);
    }
    const MATH_tdst_Vector from = v.Get(mv_StrafeDir);
    // The share blended in grows with frame time, so the direction follows the stick at a similar
    // pace at different frame rates.
    const MATH_tdst_Vector strafe = AI_EvalFunc_MATHBlendVector_C(&from, &w, 10.0f * FrameTime());
    v.Set(mv_StrafeDir, strafe);
    const MATH_tdst_Vector sight = SightOf(hero);
    const float a = AI_EvalFunc_MATHSignedAngle_C(&strafe, &sight, &kUp);
    // Capped at 1, which keeps the standing weight 1 - w in WalkBlend from going negative.
    const float weight = std::min(1.0f, Length(strafe));
    const float blend = v.Get(mf_WalkBlend);
    // Maps a weight of 0.25 to 1 onto 0 to 1, so 0.625 aims at 0.5, and closes the gap by a share
    // equal to the frame time.
    v.Set(mf_WalkBlend, blend + ((weight - 0.25f) / 0.75f - blend) * FrameTime());
    WalkBlend(hero, a, weight);
}

void StandInGuard(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (v.Get(mb_Guarding) && AI_EvalFunc_TIMEElapsed_C(v.Get(mf_SwordToggleTime), 0.5f))
    {
        // Already standing in guard: repeating the entry would restart action 451 every frame.
        if (v.Get(mi_BhvSubState) == 1107) return;
        WeaponsOff(hero);
        Kaelor_fnv_ResetAttackState(hero);
        v.Set(mi_BhvSubState, 1107);
        Kaelor_fnv_RequestReactionEx(hero, 7, 1, 2.0f);
        StartAction(hero, v, 451);
        return;
    }
    // An item with flag 2 is left to run until its state bit is set; a hero already in 1106 has
    // nothing to enter.
    if ((Flag(hero, 2) && !AI_EvalFunc_ACTGetStateBit_C(hero)) || v.Get(mi_BhvSubState) == 1106) return;
    Kaelor_fnv_ResetAttackState(hero);
    // Face lowers this value from here on, so it must be reset at each entry.
    v.Set(mf_PushSideBlend, 15.0f);
    v.Set(mi_BhvSubState, 1106);
    StartAction(hero, v, 450);
    v.Set(mf_StanceTime, Now());
    Kaelor_fnv_RequestReactionEx(hero, 6, 1, 2.0f);
}

/// The power message every object receives: a hurt of type 2, sub-type 1,
/// block type 2.
void BroadcastPower(OBJ_tdst_GameObject* hero)
{
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(hero);
    m.l_Id = 1;
    m.l_Int1 = 0x200012;
    AI_EvalFunc_MSGSendAll_C(&m);
}

void StartTimedPower(OBJ_tdst_GameObject* hero, Vars& v)
{
    // TimedPower asks for full units, so emptying them here means that they must be refilled
    // before the power can start again.
    v.Set(mi_PowerUnits, 0);
    BroadcastPower(hero);
    Fight_Manager_fnv_SetPowerActive(FightManager(), 1);
    GameInterfaceManager_fnv_SetDisplayState(AI2C_RefToObject(Fight().interfaceManager), 3);
    PlaySound(hero, 0xf00e0000u);
    PlaySound(hero, 0xf00e0008u);
    v.Set(mi_BhvState, 23);
    v.Set(mi_BhvSubState, 2301);
    v.Set(mi_AttackClass, 0);
    // Stored as a whole number of seconds, rounded to the nearest: 12.7 becomes 13. Time measured
    // from it can be off by up to half a second.
    v.Set(mi_PowerStartTime, int32_t(std::nearbyint(Now())));
    const MATH_tdst_Vector p = PosOf(hero);
    v.Set(mv_PowerStartPos, p);
    v.Set(mi_PowerCompanionLevel, 0);
    if (OBJ_tdst_GameObject* source = AI2C_RefToObject(Fight().powerCopy)) AI_EvalFunc_OBJDuplicate_C(source, &p, hero);
    const int32_t effect = AI_EvalFunc_SFXCreateOnObject_C(hero, 26);
    v.Set(mi_PowerEffectHandle, effect);
    AI_EvalFunc_SFXSetFloat_C(hero, effect, 26101, 2.0f);
    AI_EvalFunc_SFXSetFloat_C(hero, effect, 26100, 1.0f);
    StartAction(hero, v, 526);
    // Comes last, once the state, start position and effect handle that belong to the power have
    // been stored.
    AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(Fight().timedPower));
}

/// Facing without an opponent at hand: along the stick in the sub-states
/// that move, else none; answers the turn rate.
float StickFacing(OBJ_tdst_GameObject* hero, Vars& v, MATH_tdst_Vector* dir)
{
    // At 0.25 or below nothing is written to dir; the caller's zero vector and the rate of 0 then
    // leave the hero facing as before.
    if (!(v.Get(mf_StickMagnitude) > kRest)) return 0.0f;
    MATH_tdst_Vector d = RotatedAboutUp(SightOf(hero), -v.Get(mf_StickAngle));
    const int32_t sub = v.Get(mi_BhvSubState), a = v.Get(mi_Action);
    // Here d points along the stick. Sub-state 1112 faces the opposite way, 1110 and 1111 a
    // quarter turn to either side, and 1101 along the stick itself, but only during actions 598 to
    // 602.
    if (sub == 1112) d = {-d.x, -d.y, -d.z};
    else if (sub == 1110) d = RotatedAboutUp(d, -kQ);
    else if (sub == 1111) d = RotatedAboutUp(d, kQ);
    else if (!(sub == 1101 && a >= 598 && a <= 602)) return 0.0f;
    *dir = d;
    return 2.0f * FrameTime();
}

// Turns by the share t of the way, but by at least m radians, so that the turn does not slow to a
// crawl near its goal. If the blend gives 0.05 with m = 0.067 and dir is 0.3 away, the hero turns
// 0.067; if dir is only 0.04 away, dir itself is returned. An m of 0 leaves the plain blend.
MATH_tdst_Vector TurnToward(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& dir, float t, float m)
{
    const MATH_tdst_Vector sight = SightOf(hero);
    // A zero dir means no wish to turn; blending toward it would have no direction to aim at.
    if (dir.x == 0 && dir.y == 0 && dir.z == 0) return sight;
    const MATH_tdst_Vector b = AI_EvalFunc_MATHBlendDirections_C(&sight, &dir, std::min(t, 1.0f));
    const float a = SignedAngleAboutUp(sight, b);
    if (!(m > 0.0f) || !(std::fabs(a) < m)) return b;
    const float between = std::fabs(SignedAngleAboutUp(sight, dir));
    return between > m ? RotatedAboutUp(sight, (a < 0.0f ? -1.0f : 1.0f) * m) : dir;
}
}  // namespace

void fight::Stance(OBJ_tdst_GameObject* hero, Vars& v)
{
    const bool state = AI_EvalFunc_ACTGetStateBit_C(hero) != 0;
    // An action whose item has flag 1 but not flag 2 blocks the stances until its state bit is
    // set. The guard can break in earlier, but only where the item also has flag 32.
    if (!((Flag(hero, 32) && v.Get(mb_Guarding)) || !Flag(hero, 1) || Flag(hero, 2) || state)) return;
    if (v.Get(mf_StickMagnitudeRaw) > kRest) WalkInGuard(hero, v);
    else StandInGuard(hero, v);
    // Half a second after mf_AttackResetTime the combo index goes back to -1, unless the current
    // item has flag 2.
    if (!Flag(hero, 2) && AI_EvalFunc_TIMEElapsed_C(v.Get(mf_AttackResetTime), 0.5f)) v.Set(mi_ComboIndex, -1);
}

bool fight::TimedPower(OBJ_tdst_GameObject* hero, Vars& v)
{
    const int32_t sub = v.Get(mi_BhvSubState);
    if ((sub != 1107 && sub != 1103) || !v.Get(mb_PowerAbility) || !JustPressed(hero, v, 4)) return false;
    const int32_t max = v.Get(mi_MaxRewindCharges);
    // Both counters must be full: with a maximum of 4 that is 4 charges and 8 units. Otherwise the
    // press only shows the effect below and the answer is false.
    if (v.Get(mi_RewindCharges) == max && v.Get(mi_PowerUnits) == 2 * max)
    {
        StartTimedPower(hero, v);
        return true;
    }
    const int32_t effect = AI_EvalFunc_SFXCreateOnObject_C(hero, 26);
    AI_EvalFunc_SFXSetFloat_C(hero, effect, 26100, 5.0f);
    AI_EvalFunc_SFXSetFloat_C(hero, effect, 26101, 2.0f);
    return false;
}

void fight::Face(OBJ_tdst_GameObject* hero, Vars& v, float distance)
{
    const int32_t sub = v.Get(mi_BhvSubState);
    if (sub == 1106)
    {
        // Falls by 3 per second from 15 to a floor of 5, which takes about 3.3 s, and slows the
        // standing animation with it.
        const float f = std::clamp(v.Get(mf_PushSideBlend) - 3.0f * FrameTime(), 5.0f, 15.0f);
        v.Set(mf_PushSideBlend, f);
        AI_EvalFunc_ANISetFrequency_C(hero, 0, f);
    }
    MATH_tdst_Vector dir = kNull;
    float t = 0.0f, m = 0.0f;
    OBJ_tdst_GameObject* facing = v.Object(mo_NearEnemy);
    // The passed distance applies to the near enemy. The fallback target gets 2, which always
    // passes the range test of 6 below.
    if (!facing && (facing = v.Object(mo_TargetObject))) distance = 2.0f;
    // Flag 4 on the current item gives the facing to the stick even with an opponent at hand.
    if (!facing || Flag(hero, 4)) t = m = StickFacing(hero, v, &dir);
    else if (distance < 6.0f)
    {
        dir = FlatTo(hero, facing);
        const float l = Length(dir);
        // With both opponents on nearly the same spot the length is close to 0, so the hero's own
        // sight is used in place of a division.
        dir = std::fabs(dir.x) < 1e-4f && std::fabs(dir.y) < 1e-4f ? SightOf(hero)
                                                                    : MATH_tdst_Vector{dir.x / l, dir.y / l, 0.0f};
        // With t = 1 and m a full turn, TurnToward returns dir itself, so these two sub-states
        // face the opponent at once. Otherwise the turn is gradual, by at least 4 radians per
        // second until it arrives.
        if (sub == 1110 || sub == 1111) t = 1.0f, m = 6.283185f;
        else t = 10.0f * FrameTime(), m = 4.0f * FrameTime();
        if (sub == 1136)
        {
            const MATH_tdst_Vector s = AI_EvalFunc_DYNGetSpeed_C(hero);
            const float l3 = Length(s);
            // Points the ground movement at the opponent while the vertical speed stays as it was.
            const MATH_tdst_Vector speed{dir.x * l3, dir.y * l3, s.z};
            AI_EvalFunc_DYNSetSpeed_C(hero, &speed);
        }
    }
    // An opponent at 6 or farther leaves dir zero: the move direction is cleared and the hero
    // keeps its sight.
    v.Set(mv_MoveDir, dir);
    const MATH_tdst_Vector face = TurnToward(hero, dir, t, m);
    v.Set(mv_Facing, face);
    FaceAlong(hero, face);
}
