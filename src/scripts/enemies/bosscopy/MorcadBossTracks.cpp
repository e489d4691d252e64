// The copy's behaviour tracks (slot 3): step machines on i_Step (1 the first
// frame) that play actions, turn and move the copy and, when they are done
// or notice something, send the copy a message of its own. Step 1 of every
// track allows decisions and sets the combat status.

#include "scripts/enemies/bosscopy/MorcadBossProcs.h"

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjphysics.h"
#include "scripts/enemies/bosscopy/MorcadBossCommon.h"
#include "scripts/pending/SCRpendingEnemies.h"

using namespace enemy;
using namespace enemy::bosscopy;

namespace
{
using Vec = MATH_tdst_Vector;

/// The running copy's step machine.
struct Run
{
    // Taken from the running object when a track builds its Run, so a Run belongs to one call of
    // one track. What has to last from frame to frame goes into v, above all i_Step.
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    int32_t Step() const { return v.Get(i_Step); }
    // Takes effect on the track's next call: the tracks read the step once for their switch, so a
    // new step does not run in the same frame.
    void Go(int32_t step) { v.Set(i_Step, step); }
    /// Step 1's common part.
    void Begin(int32_t status)
    {
        Morcad_Boss_fnv_AllowDecision(self);
        v.Set(i_Status, status);
    }
    int32_t Turn(float factor)
    {
        // Starts at 0, so the caller reads "not facing yet" unless the turn reports otherwise. The
        // attack track waits on this result; the other tracks ignore it.
        int32_t facing = 0;
        Morcad_Boss_fnb_TurnTowards(self, &facing, v.Get(v_TargetPos), factor);
        return facing;
    }
    void Action(int32_t action) { AI_EvalFunc_ACTSetAction_C(self, action); }
    bool Ended() const { return AI_EvalFunc_ACTGetStateBit_C(self) != 0; }
    void Done() { SendSelf(self, self::kDone, self::kSubDone); }
    // A squared distance, so the limits it is compared with are squares too: 9.0f stands for 3
    // units and 4.0f for 2.
    float D2() const { return FlatDistSq(v.Get(v_Pos), v.Get(v_TargetPos)); }
    /// The weapon's trail (type-9 modifiers 0 and 1).
    void Trail(bool on)
    {
        if (OBJ_tdst_GameObject* weapon = v.Object(o_Weapon))
        {
            // The call takes a disable flag, hence the inversion: on passes 0, off passes 1.
            AI_EvalFunc_MDFDisable_C(weapon, 9, 0, on ? 0 : 1);
            AI_EvalFunc_MDFDisable_C(weapon, 9, 1, on ? 0 : 1);
        }
    }
    OBJ_tdst_GameObject* Master() const { return v.Object(o_Master); }
    /// The weapon test while armed, else a slow turn.
    int32_t StrikeOrTurn()
    {
        // Stays 0 while the weapon is unarmed. The weapon test also gives 0 when the blow meets
        // the hero's own attack, so a clash does not count as a hit here although it disarms the
        // weapon.
        int32_t hit = 0;
        if (v.Get(b_WeaponActive))
            Morcad_Boss_fnb_CheckWeaponHit(self, &hit);
        else
            Turn(1.0f);
        return hit;
    }
    /// The wait of codes 1, 11, 12, 16 starts now and lasts a random time.
    void StartWait(float shortest, float longest)
    {
        // Just records the start and the length; the tracks below do not test whether the time is
        // up. The death track uses f_BehaviorStart for its own five seconds.
        v.Set(f_BehaviorStart, Now());
        v.Set(f_WaitTime, AI_EvalFunc_MATHRandFloat_C(shortest, longest));
    }
    /// The moving behaviours' first step: walk, sight as the move direction, a probe due.
    void StartMoving()
    {
        Action(54);
        v.Set(v_MoveDir, v.Get(v_Sight));
        v.Set(f_ProbeTime, 0.0f);
    }
    /// The destination of the type, or the combat manager's place for this
    /// copy while it commands more than one drone.
    void PickDestination(int32_t type)
    {
        // The zero vector means "no place". It makes the manager's missing answer fall through to
        // the copy's own search, and if that finds nothing either, zero is stored for the callers
        // to test with IsZero. With one drone the manager is not asked for a place at all.
        Vec d{};
        OBJ_tdst_GameObject* manager = v.Object(o_CombatManager);
        int32_t drones = 0;
        if (manager) Morcad_Combat_Manager_fni_GetDroneCount(manager, &drones);
        if (drones > 1) Morcad_Combat_Manager_fnv_GetDronePosition(manager, &d, self);
        if (IsZero(d)) Morcad_Boss_fnv_GetDestination(self, &d, type);
        v.Set(v_Destination, d);
    }
    // Each track tests this before it touches a variable and otherwise returns 1000 having done
    // nothing.
    bool Valid() const { return v.Valid(); }
};

/// The attack's action by the hero's move and the distance.
int32_t ChooseAttack(const Run& r)
{
    // The tests run from the strongest reason to the weakest: a forced 24, then the answer to a
    // long hero attack, then bands of squared distance. i_Attack still holds what was there before
    // this choice, which is how -10 can force the result.
    const Vars& v = r.v;
    const int32_t heroAction = v.Get(i_HeroAction);
    if (v.Get(i_Attack) == -10 || heroAction == 220 || heroAction == 230) return 24;
    // The dice come last in the condition, so they are rolled only once the hero has been
    // attacking for five seconds; about one time in three this gives 26, the one attack that the
    // weapon test does not turn into a clash.
    if (v.Get(b_HeroAttacking) && Now() - v.Get(f_HeroAttackStart) >= 5.0f && AI_EvalFunc_MATHRandInt_C(0, 100) < 33)
        return 26;
    const float d2 = r.D2();
    if (d2 < 2.0f) return 21;
    if (d2 < 4.0f)
    {
        const Vec s = v.Get(v_Sight), p = v.Get(v_Pos), t = v.Get(v_TargetPos);
        const Vec d{p.x - t.x, p.y - t.y, p.z - t.z};
        // The sign of the flat cross product tells on which side the target stands. With sight
        // (0,1), the copy at the origin and the target at (1,0), d is (-1,0) and the result 0*0 -
        // 1*(-1) = 1, so 22 is played. A target straight ahead gives 0 and so 23.
        return s.x * d.y - s.y * d.x > 0.0f ? 22 : 23;
    }
    if (d2 < 6.0f) return AI_EvalFunc_MATHRandInt_C(23, 26);
    return AI_EvalFunc_MATHRandInt_C(24, 26);
}
}  // namespace

