// The AI pass, the instance and track runners, events and delayed messages.

#include "ai/AIpass.h"

#include <cstring>


#include "ai/AIcompiled.h"
#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "ai/AIinterp.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFzones.h"
#include "anim/EVEplay.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "sdk/ARRays/ARRtable.h"

namespace
{
constexpr uint8_t kPassStamp = 0x20;
/// Extended AI flag bit: the AI runs only while the activity byte (uc_LOD,
/// zero while the object is not shown) is non-zero.
constexpr uint8_t kAIFlagNeedsActivity = 0x04;
/// Control flag: the object is left out of the zone update.
constexpr uint32_t kSkipZones = 0x00010000;

void ClearSlotState()
{
    AI_gul_SizeLocalStack = 0;
    AI_gi_StackDepth = AI_gi_StackOffset = 0;
    AI_gi_ParamStackDepth = AI_gi_ParamStackOffset = 0;
    AI_gul_LocalFrameSize = 0;
    AI_gi_FunctionStackLevel = 0;
}

/// False when the slot's wait timer holds it back this frame.
bool TimerLetsRun(float& timer)
{
    if (timer <= 0.0f) return true;
    timer -= TIM_gf_FrameTime;
    if (timer < 0.0f) timer = 0.0f;
    return timer == 0.0f;
}

enum class SlotEnd
{
    Next,
    StopInstance,
    StopPass,
    Gone,  ///< the instance (or an outer run's) went while the track ran
};

int RunNodes(AI_tdst_Function* function, AI_tdst_Node** cursor, uint32_t frameBase, int32_t stackOffset);

/// Runs one track from *cursor (see AI_RunTrack); a compiled track is called
/// here, without leaving the pass.
inline int RunTrack(AI_tdst_Function* function, AI_tdst_Node** cursor, uint32_t frameBase, int32_t stackOffset)
{
    AI_gul_SizeLocalStack = 0;
    AI_gi_ParamStackDepth = AI_gi_ParamStackOffset = 0;
    AI_gul_LocalFrameSize = 0;
    AI_gppst_CurrentNode = cursor;
    AI_gpst_CurrentFunction = function;
    if (AI_gb_CompiledMode && function->pfn_CompiledFunction) return function->pfn_CompiledFunction();
    return RunNodes(function, cursor, frameBase, stackOffset);
}

/// The start of the slot's track after a run: the run may have changed the
/// track, or freed the one that ran (the handle then reads as null).
inline AI_tdst_Node* SlotStart(const AI_tdst_Instance* instance, int slot)
{
    return AI_TrackStart(AI_ValueToFunction(instance->aul_TrackFunctions[slot]));
}

/// The slots after the first are empty and their timers are not running:
/// their turn would change nothing.
inline bool RestIdle(const AI_tdst_Instance* instance)
{
    const uint32_t* tracks = instance->aul_TrackFunctions;
    const float* timers = instance->af_WaitTimers;
    return ((tracks[1] | tracks[2] | tracks[3] | tracks[4]) == 0) & (timers[1] <= 0.0f) & (timers[2] <= 0.0f) &
           (timers[3] <= 0.0f) & (timers[4] <= 0.0f);
}

/// Runs a slot of the instance whose run is frame. When the instance goes
/// while its track runs, the slot ends there without touching it.
SlotEnd RunSlot(AI_tdst_Instance* instance, int slot, int32_t frame)
{
    AI_tdst_Node** const cursor = &instance->apst_CurrentNode[slot];
    for (;;)
    {
        // ClearSlotState also clears what RunTrack would: the track runs
        // straight from here.
        ClearSlotState();
        AI_gi_CurrentTrack = slot;
        if (!TimerLetsRun(instance->af_WaitTimers[slot])) return SlotEnd::Next;
        AI_tdst_Function* track = AI_ValueToFunction(instance->aul_TrackFunctions[slot]);
        if (!track) return SlotEnd::Next;
        AI_gppst_CurrentNode = cursor;
        AI_gpst_CurrentFunction = track;
        const int result = AI_gb_CompiledMode && track->pfn_CompiledFunction ? track->pfn_CompiledFunction()
                                                                            : RunNodes(track, cursor, 0, 0);
        if (AI_gi_UnwindTo <= frame) [[unlikely]]
            return SlotEnd::Gone;
        if (result == AI_Cl_Yield) return SlotEnd::Next;
        if (result == AI_Cl_StopKeepCursor) return SlotEnd::StopInstance;
        *cursor = SlotStart(instance, slot);
        if (result == AI_Cl_RunAgain) continue;
        if (result == AI_Cl_StopInstance) return SlotEnd::StopInstance;
        if (result == AI_Cl_AbortPass) return SlotEnd::StopPass;
        return SlotEnd::Next;
    }
}

/// Done in this pass: the stamp bit holds the count's mark (OBJ_PassStampMark).
inline bool Stamped(const OBJ_tdst_GameObject* object, uint8_t mark)
{
    return (object->uc_PassStamps & kPassStamp) == mark;
}

inline void Stamp(OBJ_tdst_GameObject* object, uint8_t mark)
{
    object->uc_PassStamps = uint8_t((object->uc_PassStamps & ~kPassStamp) | mark);
}

OBJ_tdst_GameObject* UnstampedFather(OBJ_tdst_GameObject* object, uint8_t mark)
{
    const OBJ_tdst_BaseData* base = object->pst_Base;
    OBJ_tdst_GameObject* father = base && base->pst_Hierarchy ? base->pst_Hierarchy->pst_Father : nullptr;
    return father && !Stamped(father, mark) ? father : nullptr;
}

/// An object of the AI table that takes its turn in this pass.
bool TakesTurn(const OBJ_tdst_GameObject* object, uint8_t mark)
{
    if (!(object->ul_ControlFlags & OBJ_C_ControlFlag_Live) || Stamped(object, mark)) return false;
    const OBJ_tdst_Extended* e = object->pst_Extended;
    return !e || !(e->uc_Byte45 & kAIFlagNeedsActivity) || object->uc_LOD != 0;
}

/// Entries written in the table (free ones included).
inline size_t EntryCount(const ARR_tdst_PtrValueTable& table)
{
    return table.p_Base ? size_t(table.p_End - table.p_Base) : 0;
}

/// The table's entries as they are now: a script may add objects, and the
/// table may move as it grows, so a view holds only until the next script
/// runs.
struct TableView
{
    const ARR_tdst_PtrValueEntry* entries;
    size_t count;

