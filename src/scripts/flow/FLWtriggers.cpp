// The small models that lead into the reload road and place the actors: the
// map-change trigger (a world list requested when it touches the hero), the
// checkpoint trigger (a reload requested when the hero enters it, enabled
// and disabled by messages) and the start point (a main actor put on it
// when no spawn point was given).

#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/GlobalVars.h"
#include "scripts/flow/UniverseVars.h"

namespace
{
constexpr uint32_t kHeroKey = 0xcc000431u;
// 110 and 111 act on the id alone; id 2 counts only together with the value 206.
constexpr int32_t kEnableId = 110, kDisableId = 111, kPortalId = 2, kPortalCode = 206;

/// Word n of the running instance's variables (0 beyond its buffer).
int32_t Word(uint32_t n)
{
    const AI_tdst_Instance* i = AI_gpst_CurrentInstance;
    return i && i->puc_Variables && (uint64_t(n) + 1) * 4 <= i->ul_VariableSize ? AI_Word(i->puc_Variables + 4 * n)
                                                                                  : 0;
}

// Writes to the instance whose track is running, so it is of use only inside a track; a word
// beyond the buffer is ignored.
void SetWord(uint32_t n, int32_t value)
{
    AI_tdst_Instance* i = AI_gpst_CurrentInstance;
    if (i && i->puc_Variables && (uint64_t(n) + 1) * 4 <= i->ul_VariableSize)
        std::memcpy(i->puc_Variables + 4 * n, &value, 4);
}

// Main actor 0 comes first and the fixed key is the fallback. Both can fail, so callers test for
// null.
OBJ_tdst_GameObject* Hero()
{
    OBJ_tdst_GameObject* hero = flow::MainActor(0);
    return hero ? hero : flow::FlowObject(kHeroKey);
}

/// The checkpoint's reload: words 1 (world list) and 2 (spawn point).
void RequestCheckpointReload()
{
    Global_fnv_RequestReload(flow::GlobalObject(), uint32_t(Word(1)), Word(2));
}

// Null when the key yields no function; callers then leave slot 2 as it is.
AI_tdst_Function* WatchTrack()
{
    return AI_ValueToFunction(AI_ResolveKey('\'', flow::kCheckpointWatchKey));
}
}  // namespace

// Polls until the hero touches the trigger, then leaves the request for Universe_trk_ChangeMap,
// which does the loading. With i_ChangeDelay at 0 that track counts up on three runs and loads on
// the fourth.
int MapChangeTrigger_trk_Watch()
{
    OBJ_tdst_GameObject* hero = Hero();
    if (!hero || !AI_EvalFunc_COLObjectsCollide_C(AI_gpst_CurrentGameObject, hero)) return AI_Cl_CompiledDone;
    if (flow::UniverseVars* u = flow::Universe()) u->ul_RequestedWOL = uint32_t(Word(1));
    // The track removes itself so that the request is written once, not on each frame of contact.
    AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

// Word 0 is the enabled flag; at 0 the watch is not put in slot 2 and the hero's entry goes
// unnoticed.
int CheckpointTrigger_trk_Arm()
{
    if (Word(0) != 0)
        if (AI_tdst_Function* watch = WatchTrack()) AI_EvalFunc_AITrackChange_C(2, watch);
    return AI_Cl_CompiledDone;
}

// Ends itself after one request but leaves word 0 set, so a later run of the arm track puts the
// watch back.
int CheckpointTrigger_trk_Watch()
{
    OBJ_tdst_GameObject* hero = Hero();
    if (!hero || !AI_EvalFunc_COLBVIntersect_C(AI_gpst_CurrentGameObject, hero)) return AI_Cl_CompiledDone;
    RequestCheckpointReload();
    AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int CheckpointTrigger_trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == kEnableId)
        {
            // The flag and slot 2 change together, so that the arm track, which reads only the
            // flag, agrees with the last message.
            SetWord(0, 1);
            if (AI_tdst_Function* watch = WatchTrack()) AI_EvalFunc_AITrackChange_C(2, watch);
        }
        else if (m.l_Id == kDisableId)
        {
            SetWord(0, 0);
            AI_EvalFunc_AITrackClear_C(2);
        }
        else if (m.l_Id == kPortalId && m.l_Int1 == kPortalCode)
        {
            // This message reloads without testing the hero or the enabled flag. Clearing the flag
            // and slot 2 keeps the watch from asking for a second reload.
            SetWord(0, 0);
            RequestCheckpointReload();
            AI_EvalFunc_AITrackClear_C(2);
        }
    }
    return AI_Cl_CompiledDone;
}

// Acts only when word 0 is set, the actor numbered by word 1 exists and no spawn point was
// requested (-1); a missing universe counts as none requested.
int StartPoint_trk_Place()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const flow::UniverseVars* u = flow::Universe();
    OBJ_tdst_GameObject* actor = flow::MainActor(Word(1));
    if (Word(0) != 0 && (!u || u->i_SpawnId == -1) && actor)
    {
        MATH_tdst_Vector at{0, 0, 0}, sight{0, 1, 0};
        const MATH_tdst_Vector up{0, 0, 1};
        AI_EvalFunc_OBJGetPos_C(self, &at);
        AI_EvalFunc_OBJGetSight_C(self, &sight);
        AI_EvalFunc_OBJSetPos_C(actor, &at);
        // Only the start point's sight is taken over; up is fixed at +Z, whatever roll the start
        // point has.
        AI_EvalFunc_OBJSetSightUp_C(actor, &sight, &up);
        // The actor is switched on only after it has been moved and turned, so it does not become
        // active at its old place.
        AI_EvalFunc_OBJSetInactive_C(actor, 0);
        AI_EvalFunc_OBJSetAIDisabled_C(actor, 0);
        AI_EvalFunc_OBJCopyWorld_C(actor, self);
    }
    // Stands outside the test: the start point turns off its own AI whether or not it placed the
    // actor, so the placing is not repeated on later frames.
    AI_EvalFunc_OBJSetAIDisabled_C(self, 1);
    return AI_Cl_CompiledDone;
}
