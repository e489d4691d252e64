// The soldier's message handlers: the go-to-position order (message 9345,
// value 6235) and its arrival, the end of a recall, the weapon messages'
// check, its leave from its spawner and its event message; and the
// combat-order processing: the choice among the waiting orders and the
// order it obeys (next, active, previous), the order's track, the teleport
// request's start and whether its target lives.

#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"

#include <algorithm>
#include <string>

#include "ai/AIstruct.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
constexpr uint32_t kEventTargetKey = 0x320031fau;
// Indexed directly by the order kind, 1 to 3. Entry 0 only fills the place of the kind that does
// not exist, so the kind has to be range-checked before the lookup.
constexpr uint32_t kEngageByKind[4] = {0, 0x320007d8u, 0x320007d9u, 0x320007d6u};
constexpr int32_t kEventSub = 22, kQueue = 5, kTeleportAction = 94;
// Arrival tolerance for the position order, and the age in seconds after which a waiting order may
// be dropped.
constexpr float kArrived = 0.15f, kOldOrder = 10.0f;

OBJ_tdst_GameObject* ActorOf(const AI_tdst_Message* m)
{
    return AI2C_RefToObject(m->ul_Object2);
}

/// The order in place of the active one, the active one kept as previous.
void Activate(Vars& v, const AI_tdst_Message& order)
{
    *v.Message(msg_PrevOrder) = *v.Message(msg_ActiveOrder);
    *v.Message(msg_ActiveOrder) = order;
}
}  // namespace

void VeshMan_fnv_TakeTwoPositions(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message)
{
    const char* const name = "VeshMan_fnv_TakeTwoPositions";
    Target t(soldier, name);
    if (!t || !message || t.V().Get(i_ReactionKind) != 0) return;
    Vars& v = t.V();
    // A position that is no number cannot be reached: the order is refused.
    const Vector to{message->af_Vector1[0], message->af_Vector1[1], message->af_Vector1[2]};
    if (!Finite(to))
    {
        Report(name, "the position to reach is not a number");
        return;
    }
    // The mode, and the message stored next, must both be in place before ArrivedAtPosition is
    // asked, because it answers 0 without them.
    v.Set(i_LookAtMode, 1);
    *v.Message(msg_TwoPositions) = *message;
    v.Set(v_LookAtPoint, to);
    int32_t arrived = 0;
    VeshMan_fnb_ArrivedAtPosition(soldier, &arrived);
    // A soldier already standing at the position finishes the order in the same call, so the
    // look-at mode does not stay on.
    if (arrived) VeshMan_fnv_CancelTwoPositions(soldier);
}

void VeshMan_fnb_ArrivedAtPosition(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_ArrivedAtPosition");
    if (!t) return;
    const Vars& v = t.V();
    const AI_tdst_Message& m = *v.Message(msg_TwoPositions);
    if (m.l_Id == 0 || m.l_Int1 != msg::kTwoPositionsSub || !v.Get(i_LookAtMode)) return;
    const Vector to{m.af_Vector1[0], m.af_Vector1[1], m.af_Vector1[2]}, pos = v.Get(v_Pos);
    // The soldier's height is replaced by the destination's, so only x and y count. At (1, 2, 5),
    // a destination of (1.1, 2, 0) is reached, since 0.1 lies within 0.15.
    const Vector here{pos.x, pos.y, to.z};
    *out = AI_EvalFunc_MATHEqualVectorEps_C(&here, &to, kArrived);
}

void VeshMan_fnv_CheckArrival(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_CheckArrival");
    if (!t) return;
    const AI_tdst_Message& m = *t.V().Message(msg_TwoPositions);
    if (m.l_Id == 0 || m.l_Int1 != msg::kTwoPositionsSub || !t.V().Get(i_LookAtMode)) return;
    int32_t arrived = 0;
    VeshMan_fnb_ArrivedAtPosition(soldier, &arrived);
    if (arrived) VeshMan_fnv_CancelTwoPositions(soldier);
}

// An id of 0 marks the message slot as empty; the rest of its contents stays behind. The hurt
// preparation calls this too, so a hit ends the order.
void VeshMan_fnv_CancelTwoPositions(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_CancelTwoPositions");
    if (!t) return;
    t.V().Set(b_ContactSuspended, 0);
    t.V().Set(i_LookAtMode, 0);
    t.V().Message(msg_TwoPositions)->l_Id = 0;
}