    explicit TableView(const ARR_tdst_PtrValueTable& table) : entries(table.p_Base), count(EntryCount(table)) {}

    /// The object of an entry, null past the end or for a free entry.
    OBJ_tdst_GameObject* At(size_t i) const
    {
        if (i >= count) return nullptr;
        void* p = entries[i].p;
        return ARR_IsFreeEntry(p) ? nullptr : static_cast<OBJ_tdst_GameObject*>(p);
    }
};

/// The pass is bound by the latency of the chain table entry, object,
/// extended data and base data, instance, variables: each link is asked for
/// some entries ahead, one link per distance, so that the loads of several
/// objects overlap. Reads only what the table lists now.
constexpr size_t kAheadObject = 12, kAheadRecords = 8, kAheadInstance = 4, kAheadVariables = 1;

void LoadAhead(const TableView& table, size_t i)
{
    if (const OBJ_tdst_GameObject* o = table.At(i + kAheadObject)) __builtin_prefetch(o);
    if (const OBJ_tdst_GameObject* o = table.At(i + kAheadRecords))
    {
        __builtin_prefetch(o->pst_Extended);
        __builtin_prefetch(o->pst_Base);
    }
    if (const OBJ_tdst_GameObject* o = table.At(i + kAheadInstance))
        if (const AI_tdst_Instance* instance = AI_InstanceOfObject(o))
        {
            __builtin_prefetch(instance);
            __builtin_prefetch(&instance->puc_Variables);
        }
    if (const OBJ_tdst_GameObject* o = table.At(i + kAheadVariables))
        if (const AI_tdst_Instance* instance = AI_InstanceOfObject(o)) __builtin_prefetch(instance->puc_Variables);
}

/// Objects that show something or animate are filed under their zone, unless
/// they are kept out of the display tables or left out of the zone test.
void RefreshZone(OBJ_tdst_GameObject* object)
{
    if (object->ul_ControlFlags & (OBJ_C_ControlFlag_NoDisplay | kSkipZones)) return;
    if (object->ul_IdentityFlags & (OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_Anims)) AI_UpdateObjectZone(object);
}

/// A stamp reads as done or not by the parity of the count: the objects the
/// pass left out (skipped, or after a status 3) are stamped at its end, so
/// that with the count raised they all take their turn in the next pass
/// instead of reading as done.
void StampTheRest(const ARR_tdst_PtrValueTable& table, uint8_t mark)
{
    const TableView view(table);
    for (size_t i = 0; i < view.count; ++i)
    {
        if (const OBJ_tdst_GameObject* ahead = view.At(i + kAheadObject)) __builtin_prefetch(ahead);
        if (OBJ_tdst_GameObject* object = view.At(i); object && !Stamped(object, mark)) Stamp(object, mark);
    }
}

/// Runs the chosen object's instance; false when the pass must stop.
bool RunObject(OBJ_tdst_GameObject* object)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    if (!instance) return true;
    RefreshZone(object);
    AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject = object;
    if (object->ul_ControlFlags & OBJ_C_ControlFlag_AIDisabled) return true;
    return AI_RunInstance(instance) != 0;
}

