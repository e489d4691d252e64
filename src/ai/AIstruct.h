#pragma once
// The records of the AI runtime. An object that behaves carries an AI
// instance of a model; the model owns functions (tracks and procedures) and a
// variables descriptor; a function is a list of 8-byte nodes that the node
// interpreter runs, or a compiled C function bound to it by content key.
//
// 64-bit: values of pointer types (objects, functions, models, link sets,
// strings) are 4 bytes wide in variable buffers, messages, design records and
// on the value stack. They hold 32-bit handles (AIhandles.h), never pointers.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_tdst_Model;
struct AI_tdst_FactoryData;

/// One code node, 8 bytes. After fix-up the category byte holds the row of
/// the category and w_Param the row of the id in its part of the dispatch
/// table (categories that keep their parameter excepted).
struct AI_tdst_Node
{
    int32_t l_Param;   ///< constant bits, variable offset, jump distance (nodes) or text key
    int16_t w_Param;   ///< type, keyword, function or field row; text index; dynamic-call index
    uint8_t c_Flags;   ///< AI_Cuc_NodeFixedUp on the first node of a fixed-up list
    uint8_t c_Type;    ///< category row
};
static_assert(sizeof(AI_tdst_Node) == 8);
constexpr uint8_t AI_Cuc_NodeFixedUp = 0x04;
constexpr uint8_t AI_Cuc_NodeMarked = 0x02;

/// A node handler: takes its node, answers the next node or a run status.
typedef AI_tdst_Node* (*AI_tdpfn_Eval)(AI_tdst_Node* node);

/// One loaded function (a track or a procedure), shared by reference count.
struct AI_tdst_Function
{
    AI_tdst_Node* pst_Nodes;     ///< null when the file carries no nodes; owned
    uint32_t ul_NbNodes;         ///< nodes in the list, end node included (bounds jumps)
    uint32_t ul_SizeLocalStack;  ///< bytes of locals the function needs
    uint8_t* pc_Data;            ///< constant data (string bytes); owned
    uint32_t ul_DataSize;        ///< bytes of pc_Data (string offsets are checked against it)
    int16_t w_NbRefs;
    int16_t w_Spare;
    /// Compiled body bound by content key (AI_BindCompiledFunction), or null.
    int (*pfn_CompiledFunction)();
    uint32_t ul_Key;             ///< content key of the function file (named in logs)
    /// Handler of each node (ul_NbNodes entries, owned) for the node loop,
    /// filled by the fix-up (AI_DecodeNodes); null: the loop dispatches
    /// every node through the table.
    AI_tdpfn_Eval* ppfn_Handlers;
};

/// One variable of a variables descriptor.
struct AI_tdst_VarDes
{
    uint32_t ul_Offset;       ///< in the value buffer
    uint32_t ul_NbElems;      ///< bits 0-29 element count, 30-31 dimensions (0 to 3)
    int16_t w_Type;           ///< type row once the model is fixed up
    uint8_t c_Flags;          ///< 0x10 saved with a game, 0x20 reset with the global instance
    uint8_t c_Reserved;
};
constexpr uint8_t AI_Cuc_VarSaved = 0x10;
constexpr uint8_t AI_Cuc_VarResetWithGlobal = 0x20;

struct AI_tdst_VarId
{
    uint32_t ul_Id;        ///< CRC-32 of the variable's name field
    uint32_t ul_Reserved;
};

struct AI_tdst_Vars
{
    uint8_t* pc_BufferInit;          ///< init values; owned
    uint32_t ul_SizeBufferInit;
    AI_tdst_VarDes* pst_VarsInfos;   ///< owned
    uint32_t ul_NbVars;
    uint32_t ul_Header;              ///< first word of the variables file
    AI_tdst_VarId* pst_VarIds;       ///< owned, ul_NbVars entries
    AI_tdst_Function* apst_InitTracks[5];  ///< null: slot empty
    uint32_t ul_NbEventProcs;
    AI_tdst_Function** ppst_EventProcs;    ///< indexed by event; null entries: none
};

