// AI control and debug functions: frame thinning, track slots, event
// registrations, AI order, main actors, vector making, node marks.

#include "ai/functions/AIFcontrol.h"

#include <cstdio>

#include "ai/AIcompiled.h"
#include "ai/AIhandler.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIfunctions.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHvector.h"

namespace
{
// These are the script functions that steer the AI itself: they swap and query the tracks of an
// instance, run a function inside another, register events and set the AI order. The functions
// ending in _C do the work, and the row table at the end binds each id either to a handler
// template around one of them or to a hand-written node handler. A node handler resets the
// function registers, takes its arguments from the AI stack and returns the next node or a run
// status. A track slot is a function word and a cursor held in two parallel arrays of the
// instance, so code that gives a slot another track has to write both.
constexpr uint16_t kTrackIs = 0x1783, kTrackChange = 0x1785, kTrackClear = 0x1786, kTrackGet = 0x178a;

/// Fatal unless 0 <= slot <= last.
int32_t CheckedSlot(int32_t slot, int32_t last, uint16_t id)
{
    // The slot indexes an array directly, so callers use only the value returned here. No return
    // follows the fatal report, so AI_FunctionFatal must not come back.
    if (slot >= 0 && slot <= last) [[likely]]
        return slot;
    // The longest text, with slot -2147483648, has 34 characters and fits with its end mark.
    char what[48];
    std::snprintf(what, sizeof what, "slot %d is outside 0 to %d", slot, last);
    AI_FunctionFatal(id, what);
}

int32_t TrackSlot(int32_t slot, uint16_t id)
{
    // An instance has five track slots, 0 to 4.
    return CheckedSlot(slot, 4, id);
}

/// Fixed per-object phase: the object's handle spreads objects as their
/// addresses would, and stays the same from run to run.
uint32_t Phase(OBJ_tdst_GameObject* object)
{
    return AI_ObjectToValue(object);
}

int32_t OneFrameIn(OBJ_tdst_GameObject* object, uint32_t n)
{
    // The sum is unsigned, so the remainder cannot be negative. With n = 5, phase 3 and pass
    // counter 7 the sum is 10 and the answer is 1; counters 8 to 11 give 0 and counter 12 gives 1
    // again. An object with phase 4 gets its turn one pass earlier, which spreads the work over
    // the passes.
    return (uint32_t(AI_guc_PassCounter) + Phase(object)) % n == 0 ? 1 : 0;
}

/// Where a slot taking the track starts: its first node, or the compiled
/// mark for a compiled track without nodes.
AI_tdst_Node* StartCursor(const AI_tdst_Function* track)
{
    // Nodes win even in compiled mode: the compiled mark is given only to a track that has a
    // compiled function and no nodes.
    if (track && !track->pst_Nodes && track->pfn_CompiledFunction && AI_gb_CompiledMode)
        return AI_Cpst_CompiledCursor;
    // A null track, or one with nothing that can run in the present mode, gives a null cursor.
    return track ? track->pst_Nodes : nullptr;
}

void ChangeTrack(AI_tdst_Instance* instance, int32_t slot, AI_tdst_Function* track)
{
    const uint32_t word = AI_FunctionToValue(track);
    // A script may ask for the same track on every pass; leaving early keeps the cursor, where a
    // rewrite would restart the track each time. To restart a track on purpose, clear the slot
    // first.
    if (instance->aul_TrackFunctions[slot] == word) return;
    instance->aul_TrackFunctions[slot] = word;
    instance->apst_CurrentNode[slot] = StartCursor(track);
}

void ClearTrack(AI_tdst_Instance* instance, int32_t slot)
{
    // Word 0 marks an empty slot. The cursor goes with it, so that no position in the old track is
    // left behind.
    instance->aul_TrackFunctions[slot] = 0;
    instance->apst_CurrentNode[slot] = nullptr;
}

AI_tdst_Instance* InstanceOrFatal(AI_tdst_Instance* instance, uint16_t id)
{
    // The id is passed down only so that the report can name the script function that lacked its
    // instance.
    if (!instance) [[unlikely]]
        AI_FunctionFatal(id, "no AI instance");
    return instance;
}

AI_tdst_Instance* FuncInstance(uint16_t id)
{
    return InstanceOrFatal(AI_gpst_FuncInstance, id);
}

AI_tdst_Instance* CurrentInstance(uint16_t id)
{
    return InstanceOrFatal(AI_gpst_CurrentInstance, id);
}

void FatalInFunction(const char* text)
{
    // __LINE__ is the line of this helper, not of its caller, so the text has to name the script
    // function.
    if (AI_gi_FunctionStackLevel != 0)
        ERR_ReportFatal(1, __FILE__, __LINE__, "AI_gi_FunctionStackLevel == 0", text, nullptr, 1);
}

/// Executed functions nest at most this deep (a function that executes
/// itself would otherwise recurse without end).
constexpr int32_t kMaxExecuteLevel = 32;

/// Frame base of an executed function: above the running function's locals,
/// below the frames of dynamic functions.
uint32_t ExecuteFrameBase(const AI_tdst_Function* function)
{
    const AI_tdst_Function* running = AI_gpst_CurrentFunction;
    // The sum is made in 64 bits so that it cannot wrap before the limit test. With 100 cells in
    // use and a running function that has 20 locals, the base is 120; a function with 30 locals
    // then needs AI_Cul_DynFrameBase to be at least 150. Without a running function nothing is
    // added.
    const uint64_t base = uint64_t(AI_gul_SizeLocalStack) + (running ? running->ul_SizeLocalStack : 0u);
    if (AI_gi_ExecuteLevel >= kMaxExecuteLevel || base + function->ul_SizeLocalStack > AI_Cul_DynFrameBase)
        AI_FunctionFatal(0x1784, "executed functions nest too deep");
    return uint32_t(base);
}
}  // namespace

