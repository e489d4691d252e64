// The bat's flight: the seek and pull steering, the flock steering with its
// bank, the flapping, the free and route flights on the network, the swarm
// about the hero and the release flight past the camera, and the attack:
// approach, hover, dive and strike.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/bats/BatProcs.h"
#include "scripts/enemies/bats/BatShared.h"
#include "scripts/enemies/bats/FlockManagerProcs.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/hero/HeroVars.h"

using namespace enemy;
using namespace enemy::bats;
using namespace enemy::bat;
using enemy::birds::Add;
using enemy::birds::ChangeTrack;
using enemy::birds::FrameTime;
using enemy::birds::Length;
using enemy::birds::Normalised;
using enemy::birds::Now;
using enemy::birds::ObjectOfKey;
using enemy::birds::Scale;
using enemy::birds::Sub;

namespace
{
using Vec = MATH_tdst_Vector;
// kMaxStep caps one steering vector before it is multiplied by the frame time times 60, so a frame
// of 1/60 adds at most 0.25 to the velocity and a frame of 1/30 at most 0.5. kMaxBank is an eighth
// of a full turn in radians.
constexpr float kMaxStep = 0.25f, kMaxBank = 0.785398f;

OBJ_tdst_GameObject* Hero()
{
    return ObjectOfKey(kHeroObjectKey);
}

// Keeps the direction and limits only the length. A zero vector takes the second branch, so there
// is no division by zero.
Vec Shortened(const Vec& v, float max)
{
    const float n = Length(v);
    return n > max ? Scale(v, max / n) : v;
}

// A zero vector has no direction to scale and comes back as zero, whatever speed is asked for.
Vec WithSpeed(const Vec& v, float speed)
{
    const float n = Length(v);
    return n > 0.0f ? Scale(v, speed / n) : v;
}

// The inner max keeps the lower bound of std::clamp from exceeding the upper one; if hi is below
// lo, lo wins. A zero velocity stays zero even when lo is positive.
Vec ClampSpeed(const Vec& v, float lo, float hi)
{
    return WithSpeed(v, std::clamp(Length(v), lo, std::max(lo, hi)));
}

float Dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Falls back to 0 when the variables are not valid, which matches none of the states tested here
// (7, 8, 9 and 21).
int32_t HeroState()
{
    const hero::Vars h(AI_InstanceOfObject(Hero()));
    return h.Valid() ? h.Get(hero::mi_BhvState) : 0;
}

/// Banks towards the turn from v_PrevVelocity to the velocity and faces
/// along the velocity, its up turned about it by the bank.
void BankAndFace(OBJ_tdst_GameObject* self, Vars& v, const Vec& velocity)
{
    const Vec prev = v.Get(v_PrevVelocity);
    float target = 0.0f;
    if (!enemy::birds::IsZero(prev))
    {
        // Signed horizontal angle between the two velocities, from their cross and dot products. A
        // turn of 0.02 rad in one frame asks for a bank of 0.4; from about 0.039 rad the limit
        // holds.
        const float angle = std::atan2(prev.x * velocity.y - prev.y * velocity.x, prev.x * velocity.x + prev.y * velocity.y);
        target = std::clamp(angle * 20.0f, -kMaxBank, kMaxBank);
    }
    // The bank eases towards the target and is stored before the zero test below, so it goes on
    // levelling out while the bat has no direction to face.
    const float bank = AI_EvalFunc_MATHLerp_C(v.Get(f_Bank), target, FrameTime() * 10.0f);
    v.Set(f_Bank, bank);
    if (enemy::birds::IsZero(velocity)) return;
    const Vec k = Normalised(velocity), up{0, 0, 1};
    const float c = std::cos(bank), s = std::sin(bank);
    // Rodrigues' rotation formula, which needs k to be of unit length.
    const Vec turned = Add(Add(Scale(up, c), Scale(Cross(k, up), s)), Scale(k, Dot(k, up) * (1.0f - c)));
    AI_EvalFunc_OBJSetSightUp_C(self, &k, &turned);
}

/// Turns the sight towards the point, horizontally, by the fraction.
void TurnTowards(OBJ_tdst_GameObject* self, const Vec& point, float fraction)
{
    Vec to = Sub(point, PosOf(self));
    // Dropping the height before normalising makes the wanted sight level, so any pitch left in
    // the current sight fades as the two are blended.
    to.z = 0.0f;
    if (enemy::birds::IsZero(to)) return;
    const Vec cur = SightOf(self), want = Normalised(to);
    const Vec sight = Normalised(Add(cur, Scale(Sub(want, cur), std::clamp(fraction, 0.0f, 1.0f))));
    // The up vector is reset to vertical, which removes any bank. A caller that also uses
    // BankAndFace must therefore call this one after it.
    const Vec up{0, 0, 1};
    AI_EvalFunc_OBJSetSightUp_C(self, &sight, &up);
}

Vec Seek(OBJ_tdst_GameObject* self, const Vec& target, const Vec& velocity)
{
    Vec out{};
    Bat_fnv_Seek(self, &out, &target, &velocity);
    return out;
}

// Stores the velocity for the next frame's steering and hands the same value to the dynamics. It
// overwrites v_Velocity, so v_PrevVelocity must be saved beforehand where the bank depends on it.
void Apply(OBJ_tdst_GameObject* self, Vars& v, const Vec& velocity)
{
    v.Set(v_Velocity, velocity);
    AI_EvalFunc_DYNSetSpeed_C(self, &velocity);
}

// A follower is pushed by separation and pulled to the leader's position; the leader, or a bat
// without one, is pulled to its own v_Target. The sum is then forced into a speed range.
void FlockSteering(OBJ_tdst_GameObject* self, Vars& v)
{
    const float step = FrameTime() * 60.0f;
    Vec velocity = v.Get(v_Velocity);
    v.Set(v_PrevVelocity, velocity);
    OBJ_tdst_GameObject* owner = v.Object(o_Owner);
    OBJ_tdst_GameObject* leader = nullptr;
    if (owner) FlockManager_fno_GetLeaderBat(owner, &leader);
    Vec pull{};
    if (leader && leader != self)
    {
        Vec separation{};
        FlockManager_fnv_GetSeparation(owner, &separation, self, 1.0f);
        velocity = Add(velocity, Scale(Shortened(separation, kMaxStep), step));
        const Vec at = PosOf(leader);
        Bat_fnv_Pull(self, &pull, &at);
    }
    else
    {
        const Vec target = v.Get(v_Target);
        Bat_fnv_Pull(self, &pull, &target);
    }
    // The pull is already scaled by the frame time in Bat_fnv_Pull, so it is not multiplied by
    // step again.
    velocity = Add(velocity, pull);
    velocity = leader == self ? ClampSpeed(velocity, v.Get(f_LeaderSpeedMin), v.Get(f_LeaderSpeedMax))
                              : ClampSpeed(velocity, v.Get(f_FlightSpeedMin), v.Get(f_FlightSpeedMax));
    Apply(self, v, velocity);
    BankAndFace(self, v, velocity);
    Bat_fnv_UpdateFlap(self);
}

/// The next target: the node raised by a random height within its volume.
void AimAt(Vars& v, OBJ_tdst_GameObject* node)
{
    // The node is stored even when null, but the old v_Target then stays in force and the bat
    // keeps steering by it.
    v.Set(o_Node, AI_ObjectToValue(node));
    if (!node) return;
    // The bounds are used as heights relative to the node: with the node at z 10, bounds of -1 to
    // 3 and a draw of 2, the target lies at z 12.
    const float lo = AI_EvalFunc_COLGetBVMin_C(node).z, hi = AI_EvalFunc_COLGetBVMax_C(node).z;
    v.Set(f_NodeHeight, AI_EvalFunc_MATHRandFloat_C(lo, hi));
    v.Set(v_Target, Add(PosOf(node), Vec{0, 0, v.Get(f_NodeHeight)}));
}

/// The common end of the free and route flights: steering, or a start upwards.
void FlyOn(OBJ_tdst_GameObject* self, Vars& v)
{
    // The starting velocity is only stored, not sent to the dynamics; the next call finds it
    // non-zero and steers from there.
    if (enemy::birds::IsZero(v.Get(v_Velocity)))
        v.Set(v_Velocity, Vec{0, 0, 0.1f});
    else
        FlockSteering(self, v);
}

bool Arrived(const Vars& v)
{
    // The distance is taken from the stored v_Position, not from the object, so the test is only
    // as fresh as that variable.
    const float arrival = v.Get(i_Kind) == 1 ? 2.0f : 5.0f;
    return Length(Sub(v.Get(v_Target), v.Get(v_Position))) < arrival;
}

/// Collision reports against the ground, walls and the rest turn the
/// velocity back along their normals at half the speed.
Vec Bounce(OBJ_tdst_GameObject* self, const Vec& velocity)
{
    Vec sum{};
    bool any = false;
    for (int32_t mask : {64, 128, 0x100000})
    {
        Vec n{};
        if (AI_EvalFunc_COLReportExists_C(self, mask) && AI_EvalFunc_COLGetReportAverageNormal_C(self, mask, &n))
            sum = Add(sum, n), any = true;
    }
    // The incoming direction is dropped: a speed of 4 becomes 2 along the summed normals. Without
    // a report the velocity passes through unchanged.
    return any ? Scale(Normalised(sum), Length(velocity) * 0.5f) : velocity;
}

/// The swarm's or the release's target; true when the bat left.
bool SwarmTarget(OBJ_tdst_GameObject* self, Vars& v, Vec* velocity)
{
    if (v.Get(i_Flags) & kFlagReleased)
    {
        OBJ_tdst_GameObject* camera = ObjectOfKey(kCameraKey);
        // For a released bat v_Target holds an offset in the camera's own axes, not a world point,
        // so it is converted anew each frame and moves with the camera.
        const Vec local = v.Get(v_Target);
        const Vec target = Add(PosOf(camera), AI_EvalFunc_MATHLocalToWorldVector_C(camera, &local));
        *velocity = Seek(self, target, *velocity);
        // Within 3 units of that point the bat is finished; true tells the caller to stop without
        // applying the velocity.
        if (Length(Sub(target, PosOf(self))) >= 3.0f) return false;
        LeaveFlock(self, v);
        Bat_fnv_Vanish(self);
        return true;
    }
    OBJ_tdst_GameObject* owner = v.Object(o_Owner);
    Vec separation{};
    const float r = v.Get(f_SeparationRadius);
    // The radius goes in squared: a radius of 2 is passed as 4.
    if (owner) FlockManager_fnv_GetSeparation(owner, &separation, self, r * r);
    *velocity = Add(*velocity, Scale(Shortened(separation, kMaxStep), FrameTime() * 60.0f));
    OBJ_tdst_GameObject* hero = Hero();
    // Aims ahead of the hero by half his velocity and one unit up: at the origin and moving at (4,
    // 0, 0), he gives a target of (2, 0, 1).
    const Vec target = Add(Add(PosOf(hero), Scale(AI_EvalFunc_DYNGetSpeed_C(hero), 0.5f)), Vec{0, 0, 1});
    *velocity = Seek(self, target, *velocity);
    return false;
}

// Changes the dive speed by 20 per unit of frame time, up or down by sign and not below zero. The
// heading is taken afresh from the hero's present position, so the bat homes in on him.
void Dive(OBJ_tdst_GameObject* self, Vars& v, const Vec& hero, float sign)
{
    v.Set(f_DiveSpeed, std::max(v.Get(f_DiveSpeed) + sign * FrameTime() * 20.0f, 0.0f));
    Apply(self, v, Scale(Normalised(Sub(hero, PosOf(self))), v.Get(f_DiveSpeed)));
}
}  // namespace

