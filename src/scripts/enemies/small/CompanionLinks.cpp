// The companion links: her held object, the fight list object, the order
// relay, and the companion procedures that act on her block directly.

#include "scripts/enemies/small/CompanionLinksProcs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFtime.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/enemies/small/CompanionLinksVars.h"

namespace enemy::links
{
namespace
{
// The init key doubles as the model test: CurrentRelay accepts an object only when its model has
// that function. The track and stop keys are looked up when a message changes track 2.
constexpr uint32_t kRelayInitKey = 0x0a000555u, kRelayTrackKey = 0x0a000554u, kRelayStopKey = 0x0a000559u;
/// The orders of value 3 by kind; kinds 3 and 4 are a start and a stop
/// from the relay itself.
constexpr int32_t kOrderValue[] = {300, 300, 301, msg::kStart, msg::kStop, 303};
// Taken from the table so that the range check in CompanionOrderRelay_Trk_Relay follows it: six
// entries allow kinds 0 to 5.
constexpr int32_t kKinds = int32_t(sizeof kOrderValue / sizeof kOrderValue[0]);

LayoutCheck g_RelayCheck{"CompanionOrderRelay", relay::kVarTable, relay::kBufferSize};

// Can come back null, so callers test the result before they touch her.
OBJ_tdst_GameObject* Companion()
{
    return AI_EvalFunc_AIGetMainActor_C(1);
}

/// The running relay's variables (invalid for an object of another model).
relay::Vars CurrentRelay()
{
    // The model is tested first, and the layout only for an object that passes. Both the object
    // and its block come from the running globals, so this works only for code that runs as the
    // relay itself.
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!ModelHasFunction(self, birds::FunctionOfKey(kRelayInitKey)) || !birds::HoldsLayout(self, 0, g_RelayCheck))
        return relay::Vars(nullptr);
    return relay::Vars(AI_gpst_CurrentInstance);
}

// An activation is either a plain start message or an event whose first integer is 206.
bool IsActivation(const AI_tdst_Message& m)
{
    return m.l_Id == msg::kStart || (m.l_Id == msg::kEvent && m.l_Int1 == 206);
}

// Messages that match neither this test nor IsActivation are taken from the box and dropped.
bool IsStop(const AI_tdst_Message& m)
{
    return m.l_Id == msg::kStop || (m.l_Id == msg::kEvent && m.l_Int1 == msg::kNotify);
}

/// Her variables for a setter that writes her block without switching the
/// registers; invalid (and reported) for any other object.
talwe::Vars CompanionBlock(OBJ_tdst_GameObject* companion, const char* procedure)
{
    // The test comes before the block is fetched: her offsets applied to another model's block
    // would overwrite unrelated variables.
    if (!talwe::IsCompanion(companion))
    {
        Report(procedure, "not a companion object");
        return talwe::Vars(nullptr);
    }
    return talwe::Vars(AI_InstanceOfObject(companion));
}
}  // namespace
}  // namespace enemy::links

// ---------------------------------------------------------------- held object

void Talwe_HeldObject_fnv_Take(OBJ_tdst_GameObject* object)
{
    // The hand bone is looked up before anything is changed, so a failed lookup leaves both the
    // object's father and her held object as they were.
    OBJ_tdst_GameObject* companion = enemy::links::Companion();
    if (!object || !companion) return;
    OBJ_tdst_GameObject* hand = nullptr;
    Talwe_fno_GetHandBone(companion, &hand);
    if (!hand) return;
    AI_EvalFunc_OBJAttachToFather_C(object, hand);
    // The zero position puts the object's origin on the bone. The axes are unit vectors at right
    // angles with a x b = c, here (0,0,1) x (0,-1,0) = (1,0,0), so the matrix only turns the
    // object and neither scales nor mirrors it. It is set after the attachment because it is
    // relative to the father.
    const MATH_tdst_Vector at{0, 0, 0}, a{0, 0, 1}, b{0, -1, 0}, c{1, 0, 0};
    AI_EvalFunc_OBJSetLocalMatrix_C(object, &at, &a, &b, &c);
    Talwe_fnv_SetHeldObject(companion, object);
}

void Talwe_HeldObject_fnv_Release(OBJ_tdst_GameObject* object)
{
    // Detaching does not depend on her, so the object comes loose even when she is absent; only
    // clearing her reference needs her.
    if (!object) return;
    AI_EvalFunc_OBJDetachFromFather_C(object);
    if (OBJ_tdst_GameObject* companion = enemy::links::Companion()) Talwe_fnv_SetHeldObject(companion, nullptr);
}

// The registered form for an object that runs the script itself. Like the other registered
// functions here it returns 1000 on every path, early exits included.
int Talwe_HeldObject_Release()
{
    Talwe_HeldObject_fnv_Release(AI_gpst_CurrentGameObject);
    return 1000;
}

int Talwe_HeldObject_Take()
{
    Talwe_HeldObject_fnv_Take(AI_gpst_CurrentGameObject);
    return 1000;
}

// ---------------------------------------------------------------- fight list object

int FightListObject_Enter()
{
    // The manager is looked up by key on each call rather than kept, so a missing one is reported
    // and the object is simply not registered.
    OBJ_tdst_GameObject* manager = enemy::birds::ObjectOfKey(enemy::kFightManagerKey);
    if (!manager)
    {
        enemy::ReportMissing("FightListObject", enemy::kFightManagerKey);
        return 1000;
    }
    Fight_Manager_fnv_RegisterObject(manager, AI_gpst_CurrentGameObject);
    return 1000;
}

