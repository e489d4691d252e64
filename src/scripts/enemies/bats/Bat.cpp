// The bat's per-frame track, set-up, registration, messages (commands,
// cinematics, hurts), its weapon strike, its death fall, its vanishing and
// its destruction.

#include "scripts/enemies/bats/BatProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/bats/BatShared.h"
#include "scripts/enemies/bats/FlockManagerProcs.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::bats;
using namespace enemy::bat;
using enemy::birds::ChangeTrack;
using enemy::birds::FunctionOfKey;
using enemy::birds::Now;
using enemy::birds::ObjectOfKey;
using enemy::birds::PutInSlot2;

namespace
{
// The kind is matched against the low four bits of the hurt word alone; kAllZones is passed as the
// clear mask when the bat vanishes.
constexpr int32_t kHurtKindSlow = 2, kAllZones = 0xffff;
/// Hurt kind 4, source 1, direction 4.
constexpr int32_t kHurtWord = 0x4014;
// kFallTime counts from the death, kDestroyAfter from the vanishing, as both read f_DeathTime and
// Bat_fnv_Vanish stamps it anew.
constexpr float kSlowTime = 10.0f, kMinTimeFactor = 0.05f, kFallTime = 3.0f, kDestroyAfter = 16.0f;
// Bat_Register adds with these two values and Die removes with them; they must stay the same on
// both sides, or a dead bat would remain listed.
constexpr int32_t kManagedList = 1, kActorType = 1;

// Takes the vector by value so that callers can pass a braced literal where the engine function
// wants an address.
void Gravity(OBJ_tdst_GameObject* self, MATH_tdst_Vector g)
{
    AI_EvalFunc_DYNSetGravity_C(self, &g);
}

/// The first link set of the object (a network reference, 0 for none).
uint32_t FirstLinkSetRef(OBJ_tdst_GameObject* node)
{
    WOR_tdst_Network* n = FirstLinkSetOf(node);
    return n ? AI_Handle_Of(n, AI_tden_HandleKind::Network) : 0u;
}

/// Flies to the next node of its link set: state flying, action 2.
void TakeOff(OBJ_tdst_GameObject* self, Vars& v)
{
    // Without a next node o_Node becomes null and v_Target keeps its old value, yet the bat still
    // goes into the flying state. Clearing b_Wake means that a bat hung up again waits for a new
    // wake.
    OBJ_tdst_GameObject* node = NextNode(self, v);
    v.Set(o_Node, AI_ObjectToValue(node));
    if (node) v.Set(v_Target, PosOf(node));
    v.Set(b_Wake, 0);
    v.Set(i_State, kStateFlying);
    v.Set(i_StateCode, 200);
    AI_EvalFunc_ACTSetAction_C(self, 2);
}

// The set-up runs first because this command may be the first thing the bat receives. A bat
// already released keeps its owner and link set.
void Hang(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m)
{
    Bat_fnv_SetUp(self);
    if (v.Get(i_State) == kStateReleased)
    {
        PutInSlot2(kFreeFlightKey);
        return;
    }
    v.Set(o_Owner, m.ul_Sender);
    // A message without a node leaves the earlier link set in place.
    if (OBJ_tdst_GameObject* node = AI2C_RefToObject(m.ul_Object2)) v.Set(k_LinkSet, FirstLinkSetRef(node));
    AI_EvalFunc_ACTSetAction_C(self, 0);
    PutInSlot2(kHangingKey);
}

void FlyFree(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m)
{
    Bat_fnv_SetUp(self);
    // The link set has to be stored before TakeOff, which picks the first node from it.
    if (v.Get(i_State) != kStateReleased)
    {
        v.Set(o_Owner, m.ul_Sender);
        v.Set(k_LinkSet, FirstLinkSetRef(AI2C_RefToObject(m.ul_Object2)));
        TakeOff(self, v);
    }
    PutInSlot2(kFreeFlightKey);
}

int32_t Release(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m)
{
    // Three outcomes: a float of exactly 1.0 makes the bat vanish at once, a hanging bat vanishes
    // as well, and a flying one is sent off on the release flight. Only the hanging case answers
    // 1.
    if (m.f_Float1 == 1.0f)
    {
        Bat_fnv_Vanish(self);
        return 0;
    }
    // What the bat is doing is read from the function in track slot 2, not from i_State, which
    // Hang does not write.
    if (AI_EvalFunc_AITrackGet_C(2) == FunctionOfKey(kHangingKey))
    {
        Bat_fnv_Vanish(self);
        return 1;
    }
    v.Set(i_Flags, v.Get(i_Flags) | kFlagReleased);
    // The middle component is fixed and the outer two vary between -1 and 1, so bats released
    // together do not all head for the same point.
    v.Set(v_Target, {AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), 3.0f, AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f)});
    v.Set(i_State, kStateReleased);
    v.Set(i_StateCode, 700);
    // The release flight flies it off past the camera; left on its free
    // flight it would take its point in the camera's frame for a place of
    // the world and never leave.
    PutInSlot2(kSwarmKey);
    return 0;
}

