// The climbing creature's set-up, frame and message tracks, its hold on a
// line (detection, snapping, the line's action numbers), damage, the
// hero-dependent collision set, the reach test, and the services the
// encounter managers call.

#include "scripts/enemies/climbers/KomodoProcs.h"

#include <cmath>
#include <cstdio>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/climbers/ColumnManagerProcs.h"
#include "scripts/enemies/climbers/KomodoCommon.h"
#include "scripts/hero/HeroVars.h"

using namespace enemy;
using namespace enemy::komodo;

// ---------------------------------------------------------------- shared steps
namespace enemy::komodo
{
namespace
{
// Shared by Current and On, so the running creature and an object passed in by a caller are held
// to the same variable table and buffer size.
LayoutCheck g_Check{"VeshKomodo", kVarTable, kBufferSize};
}  // namespace

// For the registered functions, which work on the object now running. When the layout test fails
// it hands back a block over a null instance, so callers must test Valid() before they read or
// write a variable.
Vars Current()
{
    if (!HoldsLayout(AI_gpst_CurrentGameObject, kVeshKomodoModelKey, g_Check)) return Vars(nullptr);
    return Vars(AI_gpst_CurrentInstance);
}

// For the procedures, which can be handed an object other than the running one. The result must be
// tested before V() is used. A procedure with an out value sets it to 0 first, so a refused object
// still leaves a defined answer.
Scope On(OBJ_tdst_GameObject* komodo, const char* procedure)
{
    return Scope(komodo, kVeshKomodoModelKey, g_Check, procedure);
}

// The variable holds a 32-bit handle, not a pointer, and is resolved anew on each call. The result
// can be null, and the callers here test for that.
WOR_tdst_Network* Network(const Vars& v)
{
    return static_cast<WOR_tdst_Network*>(AI_Handle_Get(v.Get(k_Network), AI_tden_HandleKind::Network));
}

// The occupant goes in together with the mark and is null on freeing, so the column manager does
// not go on naming a komodo that has left. A jump calls this twice: once to free the old node and
// once to take the next.
void SetNodeOccupied(OBJ_tdst_GameObject* self, const Vars& v, OBJ_tdst_GameObject* node, bool occupied)
{
    WOR_tdst_Network* network = Network(v);
    if (!network || !node) return;
    Column_Manager_fnv_SetNodeOccupied(v.Object(o_Manager), network, node, occupied ? 1 : 0,
                                       occupied ? self : nullptr);
}

OBJ_tdst_GameObject* Hero()
{
    return ObjectOfKey(kHeroObjectKey);
}

float DistSqrXY(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Made an integer so that it can be compared directly with i_ClimbSign, where 1 means head up the
// line and -1 head down it.
int32_t SignOf(float x)
{
    return int32_t(AI_EvalFunc_MATHSign_C(x));
}

// The engine call takes the bits to switch on and then the bits to switch off, so the full mask of
// 255 changes sides with the flag.
void AllCobs(OBJ_tdst_GameObject* self, bool on)
{
    AI_EvalFunc_COLChangeActiveCobs_C(self, on ? 255 : 0, on ? 0 : 255);
}

void Weight(OBJ_tdst_GameObject* self, bool on)
{
    AI_EvalFunc_DYNChangeFlags_C(self, on ? 4 : 0, on ? 0 : 4);
    // Switching weight off clears the flag but leaves the gravity vector as it was. BackOnLine
    // zeroes that vector itself.
    if (!on) return;
    const MATH_tdst_Vector gravity{0, 0, kGravity};
    AI_EvalFunc_DYNSetGravity_C(self, &gravity);
}

// Changes only the body: the caller must free the node, set kFalling and change the track. Zone 2
// stays off until BackOnLine switches it on again.
void StartFalling(OBJ_tdst_GameObject* self, int32_t transition)
{
    AI_EvalFunc_ACTSetActionEx_C(self, kFallAction, transition, 16, 6);
    AI_EvalFunc_COLChangeActiveZones_C(self, 0x1, 0x4);
    AllCobs(self, false);
    Weight(self, true);
}

// Called when the creature lands, and undone by LeaveManagers when it jumps back or dies. A
// missing actor manager is reported and the fight manager is still tried.
void JoinManagers(OBJ_tdst_GameObject* self)
{
    if (OBJ_tdst_GameObject* actors = ObjectOfKey(kActorManagerKey))
        Actor_Manager_fnv_AddActor(actors, 1, self);
    else
        ReportMissing("VeshKomodo", kActorManagerKey);
    OBJ_tdst_GameObject* fight = ObjectOfKey(kFightManagerKey);
    if (!fight) return ReportMissing("VeshKomodo", kFightManagerKey);
    // Starts at 0 so that a refusal by the fight manager can be told from a success after the
    // call.
    int32_t added = 0;
    Fight_Manager_fnb_AddActor(fight, &added, 1, self);
    if (!added) Report("VeshKomodo", "the fight manager took no attacker (its list is full)", self);
}

void LeaveManagers(OBJ_tdst_GameObject* self)
{
    if (OBJ_tdst_GameObject* actors = ObjectOfKey(kActorManagerKey)) Actor_Manager_fnv_RemoveActor(actors, 1, self);
    if (OBJ_tdst_GameObject* fight = ObjectOfKey(kFightManagerKey)) Fight_Manager_fnv_RemoveActor(fight, 1, self);
}

// Must run while o_Spawner still resolves. The message starts zeroed, so the fields not set here
// go out as 0.
void NotifyDeath(OBJ_tdst_GameObject* self, const Vars& v)
{
    OBJ_tdst_GameObject* spawner = v.Object(o_Spawner);
    if (!spawner) return;
    AI_tdst_Message m{};
    m.l_Id = msg::kEvent;
    m.l_Int1 = 525;
    m.ul_Sender = AI_ObjectToValue(self);
    AI_EvalFunc_MSGSend_C(spawner, &m);
}

void Retire(OBJ_tdst_GameObject* self, Vars& v)
{
    AI_EvalFunc_OBJSetInactive_C(self, 1);
    AI_EvalFunc_COLChangeActiveZones_C(self, 0, -1);
    AllCobs(self, false);
    AI_EvalFunc_DYNChangeFlags_C(self, 0, 4);
    // Restarts the clock that the removal track reads, so its 16 seconds count from this moment
    // and not from the landing.
    v.Set(f_DownTime, Now());
}
}  // namespace enemy::komodo

// ---------------------------------------------------------------- registered functions
int VeshKomodo_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    AI_EvalFunc_AISetOrder_C(self, 127);
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_COLSetZoneTag_C(self, 2, 2);
    // The attack zone starts off. The weapon-on and weapon-off messages then open and close it
    // during a swipe.
    AI_EvalFunc_COLChangeActiveZones_C(self, 0, kAttackZoneBit);
    AI_EvalFunc_COLChangeFilterMask_C(self, 0x0a, 0);
    AllCobs(self, false);
    AI_EvalFunc_OBJSetCustomBits_C(self, 0x02, 0);
    // Kept for CheckForWeaponCollision, which moves the attack zone to this bone before it looks
    // for hits.
    v.Set(o_HeadBone, AI_ObjectToValue(AI_EvalFunc_ANIGetBoneObject_C(self, 1)));
    v.Set(i_State, kSpawned);
    v.Set(f_IdleTime, Now());
    // With f_IdleTime set to now, the idle track makes its first pick one second from here at the
    // earliest.
    v.Set(f_IdleDuration, 1.0f);
    // The flag records which collision set was applied last. Starting with it set makes the first
    // UpdateCollisionForHero see a difference when the hero is not in state 9, and so switch zone
    // 0 on.
    v.Set(i_Flags, v.Get(i_Flags) | kHeroCollisionSet);
    AI_EvalFunc_ACTSetAction_C(self, 0);
    return 1000;
}