// Stands and watches the target. Step 2 does not advance, so a message is sent again on each frame
// while its condition holds, until something else changes the behaviour.
int Morcad_Boss_Trk_Wait()
{
    Run r;
    if (!r.Valid()) return 1000;
    if (r.Step() == 1)
    {
        r.Begin(0);
        r.Action(3);
        r.StartWait(0.0f, 2.0f);
        r.Go(2);
        return 1000;
    }
    r.Turn(1.0f);
    const int32_t engagement = r.v.Get(i_Engagement);
    // Between the two limits nothing is sent: 1 unit apart gives 1 and counts as close, 3 units
    // give 9 and stay silent, 4 units give 16 and count as far. Engagement 2 or 3 mutes the close
    // message.
    if (r.D2() < 2.0f && engagement != 2 && engagement != 3)
        SendSelf(r.self, self::kDone, self::kSubClose);
    else if (r.D2() > 15.0f)
        SendSelf(r.self, self::kDone, self::kSubFar);
    return 1000;
}

// Turns until it faces the target, chooses an attack, plays it, and tests the weapon until the
// action ends. The choice waits for the facing, so it rests on the positions of that later frame
// and not on those at the start.
int Morcad_Boss_Trk_Attack()
{
    Run r;
    if (!r.Valid()) return 1000;
    switch (r.Step())
    {
    case 1:
        r.Begin(16);
        if (OBJ_tdst_GameObject* master = r.Master()) Morcad_fnv_NotifyAttack(master, r.self);
        r.Go(2);
        break;
    case 2:
        // Sending does not leave the step: the turn below still runs, and an attack may be chosen
        // in the same call.
        if (r.D2() > 14.0f && !IsZero(r.v.Get(v_TargetMotion))) SendSelf(r.self, self::kDone, self::kSubFar);
        if (r.Turn(10.0f))
        {
            // Kept in the block because others need it: the weapon test lets 26 through without a
            // clash, and the clash track picks its action by it.
            r.v.Set(i_Attack, ChooseAttack(r));
            r.Go(3);
        }
        break;
    case 3:
        r.Turn(5.0f);
        r.Action(r.v.Get(i_Attack));
        r.Go(4);
        break;
    case 4:
    {
        const int32_t attack = r.v.Get(i_Attack);
        // A hit with one of the side attacks 22 and 23 can run on into a second action, 25 or 24.
        // The dice are rolled after the hit test, so frames without a hit draw nothing. The
        // follow-up is not written to i_Attack, which keeps the opening attack.
        if (r.StrikeOrTurn() && AI_EvalFunc_MATHRandInt_C(0, 100) < 50 && (attack == 22 || attack == 23))
            r.Action(AI_EvalFunc_MATHRandInt_C(0, 100) < 40 ? 25 : 24);
        if (r.Ended())
        {
            r.StartWait(0.0f, 2.0f);
            r.Go(5);
        }
        break;
    }
    // Repeats the message on each call until i_Step is set anew from outside; the other tracks'
    // last steps work the same way.
    default: r.Done(); break;
    }
    return 1000;
}