void Die(OBJ_tdst_GameObject* self, Vars& v)
{
    // The caller lets this run only for a bat neither dead nor vanished; setting the state first
    // is what shuts out a second death.
    v.Set(i_State, kStateDead);
    v.Set(i_StateCode, 401);
    // A slowed bat must fall at normal speed. Object factor, stored factor and flag are reset
    // together, since SlowClock runs each frame and would pull the factor down again if the flag
    // stayed.
    AI_EvalFunc_OBJSetTimeFactor_C(self, 1.0f);
    v.Set(f_TimeFactor, 1.0f);
    v.Set(i_Flags, v.Get(i_Flags) & ~kFlagSlowed);
    // Undoes the registration: a managed bat is in the lists of both managers, any other belongs
    // to a flock.
    if (v.Get(b_Managed))
    {
        Fight_Manager_fnv_RemoveActor(ObjectOfKey(kFightManagerKey), kManagedList, self);
        Actor_Manager_fnv_RemoveActor(ObjectOfKey(kActorManagerKey), kActorType, self);
    }
    else
        LeaveFlock(self, v);
    v.Set(f_DeathTime, Now());
    AI_EvalFunc_COLChangeActiveZones_C(self, 0, 0x4);
    // Bit 0x4 is the one Bat_fnv_Vanish looks at before it takes the gravity away again.
    AI_EvalFunc_DYNChangeFlags_C(self, 0x1004, 0);
    // Friction acts on the two horizontal axes only, so the sideways drift is braked while the
    // fall is not.
    const MATH_tdst_Vector friction{1.5f, 1.5f, 0.0f};
    AI_EvalFunc_DYNSetFriction_C(self, &friction);
    Gravity(self, {0.0f, 0.0f, -20.0f});
    AI_EvalFunc_ACTSetAction_C(self, 6);
    PutInSlot2(kFallingKey);
}

// Needs a free place in the hit list; the caller checks i_HitCount against kMaxHits first. The
// target is listed before the message goes out, so it counts as hit whatever the receiver does.
void HitOne(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* o)
{
    const int32_t n = v.Get(i_HitCount);
    v.Set(ao_HitList, n, AI_ObjectToValue(o));
    v.Set(i_HitCount, n + 1);
    AI_tdst_Message m{};
    m.l_Id = msg::kHurt;
    m.ul_Sender = AI_ObjectToValue(self);
    m.f_Float1 = v.Get(f_Damage);
    m.l_Int1 = kHurtWord;
    // The bat's sight, refreshed at the start of the frame, goes along as the direction of the
    // blow.
    const MATH_tdst_Vector s = v.Get(v_Sight);
    m.af_Vector2[0] = s.x, m.af_Vector2[1] = s.y, m.af_Vector2[2] = s.z;
    AI_EvalFunc_MSGSend_C(o, &m);
}

