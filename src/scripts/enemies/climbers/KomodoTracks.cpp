// The climbing creature's state tracks: idling and climbing on its line, the
// chase along it and the jump to the hero's line, the swipes and their hit
// test, the fall, the ground and the jump back, death and removal.

#include "scripts/enemies/climbers/KomodoProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/enemies/climbers/KomodoCommon.h"

using namespace enemy;
using namespace enemy::komodo;

namespace
{
// Room for one path. JumpTowardHero refuses a result that fills the array, since it may have been
// cut short, so the longest path used has 63 nodes.
constexpr int32_t kMaxPath = 64;
// The three angles are 45, 90 and 135 degrees in radians. The chase starts an attack below the
// reach and the attack gives up above it, so a distance of exactly 3.5 changes neither.
constexpr float kAttackReach = 3.5f, kQuarter = 0.785398f, kHalf = 1.570796f, kThreeQuarters = 2.356194f;

void SetAction(OBJ_tdst_GameObject* self, int32_t action)
{
    AI_EvalFunc_ACTSetAction_C(self, action);
}

bool ActionEnded(OBJ_tdst_GameObject* self)
{
    return AI_EvalFunc_ACTGetStateBit_C(self) != 0;
}

// Takes the variable that holds the start time, so one test serves the idle, jump, ground and
// removal clocks. The limit itself counts as passed.
bool TimePassed(const Vars& v, Var<VarType::F32> since, float seconds)
{
    return Now() - v.Get(since) >= seconds;
}

/// Damage and collision upkeep (the attack track's weapon test between
/// them), then the guard of the line tracks: false when the pass ends here
/// (knocked off, or an action item that must play to its end).
bool LineTrackStarts(OBJ_tdst_GameObject* self, const Vars& v, bool weaponTest = false)
{
    // Damage comes first because it can end the line state. The check below then stops the pass,
    // so the caller cannot overwrite the fall action or track.
    VeshKomodo_fnv_ProcessDamage(self);
    if (v.Get(i_State) == kFalling) return false;
    // Must come before the guard at the end: a swipe whose action item has to play out would
    // otherwise end the pass before its hits were looked for.
    if (weaponTest)
    {
        int32_t hits = 0;
        VeshKomodo_fn_CheckForWeaponCollision(self, &hits);
    }
    VeshKomodo_fnv_UpdateCollisionForHero(self);
    return !(AI_EvalFunc_ACTTestItemFlags_C(self, 1) && !ActionEnded(self));
}

bool HeroReachable(OBJ_tdst_GameObject* self)
{
    int32_t reachable = 0;
    VeshKomodo_fnb_IsHeroReachable(self, &reachable);
    return reachable != 0;
}

/// The hero's chest: his position plus his up vector.
MATH_tdst_Vector HeroPoint()
{
    OBJ_tdst_GameObject* hero = Hero();
    // Straight up is the default when there is no hero to ask.
    MATH_tdst_Vector up{0, 0, 1};
    if (hero) AI_EvalFunc_OBJGetUp_C(hero, &up);
    return Add(PosOf(hero), up);
}

// The sign changes at once, before the turn has played. The next pass therefore finds the
// direction right and does not start the turn again, and SnapToLine leaves the pose alone while
// the turn action runs.
void TurnTo(OBJ_tdst_GameObject* self, Vars& v, int32_t sign)
{
    v.Set(i_ClimbSign, sign);
    SetAction(self, v.Get(i_TurnAction) | kRestart);
}

/// A new idle pick: a variant pose, a turn, or a climb to a random height.
void PickIdle(OBJ_tdst_GameObject* self, Vars& v)
{
    const float height = PosOf(self).z;
    v.Set(f_IdleTime, Now());
    switch (AI_EvalFunc_MATHRandInt_C(1, 4))
    {
    case 1:
        SetAction(self, v.Get(i_IdleVariantAction));
        // Uses the length of the pose itself, so the next pick waits until it has played through.
        v.Set(f_IdleDuration, AI_EvalFunc_ACTGetActionItemDuration_C(self, v.Get(i_IdleVariantAction), 0));
        v.Set(f_TargetHeight, height);
        v.Set(i_State, kIdle);
        break;
    case 2:
        v.Set(i_ClimbSign, -v.Get(i_ClimbSign));
        // Goes back to the idle action with the turn as the way into it, so the body comes round
        // to the new sign and then rests without a further call.
        AI_EvalFunc_ACTSetActionEx_C(self, v.Get(i_IdleAction) | kRestart, v.Get(i_TurnAction), 80, 6);
        v.Set(f_IdleDuration, AI_EvalFunc_MATHRandFloat_C(1.0f, 2.0f));
        v.Set(f_TargetHeight, height);
        v.Set(i_State, kIdle);
        break;
    default:
        // The range comes from SnapToLine and already leaves out the margins at the line's ends.
        v.Set(f_TargetHeight, AI_EvalFunc_MATHRandFloat_C(v.Get(f_Bottom), v.Get(f_Top)));
        // Also a time limit on the climb: when it runs out a new pick is made, even if the height
        // has not been reached.
        v.Set(f_IdleDuration, AI_EvalFunc_MATHRandFloat_C(2.0f, 5.0f));
        v.Set(i_State, kMoving);
    }
}

/// One step of a climb toward the target height. A climb that was under
/// way and now finds the target behind it stepped over it during the last
/// frame: it has arrived (a comparison of heights for equality would have
/// it turn back and forth about the target instead). A fresh pick behind it
/// turns it round.
void ClimbTowardTarget(OBJ_tdst_GameObject* self, Vars& v, bool freshPick)
{
    // Climbing up to 12 from 11.9 leaves 0.1 and goes on. If the next frame ends at 12.05, the
    // difference is -0.05 against a sign of 1, so it counts as arrived. A fresh target of 9 turns
    // it round instead, and the pass after that finds the turn action and a matching sign and
    // starts the climb.
    const float diff = v.Get(f_TargetHeight) - PosOf(self).z;
    const bool climbing = !freshPick && AI_EvalFunc_ACTGetAction_C(self) == v.Get(i_ClimbAction);
    if (diff == 0.0f || (climbing && SignOf(diff) != v.Get(i_ClimbSign)))
    {
        SetAction(self, v.Get(i_IdleAction));
        v.Set(i_State, kIdle);
    }
    else if (SignOf(diff) == v.Get(i_ClimbSign))
        SetAction(self, v.Get(i_ClimbAction));
    else
        TurnTo(self, v, SignOf(diff));
}

/// The jump toward the next node of the path to the node nearest the hero;
/// false when there is none to take.
bool JumpTowardHero(OBJ_tdst_GameObject* self, Vars& v)
{
    WOR_tdst_Network* network = Network(v);
    OBJ_tdst_GameObject* hero = Hero();
    OBJ_tdst_GameObject* own = v.Object(o_Node);
    if (!network || !hero || !own) return false;
    const MATH_tdst_Vector h = PosOf(hero);
    // A hero within one unit of its own node is on its own line and is reached by climbing, not by
    // a jump.
    if (!Finite(h) || DistSqrXY(PosOf(own), h) <= 1.0f) return false;
    OBJ_tdst_GameObject* nearest = AI_EvalFunc_NETGetNearestObject_C(hero, network, -1, 1, 3);
    // The hero must stand close to the node found, or the jump would lead to a line he is not on.
    if (!nearest || DistSqrXY(PosOf(nearest), h) >= 1.0f) return false;
    OBJ_tdst_GameObject* path[kMaxPath] = {};
    const int32_t n = AI_EvalFunc_NETFindPath_C(self, network, path, kMaxPath, own, nearest);
    // The path is read from the goal back to the start, so the next node is the last but one. For
    // a way from A over B to C the list is C, B, A with n 3, and path[1] is B. Only this one jump
    // is made; the chase looks for a path again after landing.
    if (n < 2 || n >= kMaxPath || path[n - 2] == own) return false;
    OBJ_tdst_GameObject* next = path[n - 2];
    const MATH_tdst_Vector to = PosOf(next);
    // The last test before anything changes: a false result leaves nodes, action and track as they
    // were, and the chase can carry on in the same pass.
    if (!Finite(to)) return false;
    // The next node is taken at take-off, not on landing, so it is marked during the flight. The
    // jump track must free it if the jump fails.
    SetNodeOccupied(self, v, own, false);
    SetNodeOccupied(self, v, next, true);
    v.Set(o_Node, AI_ObjectToValue(next));
    v.Set(f_JumpTime, Now());
    // The collision objects stay off in flight, and the jump track switches them on again when it
    // lands on a line.
    AllCobs(self, false);
    SetAction(self, kJumpAction);
    Weight(self, true);
    AI_EvalFunc_DYNJumpTo_C(self, &to, 1.0f);
    v.Set(i_State, kJumping);
    ChangeTrack(kJumpKey);
    return true;
}

void BackToChase(OBJ_tdst_GameObject* self, Vars& v)
{
    v.Set(i_State, kMoving);
    SetAction(self, v.Get(i_IdleAction));
    ChangeTrack(kChaseKey);
}

/// The signed angle from its sight to the hero's about its climbing axis,
/// both flattened.
float AngleToHeroSight(const Vars& v)
{
    MATH_tdst_Vector own = v.Get(v_Sight), his = SightOf(Hero());
    AI_EvalFunc_MATHNormalizeHorizontal_C(&own);
    AI_EvalFunc_MATHNormalizeHorizontal_C(&his);
    // Head down, the axis is reversed too, which keeps the sign of the angle tied to the
    // creature's own left and right.
    const MATH_tdst_Vector axis{0, 0, float(v.Get(i_ClimbSign))};
    return AI_EvalFunc_MATHSignedAngle_C(&own, &his, &axis);
}

// Picks a swipe or a move round the line from the angle. On a column, up to 45 degrees gives
// attack 5, and from there to 135 degrees attack 6 or 7 by sign; beyond that it plays 9 or 10
// without attacking. An angle of 1.0 gives 7, and -2.5 gives 9.
void Swipe(OBJ_tdst_GameObject* self, const Vars& v, float a)
{
    // An action item with this flag takes no new attack here: it leads back to action 0 or on into
    // another move round the line.
    if (AI_EvalFunc_ACTTestItemFlags_C(self, 2))
    {
        if (std::fabs(a) < kHalf)
            SetAction(self, 0);
        else
            SetAction(self, a <= -kHalf ? 9 : 10);
    }
    else if (v.Get(b_OnLadder))
    {
        // On a ladder there is one attack, used up to and including 90 degrees. Beyond that it
        // plays action 19 and leaves the hit list alone.
        if (std::fabs(a) > kHalf)
            SetAction(self, 19);
        else
            VeshKomodo_fnv_StartAttack(self, 20);
    }
    else if (std::fabs(a) <= kQuarter)
        VeshKomodo_fnv_StartAttack(self, 5);
    else if (a >= -kThreeQuarters && a < -kQuarter)
        VeshKomodo_fnv_StartAttack(self, 6);
    else if (a > kQuarter && a <= kThreeQuarters)
        VeshKomodo_fnv_StartAttack(self, 7);
    else if (a < -kThreeQuarters)
        SetAction(self, 9);
    else if (a > kThreeQuarters)
        SetAction(self, 10);
}

// Names the counter and the list that belong together, so clearing and entering hits work on the
// same pair.
constexpr HitList kHits{i_HitCount, ao_HitList};

AI_tdst_Message HurtMessage(OBJ_tdst_GameObject* self, const Vars& v)
{
    AI_tdst_Message m{};
    m.l_Id = msg::kHurt;
    m.ul_Sender = AI_ObjectToValue(self);
    m.f_Float1 = v.Get(f_Damage);
    // The code sent depends on whether the creature hangs head up or head down at the moment of
    // the hit.
    m.l_Int1 = v.Get(i_ClimbSign) == 1 ? 0x4014 : 0x3014;
    const MATH_tdst_Vector sight = v.Get(v_Sight);
    m.af_Vector2[0] = sight.x, m.af_Vector2[1] = sight.y, m.af_Vector2[2] = sight.z;
    return m;
}
}  // namespace

