// AI input functions: the action mask, the sticks, and the three enable
// words (0 the action enable mask, 1 the pad option, 2 a second option).
// Pad 0 is the only pad.

#include <cstdio>

#include "ai/functions/AIFinput.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/INOut/INOjoystick.h"

namespace
{
// Lets scripts query actions and sticks and switch the input module's enable words. The plain
// functions convert arguments and results around INO calls, and kInputRows binds them to function
// numbers, with small wrappers where a result must be returned by value. The words live in the
// input module, so a change made by one script is seen by later calls from others.
// SetDisabledActions works with inverted masks, while the option setters store the value as given.
constexpr uint32_t kActionBits = 31;

void Stick(int32_t pad, uint32_t stick, MATH_tdst_Vector* out)
{
    INO_tdst_Vector v;
    INO_GetStick(uint32_t(pad), &v, stick);
    *out = MATH_tdst_Vector{v.x, v.y, v.z};
}
}  // namespace

int32_t AI_EvalFunc_INOIsPadValid_C(int32_t pad)
{
    return INO_IsPadValid(uint32_t(pad)) ? 1 : 0;
}

int32_t AI_EvalFunc_INOIsActionDown_C(int32_t pad, int32_t action)
{
    // The mask keeps the action within 0 to 31, so 33 reads as action 1. Held answers 255 where
    // the two edge queries answer 1, so scripts should test for nonzero rather than compare with
    // 1.
    return INO_IsActionDown(uint32_t(pad), uint32_t(action) & kActionBits) ? 255 : 0;
}

int32_t AI_EvalFunc_INOIsActionJustPressed_C(int32_t pad, int32_t action)
{
    return INO_IsActionJustPressed(uint32_t(pad), uint32_t(action) & kActionBits) ? 1 : 0;
}

int32_t AI_EvalFunc_INOIsActionJustReleased_C(int32_t pad, int32_t action)
{
    return INO_IsActionJustReleased(uint32_t(pad), uint32_t(action) & kActionBits) ? 1 : 0;
}

void AI_EvalFunc_INOGetStick0_C(int32_t pad, MATH_tdst_Vector* out)
{
    Stick(pad, 0, out);
}

void AI_EvalFunc_INOGetStick1_C(int32_t pad, MATH_tdst_Vector* out)
{
    Stick(pad, 1, out);
}

void AI_EvalFunc_INOFlush_C(int32_t)
{
    // The reset covers the devices as a whole, so the pad argument has no effect.
    INO_ResetDevices();
}

void AI_EvalFunc_INOSetPadOption_C(int32_t value)
{
    // Stored as given. SetDisabledActions with index 1 writes the same word inverted, so the two
    // must not be mixed up.
    INO_SetPadOption(uint32_t(value));
}

int32_t AI_EvalFunc_INOGetPadOption_C()
{
    return int32_t(INO_GetPadOption());
}

void AI_EvalFunc_INOSetPadMessageFlag_C(int32_t flag)
{
    INO_SetPadMessageFlag(uint32_t(flag));
}