bool Listed(const Vars& v, OBJ_tdst_GameObject* o)
{
    const uint32_t ref = AI_ObjectToValue(o);
    // The count is capped at the array's size so that a bad value cannot read past the list.
    for (int32_t i = 0; i < std::min(v.Get(i_HitCount), kMaxHits); ++i)
        if (v.Get(ao_HitList, i) == ref) return true;
    return false;
}

// Moves the factor by the frame's time, down while slowed and up otherwise. From 1.0 it reaches
// the floor of 0.05 after 0.95 seconds of summed frame time, stays there until the ten seconds are
// over, then climbs back at the same rate.
void SlowClock(OBJ_tdst_GameObject* self, Vars& v, float dt)
{
    float factor = v.Get(f_TimeFactor);
    if (v.Get(i_Flags) & kFlagSlowed)
    {
        // The flag falls in this frame but the factor still goes down once more; the climb starts
        // with the next frame.
        if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_SlowStart), kSlowTime)) v.Set(i_Flags, v.Get(i_Flags) & ~kFlagSlowed);
        factor = std::max(factor - dt, kMinTimeFactor);
    }
    else
        factor = std::min(factor + dt, 1.0f);
    // The object's own factor follows until it is back at 1.0: left at its
    // last value below 1.0 the bat would stay slowed for good.
    const bool was = v.Get(f_TimeFactor) < 1.0f;
    v.Set(f_TimeFactor, factor);
    if (factor < 1.0f || was) AI_EvalFunc_OBJSetTimeFactor_C(self, factor);
}
}  // namespace

// ---------------------------------------------------------------- registered functions
int Bat_Trk_Frame()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = BatVars(self);
    if (!v.Valid()) return 1000;
    // Position and sight are stored before the messages are handled, so that handlers and later
    // tracks work with this frame's values.
    v.Set(v_Position, PosOf(self));
    v.Set(v_Sight, SightOf(self));
    SlowClock(self, v, enemy::birds::FrameTime());
    return AI_EvalFunc_AIExecute_C(FunctionOfKey(kMessagesKey));
}

int Bat_Trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = BatVars(self);
    if (!v.Valid()) return 1000;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // A null message ends the loop even if the count is still above zero; otherwise it could
        // spin forever.
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(self);
        if (!m) break;
        // The handlers work on a copy, as they may send messages themselves and must not depend on
        // the queue's own storage.
        const AI_tdst_Message copy = *m;
        int32_t out = 0;
        if (copy.l_Id == msg::kState)
            Bat_fnb_ProcessCinematicMessage(self, &out, &copy);
        else if (copy.l_Id == msg::kHurt)
            Bat_fnb_ProcessHurtMessage(self, &out, &copy);
        else if (copy.l_Id == msg::kEvent)
            Bat_fnb_ProcessCommandMessage(self, &out, &copy);
    }
    return 1000;
}

int Bat_SetUpTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!BatVars(self).Valid()) return 1000;
    AI_EvalFunc_COLSetZoneTag_C(self, 2, 2);
    AI_EvalFunc_OBJSetCustomBits_C(self, 0x2, 0);
    Bat_fnv_SetUp(self);
    return 1000;
}

int Bat_Register()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = BatVars(self);
    // A bat without b_Managed stays out of both managers; Die tests the same variable to choose
    // what to leave.
    if (!v.Valid() || !v.Get(b_Managed)) return 1000;
    int32_t taken = 0;
    Fight_Manager_fnb_AddActor(ObjectOfKey(kFightManagerKey), &taken, kManagedList, self);
    // A refusal is only reported; the bat still joins the actor manager, whose searches then read
    // its status from the fight manager.
    if (!taken) Report("Bat_Register", "the fight manager refused the bat", self);
    Actor_Manager_fnv_AddActor(ObjectOfKey(kActorManagerKey), kActorType, self);
    return 1000;
}

