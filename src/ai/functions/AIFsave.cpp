// Saved games of the AI (see AIFsave.h).

#include "ai/functions/AIFsave.h"

#include <cinttypes>
#include <cstring>
#include <memory>

#include "ai/AIfactory.h"
#include "ai/AIhandler.h"
#include "ai/AIsavebuffer.h"
#include "ai/functions/AIfunctions.h"
#include "pc/PCProfile.h"
#include "pc/TIMframe.h"
#include "sdk/ERRors/ERRlog.h"

// Moves the AI's progress between the global instance, one shared save buffer and the saved game
// slots. Saving takes two calls: SAVWriteBuffer copies the flagged variables into the buffer, then
// SAVSaveGame fills the header words and writes the whole buffer to a slot. Loading mirrors it:
// SAVLoadGame only replaces the buffer, and SAVReadBuffer checks it, then puts play time,
// variables and factory records back. The variables lie packed in descriptor order without names,
// so ForEachSaved must visit them the same way on both sides.
const uint16_t AI_gaw_SavePointTable[42][2] = {
    {0, 0},     {11, 2},    {111, 5},   {112, 7},   {121, 10},  {131, 12},  {141, 14},  {151, 17},  {211, 19},
    {212, 21},  {213, 24},  {221, 28},  {223, 28},  {222, 33},  {241, 33},  {242, 33},  {243, 33},  {244, 40},
    {251, 43},  {252, 46},  {253, 46},  {261, 50},  {312, 52},  {321, 55},  {322, 57},  {331, 60},  {341, 62},
    {351, 65},  {352, 65},  {511, 69},  {513, 71},  {611, 75},  {614, 75},  {621, 79},  {721, 81},  {731, 83},
    {761, 83},  {811, 90},  {812, 90},  {813, 93},  {814, 95},  {821, 98},
};

// Only the low 12 bits of the code are searched for: 111 and 4207 (0x1000 + 111) both give row 2.
// Code -1 becomes 4095, which no row holds, and so gives -1.
int32_t AI_GetSavePointRow(int32_t code)
{
    const uint32_t low = uint32_t(code) & 0xFFFu;
    for (int32_t row = 0; row < 42; ++row)
        if (AI_gaw_SavePointTable[row][0] == low) return row;
    return -1;
}

namespace
{
/// One saved variable: where it lies in the variable buffer, its dimension
/// words and its bytes (dimension words included).
struct SavedVar
{
    uint32_t ul_Offset;
    uint32_t ul_Dims;
    uint32_t ul_Bytes;
};

/// Calls fn(var) for each saved variable of the instance's model, in
/// descriptor order; false (and no further call) at one lying outside the
/// variable buffer.
template <class Fn>
bool ForEachSaved(const AI_tdst_Instance* instance, Fn fn)
{
    const AI_tdst_Vars* vars = instance->pst_Model ? instance->pst_Model->pst_VarDes : nullptr;
    if (!vars) return true;
    for (uint32_t i = 0; i < vars->ul_NbVars; ++i)
    {
        const AI_tdst_VarDes& d = vars->pst_VarsInfos[i];
        if (!(d.c_Flags & AI_Cuc_VarSaved)) continue;
        // The top two bits of the element count give the number of dimension words, the low 30
        // bits the elements. With 4-byte elements, 0x40000005 means one dimension word and 5
        // elements: 4 + 20 = 24 bytes.
        const uint32_t dims = d.ul_NbElems >> 30;
        const uint64_t bytes = 4ull * dims + uint64_t(d.ul_NbElems & 0x3FFFFFFFu) * AI_TypeSize(d.w_Type);
        // The sum is 64-bit so that a huge count or offset cannot wrap round and pass. When this
        // fails, fn has already run for the earlier variables, so callers that copy must check the
        // whole instance first.
        if (uint64_t(d.ul_Offset) + bytes > instance->ul_VariableSize || !instance->puc_Variables) return false;
        fn(SavedVar{d.ul_Offset, dims, uint32_t(bytes)});
    }
    return true;
}

/// The instance's dimension words as the model gives them.
const uint8_t* ModelWords(const AI_tdst_Instance* instance, const SavedVar& v)
{
    const uint8_t* base = instance->pc_VarsBufferInit ? instance->pc_VarsBufferInit : instance->puc_Variables;
    return base + v.ul_Offset;
}

/// The buffer fits this instance: its variables fit the area and every
/// array's dimension words in the buffer are the model's.
const char* LayoutError(const AI_tdst_Instance* instance)
{
    // The size is checked before the comparison, since the walk below reads the save buffer at a
    // running offset and could otherwise go past its variable area.
    const int64_t total = AI_SavedVariableBytes(instance);
    if (total < 0) return "a saved variable lies outside the global instance's variables";
    if (total > int64_t(AI_Cul_SaveVariableBytes)) return "the saved variables take more than 200 bytes";
    uint32_t at = 0;
    bool same = true;
    ForEachSaved(instance, [&](const SavedVar& v) {
        if (std::memcmp(AI_gst_SaveBuffer.auc_Variables + at, ModelWords(instance, v), 4 * v.ul_Dims) != 0)
            same = false;
        at += v.ul_Bytes;
    });
    return same ? nullptr : "array dimensions differ from the global model's";
}

void Refuse(const char* what)
{
    ERR_LogPrintf("[Error] AI save buffer: %s; nothing restored\n", what);
    PCHD_SetSaveStatus(3, false);
}

void RestoreVariables(AI_tdst_Instance* instance)
{
    uint32_t at = 0;
    // The result can be ignored because LayoutError has already walked the same variables; without
    // that check a failure would leave the instance half restored.
    ForEachSaved(instance, [&](const SavedVar& v) {
        std::memcpy(instance->puc_Variables + v.ul_Offset, AI_gst_SaveBuffer.auc_Variables + at, v.ul_Bytes);
        at += v.ul_Bytes;
    });
}
}  // namespace

