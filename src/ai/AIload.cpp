// The AI file callbacks and the dynamic-function table.

#include "ai/AIload.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIloadfiles.h"
#include "ai/AIstack.h"
#include "base/core/Exception.h"
#include "base/memory/Allocator.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/CRC/CRCcompute.h"
#include "sdk/ERRors/ERRlog.h"

namespace ai_load
{
// Callers count on not coming back from here: the reads that follow a failed check have no second
// guard.
void Corrupt(uint32_t key, const char* what)
{
    char detail[BIG_C_PathSize + 96];
    // The buffer leaves 96 bytes beyond the path for the key and the reason; a longer text is cut,
    // not overrun.
    std::snprintf(detail, sizeof detail, "%s, key %08x: %s", BIG_gst.asz_Path, key, what);
    ERR_ReportFatal(0, __FILE__, __LINE__, "0", "AI file corrupt", detail, 1);
}

// A key of 0 means there is none to report, and the detail text is left out.
void Fatal(const char* text, uint32_t key)
{
    char detail[32];
    std::snprintf(detail, sizeof detail, "key %08x", key);
    ERR_ReportFatal(0, __FILE__, __LINE__, "0", text, key ? detail : nullptr, 1);
}

// Takes a 64-bit size so that callers can pass count times record size without the product
// wrapping to a small number that would pass.
void Cursor::Need(uint64_t n, const char* what) const
{
    if (Left() < n) Corrupt(key, what);
}
uint32_t Cursor::U32()
{
    Need(4, "the file ends early");
    return LOA_ReadU32(&pc, 0);
}
uint16_t Cursor::U16()
{
    Need(2, "the file ends early");
    return LOA_ReadU16(&pc, 0);
}
uint64_t Cursor::U64()
{
    Need(8, "the file ends early");
    uint8_t b[8];
    std::memcpy(b, pc, 8);
    pc += 8;
    uint64_t v = 0;
    // b[0] is the lowest byte of a little-endian file, b[7] that of a big-endian one. The bytes 01
    // 00 00 00 00 00 00 00 give 1 in the first case and 1 << 56 in the second.
    for (int i = 0; i < 8; ++i) v |= uint64_t(b[BIG_gb_BigEndian ? 7 - i : i]) << (8 * i);
    return v;
}
void Cursor::Skip(uint64_t n, const char* what)
{
    Need(n, what);
    pc += n;
}

void* Zeroed(size_t size)
{
    // The allocator takes 32-bit sizes: a larger block is refused as one the
    // memory cannot hold, never cut to its low bits and then zeroed whole.
    if (size > UINT32_MAX) throw ixo::MemoryException("There is not enough memory!");
    void* block = MEM_GetDefaultAllocator()->MallocOrThrow(uint32_t(size));
    std::memset(block, 0, size);
    return block;
}
}  // namespace ai_load

using namespace ai_load;

namespace
{
constexpr const char* kTableCorrupt = "The Translation table is corupt. Remove all engine AI reference from AI menu";
constexpr const char* kTableFull =
    "AI Engine Error: DynAIFunction:The maximum number of AI function is obtained. Please make the buffer bigger";
// Both table readers check against this before they fill al_ParamTypes.
constexpr uint32_t kMaxParams = 18;

bool SpeedMode()
{
    return BIG_IsSpeedModeActive();
}

/// The file at pos (the next stream record in speed mode).
Cursor Open(uint32_t pos)
{
    uint32_t n = 0;
    const uint8_t* data = BIG_ReadFileToTemp(pos, &n, 1);
    // No data gives an empty cursor, not an error. Each callback decides what that means: a
    // function may be empty, while an instance fails its first Need. The key comes from the
    // loader, so this works only while a reference is being resolved.
    if (!data) n = 0;
    return Cursor{data, data + n, LOA_GetResolvingKey()};
}

// Only records the request; *out is written when the loader resolves it. The pointer's location
// must therefore stay put until then, which is why arrays get their final size before their slots
// are queued.
template <typename T>
void Queue(uint32_t key, T** out, LOA_tdpfn_Resolve resolver, uint32_t flags)
{
    LOA_AddPendingRef(key, reinterpret_cast<void**>(out), resolver, flags);
}

// Only the file's bytes are lowered, so ext must be given in lower case: ".OFC" in the file
// matches ".ofc". Four bytes are read, with no end mark expected.
bool SameExtension(const uint8_t* at, const char* ext)
{
    for (int i = 0; i < 4; ++i)
        if (std::tolower(at[i]) != ext[i]) return false;
    return true;
}

// ---------------------------------------------------------------- variables

void ReadVarEntries(Cursor& c, AI_tdst_Vars* vars)
{
    vars->ul_Header = c.U32();
    const uint32_t size = c.U32();
    // An entry takes 4 + 4 + 2 + 2 = 12 bytes. A size of 30 gives 2 entries, and the 6 bytes left
    // over are skipped at the end.
    const uint32_t count = size / 12;
    // Checked before the allocation, so a corrupt size cannot ask for a huge array.
    c.Need(uint64_t(size), "variable entries past the end");
    vars->ul_NbVars = count;
    vars->pst_VarsInfos = count ? New<AI_tdst_VarDes>(count) : nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        AI_tdst_VarDes& d = vars->pst_VarsInfos[i];
        d.ul_Offset = c.U32();
        d.ul_NbElems = c.U32();
        d.w_Type = int16_t(c.U16());
        const uint16_t flags = c.U16();
        // The 16-bit word is split: 0x0104 gives flags 0x04 and reserved 0x01.
        d.c_Flags = uint8_t(flags & 0xFF);
        d.c_Reserved = uint8_t(flags >> 8);
    }
    c.Skip(size - count * 12, "variable entries past the end");
}

