// The projectile model: set-up, the launch messages, the launch, the flight
// with its actor and surface tests, the impact tracks and the pool services.
//
// Three faults are mended. The visibility track keeps the projectile shown
// and touchable during its flight as well as its launch. An arc whose
// forward distance is 0 flies straight at once (its progress would divide
// by 0), and a launch whose values are not finite (or an arc's speed not
// above 0) is reported and never launched (its positions would be NaN).

#include "scripts/enemies/birds/ProjectileProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFanim.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/enemies/birds/ProjectileVars.h"

using namespace enemy;
using namespace enemy::birds;
using namespace enemy::projectile;

namespace
{
// Takes a projectile from launch to impact by changing the function in track slot 2. The messages
// track stores the launch values in the object's variables and starts the launch track, which sets
// motion, aim and effects, then hands over to the flight. The flight runs until an actor, a
// surface or the range limit ends it, and the stuck or shatter track plays the impact before the
// destroy track takes over. What one track leaves for the next lives in those variables, which
// Projectile_fnv_Recycle partly resets for another launch.
constexpr uint32_t kDetachKey = 0x32000f92u, kLaunchKey = 0x32000f93u, kMessagesKey = 0x32000f94u,
                   kFlightKey = 0x32000f95u, kStuckKey = 0x32000f96u, kShatterKey = 0x32000f97u,
                   kDestroyKey = 0x32001fb7u, kDefaultParticlesKey = 0x3300014fu;
// The type decides who moves the object: a straight shot gets a speed, a jump is left to
// DYNJumpTo, and an arc is placed on its curve by ArcStep.
constexpr int32_t kTypeStraight = 0, kTypeJump = 1, kTypeArc = 2;
// kMaxTouched both sizes the buffer in TouchActors and caps the count read from it, so the two
// cannot drift apart.
constexpr int32_t kMaxTouched = 20, kAllZones = 0xffff, kTrailBit = 0x40000;
/// Hurt kind 4, source 1, attack type 0, direction 5, attacker bits 15 and
/// 17-19, guard-break level 2.
constexpr int32_t kHurtWord = 0x2ed014;
constexpr float kMinArcDistance = 10.0f, kLifeAfterImpact = 15.0f;

// Current and On both pass this one check, so the tracks and the procedures share its result.
LayoutCheck g_Check{"Projectile", kVarTable, kBufferSize};

/// The running projectile's variables (invalid when the instance is none).
Vars Current()
{
    // A null instance gives variables whose Valid() is false. The tracks that call this test it
    // first and return 1000 without changing anything.
    if (!HoldsLayout(AI_gpst_CurrentGameObject, kProjectileModelKey, g_Check)) return Vars(nullptr);
    return Vars(AI_gpst_CurrentInstance);
}

using Scope = Target<Vars>;
Scope On(OBJ_tdst_GameObject* p, const char* procedure)
{
    // The scope is built directly in the caller's variable, and the register switch lasts as long
    // as that variable. Keep the result in a named local; a temporary would end the switch at
    // once.
    return Scope(p, kProjectileModelKey, g_Check, procedure);
}

MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector p{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

void Zones(OBJ_tdst_GameObject* self, bool on)
{
    // On and off pass the same two masks in opposite places, so all the zones change together.
    AI_EvalFunc_COLChangeActiveZones_C(self, on ? kAllZones : 0, on ? 0 : kAllZones);
}

void TrailModifiers(OBJ_tdst_GameObject* self, const Vars& v, bool on)
{
    // The b_Trail test is made here, so callers can ask for on or off without knowing whether this
    // projectile has the modifier.
    if (v.Get(b_Trail)) AI_EvalFunc_MDF9Enable_C(self, 0, on ? 1 : 0);
}

// ---------------------------------------------------------------- messages
void ArcLaunch(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m)
{
    const MATH_tdst_Vector target{m.af_Vector2[0], m.af_Vector2[1], m.af_Vector2[2]};
    // A speed of 0 in the message means the projectile's own f_Speed. The speed chosen is stored
    // again below, so it becomes the default for a later arc launch of the same object.
    const float speed = m.af_Vector1[1] != 0.0f ? m.af_Vector1[1] : v.Get(f_Speed);
    // Written as !(speed > 0) so that NaN is refused along with 0 and negative speeds. Nothing has
    // been stored yet, so a refused message leaves the variables and slot 2 as they were.
    if (!Finite(target) || !(speed > 0.0f) || !std::isfinite(speed) || !std::isfinite(m.f_Float1) ||
        !std::isfinite(m.f_Float2))
    {
        Report("Projectile_Trk_Messages",
               "an arc launch without a finite target, height and gravity and a speed above 0 is refused", self);
        return;
    }
    OBJ_tdst_GameObject* sender = AI2C_RefToObject(m.ul_Sender);
    v.Set(f_ArcHeight, m.f_Float2);
    v.Set(f_Gravity, m.f_Float1);
    v.Set(i_LaunchType, kTypeArc);
    v.Set(o_Thrower, m.ul_Sender);
    // For a sender of any other model b_FromActor becomes 0, and Projectile_Trk_Destroy then does
    // not remove the object.
    const bool actor = HasModel(sender, ModelOfKey(kVeshManModelKey)) || HasModel(sender, ModelOfKey(kCompanionModelKey));
    v.Set(b_FromActor, actor ? 1 : 0);
    // Bit 0x1 makes Aim skip the random spread; bit 0x2 makes TouchActors shatter on contact
    // without sending a hurt message.
    v.Set(i_LaunchFlags, m.l_Int2);
    // A target nearer than 10 is pushed out to 10 along the same direction.
    const MATH_tdst_Vector at = Pos(self), d = Sub(target, at);
    float distance = Length(d);
    MATH_tdst_Vector point = target;
    if (distance < kMinArcDistance)
    {
        // At distance 0 there is no direction to keep, so world -y is used and the division by 0
        // is avoided.
        const MATH_tdst_Vector dir = distance > 0.0f ? Scale(d, 1.0f / distance) : MATH_tdst_Vector{0, -1, 0};
        point = Add(at, Scale(dir, kMinArcDistance));
        distance = kMinArcDistance;
    }
    v.Set(v_TargetPoint, point);
    v.Set(f_Distance, distance);
    // Height 0 asks for one that grows with the root of the distance: 25 away gives 5 * 0.2 = 1,
    // and 100 away gives 2.
    if (v.Get(f_ArcHeight) == 0.0f) v.Set(f_ArcHeight, std::sqrt(distance) * 0.2f);
    if (m.af_Vector1[0] != 0.0f) v.Set(f_MaxRange, m.af_Vector1[0]);
    v.Set(f_Speed, speed);
    PutInSlot2(kLaunchKey);
}

void EventMessage(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m)
{
    // The event code picks the launch type, and each case reads the message's fields in its own
    // way. A refused launch returns before any variable is set.
    switch (m.l_Int1)
    {
    case 500:
        if (!Finite(MATH_tdst_Vector{m.af_Vector1[0], m.af_Vector1[1], m.af_Vector1[2]}))
        {
            Report("Projectile_Trk_Messages", "a straight launch without a finite speed, gravity and fall is refused",
                   self);
            return;
        }
        v.Set(f_LaunchSpeed, m.af_Vector1[0]);
        v.Set(f_Gravity, m.af_Vector1[1]);
        v.Set(f_FallDistance, m.af_Vector1[2]);
        v.Set(i_LaunchType, kTypeStraight);
        break;
    case 501:
    {
        const MATH_tdst_Vector target{m.af_Vector2[0], m.af_Vector2[1], m.af_Vector2[2]};
        if (!Finite(target) || !std::isfinite(m.f_Float1) || !std::isfinite(m.f_Float2))
        {
            Report("Projectile_Trk_Messages", "a jump launch without a finite target, gravity and height is refused",
                   self);
            return;
        }
        v.Set(f_Gravity, m.f_Float1);
        v.Set(f_ArcHeight, m.f_Float2);
        v.Set(v_TargetPoint, target);
        v.Set(i_LaunchType, kTypeJump);
        break;
    }
    // ArcLaunch stores its own thrower and actor flag and fills slot 2 itself. Falling through to
    // the shared ending would force b_FromActor to 1 for every sender.
    case 502: ArcLaunch(self, v, m); return;
    default: return;
    }
    v.Set(o_Thrower, m.ul_Sender);
    v.Set(b_FromActor, 1);
    PutInSlot2(kLaunchKey);
}

/// The event-6 procedure's result when it is not 1000, else 1000.
int StateMessage(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m)
{
    if (m.l_Int1 == 5)
    {
        AI_tdst_Function* detach = FunctionOfKey(kDetachKey);
        // The registration made by Projectile_Start is withdrawn before the detach is run
        // directly, so event 6 does not call it again later.
        AI_EvalFunc_AIUnregisterEvent_C(self, self, 6, detach);
        return Projectile_Detach();
    }
    if (m.l_Int1 == 7)
    {
        // State 7 ends the projectile quietly: it goes straight to the destroy track, without the
        // sparks and sounds of the impact tracks.
        Projectile_fnv_ShowMesh(self, 0);
        Projectile_fnv_SetTrails(self, 0);
        TrailModifiers(self, v, false);
        v.Set(f_ImpactTime, Now());
        PutInSlot2(kDestroyKey);
    }
    return 1000;
}

// ---------------------------------------------------------------- launch
void LaunchMotion(OBJ_tdst_GameObject* self, Vars& v)
{
    AI_EvalFunc_DYNChangeFlags_C(self, 0x20004, 0);
    const int32_t type = v.Get(i_LaunchType);
    // Gravity stays zero for a straight shot until the flight passes f_FallDistance, and for an
    // arc because ArcStep sets the positions itself. A jump has its gravity from the start.
    MATH_tdst_Vector gravity{0, 0, 0};
    if (type == kTypeStraight)
    {
        // Local -y is forward, as in ArcStep. A launch speed of 30 gives (0, -30, 0), which the
        // object's orientation then turns into world axes.
        MATH_tdst_Vector local{0, -v.Get(f_LaunchSpeed), 0};
        const MATH_tdst_Vector speed = AI_EvalFunc_MATHLocalToWorldVector_C(self, &local);
        AI_EvalFunc_DYNSetSpeed_C(self, &speed);
    }
    else if (type != kTypeArc)
        gravity.z = -v.Get(f_Gravity);
    AI_EvalFunc_DYNSetGravity_C(self, &gravity);
    AI_EvalFunc_OBJDetachFromFather_C(self);
    AI_EvalFunc_DYNSetForcesParam_C(self, 0.0f);
    AI_EvalFunc_COLChangeFilterMask_C(self, 0xc60, 0);
    TrailModifiers(self, v, true);
}

void Aim(OBJ_tdst_GameObject* self, Vars& v)
{
    const MATH_tdst_Vector start = Pos(self);
    v.Set(v_Start, start);
    // Starting the previous position at the launch point keeps the first flight step from counting
    // the distance from wherever the object was before.
    v.Set(v_PrevPosition, start);
    // A target object outranks the stored point. Its position is read once, here at launch, so the
    // flight does not follow a target that moves away.
    if (OBJ_tdst_GameObject* target = v.Object(o_TargetObject))
        v.Set(v_TargetPoint, Add(Pos(target), v.Get(v_TargetOffset)));
    // Each axis draws its own offset: with bounds of -5 and 5 the point can shift by up to 5 on x,
    // y and z separately.
    if (!(v.Get(i_LaunchFlags) & 0x1))
    {
        MATH_tdst_Vector p = v.Get(v_TargetPoint);
        const float lo = v.Get(f_SpreadMin), hi = v.Get(f_SpreadMax);
        p.x += AI_EvalFunc_MATHRandFloat_C(lo, hi);
        p.y += AI_EvalFunc_MATHRandFloat_C(lo, hi);
        p.z += AI_EvalFunc_MATHRandFloat_C(lo, hi);
        v.Set(v_TargetPoint, p);
    }
    const MATH_tdst_Vector target = v.Get(v_TargetPoint);
    if (v.Get(i_LaunchType) == kTypeJump)
    {
        // Height -1 asks for a twentieth of the distance: a start and target 100 apart give 5.
        if (v.Get(f_ArcHeight) == -1.0f) v.Set(f_ArcHeight, Length(Sub(start, target)) / 20.0f);
        AI_EvalFunc_DYNJumpTo_C(self, &target, v.Get(f_ArcHeight));
    }
    else if (v.Get(i_LaunchType) == kTypeArc)
    {
        MATH_tdst_Vector d = Sub(target, start);
        // This replaces the length ArcLaunch stored. Only the local y part counts, and since
        // forward is -y, a target 30 straight ahead gives -30; ArcStep takes the absolute value.
        v.Set(f_Distance, AI_EvalFunc_MATHWorldToLocalVector_C(self, &d).y);
        // The control point lies 65% of the way to the target, raised by the height. The curve
        // bends towards it without reaching it: with start and target level, a height of 2 peaks
        // at 1, halfway through.
        MATH_tdst_Vector control = Add(start, Scale(d, 0.65f));
        control.z += v.Get(f_ArcHeight);
        v.Set(v_ControlPoint, control);
        v.Set(f_LaunchTime, Now());
    }
}

void LaunchEffects(OBJ_tdst_GameObject* self, Vars& v)
{
    if (OBJ_tdst_GameObject* p = v.Object(o_LaunchParticles))
    {
        const MATH_tdst_Vector o{0, 0, 0}, i{1, 0, 0}, j{0, 1, 0}, k{0, 0, 1};
        AI_EvalFunc_SFXParticleAddSource_C(p, &o, &i, &j, &k, self);
    }
    // A bone number of 0 means an unused entry. The bones in use are made unique before
    // Projectile_fnv_SetTrails changes their particle flags.
    for (int32_t b = 0; b < 2; ++b)
        if (v.Get(ai_TrailBones, b) != 0)
            AI_EvalFunc_SFXParticleMakeUnique_C(AI_EvalFunc_ANIGetBoneObject_C(self, v.Get(ai_TrailBones, b)));
    Zones(self, true);
    Projectile_fnv_ShowMesh(self, 1);
    Projectile_fnv_SetTrails(self, 1);
    if (v.Get(k_LaunchSound)) AI_EvalFunc_SNDPlay_C(self, v.Get(i_SoundKind), v.Get(k_LaunchSound));
}

// ---------------------------------------------------------------- flight
void Shatter(OBJ_tdst_GameObject* self)
{
    // The zones go off at once so that nothing more is touched; the sparks, sounds and hiding are
    // left to the shatter track.
    Zones(self, false);
    PutInSlot2(kShatterKey);
}

void ArcStep(OBJ_tdst_GameObject* self, Vars& v)
{
    const float distance = std::fabs(v.Get(f_Distance));
    // Progress is the distance covered at f_Speed over the arc's distance: 0.5 after launch at
    // speed 20 over 40 gives t = 0.25. A distance of 0 gives t = 1, which skips the curve.
    const float t = distance > 0.0f ? (Now() - v.Get(f_LaunchTime)) * v.Get(f_Speed) / distance : 1.0f;
    if (t < 1.0f)
    {
        MATH_tdst_Vector p0 = v.Get(v_Start), p1 = v.Get(v_ControlPoint), p2 = v.Get(v_TargetPoint), at{};
        Projectile_fnv_GetArcPoint(self, &at, &p0, &p1, &p2, t);
        AI_EvalFunc_OBJSetPos_C(self, &at);
        const MATH_tdst_Vector prev = v.Get(v_PrevPosition);
        // Two equal points give no direction to face, as at t = 0 where the curve is still at its
        // start, so the orientation is left alone.
        if (!AI2C_VectorsEqual(&at, &prev))
        {
            const MATH_tdst_Vector sight = Normalised(Sub(at, prev)), up{0, -1, 0};
            AI_EvalFunc_OBJSetSightUp_C(self, &sight, &up);
        }
        // The flight track measures its step from this value right after ArcStep, so movement
        // along the curve adds nothing to f_Travelled; only the straight part after it counts
        // towards the range.
        v.Set(v_PrevPosition, at);
        return;
    }
    // Past the curve's end the projectile keeps its last facing and moves on along local -y: a
    // frame time of 0.02 at speed 20 moves it 0.4.
    MATH_tdst_Vector move{0, -FrameTime() * v.Get(f_Speed), 0};
    AI_EvalFunc_OBJMoveLocal_C(self, &move);
}

/// True when the flight ends on an actor.
bool TouchActors(OBJ_tdst_GameObject* self, Vars& v)
{
    uint32_t words[kMaxTouched] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), kMaxTouched};
    // The answer is capped at the buffer's size, because a larger count would make the loop read
    // past the array.
    const int32_t n = std::min(AI_EvalFunc_COLGetCollidingObjects_C(self, &found, 3, 2, 3, 0, 1), kMaxTouched);
    if (n <= 0) return false;
    // This comes before the filter below, so with this flag any object found ends the flight.
    if (v.Get(i_LaunchFlags) & 0x2) return Shatter(self), true;
    OBJ_tdst_GameObject* thrower = v.Object(o_Thrower);
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* o = AI_ValueToObject(words[i]);
        // The thrower is passed over so that a projectile leaving its hands does not hit it.
        if (!o || o == self || o == thrower) continue;
        const int32_t tag = AI_EvalFunc_COLGetZoneTag_C(o, 2);
        if (tag == 4 || tag == 8) continue;
        AI_tdst_Message hurt{};
        // The sender is the projectile, not whoever threw it; Projectile_fno_GetThrower answers
        // that.
        hurt.ul_Sender = AI_ObjectToValue(self);
        hurt.f_Float1 = v.Get(f_Damage);
        hurt.l_Int1 = kHurtWord;
        const MATH_tdst_Vector at = Pos(o);
        hurt.af_Vector1[0] = at.x, hurt.af_Vector1[1] = at.y, hurt.af_Vector1[2] = at.z;
        hurt.l_Id = msg::kHurt;
        AI_EvalFunc_MSGSend_C(o, &hurt);
        Shatter(self);
        // The first object accepted ends the search, so one flight hurts at most one object.
        return true;
    }
    return false;
}