// ---------------------------------------------------------------- on the line
int VeshKomodo_Trk_Idle()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || !LineTrackStarts(self, v)) return 1000;
    // Tested before the idle pick, so a hero in reach ends idling at once, whatever time is left
    // on the clock.
    if (HeroReachable(self))
    {
        v.Set(i_State, kMoving);
        ChangeTrack(kChaseKey);
        return 1000;
    }
    // Remembered before PickIdle restarts the clock, because ClimbTowardTarget must know whether
    // the target is new.
    const bool picked = TimePassed(v, f_IdleTime, v.Get(f_IdleDuration));
    if (picked) PickIdle(self, v);
    if (v.Get(i_State) == kMoving) ClimbTowardTarget(self, v, picked);
    return 1000;
}

// The order of the tests sets the priority: a jump to the hero's line, then giving up when he is
// out of reach, then turning toward him, and last attacking or climbing.
int VeshKomodo_Trk_Chase()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || !LineTrackStarts(self, v)) return 1000;
    const MATH_tdst_Vector p = HeroPoint();
    if (JumpTowardHero(self, v)) return 1000;
    if (!HeroReachable(self))
    {
        v.Set(f_IdleTime, Now());
        // A longer wait than the usual idle times: it rests in place for 7 to 10 seconds before it
        // wanders, while the idle track still looks for the hero on each pass.
        v.Set(f_IdleDuration, AI_EvalFunc_MATHRandFloat_C(7.0f, 10.0f));
        v.Set(i_State, kIdle);
        SetAction(self, v.Get(i_IdleAction));
        ChangeTrack(kIdleKey);
        return 1000;
    }
    const MATH_tdst_Vector at = PosOf(self);
    // The height of the hero's raised point decides the direction. With that point at 12 and the
    // creature at 10 the sign is 1, and it must face up before it may climb or attack.
    const int32_t sign = SignOf(p.z - at.z);
    if (sign != v.Get(i_ClimbSign))
        TurnTo(self, v, sign);
    else if (Length(Sub(p, at)) < kAttackReach)
    {
        v.Set(i_State, kAttacking);
        SetAction(self, v.Get(i_IdleAction));
        ChangeTrack(kAttackKey);
    }
    else
        SetAction(self, v.Get(i_ClimbAction));
    return 1000;
}