void ReadVarIds(Cursor& c, AI_tdst_Vars* vars)
{
    const uint32_t ids = c.U32();
    // Entries and ids share one index and one count, ul_NbVars, so differing counts would let
    // later loops run past the shorter array.
    if (ids != vars->ul_NbVars) Corrupt(c.key, "variable id count differs from the entry count");
    const bool speed = SpeedMode();
    // Speed mode stores bare 4-byte ids, otherwise each name has a 34-byte record: three variables
    // take 12 or 102 bytes.
    c.Need(uint64_t(ids) * (speed ? 4 : 34), "variable names past the end");
    vars->pst_VarIds = ids ? New<AI_tdst_VarId>(ids) : nullptr;
    for (uint32_t i = 0; i < ids; ++i)
    {
        if (speed)
            vars->pst_VarIds[i].ul_Id = c.U32();
        else
        {
            // The id is the checksum of the record's first 30 bytes. The cursor does not move
            // here; the skip below passes the whole record.
            vars->pst_VarIds[i].ul_Id = CRC_Compute(CRC_gpul_Table, c.pc, 30);
            c.Skip(34, "variable names past the end");
        }
    }
}

void SkipText(Cursor& c)
{
    // The search is limited to the bytes left, so a text without its zero byte is reported instead
    // of being followed past the file.
    const void* nul = std::memchr(c.pc, 0, size_t(c.Left()));
    if (!nul) Corrupt(c.key, "a variable note has no end");
    c.pc = static_cast<const uint8_t*>(nul) + 1;
}

// Keeps nothing, but has to walk the notes because the value buffer starts right after the last
// text.
void SkipVarNotes(Cursor& c)
{
    const uint32_t m = c.U32();
    c.Skip(4, "the file ends early");
    c.Need(uint64_t(m) * 24, "variable notes past the end");
    const uint8_t* records = c.pc;
    // The texts follow all the records, in record order, so the cursor jumps to the first text
    // while the records are read through a second cursor.
    c.pc += uint64_t(m) * 24;
    for (uint32_t i = 0; i < m; ++i)
    {
        // Covers bytes 4 to 11 of the record: two words that tell, when not zero, that a text
        // follows. A record with 1 and 0 has one text to skip, one with 1 and 1 has two.
        Cursor r{records + i * 24 + 4, records + i * 24 + 12, c.key};
        const uint32_t name = r.U32(), comment = r.U32();
        if (name) SkipText(c);
        if (comment) SkipText(c);
    }
}

[[noreturn]] void UnsupportedType()
{
    Fatal("AI_ul_CallbackLoadVars: Unsupported type", LOA_GetResolvingKey());
}