// The one track that switches the weapon's trail on. If it is cut short before step 2 sees the end
// of the action, the trail stays on, which is why the recover, death, hit and hold tracks switch
// it off in their first step.
int Morcad_Boss_Trk_QuickStrike()
{
    Run r;
    if (!r.Valid()) return 1000;
    switch (r.Step())
    {
    case 1:
        r.Begin(512);
        if (OBJ_tdst_GameObject* master = r.Master()) Morcad_fnv_NotifyStrike(master, r.self);
        r.Action(35);
        r.Trail(true);
        r.Turn(2.0f);
        r.Go(2);
        break;
    case 2:
        r.Turn(1.0f);
        if (!r.Ended()) break;
        r.Trail(false);
        r.Go(3);
        r.Done();
        break;
    default: r.Done(); break;
    }
    return 1000;
}

namespace
{
/// Counter-attack and guarded strike: one striking action, then done.
int Strike(bool counter)
{
    Run r;
    if (!r.Valid()) return 1000;
    if (r.Step() == 1)
    {
        r.Begin(512);
        if (counter)
        {
            if (OBJ_tdst_GameObject* master = r.Master()) Morcad_fnv_NotifyStrike(master, r.self);
            r.Action(30);
        }
        else
        {
            // The guarded form stores its action in i_Attack for the weapon test and the clash
            // track; the counter leaves the earlier value there.
            r.Action(29);
            r.v.Set(i_Attack, 29);
            r.Turn(5.0f);
        }
        r.Go(2);
        return 1000;
    }
    // The returned hit is not needed: the test itself sends the hurt message and disarms the
    // weapon, after which this call just turns the copy.
    r.StrikeOrTurn();
    if (r.Ended()) r.Done();
    return 1000;
}
}  // namespace

int Morcad_Boss_Trk_Counter()
{
    return Strike(true);
}

int Morcad_Boss_Trk_GuardedStrike()
{
    return Strike(false);
}

int Morcad_Boss_Trk_Clash()
{
    Run r;
    if (!r.Valid()) return 1000;
    if (r.Step() == 1)
    {
        r.Begin(512);
        if (OBJ_tdst_GameObject* master = r.Master()) Morcad_fnv_NotifyClash(master, r.self);
        // The answer depends on the blow that met the hero's: 25 gives 33, any other value, such
        // as 22, gives 32.
        r.Action(r.v.Get(i_Attack) == 25 ? 33 : 32);
        r.Go(2);
        return 1000;
    }
    r.Turn(1.0f);
    if (r.Ended()) r.Done();
    return 1000;
}

int Morcad_Boss_Trk_Recover()
{
    Run r;
    if (!r.Valid()) return 1000;
    switch (r.Step())
    {
    case 1:
        r.Begin(512);
        // Has to come after Begin, which allows decisions; this track takes that back while it
        // lasts.
        r.v.Set(b_CanDecide, 0);
        r.Trail(false);
        r.Go(2);
        break;
    // Lets one frame pass before the end of the action is tested. The track starts no action
    // itself and waits for the one already playing.
    case 2: r.Go(3); break;
    default:
        r.Turn(1.0f);
        if (r.Ended()) r.Done();
        break;
    }
    return 1000;
}

