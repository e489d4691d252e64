// The explicit list of the function tables, and the handler the stub rows
// share.

#include "ai/functions/AIfunctions.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "ai/AIstack.h"
#include "sdk/ERRors/ERRlog.h"

// Gathers function tables defined elsewhere into one array with its count, and runs the functions
// that only take arguments and push a constant. The stub of each such row has to be recorded with
// AI_SetStubOfRow before the row is evaluated, because AI_EvalStub finds its stub by row number
// alone. AI_NextIdRange reads the id lists the stubs carry, and AI_FunctionFatal words the report
// for a refused argument.
extern const AI_tdst_FunctionTable AI_gst_ControlFunctions;
extern const AI_tdst_FunctionTable AI_gst_WorldFunctions;
extern const AI_tdst_FunctionTable AI_gst_ViewFunctions;
extern const AI_tdst_FunctionTable AI_gst_GridFunctions;
extern const AI_tdst_FunctionTable AI_gst_TimeFunctions;
extern const AI_tdst_FunctionTable AI_gst_MathFunctions;
extern const AI_tdst_FunctionTable AI_gst_InputFunctions;
extern const AI_tdst_FunctionTable AI_gst_MessageFunctions;
extern const AI_tdst_FunctionTable AI_gst_ColZoneFunctions;
extern const AI_tdst_FunctionTable AI_gst_ColOverlapFunctions;
extern const AI_tdst_FunctionTable AI_gst_RayCastFunctions;
extern const AI_tdst_FunctionTable AI_gst_ColReportFunctions;
extern const AI_tdst_FunctionTable AI_gst_LineEventFunctions;
extern const AI_tdst_FunctionTable AI_gst_ObjFlagsFunctions;
extern const AI_tdst_FunctionTable AI_gst_ObjPositionFunctions;
extern const AI_tdst_FunctionTable AI_gst_ObjHierarchyFunctions;
extern const AI_tdst_FunctionTable AI_gst_ObjOrientFunctions;
extern const AI_tdst_FunctionTable AI_gst_ObjCreateFunctions;
extern const AI_tdst_FunctionTable AI_gst_ArrayFunctions;
extern const AI_tdst_FunctionTable AI_gst_LinkSetFunctions;
extern const AI_tdst_FunctionTable AI_gst_SaveFunctions;
extern const AI_tdst_FunctionTable AI_gst_FactoryFunctions;
extern const AI_tdst_FunctionTable AI_gst_ActionFunctions;
extern const AI_tdst_FunctionTable AI_gst_AnimFunctions;
extern const AI_tdst_FunctionTable AI_gst_RecorderFunctions;
extern const AI_tdst_FunctionTable AI_gst_EventFunctions;
extern const AI_tdst_FunctionTable AI_gst_TextFunctions;
extern const AI_tdst_FunctionTable AI_gst_FrontEndFunctions;
extern const AI_tdst_FunctionTable AI_gst_SfxFunctions;
extern const AI_tdst_FunctionTable AI_gst_ParticleFunctions;
extern const AI_tdst_FunctionTable AI_gst_ModTableFunctions;
extern const AI_tdst_FunctionTable AI_gst_LightFunctions;
extern const AI_tdst_FunctionTable AI_gst_MaterialFunctions;
extern const AI_tdst_FunctionTable AI_gst_ObjPhysicsFunctions;
extern const AI_tdst_FunctionTable AI_gst_DynRecordFunctions;
extern const AI_tdst_FunctionTable AI_gst_DynForcesFunctions;
extern const AI_tdst_FunctionTable AI_gst_DynRotationFunctions;
extern const AI_tdst_FunctionTable AI_gst_ZoneFunctions;
extern const AI_tdst_FunctionTable AI_gst_ModifierFunctions;
extern const AI_tdst_FunctionTable AI_gst_RopeFunctions;
extern const AI_tdst_FunctionTable AI_gst_ObjVisualFunctions;
extern const AI_tdst_FunctionTable AI_gst_SoundFunctions;
extern const AI_tdst_FunctionTable AI_gst_MenuFunctions;
extern const AI_tdst_FunctionTable AI_gst_TextDisplayFunctions;

