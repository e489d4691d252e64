#pragma once
// The run-time state every interpreter handler and C implementation shares:
// the value stack (operands, arguments and results), the parameter stack of
// dynamic calls, the register stack, the function stack, the local variable
// stack and the interpreter registers. One shared instance for the program,
// main thread only.
//
// Every push and take checks its stack's bounds: broken scripts end in the
// fatal report rather than writing past a stack.

#include <climits>
#include <cstdint>
#include <cstring>

#include "ai/AIstruct.h"
#include "engine/OBJects/OBJgameobject.h"
#include "sdk/MATHs/MATHfast.h"

struct OBJ_tdst_GameObject;

/// A value-stack or parameter-stack entry: the value's type row and where
/// the value lives (its own slot, or the variable a reference names).
struct AI_tdst_StackDesc
{
    int16_t w_Type;
    void* p_Value;
};

constexpr uint32_t AI_Cul_StackSlots = 1024;      ///< value-stack entries
constexpr uint32_t AI_Cul_StackSlotSize = 64;     ///< bytes per value slot (a message fits)
constexpr uint32_t AI_Cul_ParamValuesSize = 1024; ///< parameter value area
constexpr uint32_t AI_Cul_ParamSlots = 256;       ///< parameter descriptors (4 bytes at least each)
constexpr uint32_t AI_Cul_RegisterStackSize = 4096;
constexpr uint32_t AI_Cul_FunctionStackSize = 4096;
constexpr uint32_t AI_Cul_LocalStackSize = 10024;
constexpr uint32_t AI_Cul_DynFrameBase = 7168;    ///< frame of a dynamic function called from a track
constexpr uint32_t AI_Cul_DynFrameGap = 128;      ///< between nested dynamic frames
constexpr uint32_t AI_Cul_TakeBufferSize = 56;    ///< room a taker needs for any value

/// The fatal report of a broken stack (or run) limit.
[[noreturn]] void AI_FatalStack(const char* text);

// Value stack.
extern AI_tdst_StackDesc AI_gast_StackDesc[AI_Cul_StackSlots];
extern uint8_t AI_gac_StackValues[AI_Cul_StackSlots * AI_Cul_StackSlotSize];
extern int32_t AI_gi_StackDepth;   ///< descriptors in use
extern int32_t AI_gi_StackOffset;  ///< byte offset of the next free slot

// Parameter stack: values packed by their type's size.
extern AI_tdst_StackDesc AI_gast_ParamStack[AI_Cul_ParamSlots];
extern uint8_t AI_gac_ParamValues[AI_Cul_ParamValuesSize];
extern int32_t AI_gi_ParamStackDepth;
extern int32_t AI_gi_ParamStackOffset;

/// The six registers a register-stack record saves, in this order.
struct AI_tdst_Registers
{
    AI_tdst_Function* pst_CurrentFunction;
    AI_tdst_Instance* pst_CurrentInstance;
    AI_tdst_Instance* pst_FuncInstance;
    AI_tdst_Node** ppst_CurrentNode;
    OBJ_tdst_GameObject* pst_CurrentGameObject;
    OBJ_tdst_GameObject* pst_FuncGameObject;
};
extern AI_tdst_Registers AI_gast_RegisterStack[AI_Cul_RegisterStackSize];
extern int32_t AI_gi_RegisterStackDepth;

/// Translation-table entry of each dynamic function being run, by call level.
extern AI_tdst_DynAIFunction* AI_gapst_FunctionStack[AI_Cul_FunctionStackSize];
extern int32_t AI_gi_FunctionStackLevel;

extern uint8_t AI_gac_LocalStack[AI_Cul_LocalStackSize];
extern uint32_t AI_gul_SizeLocalStack;  ///< base of the current frame
extern uint32_t AI_gul_LocalFrameSize;  ///< highest local byte touched in a dynamic frame

// Registers.
extern AI_tdst_Instance* AI_gpst_CurrentInstance;        ///< the instance that runs
extern OBJ_tdst_GameObject* AI_gpst_CurrentGameObject;   ///< its object
extern AI_tdst_Instance* AI_gpst_FuncInstance;           ///< what the next function call applies to
extern OBJ_tdst_GameObject* AI_gpst_FuncGameObject;      ///< (set by call-on, reset by the call)
extern int32_t AI_gi_CurrentTrack;                       ///< running slot, 0 to 4
extern AI_tdst_Function* AI_gpst_CurrentFunction;
extern AI_tdst_Node** AI_gppst_CurrentNode;              ///< cursor of the running slot
extern int32_t AI_gi_ExecuteLevel;
extern uint8_t AI_guc_PassCounter;