int VeshKomodo_Trk_Attack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    // Asks for the weapon test, which the idle and chase tracks leave out.
    if (!v.Valid() || !LineTrackStarts(self, v, true)) return 1000;
    const MATH_tdst_Vector p = HeroPoint(), at = PosOf(self);
    // A hero who passes to the other side or out of reach sends it back to the chase, which does
    // the turning and climbing.
    if (SignOf(p.z - at.z) != v.Get(i_ClimbSign) || Length(Sub(p, at)) > kAttackReach)
    {
        BackToChase(self, v);
        return 1000;
    }
    Swipe(self, v, AngleToHeroSight(v));
    return 1000;
}

// The list must be emptied before the action starts, so that a target hit by the last swipe can be
// hit again by this one.
void VeshKomodo_fnv_StartAttack(OBJ_tdst_GameObject* komodo, int32_t action)
{
    VeshKomodo_fnv_ClearHitList(komodo);
    SetAction(komodo, action);
}

void VeshKomodo_fnv_ClearHitList(OBJ_tdst_GameObject* komodo)
{
    Scope t = On(komodo, "VeshKomodo_fnv_ClearHitList");
    if (!t) return;
    ClearHitList(t.V(), kHits);
}

void VeshKomodo_fn_CheckForWeaponCollision(OBJ_tdst_GameObject* komodo, int32_t* out)
{
    *out = 0;
    Scope t = On(komodo, "VeshKomodo_fn_CheckForWeaponCollision");
    if (!t) return;
    Vars& v = t.V();
    *out = v.Get(i_HitCount);
    // With the zone closed, out still gives the count of the current attack, already stored above.
    if (!(AI_EvalFunc_COLGetActiveZones_C(komodo) & kAttackZoneBit)) return;
    if (OBJ_tdst_GameObject* head = v.Object(o_HeadBone))
    {
        // The zone's centre is given in the creature's own space, so the bone's offset is turned
        // from world to local. This is done on each test because the animation moves the bone; an
        // offset that is not finite leaves the last centre in place.
        const MATH_tdst_Vector rel = Sub(PosOf(head), PosOf(komodo));
        const MATH_tdst_Vector local = AI_EvalFunc_MATHWorldToLocalVector_C(komodo, &rel);
        if (Finite(local)) AI_EvalFunc_COLSetZoneCenter_C(komodo, kAttackZone, &local);
    }
    constexpr int32_t kRoom = 16;
    uint32_t words[kRoom] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), kRoom};
    // The count is held to the size of the array, so the loop below cannot read past it, and a
    // negative result counts as none.
    const int32_t n = std::clamp(AI_EvalFunc_COLGetCollidingObjects_C(komodo, &found, kAttackZone, 2, 1, 0, 1), 0, kRoom);
    if (n == 0) return;
    AI_tdst_Message hurt = HurtMessage(komodo, v);
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* o = AI_ValueToObject(words[i]);
        // Objects the list does not take get no message, so a swipe that overlaps a target for
        // several frames does not hurt it on each of them.
        if (!EnterHitList(v, kHits, komodo, o)) continue;
        // A new copy for each target, so that nothing done to one message carries over to the
        // next.
        AI_tdst_Message m = hurt;
        AI_EvalFunc_MSGSend_C(o, &m);
    }
    *out = v.Get(i_HitCount);
}