/// True when a surface other than the thrower ends the flight.
bool TouchSurface(OBJ_tdst_GameObject* self, Vars& v)
{
    // Report 64 is preferred to 128, and the chosen mask is used for both the object and the
    // normal so that they describe the same contact.
    const int32_t mask = AI_EvalFunc_COLReportExists_C(self, 64) ? 64 : AI_EvalFunc_COLReportExists_C(self, 128) ? 128 : 0;
    if (!mask) return false;
    OBJ_tdst_GameObject* other = AI_EvalFunc_COLGetReportOtherObject_C(self, mask);
    if (other && other == v.Object(o_Thrower)) return false;
    MATH_tdst_Vector normal{0, 0, 0};
    AI_EvalFunc_COLGetReportNormal_C(self, mask, &normal);
    if (other) AI_EvalFunc_OBJCopyWorld_C(self, other);
    // A contact without a normal does not end the flight; the next frame tests again.
    if (IsZero(normal)) return false;
    Zones(self, false);
    PutInSlot2(v.Get(b_ShatterOnHit) ? kShatterKey : kStuckKey);
    return true;
}

void FollowSpeed(OBJ_tdst_GameObject* self, const Vars& v)
{
    if (v.Get(i_LaunchType) == kTypeArc) return;
    const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(self);
    // While the projectile rises, its facing is kept; it turns along its speed once it is level or
    // falling. A zero speed has no direction to turn to.
    if (v.Get(v_PrevPosition).z < Pos(self).z || IsZero(speed)) return;
    const MATH_tdst_Vector sight = Normalised(speed), up{0, 0, 1};
    AI_EvalFunc_OBJSetSightUp_C(self, &sight, &up);
}

