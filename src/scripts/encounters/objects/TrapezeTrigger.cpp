// A trapeze trigger: each use (the hero, or the companion when he is not on
// it, hanging from it) sends the use's column of target events and its
// notice, sinks it for 0.3 s; a release message raises it over 0.6 s and
// re-arms it; after its last use it stops. Its finished state and position
// live in the factory record of its owner key.

#include <algorithm>
#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/TrapezeTriggerVars.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/objects/IOOwnerKey.h"

using namespace encounters::mechanisms;
using namespace encounters::trapeze;

namespace
{
constexpr const char* kModel = "IO_TrapezeTrigger";
constexpr uint32_t kRemoveKey = 0x3200256eu, kMainKey = 0x3200256fu, kMessagesKey = 0x32002570u;
constexpr int32_t kMainSlot = 2, kOrder = 64, kTriggerType = 11, kUseSound = int32_t(0xf0060094u);
constexpr float kSinkTime = 0.3f, kRiseTime = 0.6f;
// The position in this list is the index used below: 0 remove, 1 main, 2 messages, 3 the rewind
// manager, 4 the hero. A key added anywhere but at the end shifts those calls.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kRemoveKey}, enemy::KeyRef{'\'', kMainKey},
                          enemy::KeyRef{'\'', kMessagesKey}, enemy::KeyRef{'(', kVcrManagerKey},
                          enemy::KeyRef{'(', kHeroObjectKey});

// The trace runs before the write because it needs the old state from the variables.
void SetState(OBJ_tdst_GameObject* o, Vars& v, int32_t state)
{
    TraceWord(o, kModel, "mi_State", v.Get(mi_State), state);
    v.Set(mi_State, state);
}

/// The column of a use: past the last one the last column serves.
int32_t Column(const Vars& v)
{
    // With kUses at 3, for example, a use count of 5 gives column 2, and a negative count gives
    // column 0.
    return std::clamp(v.Get(mi_UseCount), 0, kUses - 1);
}

// An actor counts as hanging when this object is its father in the hierarchy; no distance or input
// is tested.
bool Held(OBJ_tdst_GameObject* o)
{
    OBJ_tdst_GameObject* hero = AI_EvalFunc_AIGetMainActor_C(0);
    if (hero && AI_EvalFunc_OBJGetFatherOrNull_C(hero) == o) return true;
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1);
    return companion && AI_EvalFunc_OBJGetFatherOrNull_C(companion) == o;
}

void PlaceAt(OBJ_tdst_GameObject* o, const V& from, const V& to, float t)
{
    const V at = AI_EvalFunc_MATHBlendVector_C(&from, &to, t);
    // A blend that is not finite is dropped, so the object keeps its last position, while the
    // caller's state still advances by time.
    if (Finite(at)) AI_EvalFunc_OBJSetPos_C(o, &at);
}

// Runs in state 1 and leaves it at once for state 2, so one use sends its column once. The time
// stamped at the end is the start of the sinking.
void Fire(OBJ_tdst_GameObject* o, Vars& v)
{
    const int32_t n = Column(v);
    for (int32_t i = 0; i < kSlots; ++i)
    {
        const uint32_t ref = v.Get(mao_Targets, n, i);
        // An empty slot is skipped, not taken as the end of the column, so later slots still send.
        if (!ref) continue;
        const int32_t code = v.Get(mai_TargetCode, n, i);
        // Codes other than 0, 1 and 2 name no event: nothing is sent.
        const int32_t event = code == 0 || code == 2 ? kActivate : code == 1 ? kDeactivate : 0;
        if (event)
            SendTo(kModel, AI2C_RefToObject(ref), Message(o, kEventId, event, 0.0f, v.Get(mo_SecondObject)),
                   v.Get(maf_TargetDelay, n, i));
    }
    Notice(kModel, o, v.Get(mak_NoticeKey, n));
    SetState(o, v, 2);
    v.Set(mf_StateTime, Now());
}

// The last use clears the main slot, so a message that needs the states to advance must put the
// function back. A main function already running is left alone.
void RunMain()
{
    AI_tdst_Function* main = g_Keys.Function(1);
    if (main && !AI_EvalFunc_AITrackIs_C(kMainSlot, main)) AI_EvalFunc_AITrackChange_C(kMainSlot, main);
}
}  // namespace