MATH_tdst_Vector AI_EvalFunc_MATHMakeVector_C(float x, float y, float z)
{
    return MATH_tdst_Vector{x, y, z};
}

int32_t AI_EvalFunc_AIOneFrameIn2_C(OBJ_tdst_GameObject* object)
{
    return OneFrameIn(object, 2);
}

int32_t AI_EvalFunc_AIOneFrameIn5_C(OBJ_tdst_GameObject* object)
{
    return OneFrameIn(object, 5);
}

int32_t AI_EvalFunc_AIOneFrameIn11_C(OBJ_tdst_GameObject* object)
{
    return OneFrameIn(object, 11);
}

int32_t AI_EvalFunc_AITrackIs_C(int32_t slot, AI_tdst_Function* track)
{
    const AI_tdst_Instance* instance = FuncInstance(kTrackIs);
    // The comparison is on the stored word, so the cursor plays no part: a track that has reached
    // its end but still sits in the slot counts as a match.
    return instance->aul_TrackFunctions[TrackSlot(slot, kTrackIs)] == AI_FunctionToValue(track) ? 1 : 0;
}

void AI_EvalFunc_AITrackChange_C(int32_t slot, AI_tdst_Function* track)
{
    ChangeTrack(FuncInstance(kTrackChange), TrackSlot(slot, kTrackChange), track);
}

void AI_EvalFunc_AITrackClear_C(int32_t slot)
{
    ClearTrack(FuncInstance(kTrackClear), TrackSlot(slot, kTrackClear));
}

void AI_EvalFunc_AITrackCurChange_C(AI_tdst_Function* track)
{
    // Only the slot changes here. AI_gpst_CurrentFunction stays as it is, which is the difference
    // from AITrackCurChangeNow.
    ChangeTrack(CurrentInstance(0x1787), TrackSlot(AI_gi_CurrentTrack, 0x1787), track);
}

int32_t AI_EvalFunc_AITrackCurClear_C()
{
    ClearTrack(CurrentInstance(0x1788), TrackSlot(AI_gi_CurrentTrack, 0x1788));
    // Compiled code gets this status to return; the node handler further down drops it.
    return AI_Cl_Yield;
}