// ---------------------------------------------------------------- impact
void ImpactSparks(OBJ_tdst_GameObject* self, const Vars& v)
{
    // The projectile's own particles come first, then the default ones; when neither is found the
    // impact simply has no sparks.
    OBJ_tdst_GameObject* particles = v.Object(o_ImpactParticles);
    if (!particles) particles = ObjectOfKey(kDefaultParticlesKey);
    if (!particles) return;
    const MATH_tdst_Vector at = AI_EvalFunc_COLGetZoneCenter_C(self, 0);
    MATH_tdst_Vector side{}, sight{}, up{};
    AI_EvalFunc_OBJGetSide_C(self, &side);
    AI_EvalFunc_OBJGetSight_C(self, &sight);
    AI_EvalFunc_OBJGetUp_C(self, &up);
    // The sight axis is reversed so that the source faces back from where the projectile points.
    sight = Scale(sight, -1.0f);
    AI_EvalFunc_SFXParticleAddSource_C(particles, &at, &side, &sight, &up, nullptr);
}

void ImpactSounds(OBJ_tdst_GameObject* self, const Vars& v)
{
    if (v.Get(k_ImpactSound)) AI_EvalFunc_SNDPlay_C(self, 2, v.Get(k_ImpactSound));
    if (v.Get(k_ImpactSound2)) AI_EvalFunc_SNDPlay_C(self, v.Get(i_SoundKind), v.Get(k_ImpactSound2));
}
}  // namespace

