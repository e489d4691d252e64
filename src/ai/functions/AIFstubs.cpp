// Functions without effect: debug functions and the shared stub handlers of
// the library. A stub takes its values (moving only the stack counters,
// except the typed one, which copies its value out) and pushes a constant
// where the function has a result.

#include "ai/functions/AIfunctions.h"

using enum AI_tden_StubPush;

// Each row describes one stub as data: the handler's name, how many values it takes, the constant
// it pushes, whether it is an object function, whether it copies its value out, and the function
// numbers it serves. The take count must match what a script passes, or the values left behind
// would be read by the next function. Numbers are separated by spaces and may be a range such as
// 0x3f4c-0x3f50. No number stands in two rows, so keep it so when adding one. Some rows differ
// only in name, like AI_EvalObjDiscard1 and AI_EvalObjDiscard1B, and adjacent literals join into
// one string, so the blank before a line break must stay.
const AI_tdst_StubRow AI_gast_StubRows[] = {
    // Debug functions.
    {"AI_EvalDiscard1", 1, None, false, false,
     "0x1000-0x1002 0x1005 0x1006 0x100d 0x1017 0x1018 0x1b65 0x1b66 0x1f4d 0x2ee0 0x2ee2 0x2eea 0x2ef1 0x2ef7 "
     "0x30e7 0x3f4b 0x3f62 0x3fa2 0x3fa5 0x3faa 0x3fb6"},
    {"AI_EvalFunc_IgnoreString", 1, None, false, false, "0x1003 0x1007 0x1019 0x3f6c 0x3f6f 0x3f71"},
    {"AI_EvalObjDiscard3", 3, None, true, false, "0x1008"},
    {"AI_EvalObjNop", 0, None, true, false, "0x1009"},
    {"AI_EvalObjPushNullVector", 0, NullVector, true, false, "0x100a"},
    {"AI_EvalDiscardString2", 2, None, false, false, "0x100c 0x1012 0x1014 0x1015"},
    {"AI_EvalObjDiscard4", 4, None, true, false, "0x100e"},
    {"AI_EvalDiscard3", 3, None, false, false, "0x1010 0x1011"},
    {"AI_EvalDiscard1Typed", 1, None, false, true, "0x1013"},
    {"AI_EvalDiscardString3", 3, None, false, false, "0x1016"},
    {"AI_EvalDiscard4B", 4, None, false, false, "0x101a"},
    // Shared stubs of the library.
    {"AI_EvalPushFloatZero", 0, FloatZero, false, false, "0x2eed"},
    {"AI_EvalDiscard1PushMinusOne", 1, IntMinusOne, false, false,
     "0x2eee 0x2eef 0x2ef4 0x2efb 0x2efc 0x2eff 0x2f08 0x2f0f 0x2f11 0x2f14 0x2f15 0x2f2b 0x2f2d 0x2f2f"},
    {"AI_EvalDiscard1PushFloatZero", 1, FloatZero, false, false, "0x2ef0 0x2ef5 0x2f10 0x2f13"},
    {"AI_EvalObjDiscard1", 1, None, true, false, "0x2107 0x2ee8 0x2ee9 0x2f04 0x2f05"},
    {"AI_EvalObjDiscard1B", 1, None, true, false, "0x2f1a 0x2f1b 0x2f1c"},
    {"AI_EvalObjDiscard1PushMinusOne", 1, IntMinusOne, true, false, "0x2f16 0x2f1f"},
    {"AI_EvalDiscard2", 2, None, false, false,
     "0x100f 0x1b6f 0x2ee6 0x2ee7 0x2ef8 0x2ef9 0x2f09 0x2f1e 0x2f20 0x2f21 0x2f23 0x2f24 0x2f27 0x2f28 0x2f29 "
     "0x2f2a 0x30e9 0x3f54 0x3f72 0x3fb4"},
    {"AI_EvalDiscard2PushMinusOne", 2, IntMinusOne, false, false, "0x2efd 0x2efe 0x2f0d 0x2f0e 0x2f12 0x2f22 0x2f2e"},
    {"AI_EvalDiscard2PushFloatZero", 2, FloatZero, false, false, "0x2f2c"},
    {"AI_EvalObjDiscard2", 2, None, true, false, "0x2f1d 0x2f30"},
    {"AI_EvalObjDiscard2PushMinusOne", 2, IntMinusOne, true, false, "0x2ef2 0x2f06"},
    {"AI_EvalObjDiscard2PushMinusOneB", 2, IntMinusOne, true, false, "0x2ef6 0x2f07"},
    {"AI_EvalDiscard4", 4, None, false, false, "0x2f25"},
    {"AI_EvalDiscard4PushZero", 4, IntZero, false, false, "0x2f01 0x2f02"},
    {"AI_EvalDiscard5PushZero", 5, IntZero, false, false, "0x2f00"},
    {"AI_EvalFunc_ReturnOne", 0, IntOne, false, false, "0x196b 0x3f68"},
    {"AI_EvalFunc_ReturnZero", 0, IntZero, false, false,
     "0x1b6c 0x1b6d 0x30e8 0x3f4a 0x3f63 0x3f64 0x3f6a 0x3f70 0x3fa3 0x3fa4 0x3fa6 0x3fa8 0x3fab 0x3faf"},
    {"AI_EvalFunc_ReturnNullString", 0, NullString, false, false, "0x3fa9"},
    {"AI_EvalFunc_TakeValueReturnNullString", 1, NullString, false, true, "0x3f55 0x3f6b 0x3f6d"},
    {"AI_EvalFunc_TakeStringReturnZero", 1, IntZero, false, false, "0x3f6e"},
    {"AI_EvalNop", 0, None, false, false,
     "0x100b 0x196a 0x2f31-0x2f34 0x36b0 0x36b1 0x3f4c-0x3f50 0x3f61 0x3f65 0x3fa7 0x3fac-0x3fae 0x3fb0 0x3fb5"},
};
// The count comes from the array's own size at compile time, so a row added above is counted
// without another edit. It has to stay below the table in the same source file, because the
// array's length is known only from its initializer.
const uint32_t AI_gul_NbStubRows = sizeof AI_gast_StubRows / sizeof AI_gast_StubRows[0];

