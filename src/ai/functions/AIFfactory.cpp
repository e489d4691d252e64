// The factory functions (see AIFfactory.h).

#include "ai/functions/AIFfactory.h"

#include "ai/AIfactory.h"
#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
// Gives AI scripts access to the factory data bound to the current AI instance,
// AI_gpst_FuncInstance, which the functions share instead of taking an object. FACTInitKey or
// FACTLoadKey has to bind data first, through the pointer slot that Binding returns. The getters
// and setters then fetch that data through Bound, which reports a fatal error when there is none.
// FACTHasFlags answers 0 in that case, and the backup and free calls do not look at the instance
// here.
AI_tdst_FactoryData* Bound()
{
    AI_tdst_FactoryData* data = AI_gpst_FuncInstance ? AI_gpst_FuncInstance->pst_FactoryData : nullptr;
    if (!data)
        ERR_ReportFatal(0, __FILE__, __LINE__, "pst_Instance->pst_FactoryData != 0L", "Factory Not initialize", nullptr,
                        1);
    return data;
}

// Returns the address of the instance's pointer, not the data, so that the factory call can change
// the binding itself. Unlike Bound it accepts a null pointer in the slot, since nothing need be
// bound yet; only the instance must exist. The id serves just the error report.
AI_tdst_FactoryData** Binding(uint16_t id)
{
    if (!AI_gpst_FuncInstance) AI_FunctionFatal(id, "the function object has no AI instance");
    return &AI_gpst_FuncInstance->pst_FactoryData;
}
}  // namespace

int32_t AI_EvalFunc_FACTInitKey_C(int32_t key)
{
    // The literal repeats this function's id in kFactoryRows, as 0x3e89 does for FACTLoadKey; keep
    // both in step with the table.
    return AI_Factory_InitKey(uint32_t(key), Binding(0x3e87));
}

int32_t AI_EvalFunc_FACTLoadKey_C(int32_t key)
{
    AI_tdst_FactoryData** binding = Binding(0x3e89);
    AI_Factory_LoadKey(uint32_t(key), binding);
    // Success is read from the slot after the load: 1 if data is bound there, 0 if it is null.
    return *binding ? 1 : 0;
}

int32_t AI_EvalFunc_FACTHasFlags_C(int32_t flags)
{
    const AI_tdst_FactoryData* data = AI_gpst_FuncInstance ? AI_gpst_FuncInstance->pst_FactoryData : nullptr;
    // One shared bit is enough: uc_Flag 0x01 against flags 0x03 gives 1. Only the low 8 bits of
    // flags count, so 0x100 gives 0.
    return data && (data->uc_Flag & uint8_t(flags)) ? 1 : 0;
}

void AI_EvalFunc_FACTSetPosition_C(const MATH_tdst_Vector* position)
{
    AI_Factory_SetPosition(Bound(), position);
}

void AI_EvalFunc_FACTSetSight_C(const MATH_tdst_Vector* sight)
{
    AI_Factory_SetSight(Bound(), sight);
}

void AI_EvalFunc_FACTSetInteger_C(int32_t value)
{
    AI_Factory_SetInteger(Bound(), value);
}

MATH_tdst_Vector AI_EvalFunc_FACTGetPosition_C()
{
    MATH_tdst_Vector v;
    AI_Factory_GetPosition(Bound(), &v);
    return v;
}

MATH_tdst_Vector AI_EvalFunc_FACTGetSight_C()
{
    MATH_tdst_Vector v;
    AI_Factory_GetSight(Bound(), &v);
    return v;
}

int32_t AI_EvalFunc_FACTGetInteger_C()
{
    return AI_Factory_GetInteger(Bound());
}

void AI_EvalFunc_FACTSetValue_C(int32_t offset, int32_t value)
{
    AI_Factory_SetValue(Bound(), offset, value);
}

int32_t AI_EvalFunc_FACTGetValue_C(int32_t offset)
{
    return AI_Factory_GetValue(Bound(), offset);
}

void AI_EvalFunc_FACTSetValueFloat_C(int32_t offset, float value)
{
    AI_Factory_SetValueFloat(Bound(), offset, value);
}

float AI_EvalFunc_FACTGetValueFloat_C(int32_t offset)
{
    return AI_Factory_GetValueFloat(Bound(), offset);
}

void AI_EvalFunc_FACTBackupAll_C()
{
    AI_Factory_BackupAll();
}

void AI_EvalFunc_FACTFreeAll_C()
{
    AI_Factory_FreeAll(true);
}

namespace
{
/// The script form of the binding pushes nothing.
void InitKey(int32_t key)
{
    // The returned value is dropped on purpose; C++ callers that need it use
    // AI_EvalFunc_FACTInitKey_C.
    AI_EvalFunc_FACTInitKey_C(key);
}

// Short name for the handler that the rows below share; the function is a template argument, so
// each one gets its own handler.
template <auto Fn>
constexpr AI_tdpfn_Eval Reset = AI_HandlerResetAfter<Fn>;

// FACTReset and FACTFreeAll are two ids for the same function. FACTBackupCurrent is the one row
// with AI_HandlerKeepRegisters, and it calls the factory function without a wrapper from above.
const AI_tdst_FunctionRow kFactoryRows[] = {
    AI_ROW(0x3e80, FACTSetPosition, Reset<AI_EvalFunc_FACTSetPosition_C>),
    AI_ROW(0x3e81, FACTSetSight, Reset<AI_EvalFunc_FACTSetSight_C>),
    AI_ROW(0x3e82, FACTSetInteger, Reset<AI_EvalFunc_FACTSetInteger_C>),
    AI_ROW(0x3e83, FACTGetPosition, Reset<AI_EvalFunc_FACTGetPosition_C>),
    AI_ROW(0x3e84, FACTGetSight, Reset<AI_EvalFunc_FACTGetSight_C>),
    AI_ROW(0x3e85, FACTGetInteger, Reset<AI_EvalFunc_FACTGetInteger_C>),
    AI_ROW(0x3e86, FACTHasFlags, Reset<AI_EvalFunc_FACTHasFlags_C>),
    AI_ROW(0x3e87, FACTInitKey, Reset<InitKey>),
    AI_ROW(0x3e88, FACTReset, Reset<AI_EvalFunc_FACTFreeAll_C>),
    AI_ROW(0x3e89, FACTLoadKey, Reset<AI_EvalFunc_FACTLoadKey_C>),
    AI_ROW(0x3e8a, FACTBackupAll, Reset<AI_EvalFunc_FACTBackupAll_C>),
    AI_ROW(0x3e8b, FACTSetValue, Reset<AI_EvalFunc_FACTSetValue_C>),
    AI_ROW(0x3e8c, FACTGetValue, Reset<AI_EvalFunc_FACTGetValue_C>),
    AI_ROW(0x3e8d, FACTSetValueFloat, Reset<AI_EvalFunc_FACTSetValueFloat_C>),
    AI_ROW(0x3e8e, FACTGetValueFloat, Reset<AI_EvalFunc_FACTGetValueFloat_C>),
    AI_ROW(0x3e8f, FACTFreeAll, Reset<AI_EvalFunc_FACTFreeAll_C>),
    AI_ROW(0x3e90, FACTBackupCurrent, AI_HandlerKeepRegisters<AI_Factory_BackupCurrent>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_FactoryFunctions{"AIFfactory.cpp", kFactoryRows, sizeof kFactoryRows / sizeof kFactoryRows[0]};
