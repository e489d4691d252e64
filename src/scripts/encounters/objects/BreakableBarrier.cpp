// The breakable barrier's model: set-up with its restored state, the grid
// marking, the trigger and the two-action break.

#include "scripts/encounters/objects/BreakableBarrierProcs.h"


#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFrecorder.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/encounters/objects/BreakableBarrierVars.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOtrace.h"

using namespace objects::barrier;
namespace mech = encounters::mechanisms;

namespace
{
constexpr const char* kModel = "IO_BreakableBarrier";
constexpr uint32_t kMessageTrackKey = 0x3200258au, kBreakKey = 0x3200258du;
// Fetched by position: 0 is the message track and 1 the break track. The calls below use the bare
// numbers, so the order must stay.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessageTrackKey}, enemy::KeyRef{'\'', kBreakKey});
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};

struct Barrier : objects::ObjectTarget<Vars>
{
    explicit Barrier(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(0), g_Check, kModel, "not a breakable barrier")
    {
    }
};

/// All the holder's collision objects on or off.
void HolderCollisions(const Vars& v, bool on)
{
    OBJ_tdst_GameObject* holder = v.Object(mo_Holder);
    // The holder is optional; without one the barrier still changes its action and its state.
    if (!holder) return;
    AI_EvalFunc_COLChangeActiveCobs_C(holder, on ? 0xff : 0, on ? 0 : 0xff);
}

void SetBroken(OBJ_tdst_GameObject* self, Vars& v, int32_t broken)
{
    objects::IO_TraceWord(self, kModel, "mb_Broken", v.Get(mb_Broken), broken);
    v.Set(mb_Broken, broken);
}
}  // namespace

void IO_BreakableBarrier_fnv_SaveState(OBJ_tdst_GameObject* object)
{
    Barrier b(object);
    if (!b) return;
    // A key of -1 means no owner, so nothing is stored.
    const int32_t key = b.V().Get(mk_owner);
    if (key == -1) return;
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    AI_EvalFunc_FACTSetInteger_C(b.V().Get(mb_Broken));
}

void IO_BreakableBarrier_fnv_RestoreState(OBJ_tdst_GameObject* object)
{
    Barrier b(object);
    if (!b) return;
    Vars& v = b.V();
    const int32_t key = v.Get(mk_owner);
    // Loading comes first, since the two calls after it work on the loaded record. With no key, no
    // record or no integer in it, mb_Broken keeps its present value.
    if (key == -1 || !AI_EvalFunc_FACTLoadKey_C(key) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return;
    SetBroken(object, v, AI_EvalFunc_FACTGetInteger_C());
    if (!v.Get(mb_Broken)) return;
    // Goes straight to the last action of the break, so a restored barrier does not play action 1
    // again.
    AI_EvalFunc_ACTSetAction_C(object, 2);
    HolderCollisions(v, false);
}

int IO_BreakableBarrier_Setup()
{
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_MSGEnable_C(self);
    Barrier b(self);
    if (!b) return AI_Cl_CompiledDone;
    Vars& v = b.V();
    // These checks only report; set-up goes on with the faulty content.
    if (!AI_EvalFunc_OBJTestExtraFlags_C(self, 0x1000)) enemy::Report(kModel, "Setup fault: extra flag 0x1000", self);
    if (!AI_EvalFunc_OBJTestExtraFlags_C(self, 0x400)) enemy::Report(kModel, "Setup fault: extra flag 0x400", self);
    if (v.Get(mk_owner) == -1) enemy::Report(kModel, "Setup fault: the owner key is not set", self);
    AI_EvalFunc_ACTSetAction_C(self, 0);
    // The defaults come before the restore, which may replace action 0 with 2 and switch the
    // holder's collisions off. In the other order a restored break would be overwritten.
    HolderCollisions(v, !v.Get(mb_Broken));
    IO_BreakableBarrier_fnv_RestoreState(self);
    return AI_Cl_CompiledDone;
}

int IO_BreakableBarrier_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Barrier b(self);
    if (!b) return AI_Cl_CompiledDone;
    Vars& v = b.V();
    if (v.Get(mb_MarkGrid))
    {
        // The bounds are relative to the object, so its position is added to both corners: at x =
        // 10 with bounds -2 and 2, the rectangle runs from 8 to 12.
        const MATH_tdst_Vector at = enemy::PosOf(self), lo = AI_EvalFunc_COLGetBVMin_C(self),
                               hi = AI_EvalFunc_COLGetBVMax_C(self);
        v.Set(mv_BoxMin, mech::Add(at, lo));
        v.Set(mv_BoxMax, mech::Add(at, hi));
        const MATH_tdst_Vector a = v.Get(mv_BoxMin), c = v.Get(mv_BoxMax);
        AI_EvalFunc_GRIDAddRectValue_C(self, &a, &c, v.Get(mi_GridValue));
    }
    AI_EvalFunc_AITrackChange_C(0, g_Keys.Function(0));
    return AI_Cl_CompiledDone;
}

int IO_BreakableBarrier_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Barrier b(self);
    if (!b) return AI_Cl_CompiledDone;
    Vars& v = b.V();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == 110 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kActivate))
        {
            // Triggers that come during or after a break are dropped, while the loop goes on to
            // the remaining messages. mb_Running is never set back to 0 here, so the break track
            // is started at most once.
            if (v.Get(mb_Running) || v.Get(mb_Broken)) continue;
            v.Set(mb_Running, 1);
            AI_EvalFunc_AITrackChange_C(2, g_Keys.Function(1));
        }
        else if (m.l_Id == 7 && m.l_Int1 == 1)
            IO_BreakableBarrier_fnv_SaveState(self);
    }
    return AI_Cl_CompiledDone;
}

int IO_BreakableBarrier_Break()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Barrier b(self);
    if (!b) return AI_Cl_CompiledDone;
    Vars& v = b.V();
    // The current action is the only progress kept. One run moves 0 to 1, later runs wait in 1 for
    // the state bit and then set 2, and the run after that finishes the break.
    const int32_t action = AI_EvalFunc_ACTGetAction_C(self);
    if (action == 0)
        AI_EvalFunc_ACTSetAction_C(self, 1);
    else if (action == 1)
    {
        if (AI_EvalFunc_ACTGetStateBit_C(self)) AI_EvalFunc_ACTSetAction_C(self, 2);
    }
    else
    {
        // Collisions stay on through action 1 and go off on the first run that finds action 2,
        // together with the broken state.
        HolderCollisions(v, false);
        SetBroken(self, v, 1);
        // Clears slot 2, where the message track started this function, so the finishing step is
        // not repeated.
        AI_EvalFunc_AITrackClear_C(2);
    }
    return AI_Cl_CompiledDone;
}

int IO_BreakableBarrier_SaveTrack()
{
    IO_BreakableBarrier_fnv_SaveState(mech::Self());
    return AI_Cl_CompiledDone;
}