/// Event 5 sets the init-done bit unless event 4 will: the model has a
/// procedure for 4, or a registration for 4 comes before any for 5.
bool Event5SetsInitDone(const AI_tdst_Instance* instance, const AI_tdst_Vars* vars)
{
    if (vars && vars->ul_NbEventProcs > 4 && vars->ppst_EventProcs[4]) return false;
    if (instance->ul_NbEventRegistrations == 0) return false;
    for (uint32_t i = 0; i < instance->ul_NbEventRegistrations; ++i)
    {
        const AI_tdst_EventRegistration& r = instance->pst_EventRegistrations[i];
        if (!AI_ValueToFunction(r.ul_Procedure)) continue;
        if (r.l_Event == 4) return false;
        if (r.l_Event == 5) return true;
    }
    return true;
}

/// False when the object does not take the event now; sets the init-done
/// bit for the load events.
bool TakesEvent(OBJ_tdst_GameObject* object, const AI_tdst_Instance* instance, const AI_tdst_Vars* vars, int event)
{
    const bool initDone = object->uc_StateFlags & OBJ_C_StateFlag_InitEventsDone;
    if (object->ul_ControlFlags & OBJ_C_ControlFlag_AIDisabled) return event == 8 || (event == 6 && initDone);
    if ((event == 4 || event == 5) && initDone) return false;
    if (event == 4 || (event == 5 && Event5SetsInitDone(instance, vars)))
        object->uc_StateFlags |= OBJ_C_StateFlag_InitEventsDone;
    return true;
}

/// Runs an event procedure as the object, a run of its own.
void RunProcedure(AI_tdst_Function* procedure, OBJ_tdst_GameObject* as)
{
    AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject = as;
    AI_gpst_CurrentInstance = AI_gpst_FuncInstance = AI_InstanceOfObject(as);
    AI_gi_ParamStackDepth = AI_gi_ParamStackOffset = 0;
    AI_tdst_Node* cursor = procedure->pst_Nodes;
    const int32_t frame = AI_EnterRun(as, AI_gpst_CurrentInstance);
    AI_RunTrack(procedure, &cursor, AI_gul_SizeLocalStack, AI_gi_StackOffset);
    AI_LeaveRun(frame);
}

/// Runs the receiver's procedures for the event (the receiver's run is
/// frame); stops when the receiver (or an outer run's object) goes.
void RunProcedures(OBJ_tdst_GameObject* object, AI_tdst_Instance* instance, const AI_tdst_Vars* vars, int event,
                   int32_t frame)
{
    const uint32_t procs = vars ? vars->ul_NbEventProcs : 0;
    if (uint32_t(event) < procs && vars->ppst_EventProcs[event]) RunProcedure(vars->ppst_EventProcs[event], object);
    // The array may grow while a procedure runs: read it again each time.
    for (uint32_t i = 0; AI_gi_UnwindTo > frame && i < instance->ul_NbEventRegistrations; ++i)
    {
        const AI_tdst_EventRegistration r = instance->pst_EventRegistrations[i];
        if (r.l_Event != event) continue;
        AI_tdst_Function* procedure = AI_ValueToFunction(r.ul_Procedure);
        OBJ_tdst_GameObject* registrant = AI_ValueToObject(r.ul_Registrant);
        if (procedure && registrant) RunProcedure(procedure, registrant);
    }
}

}  // namespace

