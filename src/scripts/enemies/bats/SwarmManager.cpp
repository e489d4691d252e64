// The swarm manager: its messages, the generation of its bats (records of
// its type-31 modifier), the trigger by the hero, the rhythm of circling
// and attacking with the sword kills, the flocking flight and the flight
// towards the camera, and the killed count kept in a factory record.
//
// Generation never writes past the 15 bats of the arrays, and each new bat
// takes the next free place, so that a point without a ceiling leaves no
// hole among the bats. A bat whose motion would leave it at a position that
// is not a number stays where it is, its velocity dropped.

#include "scripts/enemies/bats/SwarmManagerProcs.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIscatter.h"
#include "scripts/enemies/bats/BatsCommon.h"
#include "scripts/hero/HeroVars.h"

using namespace enemy;
using namespace enemy::bats;
using namespace enemy::swarm;
using enemy::birds::Add;
using enemy::birds::ChangeTrack;
using enemy::birds::Finite;
using enemy::birds::FrameTime;
using enemy::birds::FunctionOfKey;
using enemy::birds::IsZero;
using enemy::birds::Length;
using enemy::birds::Normalised;
using enemy::birds::Now;
using enemy::birds::ObjectOfKey;
using enemy::birds::Scale;
using enemy::birds::Sub;