// ---------------------------------------------------------------- between lines and off them
int VeshKomodo_Trk_Jump()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    int32_t snapped = 0;
    // Just after take-off the old line is still within the snap radius, and an earlier search
    // would put the creature back on it.
    if (TimePassed(v, f_JumpTime, 0.25f)) VeshKomodo_fnv_SnapToLine(self, &snapped);
    if (snapped)
    {
        AllCobs(self, true);
        // Takes the weight off again, or gravity would pull it down the line it has just caught.
        AI_EvalFunc_DYNChangeFlags_C(self, 0, 4);
        // Lands facing the hero, so the chase can often climb without turning first. The pose is
        // set again below because SnapToLine used the sign from before the jump.
        v.Set(i_ClimbSign, PosOf(Hero()).z > PosOf(self).z ? 1 : -1);
        const MATH_tdst_Vector up{0, 0, float(v.Get(i_ClimbSign))}, sight = v.Get(v_Sight);
        if (!IsZero(sight)) AI_EvalFunc_OBJSetUpSight_C(self, &up, &sight);
        SetAction(self, 0);
        v.Set(i_State, kMoving);
        ChangeTrack(kChaseKey);
    }
    if (AI_EvalFunc_COLReportExists_C(self, 128) || AI_EvalFunc_COLReportExists_C(self, 64))
    {
        // This is the node taken at take-off, which must not stay occupied by a creature that
        // never held on there.
        SetNodeOccupied(self, v, v.Object(o_Node), false);
        StartFalling(self, 13);
        v.Set(i_State, kFalling);
        ChangeTrack(kFallKey);
    }
    return 1000;
}