// Position and sight are stored before the messages run, because handling a message can need them:
// a spawn message leads to SnapToLine, which reads v_Sight. The state tracks also use these stored
// values, as when ProcessDamage remembers the place on the line.
int VeshKomodo_Trk_Frame()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    v.Set(v_Position, PosOf(self));
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJGetSight_C(self, &sight);
    v.Set(v_Sight, sight);
    AI_tdst_Function* messages = FunctionOfKey(kMessagesKey);
    return messages ? AI_EvalFunc_AIExecute_C(messages) : 1000;
}

// Empties the queue in one run. Damage is only noted here and is applied later by the line track
// through ProcessDamage, so a hurt message does not change the track in the middle of this loop.
int VeshKomodo_Trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // Copied by value, so the handlers do not depend on the queue's own storage.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == msg::kHurt)
        {
            int32_t taken = 0;
            VeshKomodo_fnv_NoteHurt(self, &taken, &m);
        }
        else if (m.l_Id == msg::kEvent && m.l_Int1 == msg::kWeaponOn)
            AI_EvalFunc_COLChangeActiveZones_C(self, kAttackZoneBit, 0);
        else if (m.l_Id == msg::kEvent && m.l_Int1 == msg::kWeaponOff)
            AI_EvalFunc_COLChangeActiveZones_C(self, 0, kAttackZoneBit);
        else if (m.l_Id == msg::kEvent && m.l_Int1 == msg::kSpawn)
            VeshKomodo_fnv_Spawn(self, &m);
    }
    return 1000;
}