namespace
{
// Drives a swarm whose bats are not objects but records of the manager's modifier, with positions
// and velocities in two parallel arrays packed from index 0. Messages start, scatter, kill or save
// the swarm. Slot 1 generates the bats, then waits for the hero; the trigger puts the flight track
// in slot 2 and the attack track in slot 3. These run side by side: attack switches between
// circling and attacking through flags and speeds, and flight reads them to steer and move the
// bats. Losing the last bat to the sword, the kill order or the flight ends the run through Gone.
constexpr const char* kModel = "SwarmManager";
constexpr uint32_t kTriggerKey = 0x33000d74u, kGenerateKey = 0x33000d77u, kAttackKey = 0x33000d78u,
                   kFlightKey = 0x33000d89u;
constexpr uint32_t kCameraKey = 0xcc000403u;
constexpr uint32_t kPuffKeys[] = {0x24018e74u, 0x24018e75u, 0x24018e76u};
constexpr int32_t kRiseSound = int32_t(0xf00500edu), kKillSound = int32_t(0xf0030107u),
                  kGoneSound = int32_t(0xf00500eeu);
constexpr int32_t kSoundKind = 2;
/// Tracks: generation, trigger; flight; attack.
constexpr int32_t kMainSlot = 1, kFlightSlot = 2, kAttackSlot = 3;
constexpr int32_t kPerPass = 3;
/// Hurt kind 4, source 1, direction 5, guard-break level 2.
constexpr int32_t kHurtWord = 0x205014;
/// Messages: the save broadcast (id 7, value 3 = 1), the owner's release
/// order with the kill-all word, start and scatter by id or as events.
constexpr int32_t kSaveId = 7, kStartId = 110, kScatterId = 111, kStartEvent = 206, kScatterEvent = 207;
constexpr int32_t kReleaseOrder = 527, kKillAll = 0x32000000;
/// Extra flags the manager must carry; the control flags it and its
/// source objects get.
constexpr int32_t kInitExtraFlags = 256 | 4096 | 32, kStartExtraFlags = 4096 | 32;
constexpr int32_t kManagerControl = 0x10000000, kSourceControl = 0x8000000 | 0x10000000;
constexpr float kKillGap = 0.05f, kSwordHalf = 0.3f, kKillReachSq = 0.49f;
constexpr float kCircleTime = 2.0f, kStartInterval = 2.0f, kIntervalStep = 0.25f, kMinInterval = 1.2f,
                kStunnedInterval = 3.0f, kStrikeWindow = 3.0f, kBackOffDelay = 0.7f;
constexpr float kForceScale = 0.25f, kSteerStep = 0.25f, kArrived = 0.0001f, kRepelSq = 16.0f;
/// Frames a second the steering forces are given for.
constexpr float kFrameRate = 60.0f;

// One preset of the flight: the squared radius within which bats push each other apart, and the
// bounds MoveBat clamps their speed to. Circling uses 9, so bats nearer than 3 units repel;
// attacking uses 0.25, half a unit, which lets them close in.
struct Flight
{
    float separation, speedMin, speedMax;
};
constexpr Flight kCircleFlight{9.0f, 3.0f, 10.0f}, kAttackFlight{0.25f, 2.0f, 10.0f},
    kFleeFlight{1.0f, 3.0f, 10.0f};

const MATH_tdst_Vector kAxisX{1, 0, 0}, kAxisY{0, 1, 0}, kAxisZ{0, 0, 1};

OBJ_tdst_GameObject* Hero()
{
    return ObjectOfKey(kHeroObjectKey);
}

float DistSq(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    const MATH_tdst_Vector d = Sub(a, b);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Limits the length and keeps the direction: (3, 4, 0) capped at 1 becomes (0.6, 0.8, 0). A null
// vector is returned unchanged, without a division.
MATH_tdst_Vector Capped(const MATH_tdst_Vector& v, float length)
{
    const float n = Length(v);
    return n > length ? Scale(v, length / n) : v;
}

OBJ_tdst_GameObject* Source(const Vars& v, int32_t n)
{
    return AI2C_RefToObject(v.Get(ao_Sources, n));
}

void SetFlight(Vars& v, const Flight& f)
{
    v.Set(f_Separation, f.separation);
    v.Set(f_SpeedMin, f.speedMin);
    v.Set(f_SpeedMax, f.speedMax);
}

void SetSlot(int32_t slot, uint32_t key)
{
    if (AI_tdst_Function* f = FunctionOfKey(key)) AI_EvalFunc_AITrackChange_C(slot, f);
}

/// Back to circling: the mode clock restarts with the circling flight.
void Circle(Vars& v)
{
    v.Set(f_ModeTime, Now());
    SetFlight(v, kCircleFlight);
    v.Set(i_SwarmFlags, kCircling);
}

/// The last bat is gone: the gone sound, the manager idle, its flight and
/// attack tracks emptied.
void Gone(OBJ_tdst_GameObject* self, Vars& v)
{
    AI_EvalFunc_SNDPlay_C(self, kSoundKind, kGoneSound);
    // The idle state lets a later start message through. Slot 1 is left alone here, which is why
    // KillAll empties it itself.
    v.Set(b_Active, 0);
    v.Set(i_State, kIdle);
    AI_EvalFunc_AITrackClear_C(kFlightSlot);
    AI_EvalFunc_AITrackClear_C(kAttackSlot);
}

/// The death puff: each particle object moves to the point and gets an
/// emission source there.
void Puff(const MATH_tdst_Vector& at)
{
    for (uint32_t key : kPuffKeys)
    {
        OBJ_tdst_GameObject* p = ObjectOfKey(key);
        if (!p) continue;
        AI_EvalFunc_OBJSetPos_C(p, &at);
        AI_EvalFunc_SFXParticleAddSource_C(p, &at, &kAxisX, &kAxisY, &kAxisZ, nullptr);
    }
}

/// Every bat killed with its puff, then the gone sound; the manager idle
/// with its three tracks emptied.
void KillAll(OBJ_tdst_GameObject* self, Vars& v)
{
    int32_t out = 0;
    // Index 0 is removed until none is left, since each removal moves the rest down. The puff
    // comes first, while the position still belongs to the dying bat.
    while (v.Get(i_BatCount) > 0)
    {
        Puff(v.Get(av_Positions, 0));
        SwarmManager_fnv_RemoveBat(self, &out, 0, 1);
    }
    AI_EvalFunc_AITrackClear_C(kMainSlot);
    Gone(self, v);
}

bool HasInitialMatrix(OBJ_tdst_GameObject* self)
{
    return AI_EvalFunc_OBJTestIdentityFlags_C(self, int32_t(OBJ_C_IdentityFlag_HasInitialPos)) != 0;
}

/// Answers false when the start stops the reading of messages for this pass.
bool Start(OBJ_tdst_GameObject* self, Vars& v)
{
    if (v.Get(i_State) == kRunning)
    {
        Report(kModel, "a start message while the swarm runs", self);
        Report(kModel, "the swarm is started once until it is gone", self);
    }
    // The trigger distance, and generation when the manager is its own centre, are measured from
    // the initial position, as the flight carries the manager along with its first bat.
    if (!HasInitialMatrix(self))
    {
        Report(kModel, "the manager keeps no initial matrix: the swarm does not start", self);
        return false;
    }
    if (!AI_EvalFunc_OBJTestExtraFlags_C(self, kStartExtraFlags))
        Report(kModel, "the manager lacks extra flag 4096 or 32", self);
    const int32_t left = v.Get(i_Total) - v.Get(i_Killed);
    // A swarm of fewer than four would be sent fleeing by the attack track, so it is not started
    // at all. With a total of 20 and 17 killed, 3 are left and nothing happens.
    if (left < 4) return false;
    if (v.Get(i_State) == kRunning) return true;
    // A fleeing swarm has lost its attack track, so a start during the flight puts it back.
    if (v.Get(i_State) == kFleeing) SetSlot(kAttackSlot, kAttackKey);
    v.Set(i_State, kRunning);
    // The kills of earlier runs come off the total. With 20 in all, 8 killed and 10 allowed at
    // once, count is min(12, 10, 15) = 10.
    const int32_t count = std::min({left, v.Get(i_MaxAtOnce), kMaxBats});
    v.Set(i_ToGenerate, count);
    AI_EvalFunc_MDF31SetCount_C(self, count);
    SwarmManager_fnv_EnableSourceObjects(self, 1);
    SetSlot(kMainSlot, kGenerateKey);
    return true;
}

void Scatter(Vars& v)
{
    if (v.Get(i_State) != kRunning) return;
    v.Set(i_State, kFleeing);
    // The flight track stays in its slot, reads kFleeing on its next pass and steers for the
    // camera; generation or trigger and the attack stop.
    SetFlight(v, kFleeFlight);
    AI_EvalFunc_AITrackClear_C(kMainSlot);
    AI_EvalFunc_AITrackClear_C(kAttackSlot);
}

/// Generates count bats at most, each at a point from the centre; answers
/// the count accounted for (points without a ceiling included).
int32_t Generate(OBJ_tdst_GameObject* manager, int32_t maximum, bool ceiling)
{
    Vars v(AI_InstanceOfObject(manager));
    OBJ_tdst_GameObject* centreObject = v.Object(o_Centre);
    MATH_tdst_Vector centre{0, 0, 0};
    // The manager's own position follows the first bat during flight, so as its own centre it
    // counts with its initial position.
    if (centreObject == manager)
        AI_EvalFunc_OBJGetInitPos_C(manager, &centre);
    else
        centre = PosOf(centreObject);
    const float radius = AI_EvalFunc_COLGetBVRadius_C(centreObject);
    const int32_t count = std::max(std::min(maximum, v.Get(i_ToGenerate) - v.Get(i_Generated)), 0);
    for (int32_t k = 0; k < count; ++k)
    {
        MATH_tdst_Vector point = Add(centre, ceiling ? RandomOffset(0.3f, radius) : RandomOffset(0.1f, 1.0f));
        if (ceiling && !UnderCeiling(manager, &point)) continue;
        // The current count, not k, gives the place: with 3 bats present and the first of three
        // points refused, the other two become bats 3 and 4.
        const int32_t i = v.Get(i_BatCount);
        if (i >= kMaxBats) break;
        SwarmManager_fnv_SetUpBat(manager, i, &point);
        // SwarmManager_fnv_SetUpBat raises the count only when it accepted the bat, so an
        // unchanged count means there is no bat to give a position to.
        if (v.Get(i_BatCount) == i) continue;
        v.Set(av_Positions, i, point);
        v.Set(av_Velocities, i, MATH_tdst_Vector{0, 0, 0});
    }
    return count;
}

/// The hero's behaviour states in which he is slow to answer: one strike
/// sends the swarm back, and his hurts come 3 s apart.
bool HeroBusy(int32_t state)
{
    return state == 7 || state == 8 || state == 9 || state == 15;
}

/// The sword kill of a pass: at most one bat, 0.05 s after the last kill.
/// Answers true when no bat is left (the swarm is gone).
bool SwordKills(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* sword)
{
    const MATH_tdst_Vector at = PosOf(sword);
    MATH_tdst_Vector up{0, 0, 1};
    AI_EvalFunc_OBJGetUp_C(sword, &up);
    // The blade is taken as two points, 0.3 above and 0.3 below the sword's position along its up
    // axis. A bat within 0.7 of either is hit, as 0.7 squared is 0.49.
    const MATH_tdst_Vector tip = Add(at, Scale(up, kSwordHalf)), base = Sub(at, Scale(up, kSwordHalf));
    bool killed = false;
    for (int32_t i = 0; i < v.Get(i_BatCount); ++i)
    {
        const MATH_tdst_Vector bat = v.Get(av_Positions, i);
        if (!killed && AI_EvalFunc_TIMEElapsed_C(v.Get(f_KillTime), kKillGap) &&
            (DistSq(bat, tip) < kKillReachSq || DistSq(bat, base) < kKillReachSq))
        {
            Puff(bat);
            AI_EvalFunc_SNDPlay_C(self, kSoundKind, kKillSound);
            int32_t out = 0;
            SwarmManager_fnv_RemoveBat(self, &out, i, 1);
            v.Set(f_KillTime, Now());
            killed = true;
        }
        // Tested inside the loop, because Gone empties the attack track and the caller must not go
        // on with an empty swarm.
        if (v.Get(i_BatCount) == 0)
        {
            Gone(self, v);
            return true;
        }
    }
    return false;
}

void HurtHero(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* hero, const Vars& v)
{
    AI_tdst_Message m{};
    m.l_Id = msg::kHurt;
    m.ul_Sender = AI_ObjectToValue(self);
    m.f_Float1 = float(v.Get(i_BatCount));
    m.l_Int1 = kHurtWord;
    AI_EvalFunc_MSGSend_C(hero, &m);
}

void Attack(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* sword)
{
    const MATH_tdst_Vector target = Add(PosOf(hero), kAxisZ);
    bool near = false;
    for (int32_t i = 0; i < v.Get(i_BatCount); ++i) near |= DistSq(v.Get(av_Positions, i), target) < 1.0f;
    // While no bat is within 1 unit of the point above the hero, the clock is held at its start,
    // so the first hurt comes 2 s after one gets there. Later ones follow after 1.75, 1.5, 1.25
    // and then 1.2 s.
    if (!near)
    {
        v.Set(f_HitInterval, kStartInterval);
        v.Set(f_HitTime, Now());
    }
    const hero::Vars h(AI_InstanceOfObject(hero));
    const int32_t state = h.Valid() ? h.Get(hero::mi_BhvState) : 0;
    // In state 1 the hurt is put off, not dropped: the clock is not restarted, so while a bat
    // stays near it goes out on the first pass after that state.
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_HitTime), v.Get(f_HitInterval)) && state != 1)
    {
        v.Set(f_HitTime, Now());
        v.Set(f_HitInterval,
              HeroBusy(state) ? kStunnedInterval : std::max(v.Get(f_HitInterval) - kIntervalStep, kMinInterval));
        HurtHero(self, hero, v);
    }
    const int32_t limit = HeroBusy(state) ? 1 : 2;
    const bool strikes = SwordStrikes(sword);
    // The latch makes a strike count once, though its zone may stay on for several passes; it
    // opens again when the zone goes off.
    if (!v.Get(b_StrikeLatch) && strikes && v.Get(i_StrikeCount) < limit)
    {
        v.Set(b_StrikeLatch, 1);
        v.Set(i_StrikeCount, v.Get(i_StrikeCount) + 1);
        v.Set(f_StrikeTime, Now());
    }
    else if (v.Get(b_StrikeLatch) && !strikes)
        v.Set(b_StrikeLatch, 0);
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_StrikeTime), kStrikeWindow)) v.Set(i_StrikeCount, 0);
    // The swarm pulls back 0.7 s after the strike that reached the limit. Sword kills go on during
    // that time and stop with the circling, as the attack track asks for kAttacking before it
    // tests the blade.
    if (v.Get(i_StrikeCount) >= limit && AI_EvalFunc_TIMEElapsed_C(v.Get(f_StrikeTime), kBackOffDelay)) Circle(v);
}