namespace
{
/// The node loop of a track that runs as nodes; its list is the list being
/// run until it ends.
int RunNodes(AI_tdst_Function* function, AI_tdst_Node** cursor, uint32_t frameBase, int32_t stackOffset)
{
    AI_tdst_Node* node = *cursor;
    if (!node || node == AI_Cpst_CompiledCursor) node = function->pst_Nodes;
    if (!node) return AI_Cl_EndNode;
    if (AI_IsStatus(node)) return AI_Cl_Yield;  // a status left as cursor runs nothing
    AI_gul_SizeLocalStack = frameBase;
    AI_gi_StackOffset = stackOffset;
    const AI_tdst_NodeList caller = AI_gst_RunningList;
    AI_gst_RunningList = AI_ListOf(function);
    const AI_NodeDispatch dispatch(function);
    for (;;)
    {
        AI_gppst_CurrentNode = cursor;
        node = dispatch.Step(node);
        if (reinterpret_cast<uintptr_t>(node) <= uintptr_t(AI_Cl_EndNode)) break;
        if (AI_Unwinding()) [[unlikely]]
        {
            node = AI_Status(AI_Cl_StopKeepCursor);
            break;
        }
    }
    AI_gst_RunningList = caller;
    const int result = int(reinterpret_cast<uintptr_t>(node));
    AI_gul_SizeLocalStack -= frameBase;
    AI_gi_StackOffset = stackOffset;
    return result;
}
}  // namespace

int AI_RunTrack(AI_tdst_Function* function, AI_tdst_Node** cursor, uint32_t frameBase, int32_t stackOffset)
{
    return RunTrack(function, cursor, frameBase, stackOffset);
}

namespace
{
/// The slots of an instance whose run is frame (see AI_RunInstance).
int RunSlots(AI_tdst_Instance* instance, int32_t frame)
{
    // An empty slot only ticks its wait timer: nothing runs between it and
    // the next slot, so the slot state it clears is cleared once, by the next
    // slot that runs or at the end.
    for (int slot = 0; slot < 5; ++slot)
    {
        if (instance->aul_TrackFunctions[slot] == 0)
        {
            TimerLetsRun(instance->af_WaitTimers[slot]);
            continue;
        }
        const SlotEnd end = RunSlot(instance, slot, frame);
        if (end == SlotEnd::StopPass) return 0;
        if (end == SlotEnd::StopInstance || end == SlotEnd::Gone) return 1;
        if (slot == 4) return 1;
        // Read after the run, which may fill a later slot.
        if (slot == 0 && RestIdle(instance)) break;
    }
    ClearSlotState();
    AI_gi_CurrentTrack = 4;
    return 1;
}
}  // namespace

int AI_RunInstance(AI_tdst_Instance* instance)
{
    if (!instance || !instance->pst_Model) return 1;
    AI_gpst_CurrentInstance = AI_gpst_FuncInstance = instance;
    AI_gi_ExecuteLevel = 0;
    // The run is the instance's: the object registers may name another
    // object here (the global instance has none), and an object's removal
    // frees its instance.
    const int32_t frame = AI_EnterRun(nullptr, instance);
    const int result = RunSlots(instance, frame);
    AI_LeaveRun(frame);
    return result;
}

void AI_RunWorld(WOR_tdst_World* world)
{
    ++AI_guc_PassCounter;
    EVE_gpst_CurrentEvent = nullptr;
    AI_DeliverDelayedMessages();
    ARR_tdst_PtrValueTable& table = world->st_EngineTables.st_AI;
    const uint8_t mark = OBJ_PassStampMark(world->aul_FrameCounters[0], kPassStamp);
    // By index: a script may add objects, and the table may move as it grows.
    for (size_t i = 0;; ++i)
    {
        const TableView view(table);
        if (i >= view.count) break;
        LoadAhead(view, i);
        OBJ_tdst_GameObject* object = view.At(i);
        if (!object || !TakesTurn(object, mark)) continue;
        OBJ_tdst_GameObject* chosen = object;
        while (OBJ_tdst_GameObject* father = UnstampedFather(chosen, mark)) chosen = father;
        Stamp(chosen, mark);
        if (!RunObject(chosen)) break;
        if (chosen != object) --i;  // the child's turn comes after its father's
    }
    StampTheRest(table, mark);
    ++world->aul_FrameCounters[0];
}