// ---------------------------------------------------------------- flights
int Bat_Trk_FreeFlight()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = BatVars(self);
    if (!v.Valid()) return 1000;
    // Arrival is handled before steering, so a new target already counts in this frame. A follower
    // also advances its own node here, although its steering goes by the leader.
    if (Arrived(v))
    {
        v.Set(i_State, kStateFlying);
        v.Set(i_StateCode, 200);
        AimAt(v, NextNode(self, v));
    }
    FlyOn(self, v);
    return 1000;
}

// Flies ao_Route from a high index to a low one. Starting at index 3, successive arrivals aim at
// slots 3, 2 and 1, and the next one ends the flight.
int Bat_Trk_Route()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = BatVars(self);
    if (!v.Valid()) return 1000;
    if (Arrived(v))
    {
        const int32_t index = v.Get(i_RouteIndex);
        v.Set(i_RouteIndex, index - 1);
        // Also stops an index past the end before the array is read.
        if (index - 1 < 0 || index >= kRouteLength)
        {
            LeaveFlock(self, v);
            Bat_fnv_Vanish(self);
            return 1000;
        }
        AimAt(v, AI2C_RefToObject(v.Get(ao_Route, index)));
    }
    FlyOn(self, v);
    return 1000;
}

int Bat_Trk_Swarm()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = BatVars(self);
    if (!v.Valid()) return 1000;
    OBJ_tdst_GameObject* hero = Hero();
    // The squared distance of 400 means 20 units. The test runs only in the frames the scheduler
    // function picks.
    if (AI_EvalFunc_AIOneFrameIn11_C(self) && hero && AI_EvalFunc_OBJDistSqr_C(self, hero) > 400.0f)
    {
        LeaveFlock(self, v);
        Bat_fnv_Vanish(self);
        return 1000;
    }
    Vec velocity = v.Get(v_Velocity);
    // Saved before the bounce, so that a rebound counts as a turn when the bank is worked out.
    v.Set(v_PrevVelocity, velocity);
    velocity = Bounce(self, velocity);
    if (SwarmTarget(self, v, &velocity)) return 1000;
    // Stored ahead of the early return below, so steering carries over to the next frame even when
    // this one applies no movement.
    v.Set(v_Velocity, velocity);
    if (AI_EvalFunc_ACTTestItemFlags_C(self, 1) && !AI_EvalFunc_ACTGetStateBit_C(self)) return 1000;
    // The time factor comes after the clamp, so a slowed bat can fly below the minimum: a range of
    // 4 to 8 with a factor of 0.5 gives 2 to 4.
    velocity = Scale(ClampSpeed(velocity, v.Get(f_SwarmSpeedMin), v.Get(f_SwarmSpeedMax)), v.Get(f_TimeFactor));
    Apply(self, v, velocity);
    BankAndFace(self, v, velocity);
    Bat_fnv_UpdateFlap(self);
    return 1000;
}