int VeshKomodo_Trk_Error()
{
    Report("VeshKomodo", "the error track was run", AI_gpst_CurrentGameObject);
    return 1000;
}

// ---------------------------------------------------------------- spawn and the line
void VeshKomodo_fnv_Spawn(OBJ_tdst_GameObject* komodo, const AI_tdst_Message* message)
{
    Scope t = On(komodo, "VeshKomodo_fnv_Spawn");
    if (!t || !message) return;
    Vars& v = t.V();
    v.Set(o_Spawner, message->ul_Sender);
    v.Set(o_Node, message->ul_Object2);
    // Read back through the variable, which turns the message's object value into a pointer. A
    // null node is reported, SetNodeOccupied then does nothing, and the spawn goes on.
    OBJ_tdst_GameObject* node = v.Object(o_Node);
    if (!node) Report("VeshKomodo_fnv_Spawn", "VeshKomodo : Current node is NULL", komodo);
    SetNodeOccupied(komodo, v, node, true);
    v.Set(i_State, kSpawned);
    // Must come before the snap and before the idle action below: it chooses i_TurnAction, which
    // SnapToLine compares with, and i_IdleAction.
    VeshKomodo_fnv_DetectLine(komodo);
    int32_t snapped = 0;
    VeshKomodo_fnv_SnapToLine(komodo, &snapped);
    if (!snapped) Report("VeshKomodo_fnv_Spawn", "VeshKomodo : Spawn point is not on a column or ladder.", komodo);
    AI_EvalFunc_ACTSetAction_C(komodo, v.Get(i_IdleAction));
    PutInSlot2(kIdleKey);
}

namespace
{
constexpr int32_t kLineKind = 1, kLineMask = 0x70, kColumnFlags = 32, kLadderFlags = 16;
constexpr float kDetectRadius = 0.7f, kSnapRadius = 1.0f, kLadderBack = 0.55f;

/// The nearest column or ladder line within the radius of the object (list 0); -1 when none.
int32_t NearestLine(OBJ_tdst_GameObject* self, const MATH_tdst_Vector& at, float radius)
{
    // The search fills line list 0 and the returned index points into that list, so a caller must
    // finish with the index before searching again. A position that is not finite is refused
    // before it reaches the engine.
    if (!Finite(at) || !AI_EvalFunc_COLFindLineEventsSphere_C(self, 0, &at, radius)) return -1;
    return AI_EvalFunc_COLFindNearestLineEvent_C(0, &at, kLineKind, kLineMask);
}

// The action numbers that differ between the two kinds of line. DetectLine copies one set into the
// variables, so the tracks can climb, turn or idle without asking which kind they are on.
struct LineActions
{
    int32_t onLadder, idle, variant, climb, turn, hurt;
};
// Values follow the field order of LineActions. Climbing is action 2 on a column and 17 on a
// ladder; the hurt action is 8 or 21.
constexpr LineActions kColumnActions{0, 0, 1, 2, 4, 8}, kLadderActions{1, 15, 16, 17, 18, 21};
}  // namespace