void VeshMan_fnv_EndRecall(OBJ_tdst_GameObject* soldier, int32_t key)
{
    Target t(soldier, "VeshMan_fnv_EndRecall");
    if (!t) return;
    Vars& v = t.V();
    // A key that does not belong to the current recall is ignored, as is a second call after the
    // recall has ended.
    if (key != v.Get(i_RecallKey) || v.Get(b_Recalled) != 1) return;
    v.Set(b_Recalled, 0);
    v.Set(f_RecallTime, 0.0f);
    if (v.Object(o_Target)) Fight_Manager_fnv_ReleaseAttackSlots(FightManager(), v.Object(o_Self));
}

void VeshMan_fnv_CheckWeaponMessage(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message)
{
    const char* const name = "VeshMan_fnv_CheckWeaponMessage";
    Target t(soldier, name);
    if (!t || !message || !t.V().Get(b_WeaponEffects)) return;
    // Reports each weapon message except a kWeaponMessageB that arrives while a kWeaponMessageA
    // event can be found for the soldier. Nothing but the report happens here.
    if (message->l_Int1 != msg::kWeaponMessageB || AI_EvalFunc_MSGFind_C(soldier, msg::kEvent, msg::kWeaponMessageA) < 0)
        Report(name, ("weapon message " + std::to_string(message->l_Id) + " " + std::to_string(message->l_Int1) + " " +
                      std::to_string(message->l_Int2))
                         .c_str());
}

void VeshMan_fnv_LeaveSpawnerList(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_LeaveSpawnerList");
    if (t && t.V().Object(o_Spawner)) Spawner_fnv_DropActor(t.V().Object(o_Spawner), t.V().Object(o_Self));
}

void VeshMan_fnv_SendEventMessage22(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_SendEventMessage22";
    Target t(soldier, name);
    if (!t) return;
    // The key table is static, so it is built on the first call and shared by all soldiers.
    static auto keys = Keys(KeyRef{'(', kEventTargetKey});
    AI_tdst_Message m{};
    m.l_Id = msg::kNotice;
    m.l_Int1 = kEventSub;
    m.ul_Object2 = RefOf(soldier);
    m.f_Float1 = 2.0f;
    m.af_Vector1[2] = 0.4f;
    if (OBJ_tdst_GameObject* receiver = keys.Object(0))
        AI_EvalFunc_MSGSend_C(receiver, &m);
    else
        ReportMissing(name, kEventTargetKey);
}

void VeshMan_fnv_ProcessCombatOrders(OBJ_tdst_GameObject* soldier, int32_t keep, int32_t prefer)
{
    Target t(soldier, "VeshMan_fnv_ProcessCombatOrders");
    if (!t) return;
    Vars& v = t.V();
    AI_tdst_Message& next = *v.Message(msg_NextOrder);
    const AI_tdst_Message& active = *v.Message(msg_ActiveOrder);
    // With an empty queue the manager is asked for an order only when none is active. With keep
    // set it is asked regardless, and the waiting orders stay untouched.
    if (v.Get(i_OrderCount) == 0 || keep)
    {
        if (active.l_Id == 0 || keep) VeshMan_fnv_MakeManagerOrder(soldier, &next, 1);
        return;
    }
    int32_t best = 0, index = -1;
    // With prefer set, a waiting order must be at least of the kind of the pending order, or of
    // the active one if none is pending. Without it the search starts at 0.
    if (prefer) best = next.l_Id ? next.l_Int1 : active.l_Id ? active.l_Int1 : 0;
    const float now = Now();
    for (int32_t i = 0; i < kQueue; ++i)
    {
        AI_tdst_Message& e = *v.Message(a_CombatOrders, i);
        if (e.l_Id == 0) continue;
        // f_Float1 is compared with the present time as the order's own time. An order older than
        // 10 seconds is dropped only when b_DropOldOrders is set. Equal kinds replace each other
        // below, so with kinds 2, 3, 3 the third slot wins.
        if (now - e.f_Float1 > kOldOrder && v.Get(b_DropOldOrders))
        {
            e.l_Id = 0;
            v.Set(i_OrderCount, std::max(v.Get(i_OrderCount) - 1, 0));
        }
        else if (e.l_Int1 >= best)
            best = e.l_Int1, index = i;
    }
    if (index == -1) return;
    AI_tdst_Message& chosen = *v.Message(a_CombatOrders, index);
    if (chosen.l_Int1 == active.l_Int1)
    {
        // The actor has to be read before Activate, because active refers to the slot that
        // Activate overwrites. Afterwards the same name reads the new order, and a changed actor
        // means a new target.
        OBJ_tdst_GameObject* before = ActorOf(&active);
        Activate(v, chosen);
        if (ActorOf(&active) != before)
        {
            VeshMan_fnv_SetTarget(soldier, ActorOf(&active));
            Vector position = kZero;
            VeshMan_fnv_GetBestTargetPosition(soldier, &position, v.Object(o_NetNode));
        }
    }
    else
        next = chosen;
    // chosen refers to the queue slot itself, so it can be emptied only after its contents have
    // been copied to the active or next order.
    chosen.l_Id = 0;
    v.Set(i_OrderCount, std::max(v.Get(i_OrderCount) - 1, 0));
}