// A new table needs both an extern declaration above and its address here; the declaration alone
// leaves its functions out of the list.
const AI_tdst_FunctionTable* const AI_gapst_FunctionTables[] = {
    &AI_gst_ControlFunctions,
    &AI_gst_WorldFunctions,
    &AI_gst_ViewFunctions,
    &AI_gst_GridFunctions,
    &AI_gst_TimeFunctions,
    &AI_gst_MathFunctions,
    &AI_gst_InputFunctions,
    &AI_gst_MessageFunctions,
    &AI_gst_ColZoneFunctions,
    &AI_gst_ColOverlapFunctions,
    &AI_gst_RayCastFunctions,
    &AI_gst_ColReportFunctions,
    &AI_gst_LineEventFunctions,
    &AI_gst_ObjFlagsFunctions,
    &AI_gst_ObjPositionFunctions,
    &AI_gst_ObjHierarchyFunctions,
    &AI_gst_ObjOrientFunctions,
    &AI_gst_ObjCreateFunctions,
    &AI_gst_ArrayFunctions,
    &AI_gst_LinkSetFunctions,
    &AI_gst_SaveFunctions,
    &AI_gst_FactoryFunctions,
    &AI_gst_ActionFunctions,
    &AI_gst_AnimFunctions,
    &AI_gst_RecorderFunctions,
    &AI_gst_EventFunctions,
    &AI_gst_TextFunctions,
    &AI_gst_FrontEndFunctions,
    &AI_gst_SfxFunctions,
    &AI_gst_ParticleFunctions,
    &AI_gst_ModTableFunctions,
    &AI_gst_LightFunctions,
    &AI_gst_MaterialFunctions,
    &AI_gst_ObjPhysicsFunctions,
    &AI_gst_DynRecordFunctions,
    &AI_gst_DynForcesFunctions,
    &AI_gst_DynRotationFunctions,
    &AI_gst_ZoneFunctions,
    &AI_gst_ModifierFunctions,
    &AI_gst_RopeFunctions,
    &AI_gst_ObjVisualFunctions,
    &AI_gst_SoundFunctions,
    &AI_gst_MenuFunctions,
    &AI_gst_TextDisplayFunctions,
};
// Derived from the array, so it follows when an entry is added or removed.
const uint32_t AI_gul_NbFunctionTables = sizeof AI_gapst_FunctionTables / sizeof AI_gapst_FunctionTables[0];

namespace
{
// Indexed by dispatch row. Static storage starts zeroed, so a row that was given no stub reads as
// null.
const AI_tdst_StubRow* s_StubOfRow[AI_Cul_MaxFunctionRows];

void PushConstant(AI_tden_StubPush push)
{
    static const float kNullVector[3] = {0.0f, 0.0f, 0.0f};
    switch (push)
    {
    case AI_tden_StubPush::IntMinusOne: AI_PushInt(-1); break;
    case AI_tden_StubPush::IntOne: AI_PushInt(1); break;
    case AI_tden_StubPush::IntZero: AI_PushInt(0); break;
    case AI_tden_StubPush::FloatZero: AI_PushFloat(0.0f); break;
    case AI_tden_StubPush::NullVector: AI_PushVector(kNullVector); break;
    case AI_tden_StubPush::NullString:
    {
        // A null string goes on the stack as a zero word tagged with the string row type, not as a
        // pointer to empty text.
        const uint32_t none = 0;
        AI_PushValue(&none, AI_Cw_RowString);
        break;
    }
    case AI_tden_StubPush::None: break;
    }
}
}  // namespace

// The row must be below AI_Cul_MaxFunctionRows. Only the pointer is kept, so the stub has to
// outlive the table.
void AI_SetStubOfRow(uint32_t row, const AI_tdst_StubRow* stub)
{
    s_StubOfRow[row] = stub;
}

AI_tdst_Node* AI_EvalStub(AI_tdst_Node* node)
{
    // The cast keeps rows above 32767 usable: a parameter holding -32768 indexes row 32768 instead
    // of reading before the array.
    const AI_tdst_StubRow* stub = s_StubOfRow[uint16_t(node->w_Param)];
    if (stub->b_OnObject) AI_ResetFuncRegisters();
    // A typed stub takes exactly one value and ignores uc_Takes; the copy in v is then discarded.
    if (stub->b_Typed)
    {
        alignas(8) uint8_t v[AI_Cul_TakeBufferSize];
        AI_TakeValue(v);
    }
    else
        AI_DropValues(stub->uc_Takes);
    // The push comes after the arguments are gone, so the constant takes their place on the stack.
    PushConstant(stub->e_Push);
    return node + 1;
}

// Text beyond 159 characters is cut by snprintf. With no function running the key is printed as 0.
void AI_FunctionFatal(uint16_t id, const char* what)
{
    char text[160];
    std::snprintf(text, sizeof text, "AI function 0x%04X: %s (function 0x%08X)", id, what,
                  AI_gpst_CurrentFunction ? AI_gpst_CurrentFunction->ul_Key : 0u);
    ERR_ReportFatal(0, __FILE__, __LINE__, "", text, nullptr, 1);
}

// For "0x1000-0x1002 0x1005" the first call gives 0x1000 to 0x1002, the second 0x1005 for both
// ends, and the third returns false. Numbers are read as hexadecimal with or without the 0x
// prefix.
bool AI_NextIdRange(const char** cursor, uint32_t* first, uint32_t* last)
{
    const char* p = *cursor;
    while (*p == ' ' || *p == ',' || *p == '\n') ++p;
    if (!*p) return false;
    char* end;
    *first = *last = uint32_t(std::strtoul(p, &end, 16));
    if (end != p && *end == '-') *last = uint32_t(std::strtoul(end + 1, &end, 16));
    // No digits at the cursor, a backwards range such as 5-3, or an id above the maximum is
    // refused. The first test also matters for AI_ForEachId, whose loop would not end if the
    // cursor stood still.
    ERR_X_ErrorAssert(end != p && *first <= *last && *last <= AI_Cul_MaxId, "AI function id list is malformed", p);
    *cursor = end;
    return true;
}