// Leaves the action numbers as they were when no line is near or the line is of neither kind.
void VeshKomodo_fnv_DetectLine(OBJ_tdst_GameObject* komodo)
{
    Scope t = On(komodo, "VeshKomodo_fnv_DetectLine");
    if (!t) return;
    Vars& v = t.V();
    const int32_t e = NearestLine(komodo, PosOf(komodo), kDetectRadius);
    if (e < 0) return;
    // After masking, the value must be exactly 32 or 16. A line carrying both gives 48 and is
    // reported, not guessed at.
    const int32_t flags = AI_EvalFunc_COLGetLineEventFlags_C(0, e) & kLineMask;
    if (flags != kColumnFlags && flags != kLadderFlags)
    {
        Report("VeshKomodo_fnv_DetectLine", "VeshKomodo : No ladder or column detected.", komodo);
        return;
    }
    const LineActions& a = flags == kLadderFlags ? kLadderActions : kColumnActions;
    v.Set(b_OnLadder, a.onLadder);
    v.Set(i_IdleAction, a.idle);
    v.Set(i_IdleVariantAction, a.variant);
    v.Set(i_ClimbAction, a.climb);
    v.Set(i_TurnAction, a.turn);
    v.Set(i_HurtAction, a.hurt);
}

// Works in three parts: read and check the line, store the climbing range, then place the body.
// The range and the speed are updated even when the pose is left alone, and out becomes 1 in that
// case too.
void VeshKomodo_fnv_SnapToLine(OBJ_tdst_GameObject* komodo, int32_t* out)
{
    *out = 0;
    Scope t = On(komodo, "VeshKomodo_fnv_SnapToLine");
    if (!t) return;
    Vars& v = t.V();
    const MATH_tdst_Vector at = PosOf(komodo);
    const int32_t e = NearestLine(komodo, at, kSnapRadius);
    if (e < 0) return;
    const MATH_tdst_Vector up{0, 0, 1};
    // Points the line upward first, so that end 0 can be read as the bottom and end 1 as the top.
    AI_EvalFunc_COLOrientLineEvent_C(0, e, &up);
    const MATH_tdst_Vector b = AI_EvalFunc_COLGetLineEventEnd_C(0, e, 0), top = AI_EvalFunc_COLGetLineEventEnd_C(0, e, 1);
    const MATH_tdst_Vector d = Normalised(Sub(top, b));
    const MATH_tdst_Vector c = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, e, &at);
    const MATH_tdst_Vector n = AI_EvalFunc_COLGetLineEventPoint_C(0, e);
    // A line of content whose points are not finite, or that has no length
    // to climb along, is refused.
    if (!Finite(b) || !Finite(top) || !Finite(c) || !Finite(n) || IsZero(d))
    {
        Report("VeshKomodo_fnv_SnapToLine", "the line's points are not finite or it has no length", komodo);
        return;
    }
    const bool ladder = (AI_EvalFunc_COLGetLineEventFlags_C(0, e) & kLineMask) == kLadderFlags;
    // The margin keeps the climbing range clear of the line's ends. A column from height 10 to 20
    // gives f_Bottom 13 and f_Top 17; a ladder of the same length gives 14 and 16.
    const float margin = ladder ? 4.0f : 3.0f;
    v.Set(f_Bottom, b.z + margin);
    v.Set(f_Top, top.z - margin);
    // While a turn plays or another action is queued, the pose belongs to the animation, and
    // setting it here would cut across the movement.
    if (!AI_EvalFunc_ACTHasNextAction_C(komodo) && AI_EvalFunc_ACTGetAction_C(komodo) != v.Get(i_TurnAction))
    {
        // A climb sign of -1 reverses the line's direction, so the body's up vector points down
        // the line and the creature hangs head first.
        const MATH_tdst_Vector along = Scale(d, float(v.Get(i_ClimbSign)));
        if (ladder)
        {
            // On a ladder the body is set 0.55 back from the line against the line's own vector n,
            // and takes n as its sight. On a column it keeps its present sight, and with it the
            // side it clings to.
            const MATH_tdst_Vector p = Sub(c, Scale(n, kLadderBack));
            AI_EvalFunc_OBJSetPos_C(komodo, &p);
            if (!IsZero(n) && !IsZero(along)) AI_EvalFunc_OBJSetSightUp_C(komodo, &n, &along);
        }
        else
        {
            const MATH_tdst_Vector sight = v.Get(v_Sight);
            if (!IsZero(sight) && !IsZero(along)) AI_EvalFunc_OBJSetUpSight_C(komodo, &along, &sight);
            AI_EvalFunc_OBJSetPos_C(komodo, &c);
        }
    }
    // Keeps only the part of the speed that runs along the line, so that sideways motion from a
    // jump does not pull it off.
    const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(komodo);
    const MATH_tdst_Vector projected = AI_EvalFunc_MATHProjectVector_C(&speed, &d);
    AI_EvalFunc_DYNSetSpeed_C(komodo, &projected);
    *out = 1;
}