int Bat_Trk_Hanging()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = BatVars(self);
    if (!v.Valid() || !v.Get(b_Wake)) return 1000;
    // Kind 1 swarms and needs no node; other kinds take off towards a node of their link set.
    if (v.Get(i_Kind) == 1)
    {
        v.Set(i_State, kStateSwarming);
        v.Set(i_StateCode, 500);
        ChangeTrack(kSwarmKey);
        return 1000;
    }
    TakeOff(self, v);
    ChangeTrack(kFreeFlightKey);
    return 1000;
}

int Bat_Trk_Falling()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = BatVars(self);
    if (!v.Valid()) return 1000;
    // The time limit is tested before the landing, so a bat that meets no ground, for example over
    // a pit, is still removed after three seconds.
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_DeathTime), kFallTime))
    {
        Bat_fnv_Vanish(self);
        return 1000;
    }
    MATH_tdst_Vector up{0, 0, 1};
    if (AI_EvalFunc_COLReportExists_C(self, 64))
    {
        // On landing the bat is set fully upright at once, and the next track waits for action 7
        // to end.
        v.Set(i_StateCode, 402);
        AI_EvalFunc_OBJSetUp_C(self, &up);
        AI_EvalFunc_ACTSetAction_C(self, 7);
        ChangeTrack(kVanishAtEndKey);
        return 1000;
    }
    MATH_tdst_Vector cur{0, 0, 1};
    AI_EvalFunc_OBJGetUp_C(self, &cur);
    // Covers a tenth of the way to upright per frame, then restores unit length: lying on its side
    // at (1, 0, 0) it becomes (0.9, 0, 0.1), normalised to about (0.994, 0, 0.110).
    const MATH_tdst_Vector blended = enemy::birds::Normalised(
        {cur.x + (up.x - cur.x) * 0.1f, cur.y + (up.y - cur.y) * 0.1f, cur.z + (up.z - cur.z) * 0.1f});
    AI_EvalFunc_OBJSetUp_C(self, &blended);
    return 1000;
}

int Bat_Trk_VanishAtEnd()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    // Polled until the action's state bit is set. Bat_fnv_Vanish then replaces this track in slot
    // 2, so it happens once.
    if (BatVars(self).Valid() && AI_EvalFunc_ACTGetStateBit_C(self)) Bat_fnv_Vanish(self);
    return 1000;
}

int Bat_Trk_Destroy()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = BatVars(self);
    // f_DeathTime was stamped again on vanishing, so the sixteen seconds do not include the fall.
    // The destroy call's result is returned directly, and the bat is not touched after it.
    if (v.Valid() && AI_EvalFunc_TIMEElapsed_C(v.Get(f_DeathTime), kDestroyAfter))
        return AI_EvalFunc_OBJ_Destroy_C(self);
    return 1000;
}

// ---------------------------------------------------------------- procedures
void Bat_fnv_SetUp(OBJ_tdst_GameObject* bat)
{
    auto t = OnBat(bat, "Bat_fnv_SetUp");
    if (!t) return;
    Vars& v = t.V();
    // Done on every call, so a command wakes an inactive bat even when the rest of the set-up is
    // skipped.
    AI_EvalFunc_OBJSetInactive_C(bat, 0);
    // Past state 0 the set-up must not run again, or it would refill the life and reset the
    // action. It does not leave state 0 itself; the commands and tracks do.
    if (v.Get(i_State) != 0) return;
    AI_EvalFunc_AISetOrder_C(bat, 127);
    AI_EvalFunc_MSGEnable_C(bat);
    AI_EvalFunc_DYNSetActiveFlag_C(bat);
    AI_EvalFunc_COLSetZoneTag_C(bat, 2, 1);
    AI_EvalFunc_OBJSetCustomBits_C(bat, 0x2, 0);
    AI_EvalFunc_OBJSetControlFlags_C(bat, 0x8000000, 0);
    AI_EvalFunc_ACTSetAction_C(bat, 0);
    v.Set(i_Flags, v.Get(i_Flags) | kFlagSetUp);
    v.Set(f_Life, v.Get(f_LifeMax));
    if (v.Get(i_Kind) == 1) AI_EvalFunc_COLChangeFilterMask_C(bat, 32, 0);
}