/// True when the point lies behind the camera of view 0 (its depth below 0;
/// the projection marks a point behind a perspective camera with its own
/// value). In a world without views, or without a display, nothing is behind.
bool BehindCamera(const MATH_tdst_Vector& point)
{
    const WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (!world || !world->pst_Views || world->ul_NbViews == 0) return false;
    MATH_tdst_Vector screen{0, 0, 0};
    AI_EvalFunc_VIEWPointToScreen_C(0, &point, &screen);
    return screen.z < 0.0f || screen.z == GDI_Cf_BehindCamera;
}

MATH_tdst_Vector SeparationForce(OBJ_tdst_GameObject* self, const Vars& v, int32_t b)
{
    MATH_tdst_Vector s{0, 0, 0};
    SwarmManager_fnv_GetSeparation(self, &s, b, v.Get(f_Separation));
    // The cap keeps a crowd from flinging a bat away: however many neighbours add up, the push is
    // at most 0.25 with the force factor of 1 set by the initialisation.
    return Capped(s, v.Get(f_ForceFactor) * kForceScale);
}

/// The steering of bat b; answers true when the last bat left the view
/// while fleeing (the swarm is gone).
bool SteerBat(OBJ_tdst_GameObject* self, Vars& v, int32_t b, OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& h)
{
    // The forces are meant for one frame at 60 a second, and step rescales them to the real frame:
    // 1 at 60 frames a second, 2 at 30. Without it the swarm would turn more sluggishly at a low
    // frame rate.
    const float step = FrameTime() * kFrameRate;
    MATH_tdst_Vector velocity = Add(v.Get(av_Velocities, b), Scale(SeparationForce(self, v, b), step));
    MATH_tdst_Vector target{0, 0, 0};
    if (v.Get(i_State) == kFleeing)
    {
        OBJ_tdst_GameObject* camera = ObjectOfKey(kCameraKey);
        const MATH_tdst_Vector local{AI_EvalFunc_MATHRandFloat_C(-2.0f, 2.0f), 0.0f,
                                     AI_EvalFunc_MATHRandFloat_C(-2.0f, 2.0f)};
        const MATH_tdst_Vector offset = AI_EvalFunc_MATHLocalToWorldVector_C(camera, &local);
        // A new random offset for each bat and pass spreads the bats about the camera, up to 2
        // units along its local x and z, and the rise lifts the target further as the flight goes
        // on.
        target = Add(Add(PosOf(camera), offset), v.Get(v_RiseOffset));
    }
    else
    {
        const MATH_tdst_Vector at = v.Get(av_Positions, b);
        // While circling, a bat less than 4 units from the hero is pushed outwards, against the
        // pull of the target set below; the two together hold the swarm around him instead of on
        // him.
        if ((v.Get(i_SwarmFlags) & kCircling) && DistSq(at, h) < kRepelSq)
            velocity = Add(velocity, Scale(Capped(Sub(at, h), v.Get(f_ForceFactor) * kForceScale), step));
        // Aims at where the hero will be in half a second, 1 unit up: at a speed of 4 along x the
        // target leads him by 2.
        target = Add(Add(h, Scale(AI_EvalFunc_DYNGetSpeed_C(hero), 0.5f)), kAxisZ);
    }
    MATH_tdst_Vector steered{0, 0, 0};
    SwarmManager_fnv_Steer(self, &steered, &target, &velocity, b);
    v.Set(av_Velocities, b, steered);
    // Tested with the position before this pass's move, as MoveBat runs afterwards. A bat out of
    // view is removed with killed at 0, so it is not taken off the total and may come back with a
    // later start.
    if (v.Get(i_State) != kFleeing || !BehindCamera(v.Get(av_Positions, b))) return false;
    int32_t out = 0;
    SwarmManager_fnv_RemoveBat(self, &out, b, 0);
    if (v.Get(i_BatCount) > 0) return false;
    Gone(self, v);
    return true;
}

