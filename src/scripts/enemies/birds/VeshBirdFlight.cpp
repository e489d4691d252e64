// The flying creature's flight: steering, banking, flapping, the patrol
// along its network, the engaged flight and the approach to its attack
// point.

#include "scripts/enemies/birds/VeshBirdProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "scripts/enemies/birds/VeshBirdCommon.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/groups/ActorGroupProcs.h"

using namespace enemy;
using namespace enemy::bird;

namespace
{
// Flies the bird through three tracks: the patrol from node to node, the engaged flight toward an
// attack point, and the approach that ends in a dive or a hover. Each moving frame steers the
// stored velocity toward the stored target, gives it to the dynamics, and only then banks and
// orients the bird, because banking cuts the velocity to unit length. The engaged flag moves the
// bird from patrol to engaged flight, and its loss sends an approaching bird back to patrol. The
// attack point comes from the bird's sector if that gives one, otherwise from the hero's position
// and state.
MATH_tdst_Vector Shortened(MATH_tdst_Vector d, float most)
{
    const float n = Length(d);
    return n > most ? Scale(d, most / n) : d;
}

/// The velocity steered toward the target, written back (the engaged
/// tracks' step).
void Steer(OBJ_tdst_GameObject* self, Vars& v)
{
    // A velocity that is not finite (bad content) steers from rest.
    MATH_tdst_Vector velocity = v.Get(v_Velocity), target = v.Get(v_Target), out{};
    if (!Finite(velocity)) velocity = MATH_tdst_Vector{0, 0, 0};
    // Kept before steering changes it: Bank measures the turn from this vector to the new
    // velocity.
    v.Set(v_PrevVelocity, velocity);
    // The procedure also updates velocity in place, so out is not needed here. When it returns
    // early, velocity keeps its value and the bird flies on as before.
    VeshBird_fnv_SteerToTarget(self, &out, &target, &velocity);
    v.Set(v_Velocity, velocity);
}

/// The next random node of the network from the node; its height drawn
/// within its bounding volume.
void NextNode(OBJ_tdst_GameObject* self, Vars& v)
{
    WOR_tdst_Network* network = PathNetwork(v);
    OBJ_tdst_GameObject* from = v.Object(o_PathNode);
    // Without a network or a current node there is no next one: the node is cleared and v_Target
    // stays where it was.
    OBJ_tdst_GameObject* next = network && from ? AI_EvalFunc_NETChooseNextObject_C(self, network, from, 1, -1) : nullptr;
    v.Set(o_PathNode, AI_ObjectToValue(next));
    if (!next) return;
    const float lo = AI_EvalFunc_COLGetBVMin_C(next).z, hi = AI_EvalFunc_COLGetBVMax_C(next).z;
    // The heights are relative to the node. A node at z 10 whose volume spans -1 to 3 gives a
    // target between z 9 and 13.
    const float h = lo == hi ? lo : AI_EvalFunc_MATHRandFloat_C(lo, hi);
    v.Set(f_NodeHeight, h);
    v.Set(v_Target, Add(PosOf(next), MATH_tdst_Vector{0, 0, h}));
}
}  // namespace

void VeshBird_fnv_SteerToTarget(OBJ_tdst_GameObject* bird, MATH_tdst_Vector* out, const MATH_tdst_Vector* target,
                                MATH_tdst_Vector* velocity)
{
    *out = MATH_tdst_Vector{0, 0, 0};
    Scope t = On(bird, "VeshBird_fnv_SteerToTarget");
    if (!t || !target || !velocity) return;
    const Vars& v = t.V();
    const MATH_tdst_Vector d = Sub(*target, v.Get(v_Position));
    const float distance = Length(d);
    // Written as a negation so that a NaN distance is turned away as well. The velocity then stays
    // as it was and out stays zero.
    if (!(distance > 0.0001f)) return;
    const float factor = std::isfinite(v.Get(f_TimeFactor)) ? v.Get(f_TimeFactor) : 1.0f;
    // The pull is at most 0.25 per sixtieth of a second, whatever the frame rate: a frame of 1/60
    // s adds up to 0.25, one of 1/30 s up to 0.5. The time factor scales it down for a slowed
    // bird.
    MATH_tdst_Vector vel = Add(*velocity, Scale(Shortened(d, 0.25f), FrameTime() * 60.0f * factor));
    const float most = v.Get(f_AttackSpeedMax);
    // The inner max keeps the upper bound from falling below 0, since clamp needs its bounds in
    // order.
    const float s = std::clamp(Length(vel), 0.0f, std::max(most, 0.0f));
    // Inside the brake distance the allowed speed shrinks in proportion. With a maximum of 10 and
    // a brake distance of 5, a bird 2 m away may do 4, so a speed of 8 is cut to 4. A brake
    // distance of 0 turns braking off.
    const float brake = v.Get(f_BrakeDistance) > 0.0f ? distance / v.Get(f_BrakeDistance) * most : most;
    const float speed = s > brake ? brake : std::max(s, v.Get(f_AttackSpeedMin));
    const float n = Length(vel);
    // Never scaled from zero: a null velocity keeps its (null) direction.
    vel = n > 0.0f ? Scale(vel, speed / n) : vel;
    *velocity = vel;
    *out = vel;
}