struct AI_tdst_Model
{
    AI_tdst_Vars* pst_VarDes;            ///< may be null
    AI_tdst_Function** ppst_Functions;   ///< owned array; the records are shared
    uint32_t ul_NbFunctions;
    int16_t w_NbRefs;                    ///< instances using the model
    uint8_t c_PostProcessed;
    uint8_t c_Reserved;
};

/// A procedure that runs as the registrant when the instance's object
/// receives event `l_Event`. Both are held by handle, so that a registration
/// whose registrant or procedure has been freed reads as null: a null
/// procedure marks a free entry, a null registrant runs nothing.
struct AI_tdst_EventRegistration
{
    uint32_t ul_Procedure;   ///< function handle
    int32_t l_Event;
    uint32_t ul_Registrant;  ///< object handle
};

/// A slot's node cursor that marks a track run as compiled code.
#define AI_Cpst_CompiledCursor (reinterpret_cast<AI_tdst_Node*>(~uintptr_t(0)))

/// One AI instance, owned by its game object's extended data.
struct AI_tdst_Instance
{
    AI_tdst_Model* pst_Model;
    /// Next node of each slot's track; null: the track's start;
    /// AI_Cpst_CompiledCursor: the track runs as compiled code.
    AI_tdst_Node* apst_CurrentNode[5];
    /// Track of each slot, as a function handle (0: slot empty). The time
    /// recorder saves and restores these words as they are.
    uint32_t aul_TrackFunctions[5];
    float af_WaitTimers[5];            ///< a positive timer holds its slot back
    uint8_t* pc_VarsBufferInit;        ///< init values (model's merged with the instance's own); owned
    uint8_t* puc_Variables;            ///< live values, same layout as the init buffer; owned
    uint32_t ul_VariableSize;          ///< bytes of both buffers
    uint32_t ul_NbEventRegistrations;
    AI_tdst_EventRegistration* pst_EventRegistrations;  ///< owned
    AI_tdst_Vars* pst_VarDes;          ///< own variables as loaded; freed once merged
    uint32_t ul_MessageWord;           ///< 0x4000: cleared by an incoming message and by a restored state
    AI_tdst_FactoryData* pst_FactoryData;  ///< bound factory record; cleared when the object leaves a world
    /// Set when the own variables hold a reference on each function they name
    /// (an instance without a model keeps its variables and so its functions).
    uint8_t c_OwnVarsHoldFunctions;
};

/// A message value (type 0x29): 52 bytes; the objects are handles.
struct AI_tdst_Message
{
    uint32_t ul_Sender;
    uint32_t ul_Object2;
    float af_Vector1[3];
    float af_Vector2[3];
    float f_Float1;
    float f_Float2;
    int32_t l_Int1;
    int32_t l_Int2;
    int32_t l_Id;
};
static_assert(sizeof(AI_tdst_Message) == 52);

/// A game object's message box (extended data, identity flag 0x8000): the
/// waiting messages occupy slots 0 to i_Count - 1 in arrival order.
struct AI_tdst_MessageBox
{
    AI_tdst_Message ast_Messages[5];
    int32_t i_Count;
};
static_assert(sizeof(AI_tdst_MessageBox) == 264);

/// A text reference value (type 0x2c).
struct AI_tdst_TextRef
{
    uint32_t ul_Key;
    uint32_t ul_Index;
};

/// One entry of the dynamic-function table (AI_gpast_DynAIFunctionTT).
struct AI_tdst_DynAIFunction
{
    int32_t l_Index;
    int32_t l_Id;
    uint32_t ul_ModelKey;
    uint32_t ul_FileKey;
    AI_tdst_Node* pst_Body;  ///< the function's body node (category 0x1c); null until linked
    /// The function whose list holds the body: the entry holds a reference
    /// on it, so that the body outlives the models that loaded it (null for
    /// a body linked by hand).
    AI_tdst_Function* pst_BodyOwner;
    int32_t l_NbParams;
    int32_t l_ReturnType;
    int32_t al_ParamTypes[18];
};

