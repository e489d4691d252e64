// The dispatch table, its id map and the engine's start-up step of the AI
// runtime.

#include "ai/AIeval.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIinterp.h"
#include "ai/AIfactory.h"
#include "ai/AIload.h"
#include "ai/AIsavebuffer.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIfunctions.h"
#include "sdk/ERRors/ERRlog.h"

// Joins the handler rows of the AI language into one table and builds the map that turns an id
// into a row number. Four of the parts are copied as they stand, while the function rows are
// gathered from two sources, sorted by id and checked, so the field rows behind them start at a
// place known only at run time. The map is read off the finished table and therefore comes second.
// AI_InitModule has to run before nodes are evaluated, as the handlers in the table are null until
// it is assembled.
AI_tdst_EvalEntry AI_gast_EvalTable[AI_Cul_NbCategoryRows + AI_Cul_NbTypeRows + AI_Cul_NbKeywordRows +
                                    AI_Cul_MaxFunctionRows + AI_Cul_NbFieldRows];
AI_tdst_EvalEntry* AI_gapst_EvalParts[AI_Cl_NbParts];
uint32_t AI_gaul_EvalPartRows[AI_Cl_NbParts];
uint16_t AI_gaw_IdToRow[AI_Cul_MaxId + 1];

namespace
{
constexpr AI_tdst_EvalEntry C(uint16_t id, AI_tdpfn_Eval handler)
{
    return AI_tdst_EvalEntry{id, 0, handler, nullptr};
}
}  // namespace

// The order of the rows counts, not that of the ids: the AI_Cuc_Row constants name rows 16, 19, 20
// and 21, which must stay the places of ids 0x10, 0x1c, 0x1d and 0x1f.
const AI_tdst_EvalEntry AI_gast_CategoryRows[AI_Cul_NbCategoryRows] = {
    C(0x01, AI_EvalCateg_Constant),        C(0x02, AI_EvalCateg_Keyword),
    C(0x03, AI_EvalCateg_Function),        C(0x04, AI_EvalCateg_Field),
    C(0x05, AI_EvalCateg_LocalVar),        C(0x06, AI_EvalCateg_LocalArray1D),
    C(0x07, AI_EvalCateg_LocalArray2D),    C(0x08, AI_EvalCateg_LocalArray3D),
    C(0x14, AI_EvalCateg_InstanceVar),     C(0x15, AI_EvalCateg_InstanceArray1D),
    C(0x16, AI_EvalCateg_InstanceArray2D), C(0x17, AI_EvalCateg_InstanceArray3D),
    C(0x18, AI_EvalCateg_TextConstant),    C(0x19, AI_EvalCateg_LocalArrayDecl),
    C(0x1a, AI_EvalCateg_EngineValue),     C(0x1b, AI_EvalCateg_CallDynFunction),
    C(0x10, AI_EvalCateg_NotCalled),       C(0x11, AI_EvalNop),
    C(0x12, AI_EvalNop),                   C(0x1c, AI_EvalCateg_NotCalled),
    C(0x1d, AI_EvalCateg_NotCalled),       C(0x1f, AI_EvalNop),
};