int32_t AI_EvalFunc_AITrackCurChangeNow_C(AI_tdst_Function* track)
{
    FatalInFunction("The function [AITrackCurChangeNow] cannot be use inside a function");
    // The test is against the function now running, not against the word in the slot.
    if (track == AI_gpst_CurrentFunction) return AI_Cl_CompiledDone;
    AI_tdst_Instance* instance = CurrentInstance(0x1789);
    const int32_t slot = TrackSlot(AI_gi_CurrentTrack, 0x1789);
    // ChangeTrack would not do here. If AITrackCurChange has already put this track in the slot,
    // ChangeTrack would see an equal word and leave the cursor alone, while this function promises
    // a start from the beginning.
    instance->aul_TrackFunctions[slot] = AI_FunctionToValue(track);
    instance->apst_CurrentNode[slot] = StartCursor(track);
    // The current function has to follow the slot, since AIExecute takes the size of its locals to
    // place the next frame.
    AI_gpst_CurrentFunction = track;
    return AI_Cl_RunAgain;
}

int32_t AI_EvalFunc_AIExecute_C(AI_tdst_Function* function)
{
    FatalInFunction("The function [AIExecute] cannot be use inside a function");
    if (!function) return AI_Cl_CompiledDone;
    // The state is saved before the nested run and restored after it, so that the calling track
    // goes on with its own.
    const AI_tdst_SavedRun saved;
    // The base has to be worked out before the level goes up: level 31 still passes the test and
    // becomes 32, and a further call from there is fatal.
    const uint32_t base = ExecuteFrameBase(function);
    // The cursor is a local variable, so no position outlives the call and the next AIExecute of
    // the same function begins at its start.
    AI_tdst_Node* cursor = StartCursor(function);
    ++AI_gi_ExecuteLevel;
    const int result = AI_RunTrack(function, &cursor, base, saved.i_Offset);
    --AI_gi_ExecuteLevel;
    saved.Restore();
    // These four statuses also end the caller's track. Any other, such as a yield, ends just the
    // executed function, and the caller continues behind the call.
    switch (result)
    {
    case AI_Cl_StopInstance:
    case AI_Cl_AbortPass:
    case AI_Cl_TrackEnded:
    case AI_Cl_RunAgain: return result;
    default: return AI_Cl_CompiledDone;
    }
}

AI_tdst_Function* AI_EvalFunc_AITrackGet_C(int32_t slot)
{
    // This reads the current instance, while AITrackIs, AITrackChange and AITrackClear work on the
    // function instance.
    return AI_ValueToFunction(CurrentInstance(kTrackGet)->aul_TrackFunctions[TrackSlot(slot, kTrackGet)]);
}

int32_t AI_EvalFunc_AIHasModel_C(OBJ_tdst_GameObject* object, AI_tdst_Model* model)
{
    const AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    return instance && instance->pst_Model == model ? 1 : 0;
}

void AI_EvalFunc_AISetOrder_C(OBJ_tdst_GameObject* object, int32_t order)
{
    // The order is compared as it will be stored, in 8 bits: 300 becomes 44, so it changes nothing
    // on an object that already has 44. Leaving early also spares the worlds a needless sort.
    if (!object || !object->pst_Extended || object->pst_Extended->uc_Byte44 == uint8_t(order)) return;
    object->pst_Extended->uc_Byte44 = uint8_t(order);
    // The AI table runs in this order: its world sorts it again before its next
    // pass. An object of a loaded list runs in the super world's table, not in
    // that of the world it came from, so the super world sorts too.
    if (object->pst_World) object->pst_World->b_ObjectTablesChanged = 1;
    if (WOR_gpst_SuperWorld) WOR_gpst_SuperWorld->b_ObjectTablesChanged = 1;
}

void AI_EvalFunc_AIRegisterEvent_C(OBJ_tdst_GameObject* registrant, OBJ_tdst_GameObject* target, int32_t event,
                                   AI_tdst_Function* procedure)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(target);
    if (!instance) return;
    uint32_t i = 0;
    // An entry whose procedure word gives no function is free, and the first free one is reused.
    // With entries A, free, C the new one lands at index 1, so array order is not registration
    // order. Equal registrations are not merged: registering twice takes two entries and needs two
    // calls to unregister.
    while (i < instance->ul_NbEventRegistrations && AI_ValueToFunction(instance->pst_EventRegistrations[i].ul_Procedure))
        ++i;
    if (i == instance->ul_NbEventRegistrations)
    {
        constexpr uint32_t size = sizeof(AI_tdst_EventRegistration);
        // The array grows by one entry, and only when none is free. The resize may move it, so
        // pointers to entries must not be kept across a registration.
        instance->pst_EventRegistrations = static_cast<AI_tdst_EventRegistration*>(
            OBJ_p_Resize(instance->pst_EventRegistrations, i * size, (i + 1) * size));
        ++instance->ul_NbEventRegistrations;
    }
    instance->pst_EventRegistrations[i] =
        AI_tdst_EventRegistration{AI_FunctionToValue(procedure), event, AI_ObjectToValue(registrant)};
}

