// The paired animator (model IO_PairedAnimator): two animated objects that
// play the same action in step. Each time the leader's action ends both
// switch to a random action 0 to 3, never the one they just played; after a
// stop request both take the rest action 4 at the leader's next change of
// action item, and the machine stops for good (no more messages).

#include "scripts/encounters/objects/SmallObjectsProcs.h"

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/SmallObjectsVars.h"
#include "scripts/enemies/EnemyCommon.h"

using namespace objects::paired;
namespace mech = encounters::mechanisms;

namespace
{
// Keeps two animated objects on the same action: a run track does the playing, and a message track
// takes the start and stop requests. Init gives slot 0 to the message track and, when the object
// is set to run from the start, slot 2 to the run track; otherwise message 110 starts it later.
// The two tracks talk through flags in the variable block: a stop message merely raises
// mb_StopAsked, and the run track acts on it when the leader's action item changes.
constexpr const char* kModel = "IO_PairedAnimator";
constexpr uint32_t kMessageTrackKey = 0x32002b5au, kRunKey = 0x32002b5cu;
// Looked up by position, 0 for the message track and 1 for the run track, so the order must stay
// as it is.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessageTrackKey}, enemy::KeyRef{'\'', kRunKey});
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};

Vars Current()
{
    if (AI_gpst_CurrentInstance) g_Check.Check(AI_gpst_CurrentInstance);
    return Vars(AI_gpst_CurrentInstance);
}

void PlayBoth(const Vars& v, int32_t action)
{
    // Each object is tested on its own, so a missing one does not keep the other from playing.
    if (OBJ_tdst_GameObject* leader = v.Object(mo_Leader)) AI_EvalFunc_ACTSetAction_C(leader, action);
    if (OBJ_tdst_GameObject* second = v.Object(mo_Second)) AI_EvalFunc_ACTSetAction_C(second, action);
}

void StartRun(Vars& v)
{
    v.Set(mb_Running, 1);
    AI_EvalFunc_AITrackChange_C(2, g_Keys.Function(1));
}

/// A random action 0-3 other than the current one.
int32_t NextAction(int32_t current)
{
    // Draws are repeated until one differs, so the range must hold at least two values or the loop
    // would not end.
    int32_t next = current;
    while (next == current) next = AI_EvalFunc_MATHRandInt_C(0, kRandomActions);
    return next;
}
}  // namespace

int IO_PairedAnimator_Init()
{
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    if (v.Get(mb_RunFromStart))
    {
        PlayBoth(v, 0);
        v.Set(mi_Action, 0);
        StartRun(v);
    }
    AI_EvalFunc_AITrackChange_C(0, g_Keys.Function(0));
    return AI_Cl_CompiledDone;
}

int IO_PairedAnimator_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == 110)
        {
            // mb_Running keeps a second request from restarting a run in progress, and mb_Stopped
            // keeps a machine at rest from being revived.
            if (!v.Get(mb_Running) && !v.Get(mb_Stopped)) StartRun(v);
        }
        else if (m.l_Id == 111)
        {
            if (v.Get(mb_Running)) v.Set(mb_StopAsked, 1);
        }
        else if (m.l_Id == 7 && (m.l_Int1 == 2 || m.l_Int1 == 3))
            AI_EvalFunc_MSGClearAll_C(self);
    }
    return AI_Cl_CompiledDone;
}

int IO_PairedAnimator_Run()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Vars v = Current();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* leader = v.Object(mo_Leader);
    // Without the second object the leader goes on alone after the report; without a leader there
    // is no timing to follow, so the pass ends.
    if (!leader || !v.Object(mo_Second)) enemy::Report(kModel, "Setup fault: an animated object is missing", self);
    if (!leader) return AI_Cl_CompiledDone;
    const int32_t item = AI_EvalFunc_ACTGetActionItem_C(leader);
    const int32_t last = v.Get(mi_LastItem);
    // While last is -1 no item has been recorded, so the first pass cannot count as a change. The
    // test stands before the random switch, so a due stop wins over a new action in the same pass.
    if (last != -1 && item != last && v.Get(mb_StopAsked))
    {
        PlayBoth(v, kRestAction);
        AI_EvalFunc_AITrackClear_C(2);
        AI_EvalFunc_AITrackClear_C(0);
        AI_EvalFunc_OBJSetIdentityFlags_C(self, 0, int32_t(OBJ_C_IdentityFlag_Msg));
        v.Set(mi_Action, kRestAction);
        v.Set(mb_Running, 0);
        v.Set(mb_StopAsked, 0);
        v.Set(mb_Stopped, 1);
        return AI_Cl_CompiledDone;
    }
    if (AI_EvalFunc_ACTGetStateBit_C(leader))
    {
        const int32_t next = NextAction(v.Get(mi_Action));
        PlayBoth(v, next);
        v.Set(mi_Action, next);
    }
    // Read afresh instead of storing item, because PlayBoth may have changed the leader's action
    // just above; the next pass compares against this value.
    v.Set(mi_LastItem, AI_EvalFunc_ACTGetActionItem_C(leader));
    return AI_Cl_CompiledDone;
}
