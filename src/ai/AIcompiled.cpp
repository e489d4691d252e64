// The registry of compiled scripts and the support routines compiled scripts
// call.

#include "ai/AIcompiled.h"

#include <cstdio>
#include <unordered_map>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHvector.h"

// AddRow fills this list and the key map together. The list keeps the row order, while binding
// looks only in the map.
std::vector<AI_tdst_CompiledFunction> AI_gast_CompiledFunctions;
int AI_gb_CompiledMode = 1;

namespace
{
int ReturnZero()
{
    return 0;
}

/// Key to its first row; built with the registry.
std::unordered_map<uint32_t, AI_tdpfn_Compiled>& RowOfKey()
{
    // A static inside the function is made on first use, so the map is ready whatever the order of
    // start-up initialisation.
    static std::unordered_map<uint32_t, AI_tdpfn_Compiled> rows;
    return rows;
}

void AddRow(const CompiledEntry& row)
{
    // emplace inserts nothing when the key is present, and its false answer reveals the duplicate.
    // The key 0xFFFFFFFF is refused as well, since it marks the end row.
    if (!RowOfKey().emplace(row.ul_Key, row.pfn_Function).second || row.ul_Key == 0xFFFFFFFFu)
    {
        char text[64];
        std::snprintf(text, sizeof text, "AI compiled function key %08X is named twice", row.ul_Key);
        ERR_ReportFatal(0, __FILE__, __LINE__, "", text, nullptr, 1);
    }
    AI_gast_CompiledFunctions.push_back(row);
}
}  // namespace

void AI_BuildCompiledFunctionsFrom(const AI_tdst_CompiledTable* const* tables)
{
    // Both are emptied so that a rebuild does not report its own earlier rows as duplicates.
    // Records already bound keep their function pointers.
    AI_gast_CompiledFunctions.clear();
    RowOfKey().clear();
    for (; *tables; ++tables)
        for (uint32_t r = 0; r < (*tables)->ul_NbRows; ++r) AddRow((*tables)->pst_Rows[r]);
    // The end row bypasses AddRow, which would refuse its key, and stays out of the map, so no
    // record can be bound to it.
    AI_gast_CompiledFunctions.push_back({0xFFFFFFFFu, ReturnZero});
}

void AI_BuildCompiledFunctions()
{
    AI_BuildCompiledFunctionsFrom(AI_gapst_CompiledTables);
}

uint32_t AI_GetCompiledFunctionCount()
{
    return uint32_t(AI_gast_CompiledFunctions.size());
}

void AI_BindCompiledFunction(AI_tdst_Function* function)
{
    AI_BindCompiledFunctionToKey(function, LOA_GetResolvingKey());
}

void AI_BindCompiledFunctionToKey(AI_tdst_Function* function, uint32_t key)
{
    if (!AI_gb_CompiledMode || !function || function->pfn_CompiledFunction) return;
    auto it = RowOfKey().find(key);
    // A key without a row is no error: the record keeps a null function.
    if (it != RowOfKey().end()) function->pfn_CompiledFunction = it->second;
}

OBJ_tdst_GameObject* AI2C_RefToObject(uint32_t ref)
{
    return AI_WordToObject(ref);
}

AI_tdst_Instance* AI2C_RefToInstance(uint32_t ref)
{
    // The global instance is tested first because AI_WordToObject answers null for it. The null
    // test on global keeps a reference that converts to null from matching a missing global
    // instance.
    AI_tdst_Instance* global = AI_GlobalInstance();
    if (global && AI_ValueToInstance(ref) == global) return global;
    return AI_InstanceOfObject(AI_WordToObject(ref));
}

bool AI2C_VectorsEqual(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    return a->x - b->x == 0.0f && a->y - b->y == 0.0f && a->z - b->z == 0.0f;
}

bool AI2C_KeyCache::Refresh()
{
    // b_Valid is needed because a fresh stamp of 0 could equal a generation of 0. After a true
    // answer the caller must refill all its slots, since the next call answers false.
    if (b_Valid && ul_Stamp == WOR_gul_LoadGeneration) return false;
    ul_Stamp = WOR_gul_LoadGeneration;
    b_Valid = true;
    return true;
}

AI2C_ScopedTarget::AI2C_ScopedTarget(OBJ_tdst_GameObject* target)
    : m_CurrentInstance(AI_gpst_CurrentInstance),
      m_FuncInstance(AI_gpst_FuncInstance),
      m_CurrentGameObject(AI_gpst_CurrentGameObject),
      m_FuncGameObject(AI_gpst_FuncGameObject)
{
    // The initialisers have saved the four registers by now. A target without an instance leaves
    // both instance registers null.
    AI_gpst_CurrentInstance = AI_gpst_FuncInstance = AI_InstanceOfObject(target);
    AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject = target;
}

// Saved values are put back, not cleared, so scopes can nest: the end of an inner one brings back
// the outer target, on an early return too.
AI2C_ScopedTarget::~AI2C_ScopedTarget()
{
    AI_gpst_CurrentInstance = m_CurrentInstance;
    AI_gpst_FuncInstance = m_FuncInstance;
    AI_gpst_CurrentGameObject = m_CurrentGameObject;
    AI_gpst_FuncGameObject = m_FuncGameObject;
}
