// The companion's bow combat: each frame she aims at her enemy (leading a
// moving one), turns toward it, blends her aiming animation and steps the
// draw, aim, shot and stance states; a shot duplicates the arrow template
// and sends the new arrow its launch message.

#include <algorithm>
#include <cmath>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsound.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace talwe;

namespace
{
// Runs her bow fight one frame at a time. The track works out an aim point ahead of a moving enemy
// and the direction to face, then Step runs the state kept in i_BehaviourState, and Bearing
// adjusts pitch and facing when Step returns true. A shot goes from 5001 (draw) through 5002 (aim)
// to 5003 (recovery) and back to 5001, while 5005 is the stance she holds with no enemy to shoot.
// The fight is left through Talwe_fnv_StopCombat, or by going airborne when the ground is gone.
// Whatever must outlast a frame is kept in her variables.
constexpr float kPi = 3.14159265f, kQuarter = kPi / 4.0f, kArrowSpeed = 40.0f;
constexpr int32_t kShotSound = int32_t(0xf0060039u);

// Built anew by the track each frame. It refers to the track's own Vars, so it must not be kept
// beyond that call.
struct Fight
{
    OBJ_tdst_GameObject* c;
    Vars& v;
    OBJ_tdst_GameObject* enemy;  ///< null for none
    MATH_tdst_Vector aim;        ///< P
};

// She can be stored as her own enemy. The aim then keeps its default and the stance plays action
// 104 instead of drawing.
bool Self(const Fight& f)
{
    return f.enemy == f.c;
}

// Asked again in the aim, recovery and stance states, so a permission withdrawn in mid-fight ends
// it at the next of them.
bool MayFight(const Vars& v)
{
    return v.Get(b_CombatAllowed) && !v.Get(b_FarFromHero);
}

bool OrderBlocksCombat(const Vars& v)
{
    OBJ_tdst_GameObject* order = CurrentOrder(v);
    // With no current order nothing is blocked, and a value of exactly 200 does not block either.
    return order && OrderInt(order, order::i_CombatBlock) > 200;
}

void ToStance(Fight& f)
{
    AI_EvalFunc_ACTSetAction_C(f.c, 79);
    f.v.Set(i_BehaviourState, 5005);
}

/// Step 5 of the aim: the aiming action and its blend channels.
void AimBlend(OBJ_tdst_GameObject* c, float a, float y, float p, bool upward)
{
    // One channel gets k and the other w - k, so together they make w, which reaches 1 at 45
    // degrees. With p = 0.6 and y = 0.2, w is 0.76 and k is 0.51, which leaves 0.25 for the other
    // channel.
    float w, k;
    bool first;
    // The larger angle picks the pair of actions, up or down for pitch and one side or the other
    // for the turn. The sign of the smaller angle then picks the channel that gets k.
    if (p > y)
    {
        AI_EvalFunc_ACTSetAction_C(c, upward ? 110 : 111);
        w = std::min(p, kQuarter) / kQuarter;
        k = (p + y) / (2.0f * p) * w;
        first = a > 0.0f;
    }
    else
    {
        AI_EvalFunc_ACTSetAction_C(c, a > 0.0f ? 112 : 113);
        // Two zero angles end up in this branch, because p > y is false. The tests on y prevent a
        // division by zero and give both channels weight 0.
        w = y > 0.0f ? std::min(y, kQuarter) / kQuarter : 0.0f;
        k = y > 0.0f ? (p + y) / (2.0f * y) * w : 0.0f;
        first = upward;
    }
    AI_EvalFunc_ANISetChannelWeight_C(c, first ? 1 : 2, k);
    AI_EvalFunc_ANISetChannelWeight_C(c, first ? 2 : 1, w - k);
}

/// The launch of an arrow at the enemy.
void Shoot(Fight& f)
{
    const char* const name = "Talwe_trk_Combat";
    OBJ_tdst_GameObject* c = f.c;
    Vars& v = f.v;
    const float distance = Length(Sub(PosOf(f.enemy), v.Get(v_Pos)));
    // Each limit belongs to the farther band: 2.9 gives 10, 3.0 gives 20, 10.0 gives 30 and 20.0
    // gives 60.
    const float launch = distance < 3.0f ? 10.0f : distance < 10.0f ? 20.0f : distance < 20.0f ? 30.0f : 60.0f;
    const MATH_tdst_Vector offset = v.Get(v_EnemyAimOffset), E = Add(f.aim, offset);
    MATH_tdst_Vector flight = Sub(E, Add(v.Get(v_Pos), {0, 0, 1.5f}));
    // A short flight vector is stretched to 7 in its own direction. A null one has no direction,
    // so her sight stands in for it.
    if (Length(flight) < 7.0f) flight = Scale(Normalised(IsNull(flight) ? SightOf(c) : flight), 7.0f);
    f.aim = E;
    OBJ_tdst_GameObject* hand = GroupObject(c, 2);
    // The object in her hand is put out of play as the arrow takes its place. Its position still
    // serves as the arrow's start below.
    if (hand) AI_EvalFunc_OBJSetInactive_C(hand, 1);
    OBJ_tdst_GameObject* arrowTemplate = ArrowTemplate();
    if (!arrowTemplate)
    {
        ReportMissing(name, kArrowTemplateKey);
    }
    else
    {
        // Without a hand object the arrow starts 1.25 above her position.
        const MATH_tdst_Vector from = hand ? PosOf(hand) : Add(PosOf(c), {0, 0, 1.25f}), up{0, 0, 1};
        if (OBJ_tdst_GameObject* arrow = AI_EvalFunc_OBJDuplicate_C(arrowTemplate, &from, c))
        {
            AI_EvalFunc_OBJSetSightUp_C(arrow, &flight, &up);
            const MATH_tdst_Vector values{launch, 25, 15};
            // The arrow learns its enemy, launch value and aim point from this message; besides
            // that it is given just its position and facing here.
            AI_EvalFunc_MSGSendFull_C(arrow, 2, c, f.enemy, &values, &f.aim, 15.0f, 0.2f, 500, 0);
            AI_EvalFunc_SNDPlay_C(arrow, 2, kShotSound);
        }
    }
    const int32_t action = AI_EvalFunc_ACTGetAction_C(c);
    // Maps 110 to 113 onto 120 to 123, so the release matches the direction she was aiming in.
    // Other actions play on.
    if (action >= 110 && action <= 113) AI_EvalFunc_ACTSetAction_C(c, action + 10);
    // State 5003 makes the opposite flag change on the same two channels.
    for (int32_t ch : {1, 2}) AI_EvalFunc_ANISetChannelFlags_C(c, ch, 1, 0);
    // The state moves on even when no arrow could be made, so a missing template does not bring
    // her back here in the next frame.
    v.Set(i_BehaviourState, 5003);
    v.Set(b_Turning, 0);
}

/// State 5002. False when the frame ends.
bool Aim(Fight& f)
{
    OBJ_tdst_GameObject* c = f.c;
    Vars& v = f.v;
    if (!f.enemy || Self(f))
    {
        ToStance(f);
        return false;
    }
    if (!MayFight(v))
    {
        Talwe_fnv_StopCombat(c, 79);
        return false;
    }
    const MATH_tdst_Vector L = Add(Add(PosOf(c), Scale(SightOf(c), 0.2f)), {0, 0, 1.25f});
    const MATH_tdst_Vector D = Sub(Add(f.aim, v.Get(v_EnemyAimOffset)), L);
    MATH_tdst_Vector blend = v.Get(v_AimBlend);
    // The stored direction trails the real one, which smooths the aim. State 5003 clears it, so
    // the first aim after a shot takes the real direction at once.
    blend = IsNull(blend) ? D : AI_EvalFunc_MATHBlendDirections_C(&blend, &D, 10.0f * FrameTime());
    v.Set(v_AimBlend, blend);
    const MATH_tdst_Vector H{blend.x, blend.y, 0.0f}, sight = SightOf(c);
    // The signed angle from her sight to the aim in the horizontal plane, as cross product over
    // dot product. Sight (0, 1) and H (-1, 0) give +90 degrees, so positive is counterclockwise
    // seen from above.
    const float a = std::atan2(sight.x * H.y - sight.y * H.x, sight.x * H.x + sight.y * H.y), y = std::fabs(a);
    const float p = std::fabs(Angle(blend, H));
    const bool turning = v.Get(b_Turning) != 0;
    // From 105 degrees on the aim blend is not used and action 29 plays instead. If a turn is
    // already running, the frame goes on to Bearing, which carries it out.
    if (y >= 1.8326f)
    {
        if (turning) return true;
        AI_EvalFunc_ACTSetAction_C(c, 29);
        return false;
    }
    AimBlend(c, a, y, p, blend.z > 0.0f);
    // Past 45 degrees a timed turn begins. The start sight and time are stored for Bearing, which
    // ends the turn and clears b_Turning; until then no shot is fired.
    if (y > kQuarter && !turning)
    {
        v.Set(b_Turning, 1);
        v.Set(v_WantedDir, H);
        v.Set(v_TurnStartSight, {sight.x, sight.y, 0.0f});
        v.Set(f_TurnStartTime, Now());
        AI_EvalFunc_ANISetSecondaryAction_C(c, 124);
        return true;
    }
    const float aimed = Now() - v.Get(f_AimStartTime);
    const float distance = Length(Sub(PosOf(f.enemy), v.Get(v_Pos)));
    // She must be within 10 degrees sideways and have aimed long enough. After 3 seconds of aiming
    // she shoots at an enemy 2 away but holds her shot at one 8 away, which needs the full 5.5
    // seconds.
    const bool ready = y < 0.174533f && (aimed >= 5.5f || (distance < 3.0f && aimed >= 2.75f));
    // The waiting time and the angle do not apply when the enemy is the hero.
    if (!turning && (f.enemy == Hero() || ready)) Shoot(f);
    return true;
}

/// State 5005. False when the frame ends.
bool Stance(Fight& f)
{
    OBJ_tdst_GameObject* c = f.c;
    Vars& v = f.v;
    if (!MayFight(v))
    {
        Talwe_fnv_StopCombat(c, 2);
        return false;
    }
    if (!f.enemy || OrderBlocksCombat(v))
    {
        const float last = v.Get(f_Message330Time);
        // The value -1 means that no time is set, and she leaves the fight at once. With a time of
        // 10.0 stored she keeps the stance until 13.0, and then the time is reset.
        if (last == -1.0f || Now() - last >= 3.0f)
        {
            Talwe_fnv_StopCombat(c, 2);
            v.Set(f_Message330Time, -1.0f);
        }
        return false;
    }
    // The state stays 5005, so drawing resumes once the cinematic is over or she has another
    // enemy.
    if (Self(f) || CinematicOn("Talwe_trk_Combat"))
    {
        AI_EvalFunc_ACTSetAction_C(c, 104);
        return false;
    }
    AI_EvalFunc_ACTSetAction_C(c, 28);
    v.Set(i_BehaviourState, 5002);
    return true;
}

/// The state machine; false when the frame ends.
bool Step(Fight& f)
{
    OBJ_tdst_GameObject* c = f.c;
    Vars& v = f.v;
    switch (v.Get(i_BehaviourState))
    {
    case 5001:
        // The waiting times tested in Aim count from this moment.
        v.Set(f_AimStartTime, Now());
        // The hero is dropped as an enemy in her variables and in this frame's copy alike, so the
        // test below sees it and goes to the stance.
        if (f.enemy && f.enemy == Hero())
        {
            v.Set(o_Enemy, 0u);
            f.enemy = nullptr;
        }
        if (!f.enemy)
        {
            ToStance(f);
            return false;
        }
        v.Set(i_BehaviourState, 5002);
        // An even chance between two drawing actions.
        AI_EvalFunc_ACTSetAction_C(c, AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f) < 0.5f ? 31 : 83);
        return true;
    case 5002: return Aim(f);
    case 5003:
        for (int32_t ch : {1, 2}) AI_EvalFunc_ANISetChannelFlags_C(c, ch, 0, 1);
        v.Set(v_AimBlend, {0, 0, 0});
        v.Set(i_BehaviourState, 5001);
        if (!MayFight(v) || OrderBlocksCombat(v)) Talwe_fnv_StopCombat(c, 79);
        v.Set(b_Turning, 0);
        return false;
    case 5005: return Stance(f);
    case 5006: ToStance(f); return true;
    default: return true;
    }
}