/// The node list being run: a track's or procedure's list, the body of the
/// dynamic function being called (its nodes after the 0x1c node up to and
/// including its 0x1d node) or the AI code of an event. Jumps must land
/// inside it. Each runner sets it and puts the caller's back when it ends.
struct AI_tdst_NodeList
{
    AI_tdst_Node* pst_First;
    uint32_t ul_Count;
};
extern AI_tdst_NodeList AI_gst_RunningList;
/// The list of a function (empty without nodes).
inline AI_tdst_NodeList AI_ListOf(const AI_tdst_Function* function)
{
    return function ? AI_tdst_NodeList{function->pst_Nodes, function->pst_Nodes ? function->ul_NbNodes : 0u}
                    : AI_tdst_NodeList{nullptr, 0};
}

/// The registers and the stack marks of a run, taken when made and put
/// back by Restore: what a nested run (an executed function, event AI
/// code) changes.
struct AI_tdst_SavedRun
{
    AI_tdst_Function* pst_Function = AI_gpst_CurrentFunction;
    AI_tdst_Node** ppst_Cursor = AI_gppst_CurrentNode;
    AI_tdst_Instance* pst_Instance = AI_gpst_CurrentInstance;
    AI_tdst_Instance* pst_FuncInstance = AI_gpst_FuncInstance;
    OBJ_tdst_GameObject* pst_Object = AI_gpst_CurrentGameObject;
    OBJ_tdst_GameObject* pst_FuncObject = AI_gpst_FuncGameObject;
    int32_t i_Track = AI_gi_CurrentTrack, i_ExecuteLevel = AI_gi_ExecuteLevel;
    int32_t i_Level = AI_gi_FunctionStackLevel;
    uint32_t ul_FrameBase = AI_gul_SizeLocalStack, ul_FrameSize = AI_gul_LocalFrameSize;
    int32_t i_Depth = AI_gi_StackDepth, i_Offset = AI_gi_StackOffset;
    int32_t i_ParamDepth = AI_gi_ParamStackDepth, i_ParamOffset = AI_gi_ParamStackOffset;
    AI_tdst_NodeList st_List = AI_gst_RunningList;

    void Restore() const;
};

/// The runs in progress, outermost first: each instance run, event
/// procedure, dynamic call made as another object and run of event AI code
/// enters one with what it runs as. An object or instance freed while a run
/// of it is in progress marks that run and every run inside it for
/// unwinding: the node loops stop at once (run status 6) and the run's own
/// runner ends without touching what was freed.
struct AI_tdst_RunFrame
{
    const OBJ_tdst_GameObject* pst_Object;
    const AI_tdst_Instance* pst_Instance;
};
constexpr uint32_t AI_Cul_RunFrames = AI_Cul_RegisterStackSize;
constexpr int32_t AI_Cl_NoUnwind = INT32_MAX;
extern AI_tdst_RunFrame AI_gast_RunFrames[AI_Cul_RunFrames];
extern int32_t AI_gi_RunDepth;
/// The outermost run that must unwind, AI_Cl_NoUnwind when none.
extern int32_t AI_gi_UnwindTo;
/// Enters a run as object and instance; answers its frame, to leave with.
inline int32_t AI_EnterRun(const OBJ_tdst_GameObject* object, const AI_tdst_Instance* instance)
{
    if (uint32_t(AI_gi_RunDepth) >= AI_Cul_RunFrames) [[unlikely]]
        AI_FatalStack("AI Engine Error: AI runs nest too deep");
    AI_gast_RunFrames[AI_gi_RunDepth] = AI_tdst_RunFrame{object, instance};
    return AI_gi_RunDepth++;
}
/// Leaves the runs from frame on; true when the run of frame had to unwind
/// (what it ran as is gone: its runner must not touch it). The unwinding of
/// outer runs goes on.
inline bool AI_LeaveRun(int32_t frame)
{
    AI_gi_RunDepth = frame;
    if (AI_gi_UnwindTo > frame) [[likely]]
        return false;
    if (AI_gi_UnwindTo == frame) AI_gi_UnwindTo = AI_Cl_NoUnwind;
    return true;
}
/// True while some run in progress must unwind: a node loop stops.
inline bool AI_Unwinding()
{
    return AI_gi_UnwindTo != AI_Cl_NoUnwind;
}
/// The object or instance at p is being freed: the runs of it unwind.
void AI_ForgetRuns(const void* p);