// ---------------------------------------------------------------- damage, collision, reach
void VeshKomodo_fnv_NoteHurt(OBJ_tdst_GameObject* komodo, int32_t* out, const AI_tdst_Message* message)
{
    *out = 0;
    Scope t = On(komodo, "VeshKomodo_fnv_NoteHurt");
    if (!t || !message) return;
    // Holds one amount, not a sum: a second hurt message before the next ProcessDamage replaces
    // the first.
    t.V().Set(i_Flags, t.V().Get(i_Flags) | kDamagePending);
    t.V().Set(f_PendingDamage, message->f_Float1);
    *out = 1;
}

// Called at the start of a line track's pass. The caller must look at i_State afterwards, because
// a knock-off has already changed the track.
void VeshKomodo_fnv_ProcessDamage(OBJ_tdst_GameObject* komodo)
{
    Scope t = On(komodo, "VeshKomodo_fnv_ProcessDamage");
    if (!t) return;
    Vars& v = t.V();
    if (!(v.Get(i_Flags) & kDamagePending)) return;
    // The hurt or fall action cuts a swipe short, so the zone is closed here and does not wait for
    // the weapon-off message.
    AI_EvalFunc_COLChangeActiveZones_C(komodo, 0, kAttackZoneBit);
    v.Set(i_Flags, v.Get(i_Flags) & ~kDamagePending);
    // With life 30 and damage 12, 18 remains and the hurt action plays. With damage 30 the result
    // is 0, which already knocks it off.
    v.Set(f_Life, v.Get(f_Life) - v.Get(f_PendingDamage));
    // A life that is not a number (bad damage) counts as knocked off.
    if (v.Get(f_Life) > 0.0f)
    {
        // The restart bit makes a second hit play the hurt action from its beginning, even while
        // the first is still playing.
        AI_EvalFunc_ACTSetAction_C(komodo, v.Get(i_HurtAction) | kRestart);
        return;
    }
    SetNodeOccupied(komodo, v, v.Object(o_Node), false);
    // The transition depends on whether it hung head up or head down, so the sign must be read
    // before it is reset to 1 below.
    StartFalling(komodo, v.Get(i_ClimbSign) == 1 ? 13 : 12);
    // The place to which BackOnLine returns it after the time on the ground.
    v.Set(v_LinePosition, v.Get(v_Position));
    v.Set(i_ClimbSign, 1);
    v.Set(i_State, kFalling);
    ChangeTrack(kFallKey);
}

void VeshKomodo_fnv_UpdateCollisionForHero(OBJ_tdst_GameObject* komodo)
{
    Scope t = On(komodo, "VeshKomodo_fnv_UpdateCollisionForHero");
    if (!t) return;
    Vars& v = t.V();
    const hero::Vars h(AI_InstanceOfObject(Hero()));
    const bool heroState9 = h.Valid() && h.Get(hero::mi_BhvState) == 9;
    // Does nothing while the hero's condition matches the set applied last, so the engine's zones
    // are touched only on a change.
    if (heroState9 == bool(v.Get(i_Flags) & kHeroCollisionSet)) return;
    // The two sets are opposites: with the hero in state 9, zone 0 is off and the collision
    // objects are on; otherwise zone 0 is on and they are off.
    AI_EvalFunc_COLChangeActiveZones_C(komodo, heroState9 ? 0 : 0x1, heroState9 ? 0x1 : 0);
    AllCobs(komodo, heroState9);
    v.Set(i_Flags, heroState9 ? v.Get(i_Flags) | kHeroCollisionSet : v.Get(i_Flags) & ~kHeroCollisionSet);
}