int64_t AI_SavedVariableBytes(const AI_tdst_Instance* instance)
{
    int64_t total = 0;
    return ForEachSaved(instance, [&](const SavedVar& v) { total += v.ul_Bytes; }) ? total : -1;
}

bool AI_CheckSavedVariables(const AI_tdst_Instance* instance, uint32_t key)
{
    const int64_t total = AI_SavedVariableBytes(instance);
    if (total >= 0 && total <= int64_t(AI_Cul_SaveVariableBytes)) return true;
    if (total < 0)
        ERR_LogPrintf("[Error] global AI 0x%08X: a saved variable lies outside the variable buffer\n", key);
    else
        ERR_LogPrintf("[Error] global AI 0x%08X: the saved variables take %" PRId64 " bytes, more than %u\n", key,
                      total, AI_Cul_SaveVariableBytes);
    return false;
}

void AI_EvalFunc_SAVWriteBuffer_C()
{
    const AI_tdst_Instance* global = AI_GlobalInstance();
    // With no global instance, or with variables that do not fit, the variable area keeps what it
    // held and the factory size is still updated below. The key serves only the log message.
    if (global && AI_CheckSavedVariables(global, 0xFFFFFFFFu))
    {
        uint32_t at = 0;
        ForEachSaved(global, [&](const SavedVar& v) {
            std::memcpy(AI_gst_SaveBuffer.auc_Variables + at, global->puc_Variables + v.ul_Offset, v.ul_Bytes);
            at += v.ul_Bytes;
        });
    }
    AI_Factory_UpdateSaveSize();
}

void AI_EvalFunc_SAVSaveGame_C(int32_t slot, int32_t code, int32_t value)
{
    AI_gst_SaveBuffer.ul_SavePoint = uint32_t(code);
    AI_gst_SaveBuffer.ul_PlayTime = TIM_GetPlayTimeSeconds();
    AI_gst_SaveBuffer.ul_Value = uint32_t(value);
    AI_gst_SaveBuffer.ul_Version = AI_Cul_SaveVersion;
    // Rows 0 and 1 keep their number and later rows move up by one, so point 2 is never given:
    // code 11 is row 1 and point 1, code 111 is row 2 and point 3. For -1 the addition wraps to 0.
    const int32_t row = AI_GetSavePointRow(code);
    // Compared unsigned: a code not in the table (-1) gives 0.
    const uint32_t point = uint32_t(row) >= 2 ? uint32_t(row) + 1 : uint32_t(row);
    const bool saved = PCHD_SaveGame(slot, point, &AI_gst_SaveBuffer, sizeof AI_gst_SaveBuffer);
    PCHD_SetSaveStatus(0, saved);
}