void VeshMan_fnv_ApplyCombatOrder(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_ApplyCombatOrder";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    // Cleared on entry, so the flag tells whether this very call put a new order in place.
    v.Set(b_OrderChanged, 0);
    AI_tdst_Message& next = *v.Message(msg_NextOrder);
    if (v.Message(msg_ActiveOrder)->l_Id != 0 && next.l_Id == 0) return;
    const int32_t kind = next.l_Int1;
    if (kind < 1 || kind > 3) return;
    if (kind == 2 && !ActorOf(&next)) Report(name, "Invalid Message Actor");
    // The order must be active before the transition runs, since the transition is given the
    // active slot and no longer the next one.
    Activate(v, next);
    // Kind 1 leaves the new target as it was; kinds 2 and 3 take it from the order's actor.
    if (kind != 1) v.Set(o_NewTarget, RefOf(ActorOf(&next)));
    if (kind == 3 && !ActorOf(&next)) Report(name, "Invalid Message Actor");
    v.Set(b_OrderChanged, 1);
    VeshMan_fnv_ApplyOrderTransition(soldier, v.Message(msg_ActiveOrder));
    next.l_Id = 0;
}

namespace
{
// An order exists when its id is not 0, which is why emptying a slot elsewhere means no more than
// zeroing that id.
int32_t HasOrder(OBJ_tdst_GameObject* soldier, const char* name, Var<VarType::Msg> order)
{
    Target t(soldier, name);
    return t && t.V().Message(order)->l_Id != 0;
}
}  // namespace

void VeshMan_fnb_HasActiveOrder(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = HasOrder(soldier, "VeshMan_fnb_HasActiveOrder", msg_ActiveOrder);
}

void VeshMan_fnb_HasNextOrder(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = HasOrder(soldier, "VeshMan_fnb_HasNextOrder", msg_NextOrder);
}

void VeshMan_fnb_HasNextOrderOut(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    VeshMan_fnb_HasNextOrder(soldier, out);
}

void VeshMan_fnv_StartOrderTrack(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_StartOrderTrack");
    if (!t) return;
    const int32_t kind = t.V().Message(msg_ActiveOrder)->l_Int1;
    // Guards the table lookup that follows, whose valid indices end at 3. Other kinds leave track
    // 2 as it is.
    if (kind < 1 || kind > 3) return;
    if (AI_tdst_Function* track = SoldierFunction(kEngageByKind[kind])) AI_EvalFunc_AITrackChange_C(2, track);
}

void VeshMan_fnv_UpdateTeleportRequest(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_UpdateTeleportRequest";
    Target t(soldier, name);
    if (!t || !t.V().Get(b_TeleportRequested)) return;
    Vars& v = t.V();
    // With a target the teleport waits a quarter of a second, without one 10 seconds.
    if (!AI_EvalFunc_TIMEElapsed_C(v.Get(f_TeleportRequestTime), v.Object(o_Target) ? 0.25f : 10.0f)) return;
    if (CinematicOn(name))
    {
        // A cinematic postpones the request and restarts its waiting time, so the teleport does
        // not fire in the first frame after it.
        v.Set(f_TeleportRequestTime, Now());
        return;
    }
    VeshMan_fnv_StartRegisteredAction(soldier, kTeleportAction, 1, 1);
    v.Set(b_TeleportRequested, 0);
    v.Set(f_TeleportRequestTime, 0.0f);
}

void VeshMan_fnb_IsTargetAlive(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsTargetAlive");
    // A missing target reads as not alive, because the answer then keeps its 0.
    OBJ_tdst_GameObject* target = t ? t.V().Object(o_Target) : nullptr;
    if (target) *out = Fight_Manager_fni_GetActorTotalLife(FightManager(), target) != 0;
}