void Bat_fnv_Vanish(OBJ_tdst_GameObject* bat)
{
    auto t = OnBat(bat, "Bat_fnv_Vanish");
    if (!t) return;
    Vars& v = t.V();
    // The watcher, given by the spawner link message, is told before anything changes; without one
    // the bat vanishes silently.
    if (OBJ_tdst_GameObject* watcher = v.Object(o_Watcher)) SendEvent(watcher, bat, nullptr, kVanished, 0, 0.0f);
    v.Set(i_State, kStateVanished);
    v.Set(i_StateCode, 600);
    AI_EvalFunc_ACTSetAction_C(bat, 7);
    AI_EvalFunc_OBJSetInactive_C(bat, 1);
    if (AI_EvalFunc_DYNGetFlags_C(bat) & 0x4) Gravity(bat, {0, 0, 0});
    // With all zones off, the test for zone bit 0x8 in Bat_fn_CheckForWeaponCollision fails, so a
    // vanished bat strikes nothing.
    AI_EvalFunc_COLChangeActiveZones_C(bat, 0, kAllZones);
    AI_EvalFunc_COLChangeActiveCobs_C(bat, 0, kAllZones);
    v.Set(f_DeathTime, Now());
    // Slot 2 takes the destruction: a flight left running there would take
    // the vanished bat for a flying one again.
    PutInSlot2(kDestroyKey);
}

void Bat_fnv_ClearHitList(OBJ_tdst_GameObject* bat)
{
    auto t = OnBat(bat, "Bat_fnv_ClearHitList");
    if (!t) return;
    // Starts a new strike: until this is called, an object already listed is not hurt again. The
    // count alone decides what Listed sees; the entries are zeroed as well.
    t.V().Set(i_HitCount, 0);
    for (int32_t i = 0; i < kMaxHits; ++i) t.V().Set(ao_HitList, i, 0u);
}

void Bat_fn_CheckForWeaponCollision(OBJ_tdst_GameObject* bat, int32_t* out)
{
    *out = 0;
    auto t = OnBat(bat, "Bat_fn_CheckForWeaponCollision");
    if (!t) return;
    Vars& v = t.V();
    *out = v.Get(i_HitCount);
    // The strike works only while zone bit 0x8 is active; outside that, the answer is the number
    // of hits collected so far.
    if (!(AI_EvalFunc_COLGetActiveZones_C(bat) & 0x8)) return;
    uint32_t words[kMaxHits] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), kMaxHits};
    // The engine's count is capped at the buffer's size, so the loop stays inside words even if
    // more objects overlap.
    const int32_t n = std::min(AI_EvalFunc_COLGetCollidingObjects_C(bat, &found, 3, 2, 1, 0, 1), kMaxHits);
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* o = AI_ValueToObject(words[i]);
        // Leaves out the bat itself, objects whose tag has none of the wanted bits, and those
        // already hurt, so an object overlapping for many frames gets one hurt per strike.
        if (!o || o == bat || !(AI_EvalFunc_COLGetZoneTag_C(o, 2) & 0x43) || Listed(v, o)) continue;
        // Guards HitOne's write into the list: an object beyond the limit is reported and gets no
        // hurt.
        if (v.Get(i_HitCount) >= kMaxHits)
        {
            Report("Bat_fn_CheckForWeaponCollision",
                   "VeshBird->fn_CheckForWeaponCollision : Too many objects hit during this attack. Ignoring "
                   "excedent ones",
                   bat);
            continue;
        }
        HitOne(bat, v, o);
    }
    *out = v.Get(i_HitCount);
}