// ---------------------------------------------------------------- registered functions
int Projectile_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_DYNSetActiveFlag_C(self);
    AI_EvalFunc_AISetOrder_C(self, 128);
    AI_EvalFunc_COLSetZoneTag_C(self, 3, 16);
    if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(self, 1))
    {
        AI_EvalFunc_OBJSetControlFlags_C(bone, 0, 0x18000000);
        AI_EvalFunc_OBJSetControlFlags_C(self, 0, 0x18000000);
    }
    TrailModifiers(self, v, false);
    return 1000;
}

int Projectile_Start()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    // Messages run in slot 0 and the launch, flight and impact in slot 2, so messages are still
    // read while the projectile flies.
    if (AI_tdst_Function* messages = FunctionOfKey(kMessagesKey)) AI_EvalFunc_AITrackChange_C(0, messages);
    AI_EvalFunc_AIRegisterEvent_C(self, self, 6, FunctionOfKey(kDetachKey));
    return 1000;
}

int Projectile_Detach()
{
    AI_EvalFunc_OBJDetachFromFather_C(AI_gpst_CurrentGameObject);
    return 1000;
}

int Projectile_Trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // The message is copied, so the handlers do not depend on the queue's storage while they
        // work.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == msg::kStart)
        {
            // A missing target is reported but the launch goes on, with the v_TargetPoint and
            // launch type already stored.
            if (!m.ul_Object2) Report("Projectile_Trk_Messages", "a target message without a target", self);
            v.Set(o_TargetObject, m.ul_Object2);
            PutInSlot2(kLaunchKey);
        }
        else if (m.l_Id == msg::kEvent)
            EventMessage(self, v, m);
        else if (m.l_Id == msg::kState)
        {
            const int r = StateMessage(self, v, m);
            // 1000 means carry on. Any other result leaves the track at once, with the remaining
            // messages still queued.
            if (r != 1000) return r;
        }
    }
    return 1000;
}