void VeshKomodo_fnb_IsHeroReachable(OBJ_tdst_GameObject* komodo, int32_t* out)
{
    *out = 0;
    Scope t = On(komodo, "VeshKomodo_fnb_IsHeroReachable");
    OBJ_tdst_GameObject* hero = Hero();
    if (!t || !hero) return;
    const Vars& v = t.V();
    const MATH_tdst_Vector h = PosOf(hero);
    if (!Finite(h)) return;
    OBJ_tdst_GameObject* own = v.Object(o_Node);
    if (WOR_tdst_Network* network = Network(v))
    {
        OBJ_tdst_GameObject* nearest = AI_EvalFunc_NETGetNearestObject_C(hero, network, -1, 1, 3);
        // A hero beside another node counts as reachable at whatever height, since getting there
        // is a jump and not a climb.
        if (nearest && nearest != own && DistSqrXY(PosOf(nearest), h) < 1.0f)
        {
            *out = 1;
            return;
        }
    }
    // On its own line the height matters too. The hero's position is raised by 1 and must lie
    // within the climbing range widened by 4 at each end. With a range of 13 to 17, his own height
    // must be between 8 and 20.
    if (own && DistSqrXY(PosOf(own), h) < 1.0f)
        *out = v.Get(f_Bottom) - 4.0f < h.z + 1.0f && h.z + 1.0f < v.Get(f_Top) + 4.0f;
}

// ---------------------------------------------------------------- services to the encounter managers
void VeshKomodo_fni_GetCombatStatus(OBJ_tdst_GameObject* komodo, int32_t* out)
{
    *out = 0;
    Scope t = On(komodo, "VeshKomodo_fni_GetCombatStatus");
    if (!t) return;
    // States on the line, in a jump or in a fall answer 0, so it counts as an opponent on the
    // ground or when dying or dead. The change from kWeak to kBit80 comes when the ground track
    // sets kJumpingBack, some frames into the jump back.
    switch (t.V().Get(i_State))
    {
    case kOnGround: *out = t.V().Get(i_Flags) & kJumpingBack ? status::kBit80 : status::kWeak; break;
    case kDying: *out = status::kBusy; break;
    case kDead: *out = status::kOutOfFight; break;
    default: break;
    }
}

void VeshKomodo_fni_Action_ActionInterraction(OBJ_tdst_GameObject* komodo, int32_t* out, int32_t type)
{
    *out = 0;
    Scope t = On(komodo, "VeshKomodo_fni_Action_ActionInterraction");
    if (!t) return;
    Vars& v = t.V();
    // A break means the request is accepted and ends with out at 1; a return leaves it at 0. The
    // four known but refused types return quietly, while an unknown type is also reported.
    switch (type)
    {
    // The ground track tests this flag before it starts the jump back, so a request that comes
    // during the jump does not stop it.
    case interaction::kRetrieveRequest: v.Set(i_Flags, v.Get(i_Flags) | kStayDown); break;
    case interaction::kRetrieveCancel: v.Set(i_Flags, v.Get(i_Flags) & ~kStayDown); break;
    case interaction::kRetrieve:
    case interaction::kFrozenStatus: break;
    case interaction::kCounter:
    case interaction::kWallingAttack:
    case interaction::kRetrieveStanding:
    case interaction::kRetrieveStandingCancel: return;
    default:
    {
        char text[64];
        std::snprintf(text, sizeof text, "Interaction not supported (type %d)", int(type));
        Report("VeshKomodo_fni_Action_ActionInterraction", text, komodo);
        return;
    }
    }
    *out = 1;
}