/// Steps 8 to 10: the vertical aim, the facing and the aiming turn.
void Bearing(Fight& f)
{
    OBJ_tdst_GameObject* c = f.c;
    Vars& v = f.v;
    const int32_t state = v.Get(i_BehaviourState);
    // States 5002 and 5003 are left out because they control the same two animation channels
    // themselves.
    if (AI_EvalFunc_ANIChannelIsValid_C(c, 1) && !v.Get(b_Turning) && state != 5002 && state != 5003 && f.enemy &&
        !Self(f))
    {
        const MATH_tdst_Vector D =
            Sub(Add(PosOf(f.enemy), v.Get(v_EnemyAimOffset)), Add(v.Get(v_Pos), {0, 0, 1.5f}));
        float pitch = std::fabs(Angle(D, {D.x, D.y, 0.0f}));
        if (D.z < 0.0f) pitch = -pitch;
        // Held to 60 degrees either way and scaled to the range -1 to 1, so 30 degrees upward
        // gives 0.5. The sign later picks the channel.
        pitch = std::clamp(pitch, -kPi / 3.0f, kPi / 3.0f) / (kPi / 3.0f);
        const float now = AI_EvalFunc_MATHLerp_C(v.Get(f_AimPitch), pitch, 10.0f * FrameTime());
        v.Set(f_AimPitch, now);
        AI_EvalFunc_ANISetChannelWeight_C(c, now > 0.0f ? 1 : 2, std::fabs(now));
    }
    const MATH_tdst_Vector wanted = v.Get(v_WantedDir);
    // Flag 2 on the current action item stops this turning. Otherwise the eased sight is stored,
    // so that the next frame goes on from it.
    if (!AI_EvalFunc_ACTTestItemFlags_C(c, 2) && !IsNull(wanted))
    {
        MATH_tdst_Vector sight = v.Get(v_Sight);
        sight = AI_EvalFunc_MATHBlendDirections_C(&sight, &wanted, 10.0f * FrameTime());
        v.Set(v_Sight, sight);
        Orient(c, sight);
    }
    if (!v.Get(b_Turning)) return;
    // The timed turn comes after the easing above and so decides her facing for the frame. After
    // 0.2 seconds u is about 0.375; past 0.533 seconds she is set exactly on the wanted direction
    // and the turn is over.
    const float u = (Now() - v.Get(f_TurnStartTime)) / 0.533f;
    const MATH_tdst_Vector start = v.Get(v_TurnStartSight);
    if (u > 1.0f && !IsNull(wanted))
    {
        Orient(c, wanted);
        v.Set(b_Turning, 0);
    }
    else if (!IsNull(wanted) && !IsNull(start))
    {
        Orient(c, AI_EvalFunc_MATHBlendDirections_C(&start, &wanted, std::clamp(u, 0.0f, 1.0f)));
    }
}
}  // namespace

