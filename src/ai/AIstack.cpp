// Value, parameter, register, function and local stacks, the interpreter
// registers, the 26 value types' copy routines and array addressing.

#include "ai/AIstack.h"

#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/ERRors/ERRlog.h"

AI_tdst_StackDesc AI_gast_StackDesc[AI_Cul_StackSlots];
alignas(16) uint8_t AI_gac_StackValues[AI_Cul_StackSlots * AI_Cul_StackSlotSize];
int32_t AI_gi_StackDepth;
int32_t AI_gi_StackOffset;
AI_tdst_StackDesc AI_gast_ParamStack[AI_Cul_ParamSlots];
alignas(16) uint8_t AI_gac_ParamValues[AI_Cul_ParamValuesSize];
int32_t AI_gi_ParamStackDepth;
int32_t AI_gi_ParamStackOffset;
AI_tdst_Registers AI_gast_RegisterStack[AI_Cul_RegisterStackSize];
int32_t AI_gi_RegisterStackDepth;
AI_tdst_DynAIFunction* AI_gapst_FunctionStack[AI_Cul_FunctionStackSize];
int32_t AI_gi_FunctionStackLevel;
alignas(16) uint8_t AI_gac_LocalStack[AI_Cul_LocalStackSize];
uint32_t AI_gul_SizeLocalStack;
uint32_t AI_gul_LocalFrameSize;
AI_tdst_Instance* AI_gpst_CurrentInstance;
OBJ_tdst_GameObject* AI_gpst_CurrentGameObject;
AI_tdst_Instance* AI_gpst_FuncInstance;
OBJ_tdst_GameObject* AI_gpst_FuncGameObject;
int32_t AI_gi_CurrentTrack;
AI_tdst_Function* AI_gpst_CurrentFunction;
AI_tdst_Node** AI_gppst_CurrentNode;
int32_t AI_gi_ExecuteLevel;
uint8_t AI_guc_PassCounter;
// Slots below the level may be empty, so a slot has to be tested before use.
AI_tdst_DynAIFunction* AI_gpast_DynAIFunctionTT[AI_Cul_MaxDynAIFunctions];
int32_t AI_i_DynAIFunctionTTLevel;
AI_tdst_NodeList AI_gst_RunningList;
AI_tdst_RunFrame AI_gast_RunFrames[AI_Cul_RunFrames];
int32_t AI_gi_RunDepth;
// Set explicitly, because a static's starting zero would name frame 0 as the one to unwind to.
int32_t AI_gi_UnwindTo = AI_Cl_NoUnwind;

void AI_ResetRegisters()
{
    // Only depths, marks and pointers go back; the bytes on the stacks stay until overwritten. The
    // dynamic function table and the pass counter are not touched.
    AI_gul_SizeLocalStack = 0;
    AI_gul_LocalFrameSize = 0;
    AI_gi_StackDepth = AI_gi_StackOffset = 0;
    AI_gi_ParamStackDepth = AI_gi_ParamStackOffset = 0;
    AI_gpst_CurrentFunction = nullptr;
    AI_gpst_CurrentInstance = AI_gpst_FuncInstance = nullptr;
    AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject = nullptr;
    AI_gi_ExecuteLevel = 0;
    AI_gi_CurrentTrack = 0;
    AI_gi_FunctionStackLevel = 0;
    AI_gi_RegisterStackDepth = 0;
    AI_gst_RunningList = AI_tdst_NodeList{nullptr, 0};
    AI_gi_RunDepth = 0;
    AI_gi_UnwindTo = AI_Cl_NoUnwind;
}

void AI_tdst_SavedRun::Restore() const
{
    // Putting the depths back drops whatever the inner run left on the value, parameter and local
    // stacks. The register stack depth and the unwind target are not part of the snapshot, so an
    // unwind asked for inside the inner run outlives this call.
    AI_gpst_CurrentFunction = pst_Function;
    AI_gppst_CurrentNode = ppst_Cursor;
    AI_gpst_CurrentInstance = pst_Instance;
    AI_gpst_FuncInstance = pst_FuncInstance;
    AI_gpst_CurrentGameObject = pst_Object;
    AI_gpst_FuncGameObject = pst_FuncObject;
    AI_gi_CurrentTrack = i_Track;
    AI_gi_ExecuteLevel = i_ExecuteLevel;
    AI_gi_FunctionStackLevel = i_Level;
    AI_gul_SizeLocalStack = ul_FrameBase;
    AI_gul_LocalFrameSize = ul_FrameSize;
    AI_gi_StackDepth = i_Depth;
    AI_gi_StackOffset = i_Offset;
    AI_gi_ParamStackDepth = i_ParamDepth;
    AI_gi_ParamStackOffset = i_ParamOffset;
    AI_gst_RunningList = st_List;
}

