// The flying creature's per-frame track, its message track, the owner's
// commands and the perched idle track.

#include "scripts/enemies/birds/VeshBirdProcs.h"

#include <bit>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/birds/VeshBirdCommon.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::bird;

namespace
{
// The bit patterns of the floats 4.0, 3.0 and 1.0, as the command number travels in the message's
// first float.
constexpr uint32_t kSpawnCommand = 0x40800000u, kDisengageCommand = 0x40400000u, kEngageCommand = 0x3f800000u;

// Moves the time factor by one frame's time per frame: down to 0.05 while the slowed flag is set,
// up to 1.0 otherwise. The full way of 0.95 takes 0.95 s in either direction.
void TimeSlow(OBJ_tdst_GameObject* self, Vars& v)
{
    const float dt = FrameTime();
    // A factor that is not finite or below the slowest (bad content) starts
    // from the slowest.
    float factor = v.Get(f_TimeFactor);
    if (!std::isfinite(factor) || factor < 0.05f) factor = 0.05f;
    if (v.Get(i_Flags) & kSlowed)
    {
        // The flag falls after 10 s, but this frame still subtracts; the rise begins on the next
        // one.
        if (Now() - v.Get(f_SlowStart) >= 10.0f) v.Set(i_Flags, v.Get(i_Flags) & ~kSlowed);
        factor -= dt;
        if (!(factor >= 0.05f)) factor = 0.05f;
    }
    else
    {
        factor += dt;
        if (!(factor <= 1.0f)) factor = 1.0f;
    }
    // The object follows while slowed and once more on the frame the factor
    // is back at 1.0, so that it does not keep the last slowed value.
    const bool wasSlowed = v.Get(f_TimeFactor) < 1.0f;
    // Stored only now, because the test above needs the value of the previous frame.
    v.Set(f_TimeFactor, factor);
    if (factor < 1.0f || wasSlowed) AI_EvalFunc_OBJSetTimeFactor_C(self, factor);
}

/// The second object's first link set becomes the patrolled network.
void TakeNetwork(Vars& v, const AI_tdst_Message& m)
{
    // A message without a second object keeps the present network.
    if (m.ul_Object2) v.Set(k_PathNetwork, m.ul_Object2);
}

void AdoptOwner(Vars& v, const AI_tdst_Message& m)
{
    // The first sender stays the owner; later senders do not replace it. This decides whose recall
    // is obeyed.
    if (!v.Get(o_Owner)) v.Set(o_Owner, m.ul_Sender);
}

bool SlotTwoEmpty()
{
    return AI_EvalFunc_AITrackGet_C(2) == nullptr;
}

// Puts the bird on its perch: owner and state first, then the place, then the idle track. Without
// a node it stays where it is, but is still dropped to the ground and starts to idle.
void SpawnAtNode(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m)
{
    AdoptOwner(v, m);
    v.Set(i_State, kPerched);
    AI_EvalFunc_COLChangeActiveZones_C(self, 0, 0x1);
    if (OBJ_tdst_GameObject* node = AI2C_RefToObject(m.ul_Object2))
    {
        TakeNetwork(v, m);
        v.Set(o_PathNode, m.ul_Object2);
        // Has to come before the drop, which starts from the node's position.
        SetPos(self, PosOf(node));
    }
    DropToGround(self, 5.0f);
    const int32_t side = v.Get(i_PerchSide);
    // Sides 1 and 2 swap actions 32 and 33 between them and have 30 and 34 of their own; with
    // another side the three action fields keep their values.
    if (side == 1 || side == 2)
    {
        v.Set(i_PerchActionB, side == 1 ? 30 : 34);
        v.Set(i_PerchActionC, side == 1 ? 32 : 33);
        v.Set(i_PerchActionA, side == 1 ? 33 : 32);
    }
    RestartIdleWait(self, v);
    PutInSlot2(kPerchedIdleKey);
}

void Command(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m)
{
    // Compares bits, so a command matches only when the float is exactly that number.
    const uint32_t command = std::bit_cast<uint32_t>(m.f_Float1);
    if (command == kSpawnCommand) return SpawnAtNode(self, v, m);
    if (command == kDisengageCommand)
    {
        v.Set(b_Engaged, 0);
        // A hurt or removed bird only loses its engagement; its owner, network and running track
        // stay as they are.
        if (v.Get(i_State) == kHurt || v.Get(i_State) == kRemoved) return;
        AdoptOwner(v, m);
        TakeNetwork(v, m);
        // A bird busy with another track is not interrupted. The retreat and hover tracks look at
        // b_Engaged themselves and go back to patrol.
        if (SlotTwoEmpty() || v.Get(i_State) == kPerched) VeshBird_fnv_StartPatrol(self);
        return;
    }
    if (command != kEngageCommand) return;
    AdoptOwner(v, m);
    TakeNetwork(v, m);
    v.Set(b_Engaged, 1);
    if (OBJ_tdst_GameObject* manager = ObjectOfKey(kActorManagerKey))
        Actor_Manager_fnv_AddActor(manager, 1, self);
    else
        ReportMissing("VeshBird_fnb_ProcessCommandMessage", kActorManagerKey);
    // A perched bird has its idle track in slot 2 and so does not start here; that track sees
    // b_Engaged and leaves the perch itself.
    if (m.ul_Object2 && SlotTwoEmpty()) VeshBird_fnv_StartPatrol(self);
}
}  // namespace