/// Reads one variable's init values into the buffer at *at.
void ReadVarValues(Cursor& c, const AI_tdst_VarDes& d, uint8_t* buffer, uint32_t size, uint32_t& at)
{
    // The cast to 16 bits keeps a negative w_Type from being sign-extended: -1 becomes 0xFFFF, not
    // 0xFFFFFFFF.
    const uint32_t type = uint16_t(d.w_Type);
    const uint32_t typeSize = AI_TypeSizeOfId(type);
    // A type without a size is refused, and of the 12-byte types only the vector is accepted.
    if (typeSize == 0 || (typeSize == 12 && type != AI_Cw_TypeVector)) UnsupportedType();
    const uint32_t dims = DimensionWords(d.ul_NbElems);
    const uint64_t count = d.ul_NbElems & 0x3FFFFFFFu;
    const uint64_t span = 4ull * dims + count * typeSize;
    // Two places must fit: values are written at the running position, while AI_ReinitInstance
    // later copies the same span from ul_Offset.
    if (uint64_t(d.ul_Offset) + span > size || uint64_t(at) + span > size)
        Corrupt(c.key, "a variable lies outside the value buffer");
    c.Need(span, "variable values past the end");
    uint64_t product = 1;
    for (uint32_t k = 0; k < dims; ++k)
    {
        const uint32_t w = c.U32();
        std::memcpy(buffer + at, &w, 4);
        at += 4;
        product *= w;
        // Checked after every factor, so the product stays below 2^30 before the next 32-bit
        // multiply and cannot overflow. With 12 elements, dimensions 3 and 4 pass (3, then 12),
        // while 5 and 4 stop at 20.
        if (product > count) Corrupt(c.key, "array dimensions exceed the element count");
    }
    for (uint64_t e = 0; e < count; ++e)
    {
        if (type == 0x32)
        {
            // Read as one number, since two separate words would end up with their halves swapped
            // when the file's byte order differs from the machine's.
            const uint64_t v = c.U64();
            std::memcpy(buffer + at, &v, 8);
            at += 8;
            continue;
        }
        // One word for a 4-byte type, three for a vector.
        for (uint32_t w = 0; w < typeSize / 4; ++w)
        {
            const uint32_t word = c.U32();
            std::memcpy(buffer + at, &word, 4);
            at += 4;
        }
    }
}

void ReadVarBuffer(Cursor& c, AI_tdst_Vars* vars)
{
    const uint32_t size = c.U32();
    c.Need(size, "the value buffer past the end");
    vars->ul_SizeBufferInit = size;
    vars->pc_BufferInit = size ? New<uint8_t>(size) : nullptr;
    // The write position runs on from variable to variable, so the values are packed in entry
    // order. With a size of 0 the buffer is null, and a variable that has any bytes fails the
    // range check before it is written.
    uint32_t at = 0;
    for (uint32_t i = 0; i < vars->ul_NbVars; ++i) ReadVarValues(c, vars->pst_VarsInfos[i], vars->pc_BufferInit, size, at);
}

void ReadVarTracks(Cursor& c, AI_tdst_Vars* vars)
{
    for (auto& track : vars->apst_InitTracks) Queue(c.U32(), &track, &AI_ul_CallbackLoadFunction, LOA_C_MustExist);
    // The event procedure list is optional: a file may end after the tracks, and the variables
    // then have no procedures.
    if (c.Left() == 0) return;
    const uint32_t events = c.U32();
    c.Need(uint64_t(events) * 4, "event procedures past the end");
    vars->ul_NbEventProcs = events;
    vars->ppst_EventProcs = events ? New<AI_tdst_Function*>(events) : nullptr;
    for (uint32_t e = 0; e < events; ++e)
        Queue(c.U32(), &vars->ppst_EventProcs[e], &AI_ul_CallbackLoadFunction, LOA_C_MustExist);
}

// ---------------------------------------------------------------- functions

void ReadNodes(Cursor& c, AI_tdst_Function* f)
{
    const uint32_t bytes = c.U32();
    c.Need(bytes, "nodes past the end");
    // With compiled functions present in speed mode the nodes are stepped over, not loaded. Such a
    // function has a null node array, which FreeFunction allows for.
    if (SpeedMode() && AI_GetCompiledFunctionCount() > 1)
    {
        c.Skip(bytes, "nodes past the end");
        return;
    }
    if (bytes % 8) Corrupt(c.key, "the node bytes are no whole number of nodes");
    const uint32_t count = bytes / 8;
    if (count == 0) return;
    f->pst_Nodes = New<AI_tdst_Node>(count);
    f->ppfn_Handlers = New<AI_tdpfn_Eval>(count);
    f->ul_NbNodes = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        LOA_tdst_AINode n;
        LOA_ReadAINode(&c.pc, &n, 0);
        f->pst_Nodes[i] = AI_tdst_Node{n.l_Value, n.w_Param, n.uc_A, n.uc_B};
    }
    // Code that walks the list up to its end node relies on finding one inside the array.
    if (f->pst_Nodes[count - 1].c_Type != AI_Cuc_CategEndList) Corrupt(c.key, "the node list has no end node");
    // A bit left over from the file would make FreeFunction treat raw parameters as string
    // handles.
    f->pst_Nodes[0].c_Flags &= uint8_t(~AI_Cuc_NodeFixedUp);  // set by the fix-up alone
}

