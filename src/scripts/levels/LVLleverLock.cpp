// Lever_Lock_Switch: told to act (message 110, or 2 with 206), it hangs two
// objects on two bones of a skeleton object, turns an object half a turn
// about its vertical axis, tells two objects and blocks its levers both ways.
// Every qualifying message repeats all of it. A missing object or bone skips
// its step with a log line.

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLmodels.h"
#include "scripts/levels/LevelVars.h"

namespace
{
constexpr const char* kModel = "Lever_Lock_Switch";
constexpr int32_t kAct = 110, kRequest = 2, kActivate = 206;
constexpr float kHalfTurn = 3.1415927f;

lvl::LeverLockVars* LockVars(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<lvl::LeverLockVars>(object);
}

// A zero reference gives null without a lookup, so callers need one test for both an unset and an
// unresolved object.
OBJ_tdst_GameObject* Named(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// The message starts zeroed and carries just the id and the sender. A null receiver costs one log
// line, with the text the caller passes in.
void Tell(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* receiver, const char* what)
{
    if (!receiver)
    {
        enemy::Report(kModel, what, self);
        return;
    }
    AI_tdst_Message m{};
    m.l_Id = kAct;
    m.ul_Sender = enemy::RefOf(self);
    AI_EvalFunc_MSGSend_C(receiver, &m);
}

// No flag records that this has run, and no step depends on the success of an earlier one.
void Act(OBJ_tdst_GameObject* self, const lvl::LeverLockVars& v)
{
    OBJ_tdst_GameObject* skeleton = Named(v.o_Skeleton);
    // Bone k takes object k. With the numbers written by the init, object 0 goes to bone 3 and
    // object 1 to bone 2.
    for (int k = 0; k < 2; ++k)
    {
        // Without a skeleton the bone lookup is not called and both passes take the skip branch.
        OBJ_tdst_GameObject* bone = skeleton ? AI_EvalFunc_ANIGetBoneObject_C(skeleton, v.ai_Bone[k]) : nullptr;
        OBJ_tdst_GameObject* attached = Named(v.ao_Attached[k]);
        if (!bone || !attached)
        {
            // When bone and object are both missing, the bone is the one reported.
            enemy::Report(kModel, !bone ? "no bone to hang an object on: step skipped" : "no object to hang: step skipped",
                          self);
            continue;
        }
        AI_EvalFunc_OBJAttachToFather_C(attached, bone);
    }
    if (OBJ_tdst_GameObject* turned = Named(v.o_Turned))
        AI_EvalFunc_OBJRotateZ_C(turned, kHalfTurn);
    else
        enemy::Report(kModel, "no object to turn: step skipped", self);
    Tell(self, Named(v.o_Notified), "no object to notify: message skipped");
    Tell(self, skeleton, "no skeleton object to notify: message skipped");
    for (uint32_t lever : v.ao_Lever)
    {
        OBJ_tdst_GameObject* o = Named(lever);
        // The first empty slot ends the list, so the levers have to be packed from slot 0.
        if (!o) break;
        IO_RotatingLever_fnv_SetTurnLimits(o, -1.0f, -1.0f);
    }
}

struct LockRefs
{
    AI2C_KeyCache cache;
    uint32_t messages = 0;
    void Refresh()
    {
        // The key is resolved again only when the cache asks for it; otherwise the earlier handle
        // stays in use.
        if (cache.Refresh()) messages = AI_ResolveKey('\'', lvl::kLeverLockMessagesKey);
    }
};
LockRefs g_LockRefs;
}  // namespace

int Lever_Lock_Switch_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    lvl::LeverLockVars* v = LockVars(self);
    if (!v) return AI_Cl_CompiledDone;
    v->ai_Bone[0] = 3;
    v->ai_Bone[1] = 2;
    AI_EvalFunc_MSGEnable_C(self);
    g_LockRefs.Refresh();
    // An unresolved handle leaves track 0 as it is.
    if (AI_tdst_Function* loop = AI_ValueToFunction(g_LockRefs.messages)) AI_EvalFunc_AITrackChange_C(0, loop);
    return AI_Cl_CompiledDone;
}

int Lever_Lock_Switch_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    lvl::LeverLockVars* v = LockVars(self);
    if (!v) return AI_Cl_CompiledDone;
    // The queue is emptied in one run, so several qualifying messages each call Act.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // Message 2 counts only with 206 in its first value; with another value it is taken off
        // the queue and dropped.
        if (m.l_Id == kAct || (m.l_Id == kRequest && m.l_Int1 == kActivate)) Act(self, *v);
    }
    return AI_Cl_CompiledDone;
}