/// Bat j moves along its velocity, bounced off what its probe meets, and
/// its record follows, turned along its horizontal course.
void MoveBat(OBJ_tdst_GameObject* self, Vars& v, int32_t j, OBJ_tdst_GameObject* hero)
{
    MATH_tdst_Vector velocity = v.Get(av_Velocities, j);
    if (IsZero(velocity)) return;
    const MATH_tdst_Vector at = v.Get(av_Positions, j);
    const float speed = std::clamp(Length(velocity), v.Get(f_SpeedMin), v.Get(f_SpeedMax));
    velocity = Scale(Normalised(velocity), speed);
    const float dt = FrameTime();
    // The probe reaches at least half a unit ahead however short the frame is: with a force factor
    // of 1 and a 60th of a second it is about 0.517 long.
    const MATH_tdst_Vector probe = Scale(Normalised(velocity), dt * v.Get(f_ForceFactor) + 0.5f);
    // The ray is cast in the hero's name, so the normal must be read back from the hero too; both
    // calls have to name the same object.
    if (OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCast_C(hero, &at, &probe, -1, 0, 0, 1))
    {
        // The hero only slows a bat to 0.7 of its speed, so it can still reach him; another
        // obstacle throws it off along the surface normal at half speed.
        if (hit == hero)
            velocity = Scale(velocity, 0.7f);
        else
        {
            MATH_tdst_Vector normal{0, 0, 0};
            AI_EvalFunc_COLGetRayHitNormal_C(hero, &normal);
            velocity = Scale(Normalised(normal), speed * 0.5f);
        }
    }
    velocity = Scale(velocity, v.Get(f_SteerFactor));
    const MATH_tdst_Vector moved = Add(at, Scale(velocity, dt));
    if (!Finite(moved) || !Finite(velocity))
    {
        v.Set(av_Velocities, j, MATH_tdst_Vector{0, 0, 0});
        return;
    }
    v.Set(av_Velocities, j, velocity);
    v.Set(av_Positions, j, moved);
    if (velocity.x == 0.0f && velocity.y == 0.0f) return;
    const MATH_tdst_Vector forward = Normalised(MATH_tdst_Vector{velocity.x, velocity.y, 0.0f});
    // The horizontal course turned by a quarter: forward (0, 1, 0) gives side (1, 0, 0), which are
    // the axes SwarmManager_fnv_SetUpBat gives a new record.
    const MATH_tdst_Vector side = Normalised(MATH_tdst_Vector{forward.y, -forward.x, 0.0f});
    AI_EvalFunc_MDF31SetMatrix_C(self, j, &moved, &side, &forward, &kAxisZ);
}
}  // namespace