// ---------------------------------------------------------------- attack
int Bat_Trk_Approach()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = BatVars(self);
    if (!v.Valid()) return 1000;
    Vec target{};
    Bat_fnv_GetAttackPoint(self, &target);
    // The attack point is computed again on each call, because it depends on where the hero is.
    v.Set(v_Target, target);
    const float d = Length(Sub(target, PosOf(self)));
    if (d < 4.0f)
    {
        v.Set(f_HoverStart, Now());
        v.Set(f_AttackDelay, AI_EvalFunc_MATHRandFloat_C(3.0f, 6.0f));
        v.Set(f_HoverTime, AI_EvalFunc_MATHRandFloat_C(15.0f, 30.0f));
        ChangeTrack(kHoverKey);
        AI_EvalFunc_ACTSetAction_C(self, 11);
        return 1000;
    }
    v.Set(v_PrevVelocity, v.Get(v_Velocity));
    const Vec velocity = Seek(self, target, v.Get(v_Velocity));
    Apply(self, v, velocity);
    BankAndFace(self, v, velocity);
    // Must follow BankAndFace, whose sight and up it replaces, so that between 4 and 5 units out
    // the bat already turns to the hero.
    if (d < 5.0f) TurnTowards(self, PosOf(Hero()), FrameTime() * 10.0f);
    Bat_fnv_UpdateFlap(self);
    return 1000;
}