int FightListObject_Leave()
{
    // A missing manager does not end the function as it does in FightListObject_Enter: the
    // companion must still forget this object as a target, or she could keep a reference to
    // something that has left the fight.
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (OBJ_tdst_GameObject* manager = enemy::birds::ObjectOfKey(enemy::kFightManagerKey))
        Fight_Manager_fnv_UnregisterObject(manager, self);
    else
        enemy::ReportMissing("FightListObject", enemy::kFightManagerKey);
    if (OBJ_tdst_GameObject* companion = enemy::links::Companion()) Talwe_fnv_ForgetTarget(companion, self);
    return 1000;
}

// ---------------------------------------------------------------- order relay

int CompanionOrderRelay_Init()
{
    // An object without the relay's layout gets neither messages nor the order.
    if (!enemy::links::CurrentRelay().Valid()) return 1000;
    AI_EvalFunc_MSGEnable_C(AI_gpst_CurrentGameObject);
    AI_EvalFunc_AISetOrder_C(AI_gpst_CurrentGameObject, 130);
    return 1000;
}

int CompanionOrderRelay_Trk_Messages()
{
    using namespace enemy::relay;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = enemy::links::CurrentRelay();
    if (!v.Valid()) return 1000;
    // The running index grows while the box shrinks: about half of a full
    // box is read in one pass, the rest in the next ones.
    for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(self); ++i)
    {
        // The index and the count meet in the middle: with four messages and none arriving, the
        // passes see counts 4 and 3, then index 2 against count 2 ends the loop with two messages
        // left for the next run.
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(self);
        if (!m) break;
        if (enemy::links::IsActivation(*m))
        {
            // A limit of -1 means no limit. With a limit of 2 the third activation is skipped, and
            // the loop goes on so that a later stop is still handled.
            const int32_t limit = v.Get(i_Limit);
            if (limit != -1 && v.Get(i_Activations) >= limit) continue;
            // Counted when the message is accepted, not when the order goes out, so an activation
            // cancelled during its delay still uses up one of the limit.
            v.Set(i_Activations, v.Get(i_Activations) + 1);
            // Each accepted activation restarts the delay. Two of them within f_Delay therefore
            // lead to one order, though both are counted.
            v.Set(f_ActivationTime, AI_EvalFunc_TIMEGet_C());
            AI_EvalFunc_AITrackChange_C(2, enemy::birds::FunctionOfKey(enemy::links::kRelayTrackKey));
        }
        else if (enemy::links::IsStop(*m))
        {
            v.Set(f_ActivationTime, AI_EvalFunc_TIMEGet_C());
            // Without the content's stop function the slot is emptied: the
            // pending order is cancelled either way.
            AI_EvalFunc_AITrackChange_C(2, enemy::birds::FunctionOfKey(enemy::links::kRelayStopKey));
        }
    }
    return 1000;
}

int CompanionOrderRelay_Trk_Relay()
{
    using namespace enemy::relay;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = enemy::links::CurrentRelay();
    if (!v.Valid()) return 1000;
    // Polled on each run of the track: nothing is sent until f_Delay has passed since the last
    // accepted activation.
    if (!AI_EvalFunc_TIMEElapsed_C(v.Get(f_ActivationTime), v.Get(f_Delay))) return 1000;
    const int32_t kind = v.Get(i_Kind);
    OBJ_tdst_GameObject* companion = enemy::links::Companion();
    if (companion && kind >= 0 && kind < enemy::links::kKinds)
    {
        // Zeroed first, so fields that a kind does not use, such as the second object for kinds
        // other than 1, go out as zero.
        AI_tdst_Message m{};
        m.l_Id = enemy::msg::kEvent;
        m.l_Int1 = enemy::links::kOrderValue[kind];
        // Kinds 3 and 4 name the relay as the sender, the others name o_Subject. Kind 2, for
        // example, sends event 301 with the subject as its sender.
        m.ul_Sender = kind == 3 || kind == 4 ? AI_ObjectToValue(self) : v.Get(o_Subject);
        if (kind == 1) m.ul_Object2 = v.Get(o_OrderObject);
        AI_EvalFunc_MSGSend_C(companion, &m);
    }
    else if (companion)
        enemy::Report("CompanionOrderRelay", "unknown order kind", self);
    // The track ends itself whether or not the order was sent. Without this the elapsed delay
    // would send the order again on each run; it also means that an order without a companion is
    // dropped, not retried.
    AI_EvalFunc_AITrackCurChange_C(nullptr);
    return 1000;
}

// ---------------------------------------------------------------- companion procedures

void Talwe_fnv_SetVoiceBank(OBJ_tdst_GameObject* companion, int32_t value)
{
    // CompanionBlock has already reported a wrong object, so an invalid block only needs to be
    // skipped here.
    talwe::Vars v = enemy::links::CompanionBlock(companion, "Talwe_fnv_SetVoiceBank");
    if (v.Valid()) v.Set(talwe::i_VoiceBank, value);
}

void Talwe_fnv_SetRestoreFlag(OBJ_tdst_GameObject* companion, int32_t value)
{
    talwe::Vars v = enemy::links::CompanionBlock(companion, "Talwe_fnv_SetRestoreFlag");
    if (v.Valid()) v.Set(talwe::i_RestoreFlag, value);
}

void Talwe_fni_GetCombatPriority(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    // The result is zeroed beforehand, so a wrong object or any state other than 5 leaves the
    // caller with 0.
    talwe::Vars v = enemy::links::CompanionBlock(companion, "Talwe_fni_GetCombatPriority");
    if (!v.Valid() || v.Get(talwe::i_State) != 5) return;
    int32_t attacking = 0;
    Talwe_fnb_IsInAttackAction(companion, &attacking);
    *out = attacking ? 110 : 50;
}