// ---------------------------------------------------------------- registered functions
int SwarmManager_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = SwarmVars(self);
    if (!v.Valid()) return 1000;
    if (!HasInitialMatrix(self)) Report(kModel, "the manager keeps no initial matrix", self);
    AI_EvalFunc_OBJSetControlFlags_C(self, kManagerControl, 0);
    if (!AI_EvalFunc_OBJTestExtraFlags_C(self, kInitExtraFlags))
        Report(kModel, "the manager lacks extra flag 256, 4096 or 32", self);
    if (v.Get(i_FactoryKey) == -1) Report(kModel, "no factory key: the killed count is not kept", self);
    for (const auto& [value, name] : {std::pair{f_SteerFactor, "f_SteerFactor"}, std::pair{f_SteerSpeedMin, "f_SteerSpeedMin"},
                                      std::pair{f_SteerSpeedMax, "f_SteerSpeedMax"},
                                      std::pair{f_ArrivalDistance, "f_ArrivalDistance"}})
        if (!std::isfinite(v.Get(value)))
            Report(kModel, (std::string(name) + " is not a number: no bat moves by it").c_str(), self);
    v.Set(f_ForceFactor, 1.0f);
    v.Set(i_State, kIdle);
    const float d = v.Get(f_TriggerDistance);
    // Squared here for the trigger's comparison of squared distances: 6 becomes 36. A second run
    // of the initialisation on the same block would square it again.
    v.Set(f_TriggerDistance, d * d);
    SwarmManager_fnv_LoadKilled(self);
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_AISetOrder_C(self, 30);
    // The list has to be filled before SwarmManager_fnv_EnableSourceObjects is called below, since
    // that walks it.
    for (int32_t n = 0; n < kSources; ++n) v.Set(ao_Sources, n, AI_ObjectToValue(AI_EvalFunc_MDF31GetObject_C(self, n)));
    AI_EvalFunc_MDF31SetCount_C(self, 0);
    SwarmManager_fnv_EnableSourceObjects(self, 1);
    return 1000;
}