int Bat_Trk_Hover()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = BatVars(self);
    if (!v.Valid()) return 1000;
    Vec target{};
    Bat_fnv_GetAttackPoint(self, &target);
    v.Set(v_Target, target);
    const Vec at = PosOf(self);
    // The end of the hover time is tested first and so wins over a dive that is due in the same
    // frame.
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_HoverStart), v.Get(f_HoverTime)))
    {
        v.Set(i_State, kStateFlying);
        v.Set(i_StateCode, 200);
        AI_EvalFunc_ACTSetAction_C(self, 2);
        ChangeTrack(kFreeFlightKey);
    }
    else if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_AttackDelayStart), v.Get(f_AttackDelay)) &&
             Length(Sub(target, at)) < 5.0f && HeroState() != 21 && std::fabs(target.z - at.z) < 3.0f)
    {
        // The dive starts from rest with an empty hit list, so neither speed nor hits from an
        // earlier dive carry over.
        Bat_fnv_ClearHitList(self);
        Apply(self, v, Vec{0, 0, 0});
        v.Set(f_DiveSpeed, 0.0f);
        AI_EvalFunc_ACTSetAction_C(self, 12);
        ChangeTrack(kDiveKey);
    }
    else
    {
        // Seek slows the bat near the point, which holds it there while it waits.
        Apply(self, v, Seek(self, target, v.Get(v_Velocity)));
        TurnTowards(self, PosOf(Hero()), FrameTime() * 10.0f);
    }
    return 1000;
}