// Node categories.
constexpr uint8_t AI_Cuc_CategConstant = 0x01;
constexpr uint8_t AI_Cuc_CategKeyword = 0x02;
constexpr uint8_t AI_Cuc_CategFunction = 0x03;
constexpr uint8_t AI_Cuc_CategField = 0x04;
constexpr uint8_t AI_Cuc_CategLocalVar = 0x05;
constexpr uint8_t AI_Cuc_CategLocalArray1D = 0x06;
constexpr uint8_t AI_Cuc_CategLocalArray2D = 0x07;
constexpr uint8_t AI_Cuc_CategLocalArray3D = 0x08;
constexpr uint8_t AI_Cuc_CategEndArgs = 0x10;
constexpr uint8_t AI_Cuc_CategNop1 = 0x11;
constexpr uint8_t AI_Cuc_CategNop2 = 0x12;
constexpr uint8_t AI_Cuc_CategInstanceVar = 0x14;
constexpr uint8_t AI_Cuc_CategInstanceArray1D = 0x15;
constexpr uint8_t AI_Cuc_CategInstanceArray2D = 0x16;
constexpr uint8_t AI_Cuc_CategInstanceArray3D = 0x17;
constexpr uint8_t AI_Cuc_CategTextConstant = 0x18;
constexpr uint8_t AI_Cuc_CategLocalArrayDecl = 0x19;
constexpr uint8_t AI_Cuc_CategEngineValue = 0x1a;
constexpr uint8_t AI_Cuc_CategCallDynFunction = 0x1b;
constexpr uint8_t AI_Cuc_CategDynBodyStart = 0x1c;
constexpr uint8_t AI_Cuc_CategDynBodyEnd = 0x1d;
constexpr uint8_t AI_Cuc_CategEndList = 0x1f;

// Type ids.
constexpr uint16_t AI_Cw_TypeBool = 0x20;
constexpr uint16_t AI_Cw_TypeInt = 0x21;
constexpr uint16_t AI_Cw_TypeFloat = 0x22;
constexpr uint16_t AI_Cw_TypeVector = 0x25;
constexpr uint16_t AI_Cw_TypeString = 0x26;
constexpr uint16_t AI_Cw_TypeFunction = 0x27;
constexpr uint16_t AI_Cw_TypeObject = 0x28;
constexpr uint16_t AI_Cw_TypeMessage = 0x29;
constexpr uint16_t AI_Cw_TypeModel = 0x2a;
constexpr uint16_t AI_Cw_TypeNetwork = 0x2b;
constexpr uint16_t AI_Cw_TypeText = 0x2c;

// Fixed type rows (the map gives the same for their ids).
constexpr int16_t AI_Cw_RowBool = 0;
constexpr int16_t AI_Cw_RowInt = 1;
constexpr int16_t AI_Cw_RowFloat = 2;
constexpr int16_t AI_Cw_RowVector = 3;
constexpr int16_t AI_Cw_RowString = 4;
constexpr int16_t AI_Cw_RowFunction = 5;
constexpr int16_t AI_Cw_RowObject = 6;
constexpr int16_t AI_Cw_RowMessage = 7;
constexpr int16_t AI_Cw_RowModel = 8;
constexpr int16_t AI_Cw_RowNetwork = 9;
constexpr int16_t AI_Cw_RowText = 10;

/// Run statuses a handler returns instead of a node (values below 7).
enum AI_tden_RunStatus : int
{
    AI_Cl_Yield = 0,          ///< resume at the slot's stored cursor next frame
    AI_Cl_StopInstance = 1,   ///< EndFrame: no further slot this frame
    AI_Cl_NextSlot = 2,       ///< Return at track level
    AI_Cl_AbortPass = 3,
    AI_Cl_TrackEnded = 4,     ///< ReturnTrack
    AI_Cl_RunAgain = 5,
    AI_Cl_StopKeepCursor = 6,
};
constexpr int AI_Cl_CompiledDone = 1000;  ///< a compiled track is done for this frame

/// A handler's answer: the next node, or a run status cast to a pointer.
inline AI_tdst_Node* AI_Status(int status)
{
    return reinterpret_cast<AI_tdst_Node*>(uintptr_t(status));
}
inline bool AI_IsStatus(const AI_tdst_Node* next)
{
    return reinterpret_cast<uintptr_t>(next) < 7;
}