void ReadFunction(Cursor& c, AI_tdst_Function* f)
{
    f->ul_SizeLocalStack = c.U32();
    ReadNodes(c, f);
    // Only files read outside speed mode carry a debug block. It is checked and passed over,
    // because the data block comes after it.
    if (!SpeedMode())
    {
        const uint32_t debug = c.U32();
        if (debug % 8) Corrupt(c.key, "the debug block is no whole number of records");
        c.Skip(debug, "the debug block past the end");
    }
    const uint32_t length = c.U32();
    c.Need(length, "the data block past the end");
    if (length == 0) return;
    f->pc_Data = New<uint8_t>(length);
    f->ul_DataSize = length;
    std::memcpy(f->pc_Data, c.pc, length);
    // Forces an end onto any text in the block, at the cost of its last byte: of 5 bytes, byte 4
    // becomes zero. The return above rules out a length of 0.
    f->pc_Data[length - 1] = 0;
    c.pc += length;
}

// ---------------------------------------------------------------- translation table

/// One line of the text: its bytes up to the line end (cut to the buffer),
/// and the text after the line end; false at the end of the text.
bool NextLine(const char*& p, char (&line)[128])
{
    if (!*p) return false;
    const char* eol = std::strchr(p, '\n');
    const size_t n = eol ? size_t(eol - p) : std::strlen(p);
    // Keeps at most 127 bytes, yet p moves past the full line, so an overlong line does not shift
    // the ones after it.
    const size_t kept = n < sizeof line - 1 ? n : sizeof line - 1;
    std::memcpy(line, p, kept);
    line[kept] = 0;
    p = eol ? eol + 1 : p + n;
    return true;
}

/// "Name=value" in base 10 or 16; false when the line does not match.
bool Field(const char*& p, const char* name, int base, int64_t* value)
{
    char line[128];
    // The line is used up even when the name then fails to match, so a caller cannot try another
    // name on it.
    if (!NextLine(p, line)) return false;
    const size_t n = std::strlen(name);
    if (std::strncmp(line, name, n) != 0) return false;
    char* end = nullptr;
    *value = std::strtoll(line + n, &end, base);
    // Without any digit strtoll leaves end at the start, so a bare "ID=" is refused. Characters
    // after the number are ignored, which lets "ID=12" followed by a carriage return give 12.
    return end != line + n;
}

const char* SkipSpace(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    return p;
}

/// The index a new entry takes: the first slot a list load emptied below
/// the level (the entries above it keep theirs), else the level; -1 when
/// the table is full.
int32_t FreeIndex()
{
    // With a level of 3 and slot 1 empty this gives 1; with all three taken it gives 3.
    for (int32_t i = 0; i < AI_i_DynAIFunctionTTLevel; ++i)
        if (!AI_gpast_DynAIFunctionTT[i]) return i;
    return AI_i_DynAIFunctionTTLevel < int32_t(AI_Cul_MaxDynAIFunctions) ? AI_i_DynAIFunctionTTLevel : -1;
}

/// Slots a new entry may still take.
uint32_t FreeSlots()
{
    uint32_t n = AI_Cul_MaxDynAIFunctions - uint32_t(AI_i_DynAIFunctionTTLevel);
    for (int32_t i = 0; i < AI_i_DynAIFunctionTTLevel; ++i) n += AI_gpast_DynAIFunctionTT[i] ? 0 : 1;
    return n;
}