int Bat_Trk_Dive()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = BatVars(self);
    if (!v.Valid()) return 1000;
    OBJ_tdst_GameObject* hero = Hero();
    const Vec h = PosOf(hero), at = PosOf(self);
    // Read once: action 12 speeds up, 9 strikes while braking, and another action waits for its
    // end. An action set below takes effect on the next call.
    const int32_t action = AI_EvalFunc_ACTGetAction_C(self);
    if (action == 12)
    {
        Dive(self, v, h, 1.0f);
        const float dx = at.x - h.x, dy = at.y - h.y;
        // Strikes when the bat's height is less than 0.5 from a point 0.5 above the hero's
        // position and it is within 3 units horizontally.
        if (std::fabs(at.z - (h.z + 0.5f)) < 0.5f && std::sqrt(dx * dx + dy * dy) < 3.0f)
            AI_EvalFunc_ACTSetAction_C(self, 9);
        else if (AI_EvalFunc_COLReportExists_C(self, 128))
            AI_EvalFunc_ACTSetAction_C(self, AI_EvalFunc_COLGetReportOtherObject_C(self, 128) == hero ? 9 : 13);
    }
    else if (action == 9)
    {
        Dive(self, v, h, -1.0f);
        int32_t hits = 0;
        if (AI_EvalFunc_ACTGetActionItem_C(self) == 1) Bat_fn_CheckForWeaponCollision(self, &hits);
        if (AI_EvalFunc_ACTGetStateBit_C(self)) AI_EvalFunc_ACTSetAction_C(self, 13);
    }
    else if (AI_EvalFunc_ACTGetStateBit_C(self))
    {
        // The attack delay starts afresh, but f_HoverStart is left alone, so the total hover time
        // keeps running across dives.
        v.Set(f_AttackDelayStart, Now());
        v.Set(f_AttackDelay, AI_EvalFunc_MATHRandFloat_C(2.0f, 6.0f));
        Apply(self, v, Vec{0, 0, 0});
        AI_EvalFunc_ACTSetAction_C(self, 11);
        ChangeTrack(kHoverKey);
        return 1000;
    }
    TurnTowards(self, h, FrameTime() * 3.0f);
    return 1000;
}

// ---------------------------------------------------------------- procedures
void Bat_fnv_Seek(OBJ_tdst_GameObject* bat, MATH_tdst_Vector* out, const MATH_tdst_Vector* target,
                  const MATH_tdst_Vector* velocity)
{
    *out = {0, 0, 0};
    // The result is already zeroed, so a failed lookup yields a zero velocity. For the same reason
    // out must not point to the target or the velocity, which are read later.
    auto t = OnBat(bat, "Bat_fnv_Seek");
    if (!t) return;
    Vars& v = t.V();
    const Vec d = Sub(*target, PosOf(bat));
    const float distance = Length(d);
    if (!(distance > 0.0001f)) return;
    const Vec speedUp = Scale(Shortened(d, kMaxStep), FrameTime() * 60.0f * v.Get(f_TimeFactor));
    const Vec seeking = Add(*velocity, speedUp);
    const float steerMax = v.Get(f_SteerSpeedMax);
    const float s = std::min(Length(seeking), steerMax);
    const float brake = v.Get(f_BrakeDistance);
    // Allowed speed falls linearly inside the brake distance: with a maximum of 10, a brake
    // distance of 5 and 2 units to go it is 4. A brake distance of zero or less turns braking off.
    const float arrival = brake > 0.0f ? distance / brake * steerMax : steerMax;
    *out = WithSpeed(seeking, s > arrival ? arrival : std::max(s, v.Get(f_LeaderSpeedMin)));
}

// Unlike Seek, this gives only a change to add to the velocity, and the time factor plays no part.
// It shrinks with the distance once the point is closer than kMaxStep.
void Bat_fnv_Pull(OBJ_tdst_GameObject* bat, MATH_tdst_Vector* out, const MATH_tdst_Vector* point)
{
    *out = {0, 0, 0};
    auto t = OnBat(bat, "Bat_fnv_Pull");
    if (t) *out = Scale(Shortened(Sub(*point, PosOf(bat)), kMaxStep), FrameTime() * 60.0f);
}