namespace
{
/// The first node to run: a list that starts with a null object and the
/// call-on keyword names no object.
AI_tdst_Node* FirstNode(AI_tdst_Node* nodes, uint32_t count)
{
    if (count > 2 && nodes[0].l_Param == 0 && nodes[1].c_Type == AI_IdToRow(AI_Cuc_CategKeyword) &&
        nodes[1].w_Param == int16_t(AI_IdToRow(0x806)))
        return nodes + 2;
    return nodes;
}

/// Runs the code with the registers of a run of its own: its list, a
/// cursor of its own, function level 0 and a frame at the local stack's
/// start; the value stack goes on above the caller's values.
void RunCode(OBJ_tdst_GameObject* object, AI_tdst_Node* nodes, uint32_t count)
{
    AI_tdst_Node* cursor = nullptr;
    AI_gpst_CurrentFunction = nullptr;
    AI_gppst_CurrentNode = &cursor;
    AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject = object;
    AI_gpst_CurrentInstance = AI_gpst_FuncInstance = AI_InstanceOfObject(object);
    AI_gi_CurrentTrack = AI_gi_ExecuteLevel = AI_gi_FunctionStackLevel = 0;
    AI_gul_SizeLocalStack = AI_gul_LocalFrameSize = 0;
    AI_gst_RunningList = AI_tdst_NodeList{nodes, count};
    const int32_t frame = AI_EnterRun(object, AI_gpst_CurrentInstance);
    AI_tdst_Node* node = FirstNode(nodes, count);
    while (node < nodes + count && node->c_Type != AI_Cuc_RowEndList)
    {
        node = AI_EvalNode(node);
        if (AI_IsStatus(node) || AI_Unwinding()) break;
    }
    AI_LeaveRun(frame);
}

/// RunCode inside another AI run: the caller's locals are kept aside.
void RunNested(OBJ_tdst_GameObject* object, AI_tdst_Node* nodes, uint32_t count)
{
    uint8_t locals[AI_Cul_LocalStackSize];
    std::memcpy(locals, AI_gac_LocalStack, sizeof locals);
    RunCode(object, nodes, count);
    std::memcpy(AI_gac_LocalStack, locals, sizeof locals);
}
}  // namespace

bool AI_RunNodeList(OBJ_tdst_GameObject* object, const uint8_t* bytes, uint32_t count, uint32_t* baseWord)
{
    if (!bytes || count == 0) return false;
    auto* nodes = reinterpret_cast<AI_tdst_Node*>(const_cast<uint8_t*>(bytes));
    const AI_tdst_SavedRun saved;
    if (AI_gi_RunDepth > 0)
        RunNested(object, nodes, count);
    else
        RunCode(object, nodes, count);
    // The lowest value the code left, read from its slot's copy.
    const bool left = AI_gi_StackDepth > saved.i_Depth;
    if (left && baseWord) *baseWord = uint32_t(AI_Word(AI_gac_StackValues + saved.i_Offset));
    saved.Restore();
    return left;
}

void AI_ResetWorldState()
{
    AI_ResetEpsilon();
    AI_ResetZones();
}

int AI_TriggerEvent(OBJ_tdst_GameObject* object, int event)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    if (!instance || !instance->pst_Model) return 0;
    const AI_tdst_Vars* vars = instance->pst_Model->pst_VarDes;
    const uint32_t procs = vars ? vars->ul_NbEventProcs : 0;
    if (!procs && !instance->ul_NbEventRegistrations) return 0;
    if (!TakesEvent(object, instance, vars, event)) return 0;

    AI_tdst_Node** node = AI_gppst_CurrentNode;
    AI_tdst_Function* function = AI_gpst_CurrentFunction;
    OBJ_tdst_GameObject* current = AI_gpst_CurrentGameObject;
    AI_tdst_Instance* currentInstance = AI_gpst_CurrentInstance;
    const int32_t depth = AI_gi_StackDepth, offset = AI_gi_StackOffset;
    const uint32_t frameSize = AI_gul_LocalFrameSize, base = AI_gul_SizeLocalStack;

    const int32_t frame = AI_EnterRun(object, instance);
    RunProcedures(object, instance, vars, event, frame);
    AI_LeaveRun(frame);

    AI_gppst_CurrentNode = node;
    AI_gpst_CurrentFunction = function;
    AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject = current;
    AI_gpst_CurrentInstance = AI_gpst_FuncInstance = currentInstance;
    AI_gi_StackDepth = depth;
    AI_gi_StackOffset = offset;
    AI_gul_LocalFrameSize = frameSize;
    AI_gul_SizeLocalStack = base;
    return 1;
}

int AI_TriggerEventAll(WOR_tdst_World* world, int event)
{
    if (!ENG_gb_Running) return 0;
    int any = 0;
    WOR_ForEachObject(&world->st_EngineTables.st_AI, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (o->ul_ControlFlags & OBJ_C_ControlFlag_Live) any |= AI_TriggerEvent(o, event);
    });
    return any;
}