/// Stores e under its ID: the existing entry, or a new one (FreeIndex).
const char* StoreEntry(const AI_tdst_DynAIFunction& e)
{
    AI_tdst_DynAIFunction* at = AI_FindDynAIFunction(e.l_Id);
    if (!at)
    {
        const int32_t free = FreeIndex();
        if (free < 0) return kTableFull;
        at = New<AI_tdst_DynAIFunction>();
        at->l_Index = free;
        AI_gpast_DynAIFunctionTT[free] = at;
        // Filling a gap below the level leaves the level alone; only an entry placed at the level
        // raises it.
        if (free == AI_i_DynAIFunctionTTLevel) ++AI_i_DynAIFunctionTTLevel;
    }
    // The body, its owner and the index belong to the table, not to the parsed entry. Overwriting
    // the owner would lose the reference that AI_FreeDynAIFunctionTT gives back.
    AI_tdst_Node* body = at->pst_Body;
    AI_tdst_Function* owner = at->pst_BodyOwner;
    const int32_t index = at->l_Index;
    *at = e;
    at->l_Index = index;
    at->pst_Body = body;
    at->pst_BodyOwner = owner;
    return nullptr;
}

/// Stores parsed entries once they all are read: the table takes all of
/// them or, when the new IDs do not fit, none.
const char* StoreAll(const std::vector<AI_tdst_DynAIFunction>& entries)
{
    std::vector<int32_t> added;
    // Counts the slots really needed: an ID already stored needs none, and one listed twice needs
    // one. The IDs 7, 7 and 9 with 9 in the table need a single slot.
    for (const AI_tdst_DynAIFunction& e : entries)
        if (!AI_FindDynAIFunction(e.l_Id) && std::find(added.begin(), added.end(), e.l_Id) == added.end())
            added.push_back(e.l_Id);
    if (added.size() > FreeSlots()) return kTableFull;
    // The result can be ignored, since the count above has shown that every new ID finds a slot.
    // For a repeated ID the last entry wins.
    for (const AI_tdst_DynAIFunction& e : entries) StoreEntry(e);
    return nullptr;
}

const char* ParseEntry(const char*& p, std::vector<AI_tdst_DynAIFunction>& out)
{
    AI_tdst_DynAIFunction e{};
    int64_t v[5];
    char skipped[128];
    // Each call uses up one line, and evaluation stops at the first failure, so the order of these
    // tests is the order of the lines. The line after the ID is read and dropped.
    if (!Field(p, "ID=", 10, &v[0]) || !NextLine(p, skipped) || !Field(p, "MODEL=", 16, &v[1]) ||
        !Field(p, "File=", 16, &v[2]) || !Field(p, "NBParam=", 10, &v[3]) || !Field(p, "ReturnType=", 10, &v[4]))
        return kTableCorrupt;
    // Tested on the 64-bit value before it is narrowed: 4294967298 would otherwise turn into 2 and
    // pass.
    if (v[3] < 0 || v[3] > int64_t(kMaxParams)) return kTableCorrupt;
    e.l_Id = int32_t(v[0]);
    e.ul_ModelKey = uint32_t(v[1]);
    e.ul_FileKey = uint32_t(v[2]);
    e.l_NbParams = int32_t(v[3]);
    e.l_ReturnType = int32_t(v[4]);
    for (int32_t i = 0; i < e.l_NbParams; ++i)
    {
        int64_t t;
        // Exactly NBParam lines of this kind must follow; one too few is an error.
        if (!Field(p, "ParamType=", 10, &t)) return kTableCorrupt;
        e.al_ParamTypes[i] = int32_t(t);
    }
    out.push_back(e);
    return nullptr;
}

void ReadBinaryTable(Cursor& c)
{
    const uint32_t count = c.U32();
    // When compiled functions are present the table stays as it was, and the rest of the record is
    // left unread.
    if (AI_GetCompiledFunctionCount() > 1) return;
    // Five words at least per entry: the count is checked against the bytes
    // before anything is read into the table.
    c.Need(uint64_t(count) * 20, "dynamic functions past the end");
    std::vector<AI_tdst_DynAIFunction> entries;
    // Comes after the size check, so the count is already bounded by the bytes in the file.
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        AI_tdst_DynAIFunction e{};
        e.l_Id = int32_t(c.U32());
        e.ul_ModelKey = c.U32();
        e.ul_FileKey = c.U32();
        const uint32_t params = c.U32();
        if (params > kMaxParams) Corrupt(c.key, "a dynamic function has more than 18 parameters");
        e.l_NbParams = int32_t(params);
        e.l_ReturnType = int32_t(c.U32());
        // These words lie beyond the 20 bytes checked per entry, so U32's own check guards them.
        // An entry with 3 parameters takes 32 bytes in all.
        for (uint32_t k = 0; k < params; ++k) e.al_ParamTypes[k] = int32_t(c.U32());
        entries.push_back(e);
    }
    if (const char* error = StoreAll(entries)) Fatal(error, c.key);
}
}  // namespace