int SwarmManager_Trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = SwarmVars(self);
    if (!v.Valid()) return 1000;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(self);
        if (!m) break;
        // A message goes to the first branch that fits. The kill-all order is told by its two
        // values whatever its id, and is passed over when there are no bats.
        if (m->l_Id == kSaveId && m->l_Int1 == 1)
            SwarmManager_fnv_SaveKilled(self);
        else if (m->l_Int1 == kReleaseOrder && m->l_Int2 == kKillAll && v.Get(i_BatCount) > 0)
            KillAll(self, v);
        else if (m->l_Id == kStartId || (m->l_Id == msg::kEvent && m->l_Int1 == kStartEvent))
        {
            // A refused start ends the pass; messages still waiting are read on the next one.
            if (!Start(self, v)) break;
        }
        else if (m->l_Id == kScatterId || (m->l_Id == msg::kEvent && m->l_Int1 == kScatterEvent))
            Scatter(v);
    }
    return 1000;
}

int SwarmManager_Trk_Generate()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = SwarmVars(self);
    if (!v.Valid()) return 1000;
    if (v.Get(i_Generated) < v.Get(i_ToGenerate))
    {
        int32_t made = 0;
        if (v.Get(i_Mode) == 0)
            SwarmManager_fnv_GenerateUnderCeiling(self, &made, kPerPass);
        else if (v.Get(i_Mode) == 1)
            SwarmManager_fnv_GenerateFree(self, &made, kPerPass);
        v.Set(i_Generated, v.Get(i_Generated) + made);
        return 1000;
    }
    // The three bat shapes flap out of step.
    const float frames[] = {0.0f, 5.0f, 10.0f};
    for (int32_t n = 1; n <= 3; ++n)
        if (OBJ_tdst_GameObject* o = Source(v, n)) AI_EvalFunc_ANISetFrame_C(o, 0, frames[n - 1], 0);
    ChangeTrack(kTriggerKey);
    return 1000;
}

int SwarmManager_Trk_Trigger()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = SwarmVars(self);
    OBJ_tdst_GameObject* hero = Hero();
    if (!v.Valid() || !hero) return 1000;
    MATH_tdst_Vector home{0, 0, 0};
    AI_EvalFunc_OBJGetInitPos_C(self, &home);
    // In mode 1 the swarm rises without waiting for the hero to come near. Otherwise the negated
    // test keeps it waiting even when the distance is not a number.
    if (!(DistSq(home, PosOf(hero)) < v.Get(f_TriggerDistance)) && v.Get(i_Mode) != 1) return 1000;
    // Consecutive groups of count / 3 + 1 records: source objects 1, 2, then 3.
    const int32_t count = v.Get(i_BatCount), group = count / 3 + 1;
    // 15 bats give groups of 6: records 0 to 5 show object 1, 6 to 11 object 2 and 12 to 14 object
    // 3. With 4 bats the groups hold 2, and object 3 is not used.
    for (int32_t r = 0; r < count; ++r) AI_EvalFunc_MDF31SetObjectIndex_C(self, r, std::min(r / group + 1, 3));
    Circle(v);
    AI_EvalFunc_SNDPlay_C(self, kSoundKind, kRiseSound);
    v.Set(b_Active, 1);
    AI_EvalFunc_AITrackClear_C(kMainSlot);
    SetSlot(kFlightSlot, kFlightKey);
    SetSlot(kAttackSlot, kAttackKey);
    return 1000;
}

int SwarmManager_Trk_Attack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = SwarmVars(self);
    OBJ_tdst_GameObject* hero = Hero();
    if (!v.Valid() || !hero) return 1000;
    OBJ_tdst_GameObject* sword = HeroSword(hero);
    // The kill comes before the count is tested, so one that leaves 3 bats sets the swarm fleeing
    // in the same pass.
    if ((v.Get(i_SwarmFlags) & kAttacking) && SwordStrikes(sword) && SwordKills(self, v, sword)) return 1000;
    if (v.Get(i_BatCount) < 4)
    {
        v.Set(i_State, kFleeing);
        AI_EvalFunc_AITrackClear_C(kAttackSlot);
        return 1000;
    }
    // The hero model keeps no word saying whether he can be hurt: he always
    // can, and the swarm never backs off for that reason.
    if (!(v.Get(i_SwarmFlags) & kAttacking))
    {
        if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_ModeTime), kCircleTime))
        {
            const float now = Now();
            v.Set(f_ModeTime, now);
            // The hurt clock starts anew with the attack, so the time spent circling does not
            // count towards the first hurt.
            v.Set(f_HitTime, now);
            v.Set(f_HitInterval, kStartInterval);
            SetFlight(v, kAttackFlight);
            v.Set(i_SwarmFlags, kAttacking);
        }
        return 1000;
    }
    Attack(self, v, hero, sword);
    return 1000;
}

