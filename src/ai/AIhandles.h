#pragma once
// 32-bit handles for the AI values of pointer types. A handle is a table
// index (low 20 bits) and a generation (high 12 bits). It is never 0 (null),
// 1 or 2 (the main actors) or 0xFFFFFFFF (not loaded). Forgetting a pointer
// bumps its entry's generation, so every handle made for it before reads null
// afterwards, and the entry is reused. Main thread only, like the rest of the
// AI runtime.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_tdst_Instance;
struct AI_tdst_Function;
struct AI_tdst_Model;
struct AI_tdst_Node;

enum class AI_tden_HandleKind : uint8_t
{
    Object,
    Instance,   ///< the global AI instance named as an object
    Function,
    Model,
    Network,
    String,
};

/// One row of the table: null pointer for a free row.
struct AI_tdst_HandleEntry
{
    const void* p_Pointer;
    uint16_t uw_Generation;  ///< 1..0xFFF
    AI_tden_HandleKind e_Kind;
};
/// The table's rows as the reads see them (kept current by the table, which
/// owns them): handles are read on every track and reference, so the read
/// is inline.
extern const AI_tdst_HandleEntry* AI_gpst_HandleEntries;
extern uint32_t AI_gul_HandleEntryCount;
constexpr uint32_t AI_Cul_HandleIndexBits = 20;

/// The handle of the pointer (made on first use); 0 for null. A pointer has
/// one handle whatever kind asks; asking with another kind is fatal.
uint32_t AI_Handle_Of(const void* pointer, AI_tden_HandleKind kind);
/// The pointer of a live handle of that kind; null for 0, 1, 2, 0xFFFFFFFF,
/// a stale handle or one of another kind.
inline void* AI_Handle_Get(uint32_t handle, AI_tden_HandleKind kind)
{
    const uint32_t index = handle & ((1u << AI_Cul_HandleIndexBits) - 1);
    if (index == 0 || index >= AI_gul_HandleEntryCount) return nullptr;
    const AI_tdst_HandleEntry& e = AI_gpst_HandleEntries[index];
    if (!e.p_Pointer || e.e_Kind != kind || (handle >> AI_Cul_HandleIndexBits) != e.uw_Generation) return nullptr;
    return const_cast<void*>(e.p_Pointer);
}
/// True for a handle that still names a live pointer of any kind.
bool AI_Handle_IsLive(uint32_t handle);
/// The pointer's live handle, or 0 when it has none; makes none.
uint32_t AI_Handle_Find(const void* pointer);
/// The pointer leaves the table: its handles read null from now on.
void AI_Handle_Forget(const void* pointer);
/// Every pointer of that kind inside [begin, end) leaves the table (the
/// strings of a block that is freed).
void AI_Handle_ForgetRange(const void* begin, const void* end, AI_tden_HandleKind kind);
/// Handles in use (tests check that the table does not grow without bound).
uint32_t AI_Handle_InUseCount();

inline uint32_t AI_ObjectToValue(const OBJ_tdst_GameObject* o)
{
    return AI_Handle_Of(o, AI_tden_HandleKind::Object);
}
inline OBJ_tdst_GameObject* AI_ValueToObject(uint32_t v)
{
    return static_cast<OBJ_tdst_GameObject*>(AI_Handle_Get(v, AI_tden_HandleKind::Object));
}
inline uint32_t AI_FunctionToValue(const AI_tdst_Function* f)
{
    return AI_Handle_Of(f, AI_tden_HandleKind::Function);
}
inline AI_tdst_Function* AI_ValueToFunction(uint32_t v)
{
    return static_cast<AI_tdst_Function*>(AI_Handle_Get(v, AI_tden_HandleKind::Function));
}
inline uint32_t AI_ModelToValue(const AI_tdst_Model* m)
{
    return AI_Handle_Of(m, AI_tden_HandleKind::Model);
}
inline AI_tdst_Model* AI_ValueToModel(uint32_t v)
{
    return static_cast<AI_tdst_Model*>(AI_Handle_Get(v, AI_tden_HandleKind::Model));
}
inline uint32_t AI_InstanceToValue(const AI_tdst_Instance* i)
{
    return AI_Handle_Of(i, AI_tden_HandleKind::Instance);
}
inline AI_tdst_Instance* AI_ValueToInstance(uint32_t v)
{
    return static_cast<AI_tdst_Instance*>(AI_Handle_Get(v, AI_tden_HandleKind::Instance));
}
inline uint32_t AI_StringToValue(const char* s)
{
    return AI_Handle_Of(s, AI_tden_HandleKind::String);
}
inline const char* AI_ValueToString(uint32_t v)
{
    return static_cast<const char*>(AI_Handle_Get(v, AI_tden_HandleKind::String));
}

/// The instance's five node cursors as 32-bit words for the time recorder:
/// 0 the track's start, 0xFFFFFFFF compiled, else 1 + the node's index in
/// the slot's track. Setting checks each word against the slot's track (a
/// word past it restarts the track); set the tracks first.
void AI_GetCursorWords(const AI_tdst_Instance* instance, uint32_t words[5]);
void AI_SetCursorWords(AI_tdst_Instance* instance, const uint32_t words[5]);