// The aim point and the wanted direction must be ready before Step, since Shoot and the turns use
// them.
int Talwe_trk_Combat()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    if (AI_EvalFunc_AIOneFrameIn11_C(c) && AI_EvalFunc_AIOneFrameIn5_C(c))
        Talwe_fnv_SetFaceAction(c, AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f) < 0.5f ? 9 : 10);
    OBJ_tdst_GameObject* hero = Hero();
    const MATH_tdst_Vector pos = v.Get(v_Pos);
    // 225 is 15 squared, which saves a root. Close to the hero she looks now and then for ground
    // beneath her, and falls if there is none.
    if (hero && Dot(Sub(PosOf(hero), pos), Sub(PosOf(hero), pos)) < 225.0f && AI_EvalFunc_AIOneFrameIn11_C(c) &&
        AI_EvalFunc_AIOneFrameIn2_C(c))
    {
        int32_t none = 0;
        Talwe_fnb_NoGroundBelow(c, &none);
        if (none)
        {
            Talwe_fnv_StartAirborne(c, 20, 0, 0, -1, 0, 0);
            return AI_Cl_CompiledDone;
        }
    }
    v.Set(f_IdleDelay, 1.0f);
    Fight f{c, v, v.Object(o_Enemy), Scale(v.Get(v_Sight), 10.0f)};
    if (f.enemy && !Self(f))
    {
        const MATH_tdst_Vector at = PosOf(f.enemy), speed = AI_EvalFunc_DYNGetSpeed_C(f.enemy);
        Talwe_fnv_ComputeInterceptPoint(c, &f.aim, &pos, &at, kArrowSpeed, &speed);
    }
    v.Set(v_WantedDir, {0, 0, 0});
    if (f.enemy) v.Set(v_WantedDir, Flat(Sub(PosOf(f.enemy), pos)));
    if (OBJ_tdst_GameObject* marker = ObjectOfKey(kGripMarkerKey)) AI_EvalFunc_OBJSetPos_C(marker, &f.aim);
    // Flag 1 on the current item holds the states back until the action ends. The aim point and
    // wanted direction above are refreshed all the same.
    if (AI_EvalFunc_ACTTestItemFlags_C(c, 1) && !AI_EvalFunc_ACTGetStateBit_C(c)) return AI_Cl_CompiledDone;
    if (Step(f)) Bearing(f);
    return AI_Cl_CompiledDone;
}