// Gives only the pull to add to the velocity, capped as in SteerToTarget but without time factor,
// braking or speed limits. VeshBird_Trk_PathFlight adds it and applies the patrol's own limits.
void VeshBird_fnv_GetPathSteering(OBJ_tdst_GameObject* bird, MATH_tdst_Vector* out, const MATH_tdst_Vector* point)
{
    *out = MATH_tdst_Vector{0, 0, 0};
    Scope t = On(bird, "VeshBird_fnv_GetPathSteering");
    if (!t || !point) return;
    *out = Scale(Shortened(Sub(*point, t.V().Get(v_Position)), 0.25f), FrameTime() * 60.0f);
}

void VeshBird_fnv_UpdateFlapping(OBJ_tdst_GameObject* bird)
{
    Scope t = On(bird, "VeshBird_fnv_UpdateFlapping");
    if (!t) return;
    Vars& v = t.V();
    const float climb = v.Get(v_Velocity).z;
    if (ActionEnded(bird)) SetAction(bird, climb < -3.0f ? 4 : climb < -1.0f ? 3 : 2);
    // The frequency below is driven for action 2 alone; other actions keep theirs.
    if (AI_EvalFunc_ACTGetAction_C(bird) != 2) return;
    const float a = std::clamp(climb, -1.0f, 4.0f);
    const float blend = std::clamp(FrameTime() * 10.0f, 0.0f, 1.0f);
    const float f = v.Get(f_FlapFrequency);
    // Maps the climb to a wanted frequency and moves there by the blend: level flight aims at 14,
    // a climb of 1 at 18, a sink of 1 at 10.
    v.Set(f_FlapFrequency, f + (((a + 1.0f) / 5.0f) * 20.0f + 10.0f - f) * blend);
    AI_EvalFunc_ANISetFrequency_C(bird, 0, v.Get(f_FlapFrequency));
}

void VeshBird_fnv_StartPatrol(OBJ_tdst_GameObject* bird)
{
    Scope t = On(bird, "VeshBird_fnv_StartPatrol");
    if (!t) return;
    Vars& v = t.V();
    WOR_tdst_Network* network = PathNetwork(v);
    // Nothing has been changed yet, so a bird without a network keeps its state and its track.
    if (!network) return;
    OBJ_tdst_GameObject* node = AI_EvalFunc_NETChooseNextObject_C(bird, network, nullptr, 1, -1);
    v.Set(o_PathNode, AI_ObjectToValue(node));
    // The first target is the node's own position; NextNode draws a height for the later ones.
    v.Set(v_Target, PosOf(node));
    v.Set(f_WaitStart, Now());
    v.Set(f_WaitTime, AI_EvalFunc_MATHRandFloat_C(v.Get(f_WaitMin), v.Get(f_WaitMax)));
    v.Set(i_State, kPatrol);
    v.Set(i_StateCode, 200);
    AI_EvalFunc_COLChangeFilterMask_C(bird, 0, 0x20);
    SetAction(bird, 2);
    PutInSlot2(kPathFlightKey);
}

void VeshBird_fnv_ResumeEngagedFlight(OBJ_tdst_GameObject* bird)
{
    Scope t = On(bird, "VeshBird_fnv_ResumeEngagedFlight");
    if (!t) return;
    // State and code equal those StartPatrol sets, so the track is what tells engaged flight from
    // patrol.
    t.V().Set(i_State, kPatrol);
    t.V().Set(i_StateCode, 200);
    ChangeTrack(kEngagedFlightKey);
}