// ---------------------------------------------------------------- callbacks

void* AI_ul_CallbackLoadInstance(uint32_t pos)
{
    Cursor c = Open(pos);
    c.Need(8, "an instance file holds two keys");
    const uint32_t model = c.U32(), vars = c.U32();
    auto* instance = New<AI_tdst_Instance>();
    Queue(model, &instance->pst_Model, &AI_ul_CallbackLoadModel, LOA_C_MustExist);
    Queue(vars, &instance->pst_VarDes, &AI_ul_CallbackLoadVars, LOA_C_MustExist | 16);
    // The model and variable pointers are filled in only when the queued references resolve; the
    // instance is not usable before that.
    return instance;
}

void* AI_ul_CallbackLoadModel(uint32_t pos)
{
    Cursor c = Open(pos);
    if (c.Left() % 8) Corrupt(c.key, "a model file is no whole number of entries");
    const uint32_t entries = uint32_t(c.Left() / 8);
    auto* model = New<AI_tdst_Model>();
    model->w_NbRefs = AI_GetCompiledFunctionCount() > 1 ? 0 : 1;
    // The extension is compared without regard to case, in the count too, so
    // that every function entry has its place in the array.
    for (uint32_t i = 0; i < entries; ++i)
        if (SameExtension(c.pc + i * 8 + 4, ".ofc")) ++model->ul_NbFunctions;
    // Allocated in full before anything is queued, because each reference keeps the address of its
    // slot.
    if (model->ul_NbFunctions) model->ppst_Functions = New<AI_tdst_Function*>(model->ul_NbFunctions);
    uint32_t next = 0;
    for (uint32_t i = 0; i < entries; ++i)
    {
        const uint32_t key = c.U32();
        const uint8_t* ext = c.pc;
        c.pc += 4;
        // An entry with a zero key was counted but takes no slot, so the gaps gather at the
        // array's end. Of three functions with the second key 0, slots 0 and 1 are used and slot 2
        // stays null, which AI_FreeModel tests for.
        if (key == 0) continue;
        if (SameExtension(ext, ".ova"))
            Queue(key, &model->pst_VarDes, &AI_ul_CallbackLoadVars, LOA_C_MustExist | 16);
        else if (SameExtension(ext, ".ofc"))
            Queue(key, &model->ppst_Functions[next++], &AI_ul_CallbackLoadFunction, LOA_C_MustExist);
        else if (SameExtension(ext, ".ttt"))
            LOA_AddPendingRef(key, nullptr, &AI_ul_CallbackLoadTT, LOA_C_DontRegister);
    }
    return model;
}

void* AI_ul_CallbackLoadVars(uint32_t pos)
{
    Cursor c = Open(pos);
    auto* vars = New<AI_tdst_Vars>();
    // The parts must be read in file order, and the entries also supply the count, types and
    // offsets that the later parts are checked against.
    ReadVarEntries(c, vars);
    ReadVarIds(c, vars);
    if (!SpeedMode()) SkipVarNotes(c);
    ReadVarBuffer(c, vars);
    ReadVarTracks(c, vars);
    return vars;
}

void* AI_ul_CallbackLoadFunction(uint32_t pos)
{
    Cursor c = Open(pos);
    auto* f = New<AI_tdst_Function>();
    f->ul_Key = c.key;
    // An empty file still yields a function, with only its key set before the binding.
    if (c.Left()) ReadFunction(c, f);
    AI_BindCompiledFunction(f);
    return f;
}

void* AI_ul_CallbackLoadTT(uint32_t pos)
{
    Cursor c = Open(pos);
    if (SpeedMode())
        ReadBinaryTable(c);
    else if (c.Left())
    {
        // The reader leaves a zero byte after the data: the text ends there.
        if (const char* error = AI_ParseDynAIFunctionTT(reinterpret_cast<const char*>(c.pc))) Fatal(error, c.key);
    }
    // There is no object to hand back: the entries went into the global table.
    return nullptr;
}

