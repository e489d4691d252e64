// A spawner: makes the enemies of an encounter from its templates, at most
// i_MaxAlive alive at once, until i_Total were generated and killed. It
// registers them with the fight manager as fighters, tells its children,
// listeners and progress display what happens, and keeps its killed count
// and run state in the factory record of k_SpawnerKey across reloads. Its
// generation track and spot choice are in SpawnerGenerate.cpp.

#include "scripts/encounters/spawners/SpawnerProcs.h"

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/groups/ActorGroupProcs.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/spawners/SpawnerCommon.h"
#include "scripts/encounters/spawners/SpawnerVars.h"
#include "scripts/encounters/vision/VeshVisionProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/enemies/birds/VeshBirdProcs.h"
#include "scripts/enemies/birds/VeshBirdVars.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/flow/FLWprocs.h"

namespace encounters::spawners
{
// The order of the entries must match the KeyIndex enum, because callers look them up by position.
// Two names differ from their keys: kSoldierModel is the entry of kVeshBirdModelKey, and
// kGroupModel that of kSectorModelKey.
KeyTable& Keys()
{
    // Built on the first call and shared from then on by all users of the spawner's keys.
    static KeyTable keys = enemy::Keys(
        enemy::KeyRef{'(', enemy::kFightManagerKey}, enemy::KeyRef{'(', kIoManagerKey},
        enemy::KeyRef{'(', enemy::kGlobalKey}, enemy::KeyRef{'(', enemy::kCameraKey},
        enemy::KeyRef{'\'', kRemoveKey}, enemy::KeyRef{'\'', kMessagesKey}, enemy::KeyRef{'\'', kGenerateKey},
        enemy::KeyRef{'*', enemy::kVeshBirdModelKey}, enemy::KeyRef{'*', enemy::kVeshManModelKey},
        enemy::KeyRef{'*', kHeavyModelKey}, enemy::KeyRef{'*', kCinematicModelKey},
        enemy::KeyRef{'*', enemy::kSectorModelKey});
    return keys;
}

OBJ_tdst_GameObject* Obj(uint32_t ref)
{
    // Zero marks an empty entry and gives null without a lookup, so callers can test the result
    // directly.
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

bool IsOfModel(OBJ_tdst_GameObject* o, size_t which)
{
    const AI_tdst_Model* model = Keys().Model(which);
    // A null object or a model that did not resolve answers false, so callers need no null test of
    // their own.
    return o && model && enemy::HasModel(o, model);
}

void SendNotice(OBJ_tdst_GameObject* spawner, int32_t notice)
{
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = 352;
    m.l_Int2 = notice;
    m.ul_Sender = enemy::RefOf(spawner);
    IO_Manager_fnv_NotifyListeners(Keys().Object(kIoManager), &m);
}

namespace
{
constexpr int32_t kRemovalEvent = 6, kOrder = 64, kDesignFlag = 0x4000, kRulesBit = 0x2000000;
constexpr int32_t kFinishAll = 0x32000000;

/// The not-yet-generated children: remaining - alive.
int32_t NotGenerated(const Vars& v)
{
    // With 10 in total, 3 killed and 2 alive, 5 are still to be generated.
    return v.Get(i_Total) - v.Get(i_KilledCount) - v.Get(i_AliveCount);
}

void CameraWhenNothingRemains(OBJ_tdst_GameObject* spawner, const Vars& v)
{
    // Alive children count as remaining, so the sequence starts here only once the killed count
    // has reached the total.
    if (v.Get(i_Total) - v.Get(i_KilledCount) <= 0) Spawner_fnv_StartCameraSequence(spawner);
}

void NotifyAttackers(const Vars& v)
{
    Fight_Manager_fnv_NotifyAttackers(Keys().Object(kFightManager), v.Get(k_SpawnerKey), 1, 527);
}

void SendSelf(OBJ_tdst_GameObject* spawner, int32_t id)
{
    // The request takes effect when Spawner_trk_Messages takes it from the queue, not inside the
    // caller.
    AI_tdst_Message m{};
    m.l_Id = id;
    m.ul_Sender = enemy::RefOf(spawner);
    AI_EvalFunc_MSGSend_C(spawner, &m);
}

void Stop(OBJ_tdst_GameObject* spawner, Vars& v)
{
    // Ends generation but leaves living children alone. If nothing is being generated and no child
    // is alive, nothing changes.
    OBJ_tdst_GameObject* fm = Keys().Object(kFightManager);
    if (v.Get(b_Generating))
    {
        v.Set(b_Generating, 0);
        v.Set(b_Stopped, 1);
        // The alert is kept before it is cleared, because Spawner_fnv_Start puts it back from
        // b_SavedAlert.
        v.Set(b_SavedAlert, v.Get(b_Alerted));
        v.Set(b_Alerted, 0);
        CameraWhenNothingRemains(spawner, v);
        // While generating, the fight manager holds all children not yet killed; afterwards it
        // should hold the living ones alone. So just the ungenerated share is taken out: 5 of the
        // 7 left when 3 of 10 are killed and 2 are alive.
        Fight_Manager_fnv_RemoveFighters(fm, NotGenerated(v));
        NotifyAttackers(v);
        AI_EvalFunc_AITrackClear_C(kGenerateSlot);
    }
    else if (v.Get(i_AliveCount) > 0)
    {
        v.Set(b_Stopped, 1);
        v.Set(b_SavedAlert, v.Get(b_Alerted));
        v.Set(b_Alerted, 0);
        NotifyAttackers(v);
    }
}

void StopForGood(OBJ_tdst_GameObject* spawner, Vars& v)
{
    // Unlike Stop, this keeps no alert for a later start and takes out the living children's share
    // of the fighters as well, since they are killed below.
    if (v.Get(b_Generating))
    {
        v.Set(b_Generating, 0);
        v.Set(b_Stopped, 1);
        v.Set(b_Alerted, 0);
        CameraWhenNothingRemains(spawner, v);
        Fight_Manager_fnv_RemoveFighters(Keys().Object(kFightManager), v.Get(i_Total) - v.Get(i_KilledCount));
        NotifyAttackers(v);
        AI_EvalFunc_AITrackClear_C(kGenerateSlot);
    }
    // Runs whether or not generation was active, so children left over from an earlier stop are
    // killed too.
    for (int32_t i = 0; i < kIndexes; ++i)
    {
        OBJ_tdst_GameObject* child = Obj(v.Get(ao_Children, i));
        if (!child) continue;
        if (IsOfModel(child, kSoldierModel))
            Soldier_fnv_Die(child, 1);
        else
            enemy::Report("Spawner_trk_Messages", "a child of another model is not killed", child);
    }
}

// Completes the encounter by filling the counters; the children themselves are not touched.
void FinishAtOnce(OBJ_tdst_GameObject* spawner, Vars& v)
{
    if (v.Get(b_Generating))
        Fight_Manager_fnv_RemoveFighters(Keys().Object(kFightManager), v.Get(i_Total) - v.Get(i_AliveCount));
    // Must come before the progress report, which reads the killed count and so sends the full
    // fraction.
    v.Set(i_KilledCount, v.Get(i_Total));
    v.Set(i_GeneratedCount, v.Get(i_Total));
    Spawner_fnv_ReportProgress(spawner);
    Spawner_fnv_StartCameraSequence(spawner);
    Spawner_fnv_SendCompletion(spawner);
    if (v.Get(i_ClearedNotice) != -1) SendNotice(spawner, v.Get(i_ClearedNotice));
    v.Set(b_Generating, 0);
}

/// Index of the child in ao_Children; -1 when it is not there.
int32_t IndexOf(const Vars& v, OBJ_tdst_GameObject* child)
{
    // Empty entries are skipped before the comparison, so a null child can't match one of them.
    for (int32_t i = 0; i < kIndexes; ++i)
        if (v.Get(ao_Children, i) && Obj(v.Get(ao_Children, i)) == child) return i;
    return -1;
}
}  // namespace
}  // namespace encounters::spawners

using namespace encounters::spawners;

// ---------------------------------------------------------------- registered functions

int Spawner_trk_Init()
{
    // Prepares the counters and lists from the configured entries. Spawner_trk_Start relies on
    // i_Total from here when it restores the killed count.
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_AISetOrder_C(self, kOrder);
    AI_EvalFunc_OBJSetDesignFlags_C(self, kDesignFlag, 0);
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(i_KilledCount, 0);
    v.Set(i_GeneratedCount, 0);

    // Fixed spots: the count ends as the last set entry's index + 1.
    int32_t fixed = 0;
    bool gap = false;
    // A gap moves the count up to the current index. With entries 0, 1 and 3 set, it is 2 after
    // entry 1, becomes 3 at entry 3 and ends as 4. Empty entries at the end add nothing.
    for (int32_t i = 0; i < kIndexes; ++i)
    {
        if (!v.Get(ao_FixedSpots, i))
        {
            gap = true;
            continue;
        }
        if (gap) fixed = i;
        gap = false;
        ++fixed;
    }
    v.Set(i_FixedSpotCount, fixed);

    int32_t alternatives = 0;
    gap = false;
    for (int32_t k = 0; k < kAltSpots; ++k)
    {
        v.Set(af_AltSpotLastUse, k, 0.0f);
        if (!v.Get(ao_AltSpots, k))
        {
            gap = true;
            continue;
        }
        // These are counted by set entries, not by the last index: with 0 and 2 set the count is
        // 2, though the second spot sits at index 2. Because gap stays set, later set entries are
        // reported as well.
        if (gap) enemy::Report("Spawner_trk_Init", "an alternative spot follows an empty entry", self);
        ++alternatives;
    }
    v.Set(i_AltSpotCount, alternatives);

    int32_t total = 0;
    gap = false;
    for (int32_t i = 0; i < kIndexes; ++i)
    {
        // Adds the bit to the configured rules without losing the others, also for entries that
        // have no template.
        v.Set(ai_ChildRules, i, v.Get(ai_ChildRules, i) | kRulesBit);
        if (v.Get(ao_Templates, i))
        {
            if (gap) enemy::Report("Spawner_trk_Init", "a template follows an empty entry", self);
            ++total;
        }
        else
            gap = true;
        v.Set(ao_Children, i, 0u);
    }
    // The total is the number of set templates, so it replaces whatever value the variable held
    // before.
    v.Set(i_Total, total);
    return AI_Cl_CompiledDone;
}

int Spawner_trk_Start()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Has to come first: it may queue a 110 to this spawner, which the next line looks for, and it
    // sets the killed count that the cinematic test reads.
    Spawner_fnv_RestoreState(self);
    // A queued 110 already asks for a start, so the automatic start is left out to avoid a second
    // one.
    if (v.Get(b_AutoStart) && AI_EvalFunc_MSGFind_C(self, 110, -1) < 0) Spawner_fnv_Start(self);
    if (OBJ_tdst_GameObject* display = v.Object(o_ProgressDisplay)) VeshVision_fnv_AddSpawner(display);
    // If the restored count shows that all children were killed, the cinematic is ended right
    // away. This also holds for a spawner without templates, where both counts are 0.
    if (OBJ_tdst_GameObject* cinematic = v.Object(o_Cinematic))
        if (v.Get(i_KilledCount) == v.Get(i_Total)) Cinematic_fnv_End(cinematic);
    if (AI_tdst_Function* removal = Keys().Function(kRemove))
        AI_EvalFunc_AIRegisterEvent_C(self, self, kRemovalEvent, removal);
    if (AI_tdst_Function* pump = Keys().Function(kMessages)) AI_EvalFunc_AITrackChange_C(kPumpSlot, pump);
    return AI_Cl_CompiledDone;
}