/// The dynamic-function table (filled by the translation-table loader).
constexpr uint32_t AI_Cul_MaxDynAIFunctions = 4096;
extern AI_tdst_DynAIFunction* AI_gpast_DynAIFunctionTT[AI_Cul_MaxDynAIFunctions];
extern int32_t AI_i_DynAIFunctionTTLevel;

/// Zeroes the frame base and extent, the value and parameter stacks, the
/// current function, the four instance and object registers, the execute
/// level, the current track, the function level, the register stack, the
/// running list and the runs in progress.
void AI_ResetRegisters();

// Type rows: size and copy routine. The type part of the dispatch table
// holds the same sizes and routines; these inline forms serve the hot path.
inline constexpr uint8_t AI_gauc_TypeSizes[26] = {4, 4, 4, 12, 4, 4, 4,  52, 4,  4,  8,  4,  4,
                                                  4, 4, 8, 12, 12, 12, 12, 12, 12, 12, 12, 4, 12};
[[noreturn]] void AI_FatalTypeRow();
/// Objects: the references 1 and 2 become the main actors as they are now; a
/// handle whose object is gone becomes null.
void AI_CopyObjectValue(const void* source, void* destination);

/// Fatal unless row names one of the 26 types.
inline void AI_CheckTypeRow(int16_t row)
{
    if (uint16_t(row) >= 26) [[unlikely]]
        AI_FatalTypeRow();
}
inline uint32_t AI_TypeSize(int16_t row)
{
    AI_CheckTypeRow(row);
    return AI_gauc_TypeSizes[row];
}
inline void AI_CopyValue(int16_t row, const void* source, void* destination)
{
    switch (AI_TypeSize(row))
    {
    case 4:
        if (row == AI_Cw_RowObject)
            AI_CopyObjectValue(source, destination);
        else
            std::memcpy(destination, source, 4);
        return;
    case 8: std::memcpy(destination, source, 8); return;
    case 12: std::memcpy(destination, source, 12); return;
    default: std::memcpy(destination, source, 52); return;
    }
}

inline uint8_t* AI_NextStackSlot()
{
    if (uint32_t(AI_gi_StackDepth) >= AI_Cul_StackSlots) [[unlikely]]
        AI_FatalStack("AI Engine Error: the value stack is full");
    return AI_gac_StackValues + AI_gi_StackOffset;
}
inline void AI_StackPushed(int16_t row, void* pointer)
{
    AI_gast_StackDesc[AI_gi_StackDepth] = AI_tdst_StackDesc{row, pointer};
    ++AI_gi_StackDepth;
    AI_gi_StackOffset += int32_t(AI_Cul_StackSlotSize);
}
inline void AI_CheckTake(int32_t n)
{
    if (n < 0 || AI_gi_StackDepth < n) [[unlikely]]
        AI_FatalStack("AI Engine Error: the value stack is empty");
}

