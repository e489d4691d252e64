#pragma once
// The dispatch table. Every element of the AI language (node categories,
// value types, keywords, library functions, fields) is a row of
// AI_gast_EvalTable, which holds five contiguous parts, each indexed by its
// own row number. The node fix-up replaces ids by rows through
// AI_gaw_IdToRow, so the node loop indexes a part without searching.
//
// Function rows come from one {id, handler} table per file of ai/functions/,
// joined by the explicit list in AIfunctions.cpp, and from the declarative
// stub table.

#include <cstdint>

#include "ai/AIstruct.h"

typedef void (*AI_tdpfn_Copy)(const void* source, void* destination);

/// One row: its id, the value size for a type row (0 elsewhere), and the
/// handler of its part (a copy routine for the types, a node handler else).
struct AI_tdst_EvalEntry
{
    uint16_t uw_Id;
    uint16_t uw_Extra;
    AI_tdpfn_Eval pfn_Eval;
    AI_tdpfn_Copy pfn_Copy;
};

enum AI_tden_EvalPart : int
{
    AI_Cl_PartCategories,
    AI_Cl_PartTypes,
    AI_Cl_PartKeywords,
    AI_Cl_PartFunctions,
    AI_Cl_PartFields,
    AI_Cl_NbParts,
};

constexpr uint32_t AI_Cul_NbCategoryRows = 22;
// Category rows the interpreter tests for.
constexpr uint8_t AI_Cuc_RowEndArgs = 16;    ///< 0x10
constexpr uint8_t AI_Cuc_RowBodyStart = 19;  ///< 0x1c
constexpr uint8_t AI_Cuc_RowBodyEnd = 20;    ///< 0x1d
constexpr uint8_t AI_Cuc_RowEndList = 21;    ///< 0x1f
constexpr uint32_t AI_Cul_NbTypeRows = 26;
constexpr uint32_t AI_Cul_NbKeywordRows = 75;
constexpr uint32_t AI_Cul_NbFieldRows = 27;
constexpr uint32_t AI_Cul_MaxFunctionRows = 1300;
constexpr uint32_t AI_Cul_MaxId = 0x4079;

extern AI_tdst_EvalEntry AI_gast_EvalTable[AI_Cul_NbCategoryRows + AI_Cul_NbTypeRows + AI_Cul_NbKeywordRows +
                                           AI_Cul_MaxFunctionRows + AI_Cul_NbFieldRows];
/// First row and row count of each part inside AI_gast_EvalTable.
extern AI_tdst_EvalEntry* AI_gapst_EvalParts[AI_Cl_NbParts];
extern uint32_t AI_gaul_EvalPartRows[AI_Cl_NbParts];
/// Row of every id 0..0x4079 within its part; 0 for an id no row carries.
extern uint16_t AI_gaw_IdToRow[AI_Cul_MaxId + 1];

/// Assembles the table (once) and rebuilds the id map, part by part. A
/// function id named twice among the function tables is fatal.
void AI_BuildIdToRow();
/// The engine's start-up step of the AI runtime: the id map, the registry
/// of compiled functions and a zeroed save buffer.
void AI_InitModule();
/// The engine's shutdown step of the AI runtime: every factory record
/// (stored ones forgotten), every delayed message and the dynamic-function
/// table.
void AI_CloseModule();

/// The row of an id in its part (AI_gaw_IdToRow), with the id range checked.
uint16_t AI_IdToRow(uint32_t id);

// The parts' own rows, defined beside their handlers.
extern const AI_tdst_EvalEntry AI_gast_CategoryRows[AI_Cul_NbCategoryRows];
extern const AI_tdst_EvalEntry AI_gast_TypeRows[AI_Cul_NbTypeRows];
extern const AI_tdst_EvalEntry AI_gast_KeywordRows[AI_Cul_NbKeywordRows];
extern const AI_tdst_EvalEntry AI_gast_FieldRows[AI_Cul_NbFieldRows];

/// What the table knows of one function row, for the id catalogue.
struct AI_tdst_FunctionInfo
{
    uint16_t uw_Id;
    const char* sz_Handler;
    const char* sz_File;   ///< file of ai/functions/
    int8_t c_Takes;        ///< stub rows: values taken; -1 elsewhere
    const char* sz_Pushes; ///< stub rows: the constant pushed ("-" none); null elsewhere
};
/// One entry per function row, in row order (valid after AI_BuildIdToRow).
const AI_tdst_FunctionInfo* AI_GetFunctionInfo(uint32_t* count);

// Handlers shared across parts.
AI_tdst_Node* AI_EvalNop(AI_tdst_Node* node);
[[noreturn]] void AI_FatalNode();
/// Runs one node through its category row (the node loop's step); a
/// category byte outside the 22 rows is fatal.
inline AI_tdst_Node* AI_EvalNode(AI_tdst_Node* node)
{
    if (node->c_Type >= AI_Cul_NbCategoryRows) [[unlikely]]
        AI_FatalNode();
    return AI_gast_EvalTable[node->c_Type].pfn_Eval(node);
}