// ---------------------------------------------------------------- runs in progress

void AI_ForgetRuns(const void* p)
{
    if (!p) return;
    // Searches from the outermost run inwards and only notes the target. The second bound lets the
    // target move outwards only: with 2 pending, a match in frame 1 lowers it to 1, while a match
    // in frame 3 changes nothing.
    for (int32_t i = 0; i < AI_gi_RunDepth && i < AI_gi_UnwindTo; ++i)
        if (AI_gast_RunFrames[i].pst_Object == p || AI_gast_RunFrames[i].pst_Instance == p)
        {
            AI_gi_UnwindTo = i;
            return;
        }
}

// ---------------------------------------------------------------- types

namespace
{
template <uint32_t N>
void CopyBytes(const void* source, void* destination)
{
    std::memcpy(destination, source, N);
}
}  // namespace

void AI_CopyObjectValue(const void* source, void* destination)
{
    // Going through a local word lets source and destination be the same place. The main-actor
    // words 1 and 2 are replaced by the actor of this moment, so a stored copy does not follow a
    // later change of actor; a handle that is no longer live becomes 0.
    uint32_t w;
    std::memcpy(&w, source, 4);
    if (w == 1 || w == 2)
        w = AI_ObjectToValue(AI_gpst_MainActors[w - 1]);
    else if (w && !AI_Handle_IsLive(w))
        w = 0;
    std::memcpy(destination, &w, 4);
}

namespace
{
constexpr AI_tdst_EvalEntry Type(uint16_t id, uint16_t size, AI_tdpfn_Copy copy)
{
    return AI_tdst_EvalEntry{id, size, nullptr, copy};
}
}  // namespace

// A type's row is its position here, so the order must match AI_TypeRowOfId, and each size must
// equal the byte count of its copy routine. Objects alone have a routine that looks at the value.
const AI_tdst_EvalEntry AI_gast_TypeRows[AI_Cul_NbTypeRows] = {
    Type(0x20, 4, CopyBytes<4>),  Type(0x21, 4, CopyBytes<4>),   Type(0x22, 4, CopyBytes<4>),
    Type(0x25, 12, CopyBytes<12>), Type(0x26, 4, CopyBytes<4>),  Type(0x27, 4, CopyBytes<4>),
    Type(0x28, 4, AI_CopyObjectValue),    Type(0x29, 52, CopyBytes<52>), Type(0x2a, 4, CopyBytes<4>),
    Type(0x2b, 4, CopyBytes<4>),  Type(0x2c, 8, CopyBytes<8>),   Type(0x2d, 4, CopyBytes<4>),
    Type(0x2e, 4, CopyBytes<4>),  Type(0x2f, 4, CopyBytes<4>),   Type(0x30, 4, CopyBytes<4>),
    Type(0x32, 8, CopyBytes<8>),  Type(0x7c, 12, CopyBytes<12>), Type(0x7d, 12, CopyBytes<12>),
    Type(0x7e, 12, CopyBytes<12>), Type(0x7f, 12, CopyBytes<12>), Type(0x80, 12, CopyBytes<12>),
    Type(0x81, 12, CopyBytes<12>), Type(0x82, 12, CopyBytes<12>), Type(0x83, 12, CopyBytes<12>),
    Type(0x84, 4, CopyBytes<4>),  Type(0x85, 12, CopyBytes<12>),
};

void AI_FatalTypeRow()
{
    ERR_ReportFatal(0, __FILE__, __LINE__, "", "Invalid AI type. See an engineer", nullptr, 1);
}

void AI_FatalStack(const char* text)
{
    ERR_ReportFatal(0, __FILE__, __LINE__, "", text, nullptr, 1);
}