AI_tdst_Instance* AI_LoadInstance(uint32_t key)
{
    AI_tdst_Instance* instance = nullptr;
    Queue(key, &instance, &AI_ul_CallbackLoadInstance, LOA_C_MustExist | 16);
    // Nothing is loaded until this call. It has to finish before the two steps below, which work
    // on the model and variables that it links to the instance.
    LOA_Resolve();
    if (!instance) return nullptr;
    AI_PrepareInstance(instance);
    AI_ReinitInstance(instance, 0);
    return instance;
}

// ---------------------------------------------------------------- translation table

const char* AI_ParseDynAIFunctionTT(const char* text)
{
    int version = 0;
    std::sscanf(text, "Version #%d", &version);
    const char* p = std::strchr(text, '\n');
    if (!p) return kTableCorrupt;
    // Another version, or a first line that does not match, is not an error: the text is ignored
    // and the table stays unchanged. A text without any line end has already been refused.
    if (version != 1) return nullptr;
    p = SkipSpace(p + 1);
    std::vector<AI_tdst_DynAIFunction> entries;
    while (*p)
    {
        // Leaving here stores nothing, since entries reach the table only through StoreAll at the
        // end.
        if (const char* error = ParseEntry(p, entries)) return error;
        p = SkipSpace(p);
    }
    return StoreAll(entries);
}

// Slots may be empty below the level, so each is tested. StoreEntry keeps one entry per ID, which
// makes the first match the only one.
AI_tdst_DynAIFunction* AI_FindDynAIFunction(int32_t id)
{
    for (int32_t i = 0; i < AI_i_DynAIFunctionTTLevel; ++i)
        if (AI_gpast_DynAIFunctionTT[i] && AI_gpast_DynAIFunctionTT[i]->l_Id == id) return AI_gpast_DynAIFunctionTT[i];
    return nullptr;
}

void AI_FreeDynAIFunctionTT()
{
    for (int32_t i = 0; i < AI_i_DynAIFunctionTTLevel; ++i)
    {
        if (AI_gpast_DynAIFunctionTT[i]) ReleaseFunction(AI_gpast_DynAIFunctionTT[i]->pst_BodyOwner);
        MEM_Free(AI_gpast_DynAIFunctionTT[i]);
        AI_gpast_DynAIFunctionTT[i] = nullptr;
    }
    AI_i_DynAIFunctionTTLevel = 0;
    std::memset(AI_gapst_FunctionStack, 0, sizeof AI_gapst_FunctionStack);
    AI_gi_FunctionStackLevel = 0;
    AI_gul_LocalFrameSize = 0;
}

void AI_FreeUnheldDynAIFunctions()
{
    AI_tdst_DynAIFunction** table = AI_gpast_DynAIFunctionTT;
    std::unordered_map<const AI_tdst_Function*, int32_t> tableHolds;
    // Counts how many references on each body function come from the table itself, as several
    // entries may share one owner.
    for (int32_t i = 0; i < AI_i_DynAIFunctionTTLevel; ++i)
        if (table[i] && table[i]->pst_BodyOwner) ++tableHolds[table[i]->pst_BodyOwner];
    // Decided before any release: releasing frees a body's function once
    // its last entry lets it go.
    std::vector<int32_t> unheld;
    for (int32_t i = 0; i < AI_i_DynAIFunctionTTLevel; ++i)
    {
        const AI_tdst_DynAIFunction* e = table[i];
        const AI_tdst_Function* owner = e ? e->pst_BodyOwner : nullptr;
        // An entry stays only if its owner has references beyond the table's. With two entries on
        // one owner, 3 references keep both, while 2 drop both and the second release frees the
        // function. Entries without an owner go as well.
        if (e && !(owner && owner->w_NbRefs > tableHolds[owner])) unheld.push_back(i);
    }
    for (int32_t i : unheld)
    {
        ReleaseFunction(table[i]->pst_BodyOwner);
        MEM_Free(table[i]);
        // The slot is emptied, not closed up, so the remaining entries keep their index. Only
        // empty slots at the end lower the level afterwards.
        table[i] = nullptr;
    }
    while (AI_i_DynAIFunctionTTLevel > 0 && !table[AI_i_DynAIFunctionTTLevel - 1]) --AI_i_DynAIFunctionTTLevel;
}