// Forgets the enemy, takes her off the fight manager's list and returns her to the main track with
// the given action.
void Talwe_fnv_StopCombat(OBJ_tdst_GameObject* companion, int32_t action)
{
    const char* const name = "Talwe_fnv_StopCombat";
    Target t(companion, name);
    if (!t) return;
    t.V().Set(o_Enemy, 0u);
    // The manager is looked for only when the game state has its word set, so a missing one is
    // reported just in that case.
    if (GameStateWord(name, gamestate::kFightManager))
    {
        if (OBJ_tdst_GameObject* fights = FightManager())
            Fight_Manager_fnv_RemoveActor(fights, 2, t.Obj());
        else
            ReportMissing(name, kFightManagerKey);
    }
    Talwe_fnv_ResumeMainTrack(t.Obj(), action);
}

// Finds the time at which an arrow of constant speed meets a target of constant velocity, as the
// root of a quadratic equation. The target's own position is stored first, so the early returns
// still give a usable aim.
void Talwe_fnv_ComputeInterceptPoint(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out,
                                     const MATH_tdst_Vector* shooter, const MATH_tdst_Vector* target, float speed,
                                     const MATH_tdst_Vector* velocity)
{
    *out = *target;
    Target t(companion, "Talwe_fnv_ComputeInterceptPoint");
    if (!t) return;
    const MATH_tdst_Vector& S = *shooter;
    const MATH_tdst_Vector& T = *target;
    const MATH_tdst_Vector& v = *velocity;
    const float vs = Length(v);
    // A target at rest needs no lead, and its speed is a divisor below.
    if (vs < 1e-4f) return;
    const MATH_tdst_Vector ST = Sub(S, T);
    const float D = Length(ST);
    const float c = D > 0.0f ? Dot(Scale(v, 1.0f / vs), Scale(ST, 1.0f / D)) : 0.0f;
    const float k = vs * vs - speed * speed, m = -2.0f * D * vs * c;
    float time = -1.0f;
    if (std::fabs(k) < 1e-6f)
    {
        // The target as fast as the arrow: the equation is linear.
        if (m != 0.0f) time = -D * D / m;
    }
    else
    {
        // Example: target 32 away, moving straight across at 24, arrow speed 40. Then k = -1024, m
        // = 0 and the root r is 2048, so the time is 1.0 and the lead is 24. The arrow covers 40,
        // the length of the diagonal. A negative value here means that the arrow cannot catch the
        // target.
        const float disc = m * m - 4.0f * k * D * D;
        if (disc >= 0.0f)
        {
            // With an arrow faster than the target k is negative and this is the positive root.
            // With a slower arrow it is the earlier of the two, and the later one is tried if it
            // is not in the future.
            const float r = std::sqrt(disc), first = (-r - m) / (2.0f * k);
            time = first > 0.0f ? first : (r - m) / (2.0f * k);
        }
    }
    // No meeting in the future: aimed at the target itself.
    if (!(time > 0.0f) || !std::isfinite(time)) return;
    *out = Add(T, Scale(v, time));
}