int Projectile_Trk_Launch()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    // The order matters: LaunchMotion sets the gravity and frees the object from its father before
    // Aim records the start position and asks for the jump.
    LaunchMotion(self, v);
    Aim(self, v);
    LaunchEffects(self, v);
    PutInSlot2(kFlightKey);
    return 1000;
}

int Projectile_Trk_Flight()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    if (v.Get(i_LaunchType) == kTypeArc) ArcStep(self, v);
    v.Set(f_Travelled, v.Get(f_Travelled) + Length(Sub(Pos(self), v.Get(v_PrevPosition))));
    if (TouchActors(self, v)) return 1000;
    // Until this distance the zero gravity set at launch keeps the shot on a straight line; beyond
    // it the shot begins to drop.
    if (v.Get(i_LaunchType) == kTypeStraight && v.Get(f_Travelled) > v.Get(f_FallDistance))
    {
        const MATH_tdst_Vector gravity{0, 0, -v.Get(f_Gravity)};
        AI_EvalFunc_DYNSetGravity_C(self, &gravity);
    }
    // Tested after TouchActors, so an actor reached on the last step is still hurt.
    if (v.Get(f_Travelled) >= v.Get(f_MaxRange)) return Shatter(self), 1000;
    if (TouchSurface(self, v)) return 1000;
    // FollowSpeed compares heights with the previous frame's position, so it must run before that
    // position is renewed below.
    FollowSpeed(self, v);
    v.Set(v_PrevPosition, Pos(self));
    return 1000;
}