// Steps 2 and 3 take turns, one frame each: step 2 checks the distance and picks the destination,
// step 3 blends the movement. Arrival is within 3 units of the target.
int Morcad_Boss_Trk_Approach()
{
    Run r;
    if (!r.Valid()) return 1000;
    switch (r.Step())
    {
    case 1:
        r.Begin(32);
        r.Action(54);
        r.Turn(1.0f);
        r.StartMoving();
        r.Go(2);
        break;
    case 2:
    {
        r.Turn(1.5f);
        const float d2 = r.D2();
        // A distance of exactly 0 is not taken as arrival. On arrival the step stays at 2, so the
        // message is repeated while the target is near.
        if (d2 > 0.0f && d2 < 9.0f)
        {
            r.Done();
            Morcad_Boss_fnv_BlendStrafe(r.self, 0.2f);
            break;
        }
        r.PickDestination(1);
        // The copy keeps walking after this message; step 3 follows either way.
        if (!(r.v.Get(i_ProbeFlags) & 0x100)) SendSelf(r.self, self::kNoSight, self::kSubNoSight);
        r.Go(3);
        break;
    }
    default:
        r.Turn(1.5f);
        Morcad_Boss_fnv_BlendStrafe(r.self, 0.7f);
        r.Go(2);
        break;
    }
    return 1000;
}

int Morcad_Boss_Trk_Reposition()
{
    Run r;
    if (!r.Valid()) return 1000;
    switch (r.Step())
    {
    case 1:
    {
        r.Begin(32);
        int32_t facing = 0;
        Morcad_Boss_fnb_FacePoint(r.self, &facing, r.v.Get(v_TargetPos));
        r.StartMoving();
        r.StartWait(0.0f, 2.0f);
        r.Go(2);
        break;
    }
    case 2:
    {
        r.Turn(5.0f);
        r.PickDestination(4);
        const Vec d = r.v.Get(v_Destination);
        // Finished when there is no place to go or it is less than 1 unit away. Step 3 still
        // follows, so the movement blends on until the message is acted on.
        if (IsZero(d) || FlatDistSq(d, r.v.Get(v_Pos)) < 1.0f) r.Done();
        r.Go(3);
        break;
    }
    default:
        r.Turn(5.0f);
        Morcad_Boss_fnv_BlendStrafe(r.self, 0.5f);
        r.Go(2);
        break;
    }
    return 1000;
}

int Morcad_Boss_Trk_HoldDistance()
{
    Run r;
    if (!r.Valid()) return 1000;
    switch (r.Step())
    {
    case 1:
        r.Begin(32);
        r.Turn(1.0f);
        r.StartMoving();
        r.StartWait(2.0f, 3.0f);
        r.Go(2);
        break;
    case 2:
    {
        r.Turn(1.0f);
        r.PickDestination(2);
        const Vec d = r.v.Get(v_Destination), p = r.v.Get(v_Pos);
        // A standing target is reported before a missing place, so when both hold just kSubStill
        // is sent. A destination exactly equal to the copy's own position counts as no place.
        if (IsZero(r.v.Get(v_TargetMotion)))
            SendSelf(r.self, self::kHold, self::kSubStill);
        else if (IsZero(d) || (d.x == p.x && d.y == p.y && d.z == p.z))
            SendSelf(r.self, self::kHold, self::kSubNoPlace);
        r.Go(3);
        break;
    }
    default:
        r.Turn(1.0f);
        Morcad_Boss_fnv_BlendStrafe(r.self, 0.5f);
        r.Go(2);
        break;
    }
    return 1000;
}

int Morcad_Boss_Trk_Idle()
{
    Run r;
    if (!r.Valid()) return 1000;
    r.Begin(0);
    // Clears the slot this track runs in, so it is a single-frame track without steps; the rest of
    // this call still runs and starts action 2.
    AI_EvalFunc_AITrackClear_C(3);
    r.Action(2);
    return 1000;
}