void AI_EvalFunc_AIUnregisterEvent_C(OBJ_tdst_GameObject* registrant, OBJ_tdst_GameObject* target, int32_t event,
                                     AI_tdst_Function* procedure)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(target);
    if (!instance) return;
    for (uint32_t i = 0; i < instance->ul_NbEventRegistrations; ++i)
    {
        AI_tdst_EventRegistration& r = instance->pst_EventRegistrations[i];
        // Without the test for a null procedure, a null argument could match an entry that is
        // already free.
        if (procedure && AI_ValueToFunction(r.ul_Procedure) == procedure && r.l_Event == event &&
            AI_ValueToObject(r.ul_Registrant) == registrant)
        {
            // Clearing the word is enough to free the entry. The others keep their index, and the
            // next registration can fill the gap.
            r.ul_Procedure = 0;
            return;
        }
    }
}

void AI_EvalFunc_AISetMainActor_C(OBJ_tdst_GameObject* object, int32_t slot)
{
    // The main actors are shared by all scripts, not kept per instance. Setting a null object has
    // the same effect as AIClearMainActor.
    AI_gpst_MainActors[CheckedSlot(slot, 1, 0x178f)] = object;
}

OBJ_tdst_GameObject* AI_EvalFunc_AIGetMainActor_C(int32_t slot)
{
    return AI_gpst_MainActors[CheckedSlot(slot, 1, 0x1790)];
}

void AI_EvalFunc_AIClearMainActor_C(int32_t slot)
{
    AI_gpst_MainActors[CheckedSlot(slot, 1, 0x1794)] = nullptr;
}