int Projectile_Trk_Stuck()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    ImpactSparks(self, v);
    // Only the trails stop here; unlike the shatter track, this one does not hide the mesh.
    Projectile_fnv_SetTrails(self, 0);
    if (v.Get(b_Trail))
    {
        AI_EvalFunc_MDFDisable_C(self, 9, -1, 1);
        AI_EvalFunc_MDF9Enable_C(self, 0, 0);
    }
    // This stamp starts the countdown in Projectile_Trk_Destroy and makes Projectile_fnb_IsUnspent
    // answer 0.
    v.Set(f_ImpactTime, Now());
    ImpactSounds(self, v);
    // Replacing the current slot's function makes the impact effects play once instead of every
    // frame.
    ChangeTrack(kDestroyKey);
    return 1000;
}

int Projectile_Trk_Shatter()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    ImpactSparks(self, v);
    Projectile_fnv_ShowMesh(self, 0);
    Projectile_fnv_SetTrails(self, 0);
    if (v.Get(b_ShakeCamera))
    {
        // A missing camera is reported and only the shake is lost; the rest of the impact must
        // still run to reach the destroy track.
        if (OBJ_tdst_GameObject* camera = ObjectOfKey(kCameraKey))
            Camera_fnv_StartShake(camera, 0.5f, 0.2f, 0.4f, 0, 0.0f, 0.0f);
        else
            ReportMissing("Projectile_Trk_Shatter", kCameraKey);
    }
    ImpactSounds(self, v);
    TrailModifiers(self, v, false);
    v.Set(f_ImpactTime, Now());
    ChangeTrack(kDestroyKey);
    return 1000;
}