namespace
{
MATH_tdst_Vector GetStick0(int32_t pad)
{
    MATH_tdst_Vector v;
    AI_EvalFunc_INOGetStick0_C(pad, &v);
    return v;
}

MATH_tdst_Vector GetStick1(int32_t pad)
{
    MATH_tdst_Vector v;
    AI_EvalFunc_INOGetStick1_C(pad, &v);
    return v;
}

/// Ends in the fatal report naming the function and the running script.
[[noreturn]] void FatalWordIndex(uint16_t id, int32_t index)
{
    char text[128];
    // The text is cut to fit the buffer and always terminated. The key reads 00000000 when no
    // function is running.
    std::snprintf(text, sizeof text, "AI function 0x%04X: enable word %d is not 0 to 2 (function %08X)", id, index,
                  AI_gpst_CurrentFunction ? AI_gpst_CurrentFunction->ul_Key : 0u);
    ERR_ReportFatal(0, __FILE__, __LINE__, "index >= 0 && index <= 2", text, nullptr, 1);
}

/// Enable word := NOT mask; answers the mask the word disabled before.
int32_t SetDisabledActions(int32_t index, int32_t mask)
{
    uint32_t previous = 0;
    // Scripts pass the actions to disable, while the words hold the enabled ones, hence the
    // inversion. A mask of 5 stores 0xFFFFFFFA, which turns off bits 0 and 2 and enables the rest.
    switch (index)
    {
    case 0:
        previous = INO_gul_EnableMask;
        INO_gul_EnableMask = ~uint32_t(mask);
        break;
    case 1:
        previous = INO_GetPadOption();
        INO_SetPadOption(~uint32_t(mask));
        break;
    case 2:
        previous = INO_GetPadOption2();
        INO_SetPadOption2(~uint32_t(mask));
        break;
    // This does not return, so the code after the switch runs only for a valid index with the old
    // word already read.
    default: FatalWordIndex(0x1b61, index);
    }
    // Inverted back into a disable mask, so passing the answer in again restores the former word:
    // an old word of 0xFFFFFFFF answers 0, and 0 sets it back.
    return int32_t(~previous);
}

int32_t ReturnZero()
{
    return 0;
}

void SetPadOption2(int32_t value)
{
    // Takes an enable word as it is, unlike SetDisabledActions with index 2, which inverts its
    // mask for the same word.
    INO_SetPadOption2(uint32_t(value));
}

/// Takes n values unread; pushes 0 when push is set.
template <int n, bool push>
AI_tdst_Node* TakeUnread(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    // The arguments must leave the stack even though they are unused, or the values below them
    // would be misread by the code that follows.
    AI_DropValues(n);
    // The push must match what the script expects: a missing or extra value would shift the stack.
    if constexpr (push) AI_PushInt(0);
    return node + 1;
}

// TakeUnread stands in extra parentheses because the comma between its template arguments would
// otherwise split the macro argument.
const AI_tdst_FunctionRow kInputRows[] = {
    AI_ROW(0x1b58, INOIsPadValid, AI_Handler<AI_EvalFunc_INOIsPadValid_C>),
    AI_ROW(0x1b59, INOIsPadValid, AI_Handler<AI_EvalFunc_INOIsPadValid_C>),
    AI_ROW(0x1b5a, INOReturnZeroOf1, (TakeUnread<1, true>)),
    AI_ROW(0x1b5b, INOReturnZeroOf1, (TakeUnread<1, true>)),
    AI_ROW(0x1b5c, INOIsActionDown, AI_Handler<AI_EvalFunc_INOIsActionDown_C>),
    AI_ROW(0x1b5d, INOGetStick0, AI_Handler<GetStick0>),
    AI_ROW(0x1b5e, INOIsActionJustPressed, AI_Handler<AI_EvalFunc_INOIsActionJustPressed_C>),
    AI_ROW(0x1b5f, INOIsActionJustReleased, AI_Handler<AI_EvalFunc_INOIsActionJustReleased_C>),
    AI_ROW(0x1b60, INOGetStick1, AI_Handler<GetStick1>),
    AI_ROW(0x1b61, INOSetDisabledActions, AI_Handler<SetDisabledActions>),
    AI_ROW(0x1b62, INONoOp2, (TakeUnread<2, false>)),
    AI_ROW(0x1b63, INONoOp3, (TakeUnread<3, false>)),
    AI_ROW(0x1b64, INOFlush, AI_Handler<AI_EvalFunc_INOFlush_C>),
    AI_ROW(0x1b67, INOSetPadOption, AI_Handler<AI_EvalFunc_INOSetPadOption_C>),
    AI_ROW(0x1b68, INOGetPadOption, AI_Handler<AI_EvalFunc_INOGetPadOption_C>),
    AI_ROW(0x1b69, INOReturnZero, AI_Handler<ReturnZero>),
    AI_ROW(0x1b6a, INOSetPadOption2, AI_Handler<SetPadOption2>),
    AI_ROW(0x1b6b, INOSetPadMessageFlag, AI_Handler<AI_EvalFunc_INOSetPadMessageFlag_C>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_InputFunctions{"AIFinput.cpp", kInputRows, sizeof kInputRows / sizeof kInputRows[0]};