namespace
{
AI_tdst_Node* AI_EvalFunc_AITrackCurClear(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    // The yield status is ignored, so an interpreted track runs on to its next node although its
    // slot is now empty.
    AI_EvalFunc_AITrackCurClear_C();
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_AITrackCurChangeNow(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    AI_tdst_Function* track = AI_ValueToFunction(uint32_t(AI_TakeInt()));
    const int32_t result = AI_EvalFunc_AITrackCurChangeNow_C(track);
    // "Go on" becomes the next node; any other result travels back to the interpreter as a status
    // packed into the node pointer.
    return result == AI_Cl_CompiledDone ? node + 1 : AI_Status(result);
}

AI_tdst_Node* AI_EvalFunc_AIExecute(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    AI_tdst_Function* function = AI_ValueToFunction(uint32_t(AI_TakeInt()));
    const int32_t result = AI_EvalFunc_AIExecute_C(function);
    return result == AI_Cl_CompiledDone ? node + 1 : AI_Status(result);
}

AI_tdst_Node* AI_EvalFunc_AIReinitUniverse(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    AI_ReinitGlobalAI();
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_AITrackCurGet(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    const uint32_t word = CurrentInstance(0x178b)->aul_TrackFunctions[TrackSlot(AI_gi_CurrentTrack, 0x178b)];
    // The function pointer is pushed, not the stored word.
    ai_detail::Push(AI_ValueToFunction(word));
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_AIHasModel(AI_tdst_Node* node)
{
    // The object has to be read before the reset, because the reset clears the way for the next
    // call and the register can't be relied on afterwards.
    OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
    AI_ResetFuncRegisters();
    AI_tdst_Model* model = AI_ValueToModel(uint32_t(AI_TakeInt()));
    AI_PushInt(AI_EvalFunc_AIHasModel_C(object, model));
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_AIGetOrder(AI_tdst_Node* node)
{
    OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
    AI_ResetFuncRegisters();
    // An object without the extended record answers 0, the same as one whose order is 0.
    AI_PushInt(object && object->pst_Extended ? object->pst_Extended->uc_Byte44 : 0);
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_AIGetCurrentTrack(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    AI_PushInt(AI_gi_CurrentTrack);
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_AIReinit(AI_tdst_Node* node)
{
    OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
    AI_ResetFuncRegisters();
    if (AI_tdst_Instance* instance = AI_InstanceOfObject(object)) AI_ReinitInstance(instance, 0);
    return node + 1;
}

/// Marks the following node (flag 0x02, which nothing reads).
AI_tdst_Node* AI_EvalFunc_DBGMarkNextNode(AI_tdst_Node* node)
{
    // The flag is added to those already set. The call must not be the last node, since the one
    // behind it is written.
    node[1].c_Flags |= AI_Cuc_NodeMarked;
    return node + 1;
}

// The three slot functions that read AI_gpst_FuncInstance use AI_HandlerResetAfter, because the
// register must still be set while they run. An id here must agree with the id its function passes
// to the fatal report.
const AI_tdst_FunctionRow kControlRows[] = {
    AI_ROW(0x1004, DBGMarkNextNode, AI_EvalFunc_DBGMarkNextNode),
    AI_ROW(0x1770, MATHMakeVector, AI_Handler<AI_EvalFunc_MATHMakeVector_C>),
    AI_ROW(0x1780, AIOneFrameIn2, AI_ObjHandler<AI_EvalFunc_AIOneFrameIn2_C>),
    AI_ROW(0x1781, AIOneFrameIn5, AI_ObjHandler<AI_EvalFunc_AIOneFrameIn5_C>),
    AI_ROW(0x1782, AIOneFrameIn11, AI_ObjHandler<AI_EvalFunc_AIOneFrameIn11_C>),
    AI_ROW(0x1783, AITrackIs, AI_HandlerResetAfter<AI_EvalFunc_AITrackIs_C>),
    AI_ROW(0x1784, AIExecute, AI_EvalFunc_AIExecute),
    AI_ROW(0x1785, AITrackChange, AI_HandlerResetAfter<AI_EvalFunc_AITrackChange_C>),
    AI_ROW(0x1786, AITrackClear, AI_HandlerResetAfter<AI_EvalFunc_AITrackClear_C>),
    AI_ROW(0x1787, AITrackCurChange, AI_Handler<AI_EvalFunc_AITrackCurChange_C>),
    AI_ROW(0x1788, AITrackCurClear, AI_EvalFunc_AITrackCurClear),
    AI_ROW(0x1789, AITrackCurChangeNow, AI_EvalFunc_AITrackCurChangeNow),
    AI_ROW(0x178a, AITrackGet, AI_Handler<AI_EvalFunc_AITrackGet_C>),
    AI_ROW(0x178b, AITrackCurGet, AI_EvalFunc_AITrackCurGet),
    AI_ROW(0x178c, AIHasModel, AI_EvalFunc_AIHasModel),
    AI_ROW(0x178d, AIGetOrder, AI_EvalFunc_AIGetOrder),
    AI_ROW(0x178e, AISetOrder, AI_ObjHandler<AI_EvalFunc_AISetOrder_C>),
    AI_ROW(0x178f, AISetMainActor, AI_ObjHandler<AI_EvalFunc_AISetMainActor_C>),
    AI_ROW(0x1790, AIGetMainActor, AI_Handler<AI_EvalFunc_AIGetMainActor_C>),
    AI_ROW(0x1791, AIRegisterEvent, AI_ObjHandler<AI_EvalFunc_AIRegisterEvent_C>),
    AI_ROW(0x1792, AIUnregisterEvent, AI_ObjHandler<AI_EvalFunc_AIUnregisterEvent_C>),
    AI_ROW(0x1793, AIGetCurrentTrack, AI_EvalFunc_AIGetCurrentTrack),
    AI_ROW(0x1794, AIClearMainActor, AI_Handler<AI_EvalFunc_AIClearMainActor_C>),
    AI_ROW(0x1795, AIReinitUniverse, AI_EvalFunc_AIReinitUniverse),
    AI_ROW(0x1796, AIReinit, AI_EvalFunc_AIReinit),
};
}  // namespace

// A const object at namespace scope is private to its source file unless declared extern. The row
// count comes from the array, so a new row needs no other change.
extern const AI_tdst_FunctionTable AI_gst_ControlFunctions{"AIFcontrol.cpp", kControlRows, sizeof kControlRows / sizeof kControlRows[0]};