int Spawner_trk_OnRemove()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Saved before anything is torn down, because the record depends on b_Generating, which is
    // cleared below.
    Spawner_fnv_SaveState(self);
    // The number of fighters still registered for this spawner: all unkilled children while
    // generating, otherwise just the living ones. With 10 in total, 3 killed and 2 alive, that is
    // 7 or 2.
    const int32_t left =
        v.Get(b_Generating) ? v.Get(i_Total) - v.Get(i_KilledCount) : v.Get(i_AliveCount) > 0 ? v.Get(i_AliveCount) : 0;
    if (left > 0) Fight_Manager_fnv_RemoveFighters(Keys().Object(kFightManager), left);
    v.Set(b_Generating, 0);
    Spawner_fnv_ReleaseAllChildren(self);
    return AI_Cl_CompiledDone;
}

int Spawner_trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v(AI_gpst_CurrentInstance);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // Taking the message removes it from the queue, and the copy keeps its values for all the
        // tests below.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTake_C(self, 0);
        // Without valid variables the messages are still taken, so the loop empties the queue and
        // ends.
        if (!v.Valid()) continue;
        if (m.l_Id == 110)
            Spawner_fnv_Start(self);
        else if (m.l_Id == 111)
            Stop(self, v);
        else if (m.l_Id == 2 && m.l_Int1 == 10)
        {
            if (v.Get(b_StopOnSignal)) StopForGood(self, v);
        }
        else if (m.l_Id == 2 && m.l_Int1 == 525)
            Spawner_fnv_ChildKilled(self, Obj(m.ul_Sender));
        else if (m.l_Id == 2 && m.l_Int1 == 206)
        {
            // During generation the request is just remembered in b_RestartPending, since
            // Spawner_fnv_Start would not begin a second run.
            if (v.Get(b_Generating))
                v.Set(b_RestartPending, 1);
            else
                Spawner_fnv_Start(self);
        }
        else if (m.l_Id == 2 && m.l_Int1 == 527)
        {
            // Message 527 with any other second value is ignored.
            if (m.l_Int2 == kFinishAll) FinishAtOnce(self, v);
        }
        else if (m.l_Id == 7 && m.l_Int1 == 1)
            Spawner_fnv_SaveState(self);
        else if (m.l_Id == 7 && (m.l_Int1 == 2 || m.l_Int1 == 3))
        {
            // Cinematic messages count only from the spawner's own cinematic; those of other
            // senders are dropped.
            if (!v.Get(o_Cinematic) || Obj(m.ul_Sender) != v.Object(o_Cinematic)) continue;
            // Value 2 marks it as playing with state 1. Value 3 marks it as over with state 2,
            // which Spawner_fnb_IsCinematicDone tests and Spawner_fnv_SaveState keeps.
            v.Set(b_CinematicPlaying, m.l_Int1 == 2 ? 1 : 0);
            v.Set(i_CinematicState, m.l_Int1 == 2 ? 1 : 2);
        }
    }
    return AI_Cl_CompiledDone;
}