int VeshKomodo_Trk_Fall()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    // Waits in the fall until the collision report comes. It becomes an opponent for the managers
    // on landing, not while in the air.
    if (!v.Valid() || !AI_EvalFunc_COLReportExists_C(self, 64)) return 1000;
    SetAction(self, kLyingAction);
    // Starts the five seconds that the ground track counts before the jump back.
    v.Set(f_DownTime, Now());
    JoinManagers(self);
    v.Set(i_State, kOnGround);
    ChangeTrack(kGroundKey);
    return 1000;
}

namespace
{
/// The jump back has ended: out of the managers, back on its line with full
/// life, idle.
void BackOnLine(OBJ_tdst_GameObject* self, Vars& v)
{
    LeaveManagers(self);
    const MATH_tdst_Vector line = v.Get(v_LinePosition);
    if (Finite(line)) AI_EvalFunc_OBJSetPos_C(self, &line);
    v.Set(i_State, kSpawned);
    v.Set(f_IdleTime, Now());
    v.Set(f_IdleDuration, 1.0f);
    v.Set(f_Life, 30.0f);
    // The fall left zone 0 on and the collision objects off, the set for a hero not in state 9.
    // Clearing the flag makes the record agree, so the update below acts only if he is in that
    // state.
    v.Set(i_Flags, v.Get(i_Flags) & ~(kHeroCollisionSet | kJumpingBack));
    // Switches zone 2 on again, which StartFalling had turned off.
    AI_EvalFunc_COLChangeActiveZones_C(self, 0x4, 0);
    const MATH_tdst_Vector none{0, 0, 0};
    AI_EvalFunc_DYNSetGravity_C(self, &none);
    AI_EvalFunc_DYNChangeFlags_C(self, 0, 4);
    SetAction(self, v.Get(i_IdleAction));
    // The frame track stored the place on the ground for this frame. Without this, a hit before
    // its next run would record the ground as the place to return to.
    v.Set(v_Position, line);
    // It stands still on its line: a fall speed left over from the ground
    // would carry it down the line.
    const MATH_tdst_Vector still{0, 0, 0};
    AI_EvalFunc_DYNSetSpeed_C(self, &still);
    int32_t snapped = 0;
    // Comes after the idle action and the zero speed, so that the pose is set for resting on the
    // line and no old motion is projected along it.
    VeshKomodo_fnv_SnapToLine(self, &snapped);
    VeshKomodo_fnv_UpdateCollisionForHero(self);
    ChangeTrack(kIdleKey);
}
}  // namespace