void Bat_fnv_UpdateFlap(OBJ_tdst_GameObject* bat)
{
    auto t = OnBat(bat, "Bat_fnv_UpdateFlap");
    if (!t) return;
    Vars& v = t.V();
    const bool kind1 = v.Get(i_Kind) == 1;
    float z = v.Get(v_Velocity).z;
    if (AI_EvalFunc_ACTGetStateBit_C(bat))
    {
        // The faster the fall, the higher the action number. At z -1.5 kind 1 gets action 2 and
        // the other kinds action 3.
        const int32_t action = z < (kind1 ? -4.0f : -3.0f) ? 4 : z < (kind1 ? -2.0f : -1.0f) ? 3 : 2;
        AI_EvalFunc_ACTSetAction_C(bat, action);
    }
    // The action is read again because the block above may just have changed it; only action 2 has
    // its frequency driven.
    if (AI_EvalFunc_ACTGetAction_C(bat) != 2) return;
    z = std::clamp(z, -1.0f, 4.0f);
    // Maps a climb of -1 to 4 onto 0 to 20 above the base: z 1.5 gives 70 for kind 1 and 15
    // otherwise.
    const float target = (z + 1.0f) / 5.0f * 20.0f + (kind1 ? 60.0f : 5.0f);
    const float f = AI_EvalFunc_MATHLerp_C(v.Get(f_FlapFrequency), target, FrameTime() * 10.0f);
    v.Set(f_FlapFrequency, f);
    AI_EvalFunc_ANISetFrequency_C(bat, 0, f);
}

void Bat_fnv_GetAttackPoint(OBJ_tdst_GameObject* bat, MATH_tdst_Vector* out)
{
    *out = {0, 0, 0};
    auto t = OnBat(bat, "Bat_fnv_GetAttackPoint");
    if (!t) return;
    OBJ_tdst_GameObject* hero = Hero();
    const Vec h = PosOf(hero), raise{0, 0, 3.5f};
    const int32_t state = HeroState();
    // In these hero states the point lies 4 units behind his sight and 3.5 up, and the fight
    // manager is not consulted.
    if (state == 7 || state == 8 || state == 9)
    {
        *out = Add(Sub(h, Scale(SightOf(hero), 4.0f)), raise);
        return;
    }
    OBJ_tdst_GameObject* manager = ObjectOfKey(kFightManagerKey);
    MatrixLayout(manager, hero, bat, 63);
    Vec dest{}, pos{};
    Fight_Manager_fnv_GetSlotDest(manager, &dest);
    Fight_Manager_fnv_GetSlotPos(manager, &pos);
    // The midpoint of the slot's two positions is pushed 4 units further from the hero. With him
    // at the origin and the positions at x 4 and 6, the result is (9, 0, 3.5).
    const Vec middle = Scale(Add(dest, pos), 0.5f);
    *out = Add(Add(middle, Scale(Normalised(Sub(middle, h)), 4.0f)), raise);
}

// ---------------------------------------------------------------- shared steps
namespace enemy::bats
{
WOR_tdst_Network* FirstLinkSetOf(OBJ_tdst_GameObject* node)
{
    return enemy::soldier::FirstLinkSet(node);
}

OBJ_tdst_GameObject* NextNode(OBJ_tdst_GameObject* self, const bat::Vars& v)
{
    // The handle is resolved on each call, and a null result is reported; AimAt accepts the null
    // node that follows.
    auto* network = static_cast<WOR_tdst_Network*>(AI_Handle_Get(v.Get(k_LinkSet), AI_tden_HandleKind::Network));
    if (!network)
    {
        Report("Bat", "the bat has no network to fly on", self);
        return nullptr;
    }
    return AI_EvalFunc_NETChooseNextObject_C(self, network, v.Object(o_Node), 1, 0);
}

// Does nothing for a bat without an owner. o_Owner itself is left set, and the manager's answer is
// ignored.
void LeaveFlock(OBJ_tdst_GameObject* self, const bat::Vars& v)
{
    int32_t out = 0;
    if (OBJ_tdst_GameObject* owner = v.Object(o_Owner)) FlockManager_fnv_RemoveBat(owner, &out, self);
}
}  // namespace enemy::bats