// ---------------------------------------------------------------- value stack

void AI_PushVector(const float value[3])
{
    AI_PushValue(value, AI_Cw_RowVector);
}

void AI_PushObject(OBJ_tdst_GameObject* object)
{
    const uint32_t w = AI_ObjectToValue(object);
    AI_PushValue(&w, AI_Cw_RowObject);
}

int32_t AI_TakeInt()
{
    // The type is known only after the take, so the buffer must have room for the largest one, the
    // 52 bytes of type 0x29.
    alignas(8) uint8_t v[AI_Cul_TakeBufferSize];
    const int16_t row = AI_TakeValue(v);
    // Only a float is converted; any other type gives its first word as it stands.
    return row == AI_Cw_RowFloat ? AI_FloatToInt(AI_FloatOf(v)) : AI_Word(v);
}

float AI_TakeFloat()
{
    alignas(8) uint8_t v[AI_Cul_TakeBufferSize];
    const int16_t row = AI_TakeValue(v);
    // The mirror of AI_TakeInt: an int is converted, and the first word of any other type is read
    // as float bits.
    return row == AI_Cw_RowInt ? float(AI_Word(v)) : AI_FloatOf(v);
}

void AI_TakeVector(float out[3])
{
    alignas(8) uint8_t v[AI_Cul_TakeBufferSize];
    // The returned type is ignored, so the caller must know that a 12-byte value is on top.
    AI_TakeValue(v);
    std::memcpy(out, v, 12);
}

uint32_t AI_TakeObjectWord()
{
    alignas(8) uint8_t v[AI_Cul_TakeBufferSize];
    AI_TakeValue(v);
    // The words 1 and 2 come out unresolved; AI_TakeObject turns them into the actors.
    return uint32_t(AI_Word(v));
}

OBJ_tdst_GameObject* AI_TakeObject()
{
    return AI_WordToObject(AI_TakeObjectWord());
}

// ---------------------------------------------------------------- registers

void AI_SaveRegisters()
{
    // The cast makes a negative depth fail the same test as a full stack.
    ERR_X_ErrorAssert(uint32_t(AI_gi_RegisterStackDepth) < AI_Cul_RegisterStackSize,
                      "AI Engine Error: the register stack is full", nullptr);
    AI_gast_RegisterStack[AI_gi_RegisterStackDepth++] =
        AI_tdst_Registers{AI_gpst_CurrentFunction, AI_gpst_CurrentInstance,   AI_gpst_FuncInstance,
                          AI_gppst_CurrentNode,    AI_gpst_CurrentGameObject, AI_gpst_FuncGameObject};
}

void AI_RestoreRegisters()
{
    ERR_X_ErrorAssert(AI_gi_RegisterStackDepth > 0, "AI Engine Error: the register stack is empty", nullptr);
    // Reads the top entry without removing it, so the same registers can be restored again;
    // AI_TakeRegisters is the variant that pops.
    const AI_tdst_Registers& r = AI_gast_RegisterStack[AI_gi_RegisterStackDepth - 1];
    AI_gpst_CurrentFunction = r.pst_CurrentFunction;
    AI_gpst_CurrentInstance = r.pst_CurrentInstance;
    AI_gpst_FuncInstance = r.pst_FuncInstance;
    AI_gppst_CurrentNode = r.ppst_CurrentNode;
    AI_gpst_CurrentGameObject = r.pst_CurrentGameObject;
    AI_gpst_FuncGameObject = r.pst_FuncGameObject;
}

void AI_TakeRegisters()
{
    AI_RestoreRegisters();
    --AI_gi_RegisterStackDepth;
}

void AI_SwapRegisters()
{
    ERR_X_ErrorAssert(AI_gi_RegisterStackDepth > 1, "AI Engine Error: the register stack is empty", nullptr);
    // After saving A and then B, the swap makes the next restore give A.
    std::swap(AI_gast_RegisterStack[AI_gi_RegisterStackDepth - 1], AI_gast_RegisterStack[AI_gi_RegisterStackDepth - 2]);
}

// ---------------------------------------------------------------- arrays