int SwarmManager_Trk_Flight()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = SwarmVars(self);
    OBJ_tdst_GameObject* hero = Hero();
    if (!v.Valid() || !hero) return 1000;
    hero::Vars h(AI_InstanceOfObject(hero));
    if (h.Valid()) h.Set(hero::mb_NoObjectTarget, 1);
    const MATH_tdst_Vector heroAt = PosOf(hero);
    MATH_tdst_Vector rise{0, 0, 0};
    if (v.Get(i_State) == kFleeing)
    {
        rise = v.Get(v_RiseOffset);
        rise.z += FrameTime();
    }
    // Written in every state: outside the fleeing state it goes back to null, so a swarm that is
    // started again begins its next flight without the old rise. While fleeing it grows by the
    // frame time, 1 unit a second.
    v.Set(v_RiseOffset, rise);
    for (int32_t n = 0; n < kMaxBats && n < v.Get(i_BatCount); ++n)
    {
        int32_t b = v.Get(i_Cursor);
        // The cursor is kept from pass to pass, and the count may have shrunk since, through kills
        // or bats leaving the view; an index past the end starts over at 0.
        if (b < 0 || b >= v.Get(i_BatCount)) b = 0;
        if (SteerBat(self, v, b, hero, heroAt)) return 1000;
        v.Set(i_Cursor, b + 1 >= v.Get(i_BatCount) ? 0 : b + 1);
    }
    // The moves wait until the steering loop is done, so the separation of the bats is worked out
    // from positions of the same moment.
    for (int32_t j = 0; j < v.Get(i_BatCount); ++j) MoveBat(self, v, j, hero);
    if (v.Get(i_BatCount) > 0)
    {
        const MATH_tdst_Vector first = v.Get(av_Positions, 0);
        // The manager is carried along with bat 0, so code that needs its home must ask for the
        // initial position.
        AI_EvalFunc_OBJSetPos_C(self, &first);
    }
    return 1000;
}

int SwarmManager_Trk_GoneSound()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const Vars v = SwarmVars(self);
    // b_Active is 1 from the trigger until Gone. While it is 0, each pass of this track asks for
    // the sound again.
    if (v.Valid() && v.Get(b_Active) == 0) AI_EvalFunc_SNDPlayForced_C(self, kSoundKind, kGoneSound);
    return 1000;
}

// ---------------------------------------------------------------- procedures
void SwarmManager_fnv_GenerateUnderCeiling(OBJ_tdst_GameObject* manager, int32_t* out, int32_t maximum)
{
    *out = 0;
    auto t = OnSwarm(manager, "SwarmManager_fnv_GenerateUnderCeiling");
    if (t) *out = Generate(manager, maximum, true);
}

void SwarmManager_fnv_GenerateFree(OBJ_tdst_GameObject* manager, int32_t* out, int32_t maximum)
{
    *out = 0;
    auto t = OnSwarm(manager, "SwarmManager_fnv_GenerateFree");
    if (t) *out = Generate(manager, maximum, false);
}

void SwarmManager_fnv_SetUpBat(OBJ_tdst_GameObject* manager, int32_t index, const MATH_tdst_Vector* position)
{
    auto t = OnSwarm(manager, "SwarmManager_fnv_SetUpBat");
    if (!t) return;
    if (!Finite(*position))
    {
        Report(kModel, "a bat position that is not a number is refused", manager);
        return;
    }
    AI_EvalFunc_MDF31SetEnabled_C(manager, index, 1);
    // The record is readied at index, but SwarmManager_fnb_AddBat just raises the count, so index
    // has to be the current count for the two to agree.
    AI_EvalFunc_MDF31SetMatrix_C(manager, index, position, &kAxisX, &kAxisY, &kAxisZ);
    int32_t added = 0;
    SwarmManager_fnb_AddBat(manager, &added);
}

void SwarmManager_fnb_AddBat(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = 0;
    auto t = OnSwarm(manager, "SwarmManager_fnb_AddBat");
    if (!t) return;
    Vars& v = t.V();
    if (v.Get(i_BatCount) >= kMaxBats) return;
    v.Set(i_BatCount, v.Get(i_BatCount) + 1);
    *out = 1;
}