void AI_EvalFunc_SAVLoadGame_C(int32_t slot)
{
    // A failed read leaves the game's own buffer (and the stored factory
    // records in it) as they were.
    auto read = std::make_unique<AI_tdst_SaveBuffer>();
    const bool loaded = PCHD_LoadGame(uint32_t(slot), read.get(), sizeof *read);
    if (loaded) std::memcpy(&AI_gst_SaveBuffer, read.get(), sizeof AI_gst_SaveBuffer);
    PCHD_SetSaveStatus(3, loaded);
}

bool AI_EvalFunc_SAVReadBuffer_C()
{
    // Both checks come before the first write, so a refusal leaves play time, variables and
    // factory records as they were.
    if (AI_gst_SaveBuffer.ul_Version != AI_Cul_SaveVersion)
    {
        Refuse("word 12 is not 0x000500C8, not a saved game of this version");
        return false;
    }
    AI_tdst_Instance* global = AI_GlobalInstance();
    if (const char* error = global ? LayoutError(global) : nullptr)
    {
        Refuse(error);
        return false;
    }
    TIM_SetPlayTimeSeconds(AI_gst_SaveBuffer.ul_PlayTime);
    if (global) RestoreVariables(global);
    // A bad factory size is no refusal: it is logged, but time and variables are already back and
    // the answer stays true.
    if (!AI_Factory_ReadSaveSize())
        ERR_LogPrintf("[Error] AI save buffer: factory size word %u (word 216) is not a multiple of 36 up to 36000; "
                      "no factory record restored\n",
                      AI_gst_SaveBuffer.ul_FactorySize);
    return true;
}

int32_t AI_EvalFunc_SAVGetSlotInfo_C(int32_t, int32_t field)
{
    return field == 6 || field == 8 ? 1 : 0;
}

int32_t AI_EvalFunc_SAVGetStatus_C(int32_t entry)
{
    // Negative entries stop here; cast to unsigned, -1 would ask for entry 4294967295.
    return entry < 0 ? 0 : int32_t(PCHD_GetSaveStatus(uint32_t(entry)));
}

namespace
{
// Drops the bool, so a script learns of a refusal through status entry 3, the one SAVLoadGame also
// sets.
void ReadBuffer()
{
    AI_EvalFunc_SAVReadBuffer_C();
}

// Works on the value stack itself instead of through AI_Handler: the two arguments must be dropped
// before the one result is pushed, or they would stay beneath it. Returns the node to go on with.
AI_tdst_Node* AI_EvalFunc_SAVGetSlotText(AI_tdst_Node* node)
{
    static const char kEmpty[] = "";
    AI_ResetFuncRegisters();
    AI_DropValues(2);
    const uint32_t w = AI_StringToValue(kEmpty);
    AI_PushValue(&w, AI_Cw_RowString);
    return node + 1;
}

int32_t SlotReady(int32_t)
{
    return 1;
}

const AI_tdst_FunctionRow kSaveRows[] = {
    AI_ROW(0x1964, SAVWriteBuffer, AI_Handler<AI_EvalFunc_SAVWriteBuffer_C>),
    AI_ROW(0x1965, SAVSaveGame, AI_Handler<AI_EvalFunc_SAVSaveGame_C>),
    AI_ROW(0x1966, SAVLoadGame, AI_Handler<AI_EvalFunc_SAVLoadGame_C>),
    AI_ROW(0x1967, SAVReadBuffer, AI_Handler<ReadBuffer>),
    AI_ROW(0x1968, SAVGetSlotInfo, AI_Handler<AI_EvalFunc_SAVGetSlotInfo_C>),
    AI_ROW(0x1969, SAVGetSlotText, AI_EvalFunc_SAVGetSlotText),
    AI_ROW(0x196c, SAVSlotReady, AI_Handler<SlotReady>),
    AI_ROW(0x196d, SAVGetStatus, AI_Handler<AI_EvalFunc_SAVGetStatus_C>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_SaveFunctions{"AIFsave.cpp", kSaveRows, sizeof kSaveRows / sizeof kSaveRows[0]};