namespace
{
uint32_t DimWord(const void* array, int n)
{
    uint32_t d;
    std::memcpy(&d, static_cast<const uint8_t*>(array) + 4 * n, 4);
    return d;
}

void CheckIndex(int32_t index, uint32_t dimension)
{
    // As unsigned, index -1 becomes 4294967295 and fails too; a dimension of 0 refuses every
    // index.
    ERR_X_ErrorAssert(uint32_t(index) < dimension, "AI Engine Error: array index out of its dimension", nullptr);
}
}  // namespace

uint8_t* AI_Array_GetElement1D(int16_t row, void* array, int32_t i)
{
    CheckIndex(i, DimWord(array, 0));
    // One dimension word comes first: index 2 of a 4-byte type lies at 4 + 2 * 4 = 12.
    return static_cast<uint8_t*>(array) + 4 + size_t(uint32_t(i)) * AI_TypeSize(row);
}

uint8_t* AI_Array_GetElement2D(int16_t row, void* array, int32_t j, int32_t i)
{
    const uint32_t d1 = DimWord(array, 1);
    CheckIndex(i, DimWord(array, 0));
    CheckIndex(j, d1);
    // The last argument is the slowest index. With d1 = 5, i = 2 and j = 3 the element is 13,
    // which for a 4-byte type lies at 8 + 52 = 60.
    const size_t element = size_t(uint32_t(i)) * d1 + uint32_t(j);
    return static_cast<uint8_t*>(array) + 8 + element * AI_TypeSize(row);
}

uint8_t* AI_Array_GetElement3D(int16_t row, void* array, int32_t k, int32_t j, int32_t i)
{
    const uint32_t d1 = DimWord(array, 1), d2 = DimWord(array, 2);
    CheckIndex(i, DimWord(array, 0));
    CheckIndex(j, d1);
    CheckIndex(k, d2);
    // The same order one level deeper: d1 = 4, d2 = 3, i = 1, j = 2, k = 1 gives (4 + 2) * 3 + 1 =
    // 19.
    const size_t element = (size_t(uint32_t(i)) * d1 + uint32_t(j)) * d2 + uint32_t(k);
    return static_cast<uint8_t*>(array) + 12 + element * AI_TypeSize(row);
}

// ---------------------------------------------------------------- objects

OBJ_tdst_GameObject* AI_WordToObject(uint32_t word)
{
    // Read on each call, so these two words follow whoever is the main actor now.
    if (word == 1 || word == 2) return AI_gpst_MainActors[word - 1];
    return AI_ValueToObject(word);
}

AI_tdst_Instance* AI_GlobalInstance()
{
    return static_cast<AI_tdst_Instance*>(WOR_gst_AllWorlds.pst_GlobalAI);
}

namespace
{
OBJ_tdst_Extended s_GlobalExtended{};
OBJ_tdst_GameObject s_GlobalObject{};
/// At the origin, so that a script asking where the object is reads a place.
MATH_tdst_Matrix s_GlobalMatrix{};
}  // namespace

OBJ_tdst_GameObject* AI_GlobalObject()
{
    AI_tdst_Instance* global = AI_GlobalInstance();
    if (!global) return nullptr;
    if (s_GlobalExtended.pst_AI != global)
    {
        // Handles given out for the former global instance must end before the same object is used
        // for the new one.
        AI_Handle_Forget(&s_GlobalObject);
        s_GlobalExtended = OBJ_tdst_Extended{};
        s_GlobalExtended.pst_AI = global;
        s_GlobalObject = OBJ_tdst_GameObject{};
        s_GlobalObject.ul_IdentityFlags = OBJ_C_IdentityFlag_AI;
        s_GlobalObject.pst_Extended = &s_GlobalExtended;
        MATH_SetIdentityMatrix(&s_GlobalMatrix);
        s_GlobalObject.pst_Matrices = &s_GlobalMatrix;
    }
    return &s_GlobalObject;
}

void AI_ForgetGlobalObject(const AI_tdst_Instance* instance)
{
    // The null test matters: before first use pst_AI is null as well and would match.
    if (!instance || s_GlobalExtended.pst_AI != instance) return;
    AI_Handle_Forget(&s_GlobalObject);
    // Clearing this makes the next AI_GlobalObject rebuild, even if a new instance lands at the
    // old address.
    s_GlobalExtended.pst_AI = nullptr;
}