int Spawner_trk_Save()
{
    Spawner_fnv_SaveState(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- counts and state

void Spawner_fni_GetRemainingCount(OBJ_tdst_GameObject* spawner, int32_t* out)
{
    // Children that are alive are part of the remaining count; it falls when one is killed, not
    // when one is generated.
    const Vars v(AI_InstanceOfObject(spawner));
    *out = v.Valid() ? v.Get(i_Total) - v.Get(i_KilledCount) : 0;
}

void Spawner_fnb_IsAlerted(OBJ_tdst_GameObject* spawner, int32_t* out)
{
    const Vars v(AI_InstanceOfObject(spawner));
    *out = v.Valid() ? v.Get(b_Alerted) : 0;
}

void Spawner_fnb_HasCinematic(OBJ_tdst_GameObject* spawner, int32_t* out)
{
    const Vars v(AI_InstanceOfObject(spawner));
    *out = v.Valid() && v.Get(o_Cinematic) ? 1 : 0;
}

void Spawner_fnb_IsCinematicDone(OBJ_tdst_GameObject* spawner, int32_t* out)
{
    // A spawner without a cinematic answers 1, so a caller waiting for the end is not held up.
    const Vars v(AI_InstanceOfObject(spawner));
    *out = !v.Valid() || !v.Get(o_Cinematic) || v.Get(i_CinematicState) == 2 ? 1 : 0;
}

// ---------------------------------------------------------------- the names its children call it by

namespace
{
/// The object runs the spawner's model (its message pump is one of its
/// functions); otherwise the caller is reported.
bool IsSpawner(const char* caller, OBJ_tdst_GameObject* object)
{
    // If the pump function itself did not resolve, the object is refused and reported too.
    AI_tdst_Function* pump = Keys().Function(kMessages);
    if (object && pump && enemy::ModelHasFunction(object, pump)) return true;
    enemy::Report(caller, "the object is no spawner", object);
    return false;
}

// Shields the callers from objects of another model: they get 0 and the procedure is not run. The
// type of the last parameter selects the overload that writes through a pointer, as the names
// passed in also have a one-argument form.
int32_t Answer(const char* caller, OBJ_tdst_GameObject* spawner, void (*procedure)(OBJ_tdst_GameObject*, int32_t*))
{
    int32_t out = 0;
    if (IsSpawner(caller, spawner)) procedure(spawner, &out);
    return out;
}
}  // namespace

int32_t Spawner_fnb_IsAlerted(OBJ_tdst_GameObject* spawner)
{
    return Answer("Spawner_fnb_IsAlerted", spawner, &Spawner_fnb_IsAlerted);
}

int32_t Spawner_fni_GetRemainingCount(OBJ_tdst_GameObject* spawner)
{
    return Answer("Spawner_fni_GetRemainingCount", spawner, &Spawner_fni_GetRemainingCount);
}

int32_t Spawner_fnb_HasLink(OBJ_tdst_GameObject* spawner)
{
    return Answer("Spawner_fnb_HasLink", spawner, &Spawner_fnb_HasCinematic);
}

int32_t Spawner_fnb_IsLinkClosed(OBJ_tdst_GameObject* spawner)
{
    // An object that is no spawner answers 0 here, while a spawner without a cinematic answers 1.
    return Answer("Spawner_fnb_IsLinkClosed", spawner, &Spawner_fnb_IsCinematicDone);
}

void Spawner_fnv_DropActor(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* actor)
{
    // Drops the child's entry without changing any count; Spawner_fnv_ActorGone is the call that
    // does the counting.
    if (IsSpawner("Spawner_fnv_DropActor", spawner)) Spawner_fnv_ForgetChild(spawner, actor);
}

void Spawner_fnv_ActorGone(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* actor)
{
    if (IsSpawner("Spawner_fnv_ActorGone", spawner)) Spawner_fnv_ChildKilled(spawner, actor);
}

// ---------------------------------------------------------------- life cycle and children

void Spawner_fnv_Start(OBJ_tdst_GameObject* spawner)
{
    Vars v(AI_InstanceOfObject(spawner));
    if (!v.Valid()) return;
    // The track change below takes no object, so the spawner has to be the current one while this
    // runs.
    AI2C_ScopedTarget scope(spawner);
    OBJ_tdst_GameObject* global = Keys().Object(kGlobal);
    // Either of the two global state bits blocks the start, and no request is kept for later.
    if (Global_fnb_TestStateBits(global, 0x1) || Global_fnb_TestStateBits(global, 0x2)) return;
    if (v.Get(i_AliveCount) + v.Get(i_KilledCount) < v.Get(i_Total) && !v.Get(b_Generating))
    {
        // Living children from an earlier run are still registered, so just the missing ones are
        // added: 5 for 10 in total, 3 killed and 2 alive.
        Fight_Manager_fnv_AddFighters(Keys().Object(kFightManager), NotGenerated(v));
        Spawner_fnv_NotifyChildren(spawner, v.Get(k_SpawnerKey), 0, 528);
        v.Set(b_Generating, 1);
        v.Set(f_GenerationStart, AI_EvalFunc_TIMEGet_C());
        v.Set(b_Alerted, v.Get(b_SavedAlert));
        if (AI_tdst_Function* generate = Keys().Function(kGenerate))
            AI_EvalFunc_AITrackChange_C(kGenerateSlot, generate);
    }
    else if (v.Get(i_AliveCount) > 0)
    {
        // Reached when generation is already running or no child is left to generate. The living
        // children are told again and the time and alert renewed, but no fighters are added, as
        // they would be counted twice.
        Spawner_fnv_NotifyChildren(spawner, v.Get(k_SpawnerKey), 0, 528);
        v.Set(f_GenerationStart, AI_EvalFunc_TIMEGet_C());
        v.Set(b_Alerted, v.Get(b_SavedAlert));
    }
}

void Spawner_fnv_ChildKilled(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child)
{
    // Handles a child that is gone, whether it died or left alive, and keeps the counters, the
    // child list and the fight manager's number in step.
    Vars v(AI_InstanceOfObject(spawner));
    if (!v.Valid()) return;
    AI2C_ScopedTarget scope(spawner);
    if (!child)
    {
        enemy::Report("Spawner_fnv_ChildKilled", "ChildActorKilled): Invalid Child Actor", spawner);
        return;
    }
    const int32_t index = IndexOf(v, child);
    // A child that was forgotten or already handled has no entry, so a repeated report changes no
    // count.
    if (index < 0) return;
    v.Set(ao_Children, index, 0u);
    OBJ_tdst_GameObject* fm = Keys().Object(kFightManager);
    int32_t life = 0;
    Fight_Manager_fni_GetActorLife(fm, &life, child);
    // A life of 0 means a real kill, which lowers the registered fighters and raises the killed
    // count together.
    if (life == 0)
    {
        Fight_Manager_fnv_RemoveFighters(fm, 1);
        v.Set(i_KilledCount, v.Get(i_KilledCount) + 1);
    }
    else
    {
        // It left alive: its index is generated again.
        int32_t g = v.Get(i_GeneratedCount) - 1;
        // Closes the hole so that the entry at the lowered count becomes free. With 5 generated
        // and child 2 gone, g is 4: entry 4 moves to 2, entry 4 is emptied and the generated count
        // becomes 4. If the last child itself left, its entry is already empty and nothing moves.
        if (g > 0 && g < kIndexes && v.Get(ao_Children, g))
        {
            int32_t empty = -1;
            for (int32_t i = 0; i < g && empty < 0; ++i)
                if (!v.Get(ao_Children, i)) empty = i;
            if (empty >= 0)
            {
                v.Set(ao_Children, empty, v.Get(ao_Children, g));
                v.Set(ao_Children, g, 0u);
            }
            else
                enemy::Report("Spawner_fnv_ChildKilled", "AI Spawner : No Place for the Next Generated Object", spawner);
        }
        if (g < 0) g = 0;
        v.Set(i_GeneratedCount, g);
        // While generating, the child stays registered because it will be made again. After a stop
        // only living children are registered, so its place has to be given back.
        if (!v.Get(b_Generating)) Fight_Manager_fnv_RemoveFighters(fm, 1);
    }
    // Keeps the alive count from going below zero; NotGenerated would otherwise come out too high.
    if (v.Get(i_AliveCount) - 1 < 0)
    {
        v.Set(i_AliveCount, 0);
        enemy::Report("Spawner_fnv_ChildKilled", "Bad synchronisation with the child. There shouldn't be anymore",
                      spawner);
    }
    else
        v.Set(i_AliveCount, v.Get(i_AliveCount) - 1);
    // Sent after the counts are updated, so the display gets the new fraction.
    Spawner_fnv_ReportProgress(spawner);
    // The two-thirds test uses whole numbers and is strict: with 9 in total, 6 killed gives 18 >
    // 18 and sends nothing, while 7 gives 21 > 18. The notice is sent again for later losses until
    // all are killed, and -1 turns it off.
    const int32_t killed = v.Get(i_KilledCount), total = v.Get(i_Total);
    if (killed == total)
    {
        Fight_Manager_fnv_RequestEndWhenCleared(fm);
        if (v.Get(i_ClearedNotice) != -1) SendNotice(spawner, v.Get(i_ClearedNotice));
        Spawner_fnv_StartCameraSequence(spawner);
        Spawner_fnv_SendCompletion(spawner);
        // The stop goes through the queue and so runs after this function has finished its own
        // work.
        SendSelf(spawner, 111);
    }
    else if (killed * 3 > total * 2 && v.Get(i_TwoThirdsNotice) != -1)
        SendNotice(spawner, v.Get(i_TwoThirdsNotice));
}

void Spawner_fnv_ForgetChild(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child)
{
    Vars v(AI_InstanceOfObject(spawner));
    if (!v.Valid() || !child) return;
    // Just the entry is emptied. The alive count and the registered fighters stay, and a later
    // Spawner_fnv_ChildKilled for this child returns early.
    const int32_t index = IndexOf(v, child);
    if (index >= 0) v.Set(ao_Children, index, 0u);
}

void Spawner_fnv_ReleaseChild(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child)
{
    if (!child) return;
    // A child of neither model below is left as it is.
    AI2C_ScopedTarget scope(spawner);
    if (IsOfModel(child, kVeshManModel))
        VeshMan_fnv_Release(child);
    else if (IsOfModel(child, kSoldierModel))
    {
        // The child's group (its owner, the sender of its spawn command)
        // forgets the spawner, then the child dies. A child made without a
        // group has the spawner itself as its owner.
        const enemy::bird::Vars c(AI_InstanceOfObject(child));
        // The bird layout applies because kSoldierModel stands for the VeshBird model. The model
        // test on the next line also covers a null owner.
        OBJ_tdst_GameObject* group = c.Valid() ? c.Object(enemy::bird::o_Owner) : nullptr;
        if (IsOfModel(group, kGroupModel)) Actor_Group_fnv_ForgetSpawner(group);
        Soldier_fnv_Die(child, 1);
    }
}

void Spawner_fnv_ReleaseAllChildren(OBJ_tdst_GameObject* spawner)
{
    Vars v(AI_InstanceOfObject(spawner));
    if (!v.Valid()) return;
    for (int32_t i = 0; i < kIndexes; ++i)
    {
        OBJ_tdst_GameObject* child = Obj(v.Get(ao_Children, i));
        // Emptied before the release, so a Spawner_fnv_ChildKilled call for this child finds no
        // entry and can't change the counts or remove a fighter again.
        v.Set(ao_Children, i, 0u);
        if (child) Spawner_fnv_ReleaseChild(spawner, child);
    }
}

void Spawner_fnv_NotifyChildren(OBJ_tdst_GameObject* spawner, int32_t senderId, int32_t, int32_t code)
{
    const Vars v(AI_InstanceOfObject(spawner));
    if (!v.Valid()) return;
    // Limits the loop to the size of the child list, even if the total were larger.
    const int32_t n = v.Get(i_Total) < kIndexes ? v.Get(i_Total) : kIndexes;
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* child = Obj(v.Get(ao_Children, i));
        if (!child) continue;
        AI_tdst_Message m{};
        m.l_Id = 2;
        m.l_Int1 = code;
        // The receiver gets the spawner's key as a value and the spawner object as the sender.
        m.l_Int2 = senderId;
        m.ul_Sender = enemy::RefOf(spawner);
        AI_EvalFunc_MSGSend_C(child, &m);
    }
}

void Spawner_fnv_SaveState(OBJ_tdst_GameObject* spawner)
{
    const Vars v(AI_InstanceOfObject(spawner));
    // A key of -1 means that the spawner keeps no record.
    if (!v.Valid() || v.Get(k_SpawnerKey) == -1) return;
    AI2C_ScopedTarget scope(spawner);
    // Living children are not stored themselves, so a spawner that is not stopped but still has
    // some must start again after a reload to make them anew.
    const bool restart = v.Get(b_Generating) || (!v.Get(b_Stopped) && v.Get(i_AliveCount) > 0);
    // The killed count is masked so that it can't spill into the three flag bits that share the
    // word.
    const int32_t stored = (v.Get(i_KilledCount) & kSavedKilledMask) | (restart ? kSavedRestart : 0) |
                           (v.Get(b_Stopped) ? kSavedStopped : 0) |
                           (v.Get(i_CinematicState) == 2 ? kSavedCineDone : 0);
    // Selects the record first, because the write that follows takes no key.
    AI_EvalFunc_FACTInitKey_C(v.Get(k_SpawnerKey));
    AI_EvalFunc_FACTSetInteger_C(stored);
}

void Spawner_fnv_RestoreState(OBJ_tdst_GameObject* spawner)
{
    Vars v(AI_InstanceOfObject(spawner));
    if (!v.Valid()) return;
    AI2C_ScopedTarget scope(spawner);
    // The order counts: the flag test takes no key and looks at the record that the load before it
    // selected.
    if (v.Get(k_SpawnerKey) != -1 && AI_EvalFunc_FACTLoadKey_C(v.Get(k_SpawnerKey)) &&
        AI_EvalFunc_FACTHasFlags_C(0x20))
    {
        const int32_t stored = AI_EvalFunc_FACTGetInteger_C();
        // Queued and not called directly, because the killed count is restored further down and a
        // start at this point would work with the wrong number.
        if (stored & kSavedRestart) SendSelf(spawner, 110);
        if (stored & kSavedStopped) v.Set(b_Stopped, 1);
        if (stored & kSavedCineDone) v.Set(i_CinematicState, 2);
        // The killed count indexes the 40-entry tables: a stored count above
        // the total is taken as the total.
        int32_t killed = stored & kSavedKilledMask;
        if (killed > v.Get(i_Total))
        {
            enemy::Report("Spawner_fnv_RestoreState", "the stored killed count exceeds the total", spawner);
            killed = v.Get(i_Total);
        }
        v.Set(i_KilledCount, killed);
        // Children alive at the time of saving are gone, so generation goes on from the killed
        // count: with 3 of 10 killed, 7 are made again.
        v.Set(i_GeneratedCount, killed);
    }
    // Outside the condition, so it also applies when there is no record.
    v.Set(i_AliveCount, 0);
}

void Spawner_fnv_ReportProgress(OBJ_tdst_GameObject* spawner)
{
    const Vars v(AI_InstanceOfObject(spawner));
    if (!v.Valid()) return;
    OBJ_tdst_GameObject* display = v.Object(o_ProgressDisplay);
    const int32_t total = v.Get(i_Total), killed = v.Get(i_KilledCount);
    // Also keeps the division below from running with a total of 0.
    if (!display || total <= 0) return;
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = 555;
    // The progress runs from 0 to 1: 3 killed of 4 gives 0.75.
    m.f_Float1 = float(killed) / float(total);
    m.ul_Sender = enemy::RefOf(spawner);
    // The full value is sent with a delay of 2.0, the others at once.
    if (killed == total)
        AI_EvalFunc_MSGSendDelayed_C(display, &m, 2.0f);
    else
        AI_EvalFunc_MSGSend_C(display, &m);
}

void Spawner_fnv_SendCompletion(OBJ_tdst_GameObject* spawner)
{
    const Vars v(AI_InstanceOfObject(spawner));
    if (!v.Valid()) return;
    int32_t id = 0;
    for (int32_t k = 0; k < kListeners; ++k)
    {
        OBJ_tdst_GameObject* listener = Obj(v.Get(ao_Listeners, k));
        if (!listener) continue;
        // Modes 1 and 2 send the ids that a spawner takes as start and stop, so the end of one
        // spawner can start or stop another listed as its listener.
        const int32_t mode = v.Get(ai_ListenerMode, k);
        if (mode == 0)
            id = 104;
        else if (mode == 1)
            id = 110;
        else if (mode == 2)
            id = 111;
        AI_tdst_Message m{};
        m.l_Id = id;
        // The listener appears as its own sender; the spawner that finished is in ul_Object2.
        m.ul_Sender = enemy::RefOf(listener);
        m.ul_Object2 = enemy::RefOf(spawner);
        const float delay = v.Get(af_ListenerDelay, k);
        // A delay of 0 sends the message at once instead of going through the delayed call.
        if (delay != 0.0f)
            AI_EvalFunc_MSGSendDelayed_C(listener, &m, delay);
        else
            AI_EvalFunc_MSGSend_C(listener, &m);
    }
}

void Spawner_fnv_StartCameraSequence(OBJ_tdst_GameObject* spawner)
{
    const Vars v(AI_InstanceOfObject(spawner));
    // Does nothing unless b_EndCameraSequence is set, so callers need not test it.
    if (v.Valid() && v.Get(b_EndCameraSequence)) Camera_fnv_StartSequence(Keys().Object(kCamera));
}