int Projectile_Trk_Destroy()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    // An impact stamped at 100 lets the object go at 115. The destroy call's result is returned
    // directly, and the object is not touched after it.
    if (v.Get(b_FromActor) == 1 && Now() - v.Get(f_ImpactTime) >= kLifeAfterImpact)
        return AI_EvalFunc_OBJ_Destroy_C(self);
    return 1000;
}

int Projectile_Trk_Visible()
{
    // Shown, trailing and touchable while slot 2 runs the launch or the
    // flight: the launch hands slot 2 to the flight at once, and a flight
    // with its zones off would hit nothing.
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const AI_tdst_Function* running = AI_EvalFunc_AITrackGet_C(2);
    // The null test matters because FunctionOfKey answers null for a function that is not loaded;
    // without it, an empty slot would match and count as flying.
    const bool flying = running && (running == FunctionOfKey(kLaunchKey) || running == FunctionOfKey(kFlightKey));
    Projectile_fnv_ShowMesh(self, flying ? 1 : 0);
    Projectile_fnv_SetTrails(self, flying ? 1 : 0);
    Zones(self, flying);
    return 1000;
}

// ---------------------------------------------------------------- procedures
void Projectile_fnv_ShowMesh(OBJ_tdst_GameObject* projectile, int32_t on)
{
    Scope t = On(projectile, "Projectile_fnv_ShowMesh");
    if (!t) return;
    bool any = false;
    for (int32_t b = 0; b < 2; ++b)
        if (const int32_t bone = t.V().Get(ai_MeshBones, b))
        {
            any = true;
            AI_EvalFunc_OBJSetInactive_C(AI_EvalFunc_ANIGetBoneObject_C(projectile, bone), on ? 0 : 1);
        }
    // With neither mesh bone set, the object itself is shown or hidden. The engine call takes the
    // inactive state, hence the reversed values.
    if (!any) AI_EvalFunc_OBJSetInactive_C(projectile, on ? 0 : 1);
}