void Bat_fnb_ProcessCommandMessage(OBJ_tdst_GameObject* bat, int32_t* out, const AI_tdst_Message* message)
{
    *out = 0;
    auto t = OnBat(bat, "Bat_fnb_ProcessCommandMessage");
    if (!t || !message) return;
    Vars& v = t.V();
    // The link message carries its own id in l_Int1, so it must be handled before the test that
    // drops everything except kCommand.
    if (message->l_Int1 == msg::kSpawnerLink2)
    {
        v.Set(o_Watcher, message->ul_Object2);
        return;
    }
    if (message->l_Int1 != kCommand) return;
    // Only a release can answer 1; after the other commands out stays 0.
    if (message->l_Int2 == kHang)
        Hang(bat, v, *message);
    else if (message->l_Int2 == kFlyFree)
        FlyFree(bat, v, *message);
    else if (message->l_Int2 == kRelease)
        *out = Release(bat, v, *message);
}

void Bat_fnb_ProcessCinematicMessage(OBJ_tdst_GameObject* bat, int32_t* out, const AI_tdst_Message* message)
{
    *out = 0;
    auto t = OnBat(bat, "Bat_fnb_ProcessCinematicMessage");
    if (!t || !message) return;
    Vars& v = t.V();
    if (message->l_Int1 == msg::kCinematicStart)
    {
        // Zone bit 0x1, gravity and speed are all taken away, so neither a fall nor leftover
        // motion moves the bat while the cinematic track has slot 2.
        AI_EvalFunc_COLChangeActiveZones_C(bat, 0, 0x1);
        Gravity(bat, {0, 0, 0});
        const MATH_tdst_Vector still{0, 0, 0};
        AI_EvalFunc_DYNSetSpeed_C(bat, &still);
        v.Set(i_State, kStateCinematic);
        v.Set(i_StateCode, 2000);
        PutInSlot2(kCinematicKey);
        *out = 1;
    }
    else if (message->l_Int1 == msg::kCinematicEnd)
    {
        // Only the zone bit comes back here; state, gravity and slot 2 stay as they are until
        // something else sets them.
        AI_EvalFunc_COLChangeActiveZones_C(bat, 0x1, 0);
        *out = 1;
    }
}

void Bat_fnb_ProcessHurtMessage(OBJ_tdst_GameObject* bat, int32_t* out, const AI_tdst_Message* message)
{
    *out = 0;
    auto t = OnBat(bat, "Bat_fnb_ProcessHurtMessage");
    if (!t || !message) return;
    Vars& v = t.V();
    // A slowing hurt costs no life. Each new one stamps the start again, so the ten seconds count
    // from the latest.
    if ((message->l_Int1 & 0xf) == kHurtKindSlow)
    {
        v.Set(i_Flags, v.Get(i_Flags) | kFlagSlowed);
        v.Set(f_SlowStart, Now());
        return;
    }
    // A NaN would pass through std::max, make the life NaN, fail the test for life above zero and
    // so kill the bat.
    if (!std::isfinite(message->f_Float1))
    {
        Report("Bat_fnb_ProcessHurtMessage", "a hurt strength that is not a number is refused", bat);
        return;
    }
    // The life stops at zero: a strength of 3 against a life of 2 leaves 0, not -1.
    v.Set(f_Life, std::max(v.Get(f_Life) - message->f_Float1, 0.0f));
    const int32_t state = v.Get(i_State);
    // A bat already dead or vanished must not die again, which would restart its fall and repeat
    // the removals. Out is 1 only for the hurt that kills.
    if (v.Get(f_Life) > 0.0f || state == kStateDead || state == kStateVanished) return;
    Die(bat, v);
    *out = 1;
}
