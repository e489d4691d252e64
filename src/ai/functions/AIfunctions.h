#pragma once
// The function part of the dispatch table comes from two sources:
// - one {id, handler} table per file of ai/functions/, named in the
//   explicit list AI_gapst_FunctionTables;
// - the declarative stub table: functions without effect, which take their
//   arguments and push a constant.
// A file adds its table to the list in AIfunctions.cpp; nothing registers
// itself.

#include <cstddef>
#include <cstdint>

#include "ai/AIeval.h"

struct AI_tdst_FunctionRow
{
    uint16_t uw_Id;
    AI_tdpfn_Eval pfn_Eval;
    const char* sz_Handler;
};

struct AI_tdst_FunctionTable
{
    const char* sz_File;
    const AI_tdst_FunctionRow* pst_Rows;
    uint32_t ul_NbRows;
};

/// What a stub pushes after taking its values.
enum class AI_tden_StubPush : uint8_t
{
    None,
    IntMinusOne,
    IntOne,
    IntZero,
    FloatZero,
    NullVector,
    NullString,
};

/// One stub handler and the ids it serves ("0x1000-0x1002 0x1005 ...").
struct AI_tdst_StubRow
{
    const char* sz_Handler;
    uint8_t uc_Takes;
    AI_tden_StubPush e_Push;
    bool b_OnObject;  ///< resets the function registers, as functions on the function object do
    bool b_Typed;     ///< copies its value out (the others only move the stack counters)
    const char* sz_Ids;
};

extern const AI_tdst_FunctionTable* const AI_gapst_FunctionTables[];
extern const uint32_t AI_gul_NbFunctionTables;
extern const AI_tdst_StubRow AI_gast_StubRows[];
extern const uint32_t AI_gul_NbStubRows;

/// The handler every stub row runs; it finds its stub by the node's row.
AI_tdst_Node* AI_EvalStub(AI_tdst_Node* node);
/// The stub of a function row, null for other rows (set while the table is assembled).
void AI_SetStubOfRow(uint32_t row, const AI_tdst_StubRow* stub);

/// Refuses an argument of library function id: the fatal report
/// "AI function 0x%04X: <what> (function 0x%08X)", with the key of the
/// running function.
[[noreturn]] void AI_FunctionFatal(uint16_t id, const char* what);

/// Calls fn(id) for each id of a list like sz_Ids; a malformed list is fatal.
template <typename Fn>
void AI_ForEachId(const char* ids, Fn fn);
/// Parses the next range of an id list; false at the end.
bool AI_NextIdRange(const char** cursor, uint32_t* first, uint32_t* last);

template <typename Fn>
void AI_ForEachId(const char* ids, Fn fn)
{
    uint32_t first, last;
    while (AI_NextIdRange(&ids, &first, &last))
        for (uint32_t id = first; id <= last; ++id) fn(uint16_t(id));
}