inline void AI_PushValue(const void* value, int16_t row)
{
    uint8_t* slot = AI_NextStackSlot();
    AI_CopyValue(row, value, slot);
    AI_StackPushed(row, slot);
}
/// Pushes a reference: the slot gets a copy, the descriptor keeps pointer.
inline void AI_PushValueDesc(int16_t row, void* pointer)
{
    uint8_t* slot = AI_NextStackSlot();
    AI_CopyValue(row, pointer, slot);
    AI_StackPushed(row, pointer);
}
inline void AI_PushInt(int32_t value)
{
    AI_PushValue(&value, AI_Cw_RowInt);
}
inline void AI_PushFloat(float value)
{
    AI_PushValue(&value, AI_Cw_RowFloat);
}
void AI_PushVector(const float value[3]);
void AI_PushObject(OBJ_tdst_GameObject* object);
/// Takes the top value through its type's copy routine into out (room for
/// AI_Cul_TakeBufferSize bytes); answers its type row.
inline int16_t AI_TakeValue(void* out)
{
    AI_CheckTake(1);
    --AI_gi_StackDepth;
    AI_gi_StackOffset -= int32_t(AI_Cul_StackSlotSize);
    const AI_tdst_StackDesc& d = AI_gast_StackDesc[AI_gi_StackDepth];
    AI_CopyValue(d.w_Type, d.p_Value, out);
    return d.w_Type;
}
/// Takes the top descriptor itself (a reference keeps its variable's address).
inline AI_tdst_StackDesc AI_TakeDesc()
{
    AI_CheckTake(1);
    --AI_gi_StackDepth;
    AI_gi_StackOffset -= int32_t(AI_Cul_StackSlotSize);
    return AI_gast_StackDesc[AI_gi_StackDepth];
}
/// Drops n values without copying them.
inline void AI_DropValues(int32_t n)
{
    AI_CheckTake(n);
    AI_gi_StackDepth -= n;
    AI_gi_StackOffset -= n * int32_t(AI_Cul_StackSlotSize);
}
/// The top descriptor (fatal on an empty stack).
inline AI_tdst_StackDesc* AI_TopDesc()
{
    AI_CheckTake(1);
    return &AI_gast_StackDesc[AI_gi_StackDepth - 1];
}
int32_t AI_TakeInt();
float AI_TakeFloat();
void AI_TakeVector(float out[3]);
/// Takes an object value (references 1 and 2 become the main actors);
/// null for null, a stale handle or the global instance.
OBJ_tdst_GameObject* AI_TakeObject();
/// The raw 4-byte object word taken (a handle of any kind).
uint32_t AI_TakeObjectWord();

/// Float to integer as the engine converts: nearest, ties to even.
inline int32_t AI_FloatToInt(float f)
{
    return MATH_l_RoundToInt(f);
}
inline int32_t AI_Word(const void* p)
{
    int32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
inline float AI_FloatOf(const void* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Register stack.
void AI_SaveRegisters();
void AI_TakeRegisters();
void AI_RestoreRegisters();
void AI_SwapRegisters();
/// Function registers back to the current ones (after a call-on is used).
inline void AI_ResetFuncRegisters()
{
    AI_gpst_FuncGameObject = AI_gpst_CurrentGameObject;
    AI_gpst_FuncInstance = AI_gpst_CurrentInstance;
}

/// Element addresses of variable arrays (the variable's storage starts with
/// its dimension words). The fastest-varying index comes first; an index
/// outside its dimension word is fatal.
uint8_t* AI_Array_GetElement1D(int16_t row, void* array, int32_t i);
uint8_t* AI_Array_GetElement2D(int16_t row, void* array, int32_t j, int32_t i);
uint8_t* AI_Array_GetElement3D(int16_t row, void* array, int32_t k, int32_t j, int32_t i);

/// The object an object word names: 1 and 2 the main actors, else the
/// handle's object (null for a stale handle or another kind).
OBJ_tdst_GameObject* AI_WordToObject(uint32_t word);
/// The AI instance of an object, null without one.
inline AI_tdst_Instance* AI_InstanceOfObject(const OBJ_tdst_GameObject* object)
{
    if (!object || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_AI) || !object->pst_Extended) return nullptr;
    return object->pst_Extended->pst_AI;
}
/// An instance's variables read as the layout T; null without an instance,
/// without variables or when its buffer is smaller than T.
template <class T>
T* AI_VariablesAs(AI_tdst_Instance* instance)
{
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < sizeof(T)) return nullptr;
    return reinterpret_cast<T*>(instance->puc_Variables);
}
/// An object's AI variables read as the layout T (see above).
template <class T>
T* AI_VariablesAs(const OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<T>(AI_InstanceOfObject(object));
}
/// The global AI instance, or null.
AI_tdst_Instance* AI_GlobalInstance();
/// The object that stands for the global instance where scripts name it by
/// its content key as an object (its words are read through the object's AI
/// instance): a matrix at the origin, no world, the AI identity flag only. Null without
/// a global instance.
OBJ_tdst_GameObject* AI_GlobalObject();
/// The instance is freed: when it is the one the global object stands for,
/// the object's handles read null from now on.
void AI_ForgetGlobalObject(const AI_tdst_Instance* instance);
