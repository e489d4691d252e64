#pragma once
// The registry of compiled scripts, and what compiled scripts use of the
// runtime. The game's AI scripts are compiled ahead of time into C++
// functions; each group of src/scripts/ exports constexpr tables of
// {content key, function} rows, and the explicit list of those tables
// (AI_gapst_CompiledTables, src/scripts/SCRregistry.cpp) becomes
// AI_gast_CompiledFunctions at start-up, closed by the end row
// {0xFFFFFFFF, a function that returns 0}. A function file whose key has a
// row runs that function instead of its nodes while compiled mode is on.
//
// A registered function runs as AI_gpst_CurrentInstance and
// AI_gpst_CurrentGameObject and returns AI_Cl_CompiledDone (1000) when done
// for the frame, or a run status. Identical bodies are one function named by
// several rows.

#include <cstdint>
#include <vector>

#include "ai/AIstruct.h"

struct MATH_tdst_Vector;

typedef int (*AI_tdpfn_Compiled)();

struct AI_tdst_CompiledFunction
{
    uint32_t ul_Key;
    AI_tdpfn_Compiled pfn_Function;
};
using CompiledEntry = AI_tdst_CompiledFunction;

/// One group's table, as the explicit list names it.
struct AI_tdst_CompiledTable
{
    const char* sz_Group;
    const CompiledEntry* pst_Rows;
    uint32_t ul_NbRows;
};

/// The program's tables, closed by a null entry.
extern const AI_tdst_CompiledTable* const AI_gapst_CompiledTables[];

/// The registry: every table's rows in list order, then the end row.
extern std::vector<AI_tdst_CompiledFunction> AI_gast_CompiledFunctions;
/// On from the start: a function record with a compiled function runs it.
extern int AI_gb_CompiledMode;

/// Builds the registry from the program's list. A key named twice is fatal.
void AI_BuildCompiledFunctions();
/// The same from another list closed by null (tests bring their own tables).
void AI_BuildCompiledFunctionsFrom(const AI_tdst_CompiledTable* const* tables);
/// Rows of the registry, the end row included.
uint32_t AI_GetCompiledFunctionCount();
/// At a function file's load: binds the record to the row of the key the
/// loader is resolving (LOA_GetResolvingKey), while compiled mode is on. A
/// record that has a compiled function keeps its first binding.
void AI_BindCompiledFunction(AI_tdst_Function* function);
/// The same for a given key.
void AI_BindCompiledFunctionToKey(AI_tdst_Function* function, uint32_t key);

// ---------------------------------------------------------------- script support

/// An object reference of a script: 1 and 2 are the main actors; other
/// values are object handles (null for null, a stale handle, or the global
/// instance).
OBJ_tdst_GameObject* AI2C_RefToObject(uint32_t ref);
/// The instance a reference names: the global instance for itself, the main
/// actors' for 1 and 2, else the object's own (null without one).
AI_tdst_Instance* AI2C_RefToInstance(uint32_t ref);
/// Vector equality of the language: x, y and z equal as floats (+0 equals
/// -0, a NaN equals nothing).
bool AI2C_VectorsEqual(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);

/// A compiled function's cache of resolved content keys. Refresh() answers
/// true on the first call and after every change of WOR_gul_LoadGeneration,
/// once: the function then resolves its keys again into its own slots.
struct AI2C_KeyCache
{
    uint32_t ul_Stamp = 0;
    bool b_Valid = false;
    bool Refresh();
};

/// A compiled procedure's switch to its target: both instance registers
/// become the target's instance and both object registers the target, until
/// the scope ends and the four registers are put back.
class AI2C_ScopedTarget
{
public:
    explicit AI2C_ScopedTarget(OBJ_tdst_GameObject* target);
    ~AI2C_ScopedTarget();
    AI2C_ScopedTarget(const AI2C_ScopedTarget&) = delete;
    AI2C_ScopedTarget& operator=(const AI2C_ScopedTarget&) = delete;

private:
    AI_tdst_Instance* m_CurrentInstance;
    AI_tdst_Instance* m_FuncInstance;
    OBJ_tdst_GameObject* m_CurrentGameObject;
    OBJ_tdst_GameObject* m_FuncGameObject;
};