int VeshBird_Trk_PathFlight()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    // There is no return here: the rest of this frame still runs the patrol step.
    if (v.Get(b_Engaged)) VeshBird_fnv_ResumeEngagedFlight(self);
    // Coming within 2 m counts as arrival, so the bird need not hit the point exactly.
    if (Length(Sub(v.Get(v_Position), v.Get(v_Target))) <= 2.0f)
    {
        v.Set(i_State, kPatrol);
        v.Set(i_StateCode, 200);
        NextNode(self, v);
    }
    MATH_tdst_Vector vel = v.Get(v_Velocity);
    // A velocity that is not finite (bad content) is taken as none.
    if (IsZero(vel) || !Finite(vel))
    {
        // A slight upward velocity gives the next frame a direction to scale and bank from.
        v.Set(v_Velocity, MATH_tdst_Vector{0, 0, 0.1f});
        return 1000;
    }
    v.Set(v_PrevVelocity, vel);
    MATH_tdst_Vector target = v.Get(v_Target), pull{};
    VeshBird_fnv_GetPathSteering(self, &pull, &target);
    vel = Add(vel, pull);
    const float n = Length(vel);
    // The upper bound is raised to the minimum when the two settings are reversed, because clamp
    // needs them in order.
    const float speed = std::clamp(n, v.Get(f_PathSpeedMin), std::max(v.Get(f_PathSpeedMin), v.Get(f_PathSpeedMax)));
    if (n > 0.0f) vel = Scale(vel, speed / n);
    v.Set(v_Velocity, vel);
    // Has to come before Bank, which would leave only a speed of 1 to hand over.
    GiveSpeed(self, v);
    const MATH_tdst_Vector up = Bank(v, 10.0f, FrameTime() * 10.0f);
    FaceVelocity(self, v, up);
    VeshBird_fnv_UpdateFlapping(self);
    return 1000;
}

// ---------------------------------------------------------------- attack point
void VeshBird_fnv_GetAttackPoint(OBJ_tdst_GameObject* bird, MATH_tdst_Vector* out)
{
    *out = MATH_tdst_Vector{0, 0, 0};
    Scope t = On(bird, "VeshBird_fnv_GetAttackPoint");
    if (!t) return;
    Vars& v = t.V();
    if (OBJ_tdst_GameObject* sector = v.Object(o_Sector))
    {
        MATH_tdst_Vector p{0, 0, 0};
        Sector_fnv_GetApproachPoint(sector, &p, bird);
        // This stores even a zero point, so callers write v_Target again from the answer they get.
        v.Set(v_Target, p);
        // A zero point means the sector offers none, and the choice falls through to the hero.
        if (!IsZero(p)) return void(*out = p);
    }
    OBJ_tdst_GameObject* hero = Hero();
    const MATH_tdst_Vector h = PosOf(hero), s = SightOf(hero);
    const int32_t state = HeroState();
    // With the hero at the origin looking along x, states 7 and 8 give (-4, 0, 1), state 9 gives
    // (-4, 0, 1.5), and state 15 gives (4, 0, 1.5), in front.
    if (state == 7 || state == 8) return void(*out = Add(Sub(h, Scale(s, 4.0f)), MATH_tdst_Vector{0, 0, 1.0f}));
    if (state == 9) return void(*out = Add(Sub(h, Scale(s, 4.0f)), MATH_tdst_Vector{0, 0, 1.5f}));
    if (state == 15) return void(*out = Add(Add(h, Scale(s, 4.0f)), MATH_tdst_Vector{0, 0, 1.5f}));
    MATH_tdst_Vector l{0, 0, 0};
    if (OBJ_tdst_GameObject* fight = ObjectOfKey(kFightManagerKey))
    {
        MatrixLayout(fight, hero, bird, 63);
        Fight_Manager_fnv_GetSlotPos(fight, &l);
    }
    // Without a slot the base is 5 m ahead of the hero. The point is then pushed 4 m further out
    // on the line from the hero and raised 3.5 m: for a hero at the origin looking along x, (5, 0,
    // 0) becomes (9, 0, 3.5).
    const MATH_tdst_Vector q = IsZero(l) ? Add(h, Scale(s, 5.0f)) : l;
    *out = Add(Add(q, Scale(Normalised(Sub(q, h)), 4.0f)), MATH_tdst_Vector{0, 0, 3.5f});
}

// Answers a squared flat distance, so limits have to be squared too: offsets of 3 and 4 m give 25.
// In hero states other than 7, 8, 9 and 15 the answer stays at 999.
void VeshBird_fnf_GetHoverDistance2(OBJ_tdst_GameObject* bird, float* out, const MATH_tdst_Vector* point)
{
    *out = 999.0f;
    Scope t = On(bird, "VeshBird_fnf_GetHoverDistance2");
    if (!t || !point || !HeroCrouchedBehind(HeroState())) return;
    const MATH_tdst_Vector p = PosOf(bird);
    *out = (point->x - p.x) * (point->x - p.x) + (point->y - p.y) * (point->y - p.y);
}