// Drops collision and tells the master, plays the fall, lies still for five seconds and then
// destroys the object.
int Morcad_Boss_Trk_Death()
{
    Run r;
    if (!r.Valid()) return 1000;
    switch (r.Step())
    {
    case 1:
        r.Begin(64);
        AI_EvalFunc_COLChangeActiveCobs_C(r.self, 0, 0xff);
        AI_EvalFunc_COLChangeActiveZones_C(r.self, 0, 0xffff);
        if (OBJ_tdst_GameObject* master = r.Master()) Morcad_fnv_OnCopyDeath(master, r.self);
        r.Trail(false);
        r.Go(2);
        break;
    case 2:
    {
        Morcad_Boss_fnv_FaceTowards(r.self, r.self, r.v.Get(v_TargetPos), r.v.Get(v_Pos));
        const int32_t engagement = r.v.Get(i_Engagement);
        r.Action(engagement == 2 || engagement == 3 ? 45 : 51);
        r.Go(3);
        break;
    }
    case 3:
        if (!r.Ended()) break;
        // Slots 1 and 3 are left alone for now: this track sits in slot 3 and still has to count
        // the five seconds.
        AI_EvalFunc_AITrackClear_C(0);
        AI_EvalFunc_AITrackClear_C(2);
        AI_EvalFunc_AITrackClear_C(4);
        r.Action(52);
        r.v.Set(f_BehaviorStart, Now());
        r.Go(4);
        break;
    default:
    {
        if (Now() - r.v.Get(f_BehaviorStart) < 5.0f) break;
        AI_EvalFunc_AITrackClear_C(3);
        AI_EvalFunc_AITrackClear_C(1);
        const int result = AI_EvalFunc_OBJ_Destroy_C(r.self);
        // Anything but 1000 from the destruction is handed on to the caller as the track's own
        // result.
        if (result != 1000) return result;
        break;
    }
    }
    return 1000;
}

// Has no steps and no Begin: it writes the status on each frame and neither allows decisions nor
// starts an action.
int Morcad_Boss_Trk_Stand0()
{
    Run r;
    if (r.Valid()) r.v.Set(i_Status, 0);
    return 1000;
}

int Morcad_Boss_Trk_Stand32()
{
    Run r;
    if (r.Valid()) r.v.Set(i_Status, 32);
    return 1000;
}

int Morcad_Boss_Trk_HitReaction()
{
    Run r;
    if (!r.Valid()) return 1000;
    if (r.Step() == 1)
    {
        r.Begin(0);
        r.v.Set(i_DeferCount, 0);
        r.Trail(false);
        if (OBJ_tdst_GameObject* master = r.Master()) Morcad_fnv_NotifyCopyHurt(master, r.self);
        // The reaction is chosen beforehand by whoever sets i_PoseAction; this track just plays it
        // to its end.
        r.Action(r.v.Get(i_PoseAction));
        r.Go(2);
        return 1000;
    }
    if (r.Ended()) r.Done();
    return 1000;
}

int Morcad_Boss_Trk_ThreeActions()
{
    Run r;
    if (!r.Valid()) return 1000;
    if (r.Step() == 1)
    {
        r.Begin(512);
        r.Action(27);
        r.Go(2);
        return 1000;
    }
    r.Turn(0.75f);
    // One test serves all three actions: until the current one ends nothing moves on, then the
    // step tells which comes next, 27, 44, 2 and finally the message.
    if (!r.Ended()) return 1000;
    switch (r.Step())
    {
    case 2:
        r.Action(44);
        r.Go(3);
        break;
    case 3:
        r.Action(2);
        r.Go(4);
        break;
    default: r.Done(); break;
    }
    return 1000;
}

int Morcad_Boss_Trk_HoldSequence()
{
    Run r;
    if (!r.Valid()) return 1000;
    switch (r.Step())
    {
    case 1:
        r.Begin(1);
        r.Trail(false);
        r.Action(88);
        r.Go(2);
        break;
    case 2:
        if (!r.Ended()) break;
        r.Action(43);
        r.v.Set(f_HoldStart, Now());
        r.v.Set(f_HoldLength, 3.0f);
        r.Go(3);
        break;
    default:
        // Both must hold: action 43 has ended and more than three seconds have passed since it
        // began, so a short action is still held for the full time.
        if (r.Ended() && Now() > r.v.Get(f_HoldStart) + r.v.Get(f_HoldLength)) r.Done();
        break;
    }
    return 1000;
}