namespace
{
struct FunctionRow
{
    AI_tdst_EvalEntry entry;
    AI_tdst_FunctionInfo info;
    const AI_tdst_StubRow* stub;
};

std::vector<AI_tdst_FunctionInfo>& Infos()
{
    static std::vector<AI_tdst_FunctionInfo> infos;
    return infos;
}

const char* StubPushText(AI_tden_StubPush push)
{
    switch (push)
    {
    case AI_tden_StubPush::IntMinusOne: return "integer -1";
    case AI_tden_StubPush::IntZero: return "integer 0";
    case AI_tden_StubPush::FloatZero: return "float 0.0";
    case AI_tden_StubPush::NullVector: return "vector (0, 0, 0)";
    case AI_tden_StubPush::IntOne: return "integer 1";
    case AI_tden_StubPush::NullString: return "null string";
    default: return "-";
    }
}

std::vector<FunctionRow> CollectFunctionRows()
{
    std::vector<FunctionRow> rows;
    for (uint32_t t = 0; t < AI_gul_NbFunctionTables; ++t)
    {
        const AI_tdst_FunctionTable& table = *AI_gapst_FunctionTables[t];
        for (uint32_t r = 0; r < table.ul_NbRows; ++r)
        {
            const AI_tdst_FunctionRow& f = table.pst_Rows[r];
            rows.push_back({{f.uw_Id, 0, f.pfn_Eval, nullptr}, {f.uw_Id, f.sz_Handler, table.sz_File, -1, nullptr}, nullptr});
        }
    }
    for (uint32_t s = 0; s < AI_gul_NbStubRows; ++s)
    {
        const AI_tdst_StubRow* stub = &AI_gast_StubRows[s];
        // One stub row can name several ids. Each becomes a function row of its own with the same
        // handler, and the kept stub pointer is what tells them apart later.
        AI_ForEachId(stub->sz_Ids, [&](uint16_t id) {
            rows.push_back({{id, 0, AI_EvalStub, nullptr},
                            {id, stub->sz_Handler, "AIFstubs.cpp", int8_t(stub->uc_Takes), StubPushText(stub->e_Push)},
                            stub});
        });
    }
    return rows;
}

/// Function rows in id order; an id named twice is fatal.
void AssembleFunctions(AI_tdst_EvalEntry* part)
{
    std::vector<FunctionRow> rows = CollectFunctionRows();
    std::sort(rows.begin(), rows.end(), [](const FunctionRow& a, const FunctionRow& b) {
        return a.entry.uw_Id < b.entry.uw_Id;
    });
    // 1,300 rows is the room the table reserves for functions; more would push the field rows past
    // its end.
    ERR_X_ErrorAssert(!rows.empty() && rows.size() <= AI_Cul_MaxFunctionRows, "AI function table size", nullptr);
    Infos().clear();
    for (uint32_t r = 0; r < rows.size(); ++r)
    {
        const uint16_t id = rows[r].entry.uw_Id;
        // Sorting has put equal ids side by side, so a look at the row before finds every
        // duplicate: with 0x1000, 0x1005, 0x1005 the test fails at r = 2.
        if (id < 0x1000 || id > AI_Cul_MaxId || (r > 0 && rows[r - 1].entry.uw_Id == id))
        {
            char text[64];
            std::snprintf(text, sizeof text, "AI function 0x%04X is named twice or out of range", id);
            ERR_ReportFatal(0, __FILE__, __LINE__, "", text, nullptr, 1);
        }
        part[r] = rows[r].entry;
        // Row r means the same function in the part, in the stub lookup and in Infos(), so the
        // three are filled in step. Rows that are no stubs pass null.
        AI_SetStubOfRow(r, rows[r].stub);
        Infos().push_back(rows[r].info);
    }
    AI_gaul_EvalPartRows[AI_Cl_PartFunctions] = uint32_t(rows.size());
}

// Moves the caller's cursor on, so the parts lie end to end: categories start at 0, types at 22,
// keywords at 48 and functions at 123. Categories must come first, because AI_EvalNode indexes the
// whole table with a category row.
void CopyPart(AI_tden_EvalPart p, AI_tdst_EvalEntry*& at, const AI_tdst_EvalEntry* rows, uint32_t n)
{
    AI_gapst_EvalParts[p] = at;
    AI_gaul_EvalPartRows[p] = n;
    std::copy(rows, rows + n, at);
    at += n;
}

void AssembleTable()
{
    AI_tdst_EvalEntry* at = AI_gast_EvalTable;
    CopyPart(AI_Cl_PartCategories, at, AI_gast_CategoryRows, AI_Cul_NbCategoryRows);
    CopyPart(AI_Cl_PartTypes, at, AI_gast_TypeRows, AI_Cul_NbTypeRows);
    CopyPart(AI_Cl_PartKeywords, at, AI_gast_KeywordRows, AI_Cul_NbKeywordRows);
    AI_gapst_EvalParts[AI_Cl_PartFunctions] = at;
    AssembleFunctions(at);
    at += AI_gaul_EvalPartRows[AI_Cl_PartFunctions];
    CopyPart(AI_Cl_PartFields, at, AI_gast_FieldRows, AI_Cul_NbFieldRows);
}
}  // namespace

void AI_BuildIdToRow()
{
    AssembleTable();
    std::fill(std::begin(AI_gaw_IdToRow), std::end(AI_gaw_IdToRow), uint16_t(0));
    // Rows count from 0 within their part: field id 0x226 maps to 12, the thirteenth field row. If
    // two parts shared an id, the later part would win.
    for (int p = 0; p < AI_Cl_NbParts; ++p)
        for (uint32_t r = 0; r < AI_gaul_EvalPartRows[p]; ++r) AI_gaw_IdToRow[AI_gapst_EvalParts[p][r].uw_Id] = uint16_t(r);
}

// An answer of 0 is ambiguous: it stands for the first row of a part, an id without a row, or an
// id above the range.
uint16_t AI_IdToRow(uint32_t id)
{
    return id <= AI_Cul_MaxId ? AI_gaw_IdToRow[id] : 0;
}

// The pointer holds until the next AI_BuildIdToRow, which clears and refills the list.
const AI_tdst_FunctionInfo* AI_GetFunctionInfo(uint32_t* count)
{
    *count = uint32_t(Infos().size());
    return Infos().data();
}

void AI_FatalNode()
{
    ERR_ReportFatal(0, __FILE__, __LINE__, "", "Invalid AI Node. See an engineer", nullptr, 1);
}

void AI_InitModule()
{
    AI_BuildIdToRow();
    AI_BuildCompiledFunctions();
    AI_ClearSaveBuffer();
}

// Freeing the factory records walks the objects of every world to unbind them, so the worlds must
// still be valid here.
void AI_CloseModule()
{
    AI_Factory_FreeAll(true);
    AI_FreeDelayedMessages();
    AI_FreeDynAIFunctionTT();
    AI_ResetDynAINodeStacks();
}
