// The event-track trigger's model: start with its restored state, the
// messages (activation, checkpoint store, removal through the content's
// interpreted function) and the play track.

#include "scripts/encounters/objects/EventTrackTriggerProcs.h"

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFevents.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFrecorder.h"
#include "scripts/encounters/objects/EventTrackTriggerVars.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOtrace.h"

using namespace objects::tracktrigger;
namespace mech = encounters::mechanisms;

namespace
{
constexpr const char* kModel = "IO_EventTrackTrigger";
constexpr uint32_t kPlayKey = 0x01000022u, kMessageTrackKey = 0x01000012u, kRemovalKey = 0x0100000fu;
// The order here sets the indices used below: Function(0) is the play track, Function(1) the
// message track, Function(2) the removal. A key added in front of these would shift them all.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kPlayKey}, enemy::KeyRef{'\'', kMessageTrackKey},
                          enemy::KeyRef{'\'', kRemovalKey});
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};

// The layout check needs an instance, so it is skipped when there is none. The Vars are built
// either way, and callers must test Valid() before they read or write.
Vars Current()
{
    if (AI_gpst_CurrentInstance) g_Check.Check(AI_gpst_CurrentInstance);
    return Vars(AI_gpst_CurrentInstance);
}

// A zero reference marks an unused slot and gives null, which both loops of the play track skip.
OBJ_tdst_GameObject* TrackObject(const Vars& v, int32_t i)
{
    const uint32_t ref = v.Get(mao_TrackObjects, i);
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// The choice must match the way the play track started the object: with twoTracks only tracks 0
// and 1 are waited for, so another track still running on the object does not hold the trigger
// back.
bool Stopped(OBJ_tdst_GameObject* o, bool twoTracks)
{
    if (!twoTracks) return AI_EvalFunc_EVEObjectAllStopped_C(o) != 0;
    return AI_EvalFunc_EVEObjectIsTrackStopped_C(o, 0) && AI_EvalFunc_EVEObjectIsTrackStopped_C(o, 1);
}

// The trace comes before the write because it needs the old value as well as the new one.
void SetState(OBJ_tdst_GameObject* self, Vars& v, int32_t state)
{
    objects::IO_TraceWord(self, kModel, "mi_State", v.Get(mi_State), state);
    v.Set(mi_State, state);
}
}  // namespace

int IO_EventTrackTrigger_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_AISetOrder_C(self, 64);
    AI_EvalFunc_MSGEnable_C(self);
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Both setup faults are only reported; the trigger goes on working. Without an owner key it
    // can still play, but its state is neither restored nor stored.
    if (!AI_EvalFunc_OBJTestExtraFlags_C(self, 4096)) enemy::Report(kModel, "Setup fault: extra flag 4096", self);
    if (v.Get(mk_owner) == -1) enemy::Report(kModel, "The owner key is not set for this object", self);
    return AI_Cl_CompiledDone;
}

int IO_EventTrackTrigger_Start()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    const int32_t key = v.Get(mk_owner);
    // The tests run in this order because the flag and integer calls take no key and rely on the
    // one just loaded. If one fails, mi_State keeps the value it has in the block.
    if (key != -1 && AI_EvalFunc_FACTLoadKey_C(key) && AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger))
    {
        SetState(self, v, AI_EvalFunc_FACTGetInteger_C());
        // A stored 8 returns before the message track is installed, so no activation is ever read.
        // A stored 6 goes on and arms the trigger as usual.
        if (v.Get(mi_State) == kEnded) return AI_Cl_CompiledDone;
    }
    AI_EvalFunc_AITrackChange_C(0, g_Keys.Function(1));
    AI_EvalFunc_OBJSetDesignFlags_C(self, mech::kDesignAtRest, 0);
    return AI_Cl_CompiledDone;
}

int IO_EventTrackTrigger_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // 111 and 2/207 end this frame's reading and leave the message waiting.
        const AI_tdst_Message& last = *AI_EvalFunc_MSGGet_C(self, AI_EvalFunc_MSGCount_C(self) - 1);
        if (last.l_Id == 111 || (last.l_Id == mech::kEventId && last.l_Int1 == mech::kDeactivate)) break;
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == 110 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kActivate))
        {
            // mi_State stays 6 while the tracks run, so a second activation installs slot 2 again.
            // By then mi_RunState is 16, which keeps the play track from starting the objects
            // twice.
            if (v.Get(mi_State) == kReady) AI_EvalFunc_AITrackChange_C(2, g_Keys.Function(0));
        }
        else if (m.l_Id == 7 && m.l_Int1 == 1)
        {
            const int32_t key = v.Get(mk_owner);
            if (key == -1)
            {
                enemy::Report(kModel, "The owner key is not set for this object", self);
                continue;
            }
            // A first store finds no record to load and creates one. Either must come before the
            // integer is set, as that call names no key.
            if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
            AI_EvalFunc_FACTSetInteger_C(v.Get(mi_State));
        }
        else if (m.l_Id == 7 && m.l_Int1 == 5)
        {
            const int32_t status = AI_EvalFunc_AIExecute_C(g_Keys.Function(2));
            // Any other status goes straight to the caller, and messages still queued wait for a
            // later call.
            if (status != AI_Cl_CompiledDone) return status;
        }
    }
    return AI_Cl_CompiledDone;
}

// The stages are separate tests on mi_RunState, not an else chain, so one call can pass through
// several. With all five slots empty it goes 6, 16, 8 at once and ends the trigger in its first
// call.
int IO_EventTrackTrigger_PlayTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    if (v.Get(mi_RunState) == kReady)
    {
        for (int32_t i = 0; i < kObjects; ++i)
            if (OBJ_tdst_GameObject* o = TrackObject(v, i))
            {
                if (v.Get(mai_TrackMode, i, 0))
                {
                    AI_EvalFunc_EVEObjectStartTrack_C(o, 0);
                    AI_EvalFunc_EVEObjectStartTrack_C(o, 1);
                }
                else
                    AI_EvalFunc_EVEObjectStartAll_C(o);
            }
        v.Set(mi_RunState, kPlaying);
    }
    if (v.Get(mi_RunState) == kPlaying)
    {
        for (int32_t i = 0; i < kObjects; ++i)
        {
            OBJ_tdst_GameObject* o = TrackObject(v, i);
            // One object still moving ends the call with mi_RunState at 16. The next call tests
            // the objects again from the first.
            if (o && !Stopped(o, v.Get(mai_TrackMode, i, 0) != 0)) return AI_Cl_CompiledDone;
        }
        v.Set(mi_RunState, kEnded);
    }
    if (v.Get(mi_RunState) == kEnded)
    {
        for (int32_t i = 0; i < 2; ++i)
            if (v.Get(mai_EndNotify, i)) mech::SendTo(kModel, self, mech::Message(self, 110, 0));
        SetState(self, v, kEnded);
        // Without this, mi_RunState would still be 8 on the next call and the ending block would
        // run again.
        AI_EvalFunc_AITrackClear_C(2);
    }
    return AI_Cl_CompiledDone;
}