void SwarmManager_fnv_RemoveBat(OBJ_tdst_GameObject* manager, int32_t* out, int32_t index, int32_t killed)
{
    *out = 0;
    auto t = OnSwarm(manager, "SwarmManager_fnv_RemoveBat");
    if (!t) return;
    Vars& v = t.V();
    const int32_t count = std::min(v.Get(i_BatCount), kMaxBats);
    if (index < 0 || index >= count) return;
    // The last record is switched off, not the one at index, because later bats move down one
    // place: removing bat 1 of four turns 2 and 3 into 1 and 2 and frees record 3.
    AI_EvalFunc_MDF31SetEnabled_C(manager, count - 1, 0);
    v.Set(i_BatCount, count - 1);
    v.Set(i_Generated, v.Get(i_Generated) - 1);
    if (killed) v.Set(i_Killed, v.Get(i_Killed) + 1);
    for (int32_t k = index; k + 1 < count; ++k)
    {
        v.Set(av_Positions, k, v.Get(av_Positions, k + 1));
        v.Set(av_Velocities, k, v.Get(av_Velocities, k + 1));
        // The shape travels with its bat. The matrices are not copied, as MoveBat writes them from
        // the positions.
        AI_EvalFunc_MDF31SetObjectIndex_C(manager, k, AI_EvalFunc_MDF31GetObjectIndex_C(manager, k + 1));
    }
}

void SwarmManager_fnv_Steer(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out, const MATH_tdst_Vector* target,
                            const MATH_tdst_Vector* velocity, int32_t index)
{
    *out = {0.0f, 0.0f, 0.0f};
    auto t = OnSwarm(manager, "SwarmManager_fnv_Steer");
    if (!t || index < 0 || index >= kMaxBats) return;
    const Vars& v = t.V();
    const MATH_tdst_Vector d = Sub(*target, v.Get(av_Positions, index));
    const float distance = Length(d);
    // Closer than 0.0001, or at a distance that is not a number, the answer stays null, which
    // makes MoveBat leave the bat in place.
    if (!(distance > kArrived)) return;
    const MATH_tdst_Vector steered =
        Add(*velocity, Scale(Capped(d, kSteerStep), FrameTime() * kFrameRate * v.Get(f_SteerFactor)));
    const float speed = std::max(std::min(Length(steered), v.Get(f_SteerSpeedMax)), 0.0f);
    // The bat brakes near its target, the allowed speed falling in proportion to the distance.
    // With an arrival distance of 2 and a maximum of 10, a bat 1 unit away may fly at 5. The
    // minimum speed is applied only when this limit does not bite.
    const float arrival = distance / v.Get(f_ArrivalDistance) * v.Get(f_SteerSpeedMax);
    const float next = speed > arrival ? arrival : std::max(speed, v.Get(f_SteerSpeedMin));
    *out = Scale(Normalised(steered), next);
}

void SwarmManager_fnv_GetSeparation(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out, int32_t index,
                                    float squaredRadius)
{
    *out = {0.0f, 0.0f, 0.0f};
    auto t = OnSwarm(manager, "SwarmManager_fnv_GetSeparation");
    if (!t) return;
    const Vars& v = t.V();
    const int32_t count = std::min(v.Get(i_BatCount), kMaxBats);
    if (index < 0 || index >= count) return;
    const MATH_tdst_Vector at = v.Get(av_Positions, index);
    for (int32_t i = 0; i < count; ++i)
    {
        if (i == index) continue;
        const MATH_tdst_Vector d = Sub(at, v.Get(av_Positions, i));
        if (d.x * d.x + d.y * d.y + d.z * d.z < squaredRadius) *out = Add(*out, d);
    }
}

void SwarmManager_fnv_EnableSourceObjects(OBJ_tdst_GameObject* manager, int32_t on)
{
    auto t = OnSwarm(manager, "SwarmManager_fnv_EnableSourceObjects");
    if (!t) return;
    for (int32_t n = 0; n < kSources; ++n)
    {
        OBJ_tdst_GameObject* o = Source(t.V(), n);
        if (!o) continue;
        AI_EvalFunc_OBJSetAIDisabled_C(o, on ? 0 : 1);
        AI_EvalFunc_OBJSetInactive_C(o, on ? 0 : 1);
        AI_EvalFunc_OBJSetControlFlags_C(o, on ? kSourceControl : 0, on ? 0 : kSourceControl);
    }
}

void SwarmManager_fnv_LoadKilled(OBJ_tdst_GameObject* manager)
{
    auto t = OnSwarm(manager, "SwarmManager_fnv_LoadKilled");
    if (!t) return;
    Vars& v = t.V();
    const int32_t key = v.Get(i_FactoryKey);
    // The order matters, as the flags tested are those of the record just loaded. Without a key, a
    // record or an integer in it, i_Killed keeps the value it had.
    if (key == -1 || !AI_EvalFunc_FACTLoadKey_C(key) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return;
    v.Set(i_Killed, AI_EvalFunc_FACTGetInteger_C());
}

void SwarmManager_fnv_SaveKilled(OBJ_tdst_GameObject* manager)
{
    auto t = OnSwarm(manager, "SwarmManager_fnv_SaveKilled");
    if (!t) return;
    const int32_t key = t.V().Get(i_FactoryKey);
    if (key == -1) return;
    // The key is set up first because the next call names none: the integer goes to the record
    // made current here.
    AI_EvalFunc_FACTInitKey_C(key);
    AI_EvalFunc_FACTSetInteger_C(t.V().Get(i_Killed));
}