// ---------------------------------------------------------------- engaged flight and approach
int VeshBird_Trk_EngagedFlight()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    MATH_tdst_Vector target{};
    VeshBird_fnv_GetAttackPoint(self, &target);
    v.Set(v_Target, target);
    const float distance = Length(Sub(v.Get(v_Position), target));
    // Being near is not enough: the running action must end first, and until then the bird goes on
    // steering.
    if (distance <= 4.0f && ActionEnded(self))
    {
        v.Set(f_PhaseStart, Now());
        VeshBird_fnv_GetAttackPoint(self, &target);
        v.Set(v_Target, target);
        ChangeTrack(kApproachKey);
        SetAction(self, 11);
        return 1000;
    }
    Steer(self, v);
    GiveSpeed(self, v);
    const MATH_tdst_Vector up = Bank(v, 20.0f, FrameTime() * 10.0f);
    // Close in, the bird turns to the hero while it still moves toward its point; further out it
    // faces the way it flies.
    if (distance <= 5.0f)
        LookAtHero(self, v, FrameTime() * 10.0f, up);
    else
        FaceVelocity(self, v, up);
    VeshBird_fnv_UpdateFlapping(self);
    return 1000;
}

void VeshBird_fnv_StartApproach(OBJ_tdst_GameObject* bird)
{
    Scope t = On(bird, "VeshBird_fnv_StartApproach");
    if (!t) return;
    Vars& v = t.V();
    AI_EvalFunc_COLChangeFilterMask_C(bird, 0, 0x20);
    v.Set(i_SubState, kFlying);
    v.Set(i_State, kAttack);
    v.Set(i_StateCode, 300);
    HeadForAttackPoint(bird, v);
}

namespace
{
/// At the attack point: the attack the hero's state calls for. Answers
/// true when the dive started (the frame ends there).
bool Strike(OBJ_tdst_GameObject* self, Vars& v, int32_t state)
{
    // Starts the hover and answers false, so the approach still steers and moves the bird this
    // frame.
    if (state == 7 || state == 8 || state == 9) return VeshBird_fnv_StartRearHover(self), false;
    if (state == 15) return VeshBird_fnv_StartFrontHover(self), false;
    // No attack in this state: action 11 plays again, and the choice is made anew when it ends.
    if (state == 21) return SetAction(self, 11), false;
    v.Set(v_Velocity, MATH_tdst_Vector{0, 0, 0});
    v.Set(f_DiveSpeed, 0.0f);
    // The dive begins with no velocity, no dive speed and the bird's own position as target, so
    // nothing of the approach carries over.
    v.Set(v_Target, PosOf(self));
    SetAction(self, 12);
    VeshBird_fnv_ClearHitList(self);
    v.Set(i_StateCode, 301);
    ChangeTrack(kDiveKey);
    return true;
}
}  // namespace

int VeshBird_Trk_Approach()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    // If there is no network to patrol, StartPatrol changes nothing and the approach simply goes
    // on.
    if (!v.Get(b_Engaged)) VeshBird_fnv_StartPatrol(self);
    // The attack point is refreshed on some frames only; in between, the bird steers to the last
    // one stored.
    if (AI_EvalFunc_AIOneFrameIn11_C(self))
    {
        MATH_tdst_Vector target{};
        VeshBird_fnv_GetAttackPoint(self, &target);
        v.Set(v_Target, target);
    }
    const int32_t state = HeroState();
    const float near = HeroCrouchedBehind(state) ? 2.0f : 3.0f;
    if (ActionEnded(self))
    {
        // Checked only when an action ends, so a strike cannot cut action 11 short. Outside the
        // radius the action is started again.
        if (Length(Sub(v.Get(v_Position), v.Get(v_Target))) <= near)
        {
            if (Strike(self, v, state)) return 1000;
        }
        else
            SetAction(self, 11);
    }
    Steer(self, v);
    GiveSpeed(self, v);
    // Bank runs first, as an argument. Both blends use the bare frame time, a tenth of the engaged
    // flight's rate, so at 60 frames a second they move about 1.7 percent a frame.
    LookAtHero(self, v, FrameTime(), Bank(v, 20.0f, FrameTime()));
    return 1000;
}