// A kill is tested first, so it wins even during the jump back. The wait of 5 seconds is a
// minimum: with kStayDown set it lies on, and when the flag is cleared later it jumps on the next
// pass.
int VeshKomodo_Trk_Ground()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    if (v.Get(i_Flags) & kKilledOnGround)
    {
        v.Set(i_State, kDying);
        SetAction(self, kGroundDeathAction);
        ChangeTrack(kGroundDeathKey);
    }
    else if (AI_EvalFunc_ACTGetAction_C(self) == kJumpBackAction)
    {
        // Up to frame 10 it still counts as lying there for GetCombatStatus; after that the flag
        // changes the answer.
        if (AI_EvalFunc_ANIGetFrame_C(self, 0) > 10.0f) v.Set(i_Flags, v.Get(i_Flags) | kJumpingBack);
        if (ActionEnded(self)) BackOnLine(self, v);
    }
    else if (TimePassed(v, f_DownTime, 5.0f) && !(v.Get(i_Flags) & kStayDown))
        SetAction(self, kJumpBackAction);
    return 1000;
}

int VeshKomodo_Trk_GroundDeath()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || !ActionEnded(self)) return 1000;
    // The spawner is told first, then the managers let go of it, and only then is the body made
    // inactive.
    NotifyDeath(self, v);
    LeaveManagers(self);
    Retire(self, v);
    v.Set(i_State, kDead);
    ChangeTrack(kRemovalKey);
    return 1000;
}

// The same notice and retirement without a death action, once f_DownTime is 4444 seconds old.
// Retire stamps that time anew, so the removal track waits its own 16 seconds after this.
int VeshKomodo_Trk_GiveUp()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || !TimePassed(v, f_DownTime, 4444.0f)) return 1000;
    NotifyDeath(self, v);
    Retire(self, v);
    ChangeTrack(kRemovalKey);
    return 1000;
}

int VeshKomodo_Trk_Removal()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || !TimePassed(v, f_DownTime, 16.0f)) return 1000;
    // The object is given up for destruction here, so nothing may use it or its variables after
    // this call.
    return AI_EvalFunc_OBJ_Destroy_C(self);
}