void Projectile_fnv_SetTrails(OBJ_tdst_GameObject* projectile, int32_t on)
{
    Scope t = On(projectile, "Projectile_fnv_SetTrails");
    if (!t) return;
    for (int32_t b = 0; b < 2; ++b)
        if (const int32_t bone = t.V().Get(ai_TrailBones, b); bone > 0)
            AI_EvalFunc_SFXParticleSetFlags_C(AI_EvalFunc_ANIGetBoneObject_C(projectile, bone), on ? 0 : kTrailBit,
                                              on ? kTrailBit : 0);
}

// A quadratic curve that starts at P0 for t = 0 and ends at P2 for t = 1. With 0, 6.5 and 10 on
// one axis, t = 0.5 gives 0 + 6.5 - 0.75 = 5.75.
void Projectile_fnv_GetArcPoint(OBJ_tdst_GameObject*, MATH_tdst_Vector* out, const MATH_tdst_Vector* p0,
                                const MATH_tdst_Vector* p1, const MATH_tdst_Vector* p2, float t)
{
    // P0 + 2t (P1 - P0) + t^2 (P0 - 2 P1 + P2)
    const MATH_tdst_Vector a = Scale(Sub(*p1, *p0), 2.0f * t);
    const MATH_tdst_Vector b = Scale(Add(Sub(*p0, Scale(*p1, 2.0f)), *p2), t * t);
    *out = Add(Add(*p0, a), b);
}

void Projectile_fnb_IsUnspent(OBJ_tdst_GameObject* projectile, int32_t* out)
{
    *out = 0;
    Scope t = On(projectile, "Projectile_fnb_IsUnspent");
    // An impact time of 0 stands for no impact yet, which is also what Projectile_fnv_Recycle
    // restores.
    if (t) *out = t.V().Get(f_ImpactTime) == 0.0f ? 1 : 0;
}

void Projectile_fno_GetThrower(OBJ_tdst_GameObject* projectile, OBJ_tdst_GameObject** out)
{
    *out = nullptr;
    Scope t = On(projectile, "Projectile_fno_GetThrower");
    if (t) *out = t.V().Object(o_Thrower);
}

void Projectile_fnv_Recycle(OBJ_tdst_GameObject* projectile)
{
    Scope t = On(projectile, "Projectile_fnv_Recycle");
    if (!t) return;
    Vars& v = t.V();
    v.Set(f_ImpactTime, 0.0f);
    // The launch does not clear this sum itself. Left over from the last flight, it could reach
    // f_MaxRange at once and shatter the new one.
    v.Set(f_Travelled, 0.0f);
    AI_EvalFunc_OBJDetachFromFather_C(projectile);
    Projectile_fnv_ShowMesh(projectile, 0);
    TrailModifiers(projectile, v, false);
    Zones(projectile, false);
    // Slot 2 must be emptied along with the reset: a destroy track still running would measure
    // from time 0, so at time 20 it would find 20 >= 15 and could remove the recycled object.
    AI_EvalFunc_AITrackClear_C(2);
}