int VeshBird_Trk_Frame()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    // Position and sight are stored before anything else in the frame, since the dive and the
    // retreat work from the stored position.
    v.Set(v_Position, PosOf(self));
    v.Set(v_Sight, SightOf(self));
    TimeSlow(self, v);
    VeshBird_fnv_UpdateWoundMarks(self);
    if (v.Get(b_Engaged))
    {
        if (OBJ_tdst_GameObject* manager = ObjectOfKey(kFightManagerKey))
            Fight_Manager_fnv_CountHit(manager, Hero());
    }
    AI_tdst_Function* messages = FunctionOfKey(kMessagesKey);
    // The message track is run from here and not from a slot of its own, so messages are handled
    // after this frame's update.
    return messages ? AI_EvalFunc_AIExecute_C(messages) : 1000;
}

int VeshBird_Trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!Current().Valid()) return 1000;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // A copy, so the handlers do not depend on the queue. Messages of other kinds are removed
        // without effect, and the handlers' result is not used.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        int32_t taken = 0;
        if (m.l_Id == msg::kHurt)
            VeshBird_fnb_ProcessHurtMessage(self, &m, &taken);
        else if (m.l_Id == msg::kEvent)
            VeshBird_fnb_ProcessCommandMessage(self, &m, &taken);
    }
    return 1000;
}

void VeshBird_fnb_ProcessCommandMessage(OBJ_tdst_GameObject* bird, const AI_tdst_Message* message, int32_t* out)
{
    *out = 0;
    Scope t = On(bird, "VeshBird_fnb_ProcessCommandMessage");
    if (!t || !message) return;
    Vars& v = t.V();
    if (message->l_Int1 == msg::kSpawn)
        Command(bird, v, *message);
    else if (message->l_Int1 == msg::kRecall && message->ul_Sender &&
             AI2C_RefToObject(message->ul_Sender) == v.Object(o_Owner))
    {
        AI_EvalFunc_OBJSetInactive_C(bird, 1);
        VeshBird_fnv_Vanish(bird);
    }
}

int VeshBird_Trk_PerchedIdle()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    if (v.Get(b_Engaged))
    {
        VeshBird_fnv_LeavePerch(self);
        return 1000;
    }
    if (AI_EvalFunc_ACTGetAction_C(self) == 37) PutInSlot2(kPerchJostledKey);
    if (Now() - v.Get(f_WaitStart) >= v.Get(f_WaitTime))
    {
        // Draws 0 to 2 choose actions 28, 29 and 0; all others go to the default branch, which
        // depends on the perch side.
        switch (AI_EvalFunc_MATHRandInt_C(0, 5))
        {
        case 0: SetAction(self, 28); break;
        case 1: SetAction(self, 29); break;
        case 2: SetAction(self, 0); break;
        default:
            if (v.Get(i_PerchSide) != 0)
            {
                // A bird with a perch side plays its side's action and hands over to the look
                // track, which starts with a count of 0.
                SetAction(self, v.Get(i_PerchActionC));
                v.Set(i_PerchCount, 0);
                PutInSlot2(kPerchLookKey);
            }
            else
                SetAction(self, 36);
        }
        v.Set(f_WaitStart, Now());
        // The next choice comes 2 to 4 s later.
        v.Set(f_WaitTime, AI_EvalFunc_MATHRandFloat_C(2.0f, 4.0f));
    }
    if (ActionEnded(self)) RestartIdleWait(self, v);
    return 1000;
}

// Uses the same two wait fields as the perched idle, so whoever installs this track has to set
// them first. When the time is over it enters the patrol state and replaces itself by the path
// flight.
int VeshBird_Trk_PatrolDelay()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    if (Now() - v.Get(f_WaitStart) < v.Get(f_WaitTime)) return 1000;
    v.Set(i_State, kPatrol);
    v.Set(i_StateCode, 200);
    SetAction(self, 2);
    ChangeTrack(kPathFlightKey);
    return 1000;
}

// Does nothing and, unlike SplitCopy_Trk_Empty, does not clear its slot.
int VeshBird_Trk_Empty()
{
    return 1000;
}