int IO_TrapezeTrigger_Start()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    AI_EvalFunc_AISetOrder_C(self, kOrder);
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_OBJSetDesignFlags_C(self, 1, 0);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(mb_Released, 0);
    // The rest and sunk places are taken before the restore, so a restored position cannot become
    // the new rest place. At z 10 with a drop depth of 0.5 the sunk place is z 9.5.
    const V at = enemy::PosOf(self);
    v.Set(mv_RestPos, at);
    v.Set(mv_DownPos, V{at.x, at.y, at.z - v.Get(mf_DropDepth)});
    int32_t ignored = 0;
    IO_TrapezeTrigger_fnv_RestoreState(self, &ignored);
    // A stored done flag other than 0 or 1 is no state of the trigger: it
    // starts armed at its rest place.
    if (v.Get(mb_Done) != 0 && v.Get(mb_Done) != 1)
    {
        v.Set(mb_Done, 0);
        AI_EvalFunc_OBJSetPos_C(self, &at);
    }
    if (RegistryOpen())
    {
        IO_Manager_fnv_AddObject(Registry(), kTriggerType, self);
        IO_Manager_fnv_SetObjectKey(Registry(), self, v.Get(mak_NoticeKey, 0));
    }
    AI_EvalFunc_AITrackCurChange_C(g_Keys.Function(2));
    // A trigger whose last use was done before the restore stays stopped.
    if (!v.Get(mb_Done)) ToSlot(kMainSlot, g_Keys.Function(1));
    // This use skips the hold test, so the use count stays as it is; the main function fires it
    // when it next runs.
    if (v.Get(mb_FireAtStart)) SetState(self, v, 1);
    return AI_Cl_CompiledDone;
}

int IO_TrapezeTrigger_Remove()
{
    OBJ_tdst_GameObject* self = Self();
    LeaveRegistry(self, kTriggerType);
    IO_TrapezeTrigger_fnv_SaveState(self);
    return AI_Cl_CompiledDone;
}

int IO_TrapezeTrigger_Trk_Main()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Tested ahead of the switch, so a grab in state 0 fires in the same run. The count rises
    // before Fire picks its column: from 0, the first grab reads column 1 if kUses allows it.
    if (v.Get(mi_State) == 0 && Held(self))
    {
        v.Set(mo_SecondObject, 0u);
        v.Set(mi_UseCount, v.Get(mi_UseCount) + 1);
        SetState(self, v, 1);
        if (v.Get(mb_RaiseRewind)) VCR_Manager_fnv_RaiseAvailableTime(g_Keys.Object(3), 1.0f);
        if (v.Get(mb_LockControls))
            if (OBJ_tdst_GameObject* hero = g_Keys.Object(4)) Kaelor_fnv_EnableControls(hero, 0);
        Play(self, 2, kUseSound);
    }
    const float now = Now();
    switch (v.Get(mi_State))
    {
    case 1: Fire(self, v); break;
    case 2:
    {
        // Progress comes from elapsed time, not from a step per frame: 0.15 s after the stamp t is
        // 0.5. The cap at 1 makes the last step land exactly on the sunk place.
        const float t = std::fmin((now - v.Get(mf_StateTime)) / kSinkTime, 1.0f);
        PlaceAt(self, v.Get(mv_RestPos), v.Get(mv_DownPos), t);
        if (t >= 1.0f) SetState(self, v, 3);
        break;
    }
    case 4:
        // State 4 only stamps the start of the rise; the movement begins with the next run, in
        // state 5.
        SetState(self, v, 5);
        v.Set(mf_StateTime, now);
        break;
    case 5:
    {
        const float t = std::fmin((now - v.Get(mf_StateTime)) / kRiseTime, 1.0f);
        PlaceAt(self, v.Get(mv_DownPos), v.Get(mv_RestPos), t);
        if (t < 1.0f) break;
        SetState(self, v, 6);
        // Reached only once the rise is complete, so the test for the last use follows in the same
        // run.
        [[fallthrough]];
    }
    case 6:
        SetState(self, v, 0);
        // The test waits until the trigger is back up, so the last use also sinks and rises in
        // full. With a maximum of 2, the second grab's rise ends here with the count at 2.
        if (v.Get(mi_UseCount) == v.Get(mi_MaxUses))
        {
            v.Set(mb_Done, 1);
            AI_EvalFunc_AITrackClear_C(kMainSlot);
        }
        break;
    case 0:
    case 3: break;
    default: SetState(self, v, 0); break;
    }
    return AI_Cl_CompiledDone;
}

int IO_TrapezeTrigger_Trk_Messages()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // The message is taken before the variables are checked; otherwise an invalid block would
        // leave the count above 0 and the loop would not end.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (!v.Valid()) continue;
        if (m.l_Id == 110 || (m.l_Id == kEventId && m.l_Int1 == kActivate))
        {
            SetState(self, v, 0);
            RunMain();
        }
        else if (m.l_Id == 111 || (m.l_Id == kEventId && m.l_Int1 == kDeactivate))
        {
            v.Set(mb_Released, 1);
            // The rise blends from the sunk place, so it may start only from state 3, where the
            // sinking is finished.
            if (v.Get(mi_State) == 3)
            {
                SetState(self, v, 4);
                RunMain();
            }
        }
        else if (m.l_Id == 7 && m.l_Int1 == 1)
            IO_TrapezeTrigger_fnv_SaveState(self);
        else if (m.l_Id == 7 && m.l_Int1 == 5)
        {
            // A status other than 1000 is handed straight to the caller, and the messages still
            // queued are not handled in this run.
            const int status = AI_EvalFunc_AIExecute_C(g_Keys.Function(0));
            if (status != 1000) return status;
        }
    }
    return AI_Cl_CompiledDone;
}
