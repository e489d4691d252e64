// Category handlers of the node interpreter: constants, variables and array
// elements of the local stack and of the function instance, text and engine
// values, forwarding to the keyword, function and field parts, and calls of
// dynamic AI functions.

#include <cstring>

#include "ai/AIeval.h"
#include "ai/AIinterp.h"
#include "ai/AIstack.h"
#include "anim/EVEplay.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/EVEnts/EVEload.h"

namespace
{
// Control does not come back from here, so code after a failed check may rely on the condition
// that was tested.
[[noreturn]] void Fatal(const char* text)
{
    ERR_ReportFatal(0, __FILE__, __LINE__, "", text, nullptr, 1);
}

const uint8_t* LocalEnd()
{
    return AI_gac_LocalStack + AI_Cul_LocalStackSize;
}

/// Storage of a local at offset in the current frame, room for size bytes checked.
uint8_t* LocalAddress(int32_t offset, uint32_t size)
{
    // The sum is made in 64 bits so that a large frame base plus offset cannot wrap past the size
    // test. The negative offset needs its own test because the cast would turn it into a large
    // positive one.
    const uint64_t start = uint64_t(AI_gul_SizeLocalStack) + uint32_t(offset);
    if (offset < 0 || start + size > AI_Cul_LocalStackSize) Fatal("AI Engine Error: local variable outside the local stack");
    return AI_gac_LocalStack + start;
}

/// Inside a dynamic function, the frame extent grows to cover [offset, offset + bytes).
void WidenFrame(int32_t offset, uint32_t bytes)
{
    // A nested call places its frame after this extent, so a local missing from it could be
    // overwritten by the callee. Offset 16 with 12 bytes raises the extent to 28; a smaller reach
    // leaves it alone. At level 0 nothing is tracked, as the first dynamic frame starts at a fixed
    // base.
    if (AI_gi_FunctionStackLevel > 0 && uint32_t(offset) + bytes > AI_gul_LocalFrameSize)
        AI_gul_LocalFrameSize = uint32_t(offset) + bytes;
}

/// The function instance's variable buffer (the function registers reset).
AI_tdst_Instance* TakeFuncInstance()
{
    // The instance is read before the reset, so this access still uses the one that was set.
    AI_tdst_Instance* instance = AI_gpst_FuncInstance;
    AI_ResetFuncRegisters();
    if (!instance || !instance->puc_Variables) Fatal("Invalid Instance Variable buffer");
    return instance;
}

// Unlike a local, a variable is bounded by the size of its own instance's buffer, which differs
// from one instance to another.
uint8_t* InstanceAddress(const AI_tdst_Instance* instance, int32_t offset, uint32_t size)
{
    if (offset < 0 || uint64_t(uint32_t(offset)) + size > instance->ul_VariableSize)
        Fatal("AI Engine Error: instance variable outside its buffer");
    return instance->puc_Variables + offset;
}

// Each call consumes one value of the stack, so the order of calls decides which index or
// dimension the caller gets.
int32_t TakeIndex()
{
    alignas(8) uint8_t v[AI_Cul_TakeBufferSize];
    AI_TakeValue(v);
    return AI_Word(v);
}

/// Bytes of the array at array (dimension words and elements); an array
/// that does not fit before end is fatal. The element count is bounded at
/// each step, so no product of dimension words can wrap.
uint32_t ArraySpan(const uint8_t* array, const uint8_t* end, int dims, uint32_t size)
{
    const uint64_t room = uint64_t(end - array);
    uint64_t bytes = size;
    // With 4-byte elements and dimensions 3 and 5, bytes goes 4, 12, 60, and the two dimension
    // words make the span 68. A zero dimension leaves only the words. A word is read unsigned, so
    // a negative dimension counts as a very large one.
    for (int d = 0; d < dims && bytes <= room; ++d)
    {
        uint32_t w;
        std::memcpy(&w, array + 4 * d, 4);
        bytes *= w;
    }
    bytes += 4u * uint32_t(dims);
    if (bytes > room) Fatal("AI Engine Error: array outside its storage");
    return uint32_t(bytes);
}

/// Pushes the element reference; answers the whole array's span.
uint32_t PushElement(AI_tdst_Node* node, uint8_t* array, const uint8_t* end, int dims, const int32_t* idx)
{
    // ArraySpan reads the dimension words without a check of its own, so they must be known to lie
    // inside the storage first.
    if (array + 4 * dims > end) Fatal("AI Engine Error: array outside its storage");
    const uint32_t span = ArraySpan(array, end, dims, AI_TypeSize(node->w_Param));
    uint8_t* element = nullptr;
    // The element getters take the last pushed index first: for a 2D array indexed by 2 and then
    // 7, idx is {2, 7} and the call passes 7, 2.
    if (dims == 1) element = AI_Array_GetElement1D(node->w_Param, array, idx[0]);
    if (dims == 2) element = AI_Array_GetElement2D(node->w_Param, array, idx[1], idx[0]);
    if (dims == 3) element = AI_Array_GetElement3D(node->w_Param, array, idx[2], idx[1], idx[0]);
    AI_PushValueDesc(node->w_Param, element);
    return span;
}

/// Indices in the order the script pushed them.
uint32_t PushElementTaken(AI_tdst_Node* node, uint8_t* array, const uint8_t* end, int dims)
{
    int32_t idx[3] = {};
    // The last pushed value comes off first, so the slots are filled from the end: after pushes of
    // 4, 5, 6 the first take puts 6 in idx[2].
    for (int d = dims - 1; d >= 0; --d) idx[d] = TakeIndex();
    return PushElement(node, array, end, dims, idx);
}

AI_tdst_Node* LocalArray(AI_tdst_Node* node, int dims)
{
    // Only the dimension words are checked here. The full extent is known once they are read, and
    // PushElement checks it against the end of the local stack.
    uint8_t* array = LocalAddress(node->l_Param, 4u * dims);
    // The frame grows by the span of the whole array, not just the element used, so that a nested
    // call's frame cannot overlap the other elements.
    WidenFrame(node->l_Param, PushElementTaken(node, array, LocalEnd(), dims));
    return node + 1;
}

AI_tdst_Node* InstanceArray(AI_tdst_Node* node, int dims)
{
    // The instance is taken before the indices. The span is dropped at the end because instance
    // storage has no frame extent to widen.
    AI_tdst_Instance* instance = TakeFuncInstance();
    uint8_t* array = InstanceAddress(instance, node->l_Param, 4u * dims);
    PushElementTaken(node, array, instance->puc_Variables + instance->ul_VariableSize, dims);
    return node + 1;
}
}  // namespace

// For callers that have located the array themselves: end bounds its storage, the element type
// comes from the node, and the answer is the span of the whole array.
uint32_t AI_PushArrayElement1D(AI_tdst_Node* node, uint8_t* array, const uint8_t* end)
{
    return PushElementTaken(node, array, end, 1);
}

uint32_t AI_PushArrayElement2D(AI_tdst_Node* node, uint8_t* array, const uint8_t* end)
{
    return PushElementTaken(node, array, end, 2);
}

uint32_t AI_PushArrayElement3D(AI_tdst_Node* node, uint8_t* array, const uint8_t* end)
{
    return PushElementTaken(node, array, end, 3);
}

// The count is on top of the stack, then the first dimension. For a 3 by 5 array the takes give 2,
// 3, 5, and the words stored are 3 and 5. The elements are not set here.
uint32_t AI_ReadLocalArrayDims(AI_tdst_Node* node, uint8_t* array, const uint8_t* end)
{
    const int32_t n = TakeIndex();
    if (n < 1 || n > 3) Fatal("AI Engine Error: an array has 1 to 3 dimensions");
    // This must come before the loop, which writes the words into the array's storage.
    if (array + 4 * n > end) Fatal("AI Engine Error: array outside its storage");
    for (int32_t d = 0; d < n; ++d)
    {
        const uint32_t w = uint32_t(TakeIndex());
        std::memcpy(array + 4 * d, &w, 4);
    }
    // The words are stored by now, so the span can be worked out from them, and an array whose
    // elements do not fit ends here.
    return ArraySpan(array, end, n, AI_TypeSize(node->w_Param));
}

AI_tdst_Node* AI_EvalCateg_Constant(AI_tdst_Node* node)
{
    // The node holds only four bytes of constant, so a wider type cannot be pushed straight from
    // it and goes through a zeroed buffer.
    if (AI_TypeSize(node->w_Param) <= 4)
    {
        AI_PushValue(&node->l_Param, node->w_Param);
        return node + 1;
    }
    // A wider type from a 4-byte constant: the rest is zero.
    alignas(8) uint8_t v[AI_Cul_TakeBufferSize] = {};
    std::memcpy(v, &node->l_Param, 4);
    AI_PushValue(v, node->w_Param);
    return node + 1;
}

AI_tdst_Node* AI_EvalCateg_Keyword(AI_tdst_Node* node)
{
    // The unsigned cast lets one comparison refuse negative rows too: -1 becomes 65535. The
    // handler's answer is returned as it is, so the handler decides which node runs next.
    if (uint16_t(node->w_Param) >= AI_gaul_EvalPartRows[AI_Cl_PartKeywords]) Fatal("Invalid AI Node. See an engineer");
    return AI_gapst_EvalParts[AI_Cl_PartKeywords][node->w_Param].pfn_Eval(node);
}

AI_tdst_Node* AI_EvalCateg_Function(AI_tdst_Node* node)
{
    if (uint16_t(node->w_Param) >= AI_gaul_EvalPartRows[AI_Cl_PartFunctions]) Fatal("Invalid AI Node. See an engineer");
    return AI_gapst_EvalParts[AI_Cl_PartFunctions][node->w_Param].pfn_Eval(node);
}

AI_tdst_Node* AI_EvalCateg_Field(AI_tdst_Node* node)
{
    if (uint16_t(node->w_Param) >= AI_gaul_EvalPartRows[AI_Cl_PartFields]) Fatal("Invalid AI Node. See an engineer");
    return AI_gapst_EvalParts[AI_Cl_PartFields][node->w_Param].pfn_Eval(node);
}

AI_tdst_Node* AI_EvalCateg_LocalVar(AI_tdst_Node* node)
{
    const uint32_t size = AI_TypeSize(node->w_Param);
    // What is pushed is the address of the variable's storage, after LocalAddress has checked that
    // all its bytes fit.
    AI_PushValueDesc(node->w_Param, LocalAddress(node->l_Param, size));
    WidenFrame(node->l_Param, size);
    return node + 1;
}

AI_tdst_Node* AI_EvalCateg_LocalArray1D(AI_tdst_Node* node)
{
    return LocalArray(node, 1);
}

AI_tdst_Node* AI_EvalCateg_LocalArray2D(AI_tdst_Node* node)
{
    return LocalArray(node, 2);
}

AI_tdst_Node* AI_EvalCateg_LocalArray3D(AI_tdst_Node* node)
{
    return LocalArray(node, 3);
}

// Calling this resets the function registers, so it is not a plain lookup: a second call does not
// see the instance the first one used.
uint8_t* AI_FuncInstanceVariable(int32_t offset, uint32_t size)
{
    return InstanceAddress(TakeFuncInstance(), offset, size);
}

AI_tdst_Node* AI_EvalCateg_InstanceVar(AI_tdst_Node* node)
{
    AI_PushValueDesc(node->w_Param, AI_FuncInstanceVariable(node->l_Param, AI_TypeSize(node->w_Param)));
    return node + 1;
}

AI_tdst_Node* AI_EvalCateg_InstanceArray1D(AI_tdst_Node* node)
{
    return InstanceArray(node, 1);
}

AI_tdst_Node* AI_EvalCateg_InstanceArray2D(AI_tdst_Node* node)
{
    return InstanceArray(node, 2);
}

AI_tdst_Node* AI_EvalCateg_InstanceArray3D(AI_tdst_Node* node)
{
    return InstanceArray(node, 3);
}

AI_tdst_Node* AI_EvalCateg_TextConstant(AI_tdst_Node* node)
{
    // Here w_Param is part of the text reference, not a type. Going through uint16_t stops sign
    // extension, so -1 is stored as 65535.
    const AI_tdst_TextRef text{uint32_t(node->l_Param), uint32_t(uint16_t(node->w_Param))};
    AI_PushValue(&text, AI_Cw_RowText);
    return node + 1;
}

AI_tdst_Node* AI_EvalCateg_LocalArrayDecl(AI_tdst_Node* node)
{
    // The number of dimensions is still on the stack, so only room for one word is checked here;
    // AI_ReadLocalArrayDims checks the rest against the end of the stack.
    uint8_t* array = LocalAddress(node->l_Param, 4);
    WidenFrame(node->l_Param, AI_ReadLocalArrayDims(node, array, LocalEnd()));
    return node + 1;
}

AI_tdst_Node* AI_EvalCateg_EngineValue(AI_tdst_Node* node)
{
    alignas(8) uint8_t v[AI_Cul_TakeBufferSize] = {};
    const EVE_tdst_Event* event = EVE_gpst_CurrentEvent;
    // The value is the four bytes at offset 4 of the current event's data. Without an event or
    // data, zero is pushed, so the script still finds a value on the stack.
    if (event && event->ul_Data) std::memcpy(v, reinterpret_cast<const uint8_t*>(event->ul_Data) + 4, 4);
    AI_PushValue(v, node->w_Param);
    return node + 1;
}

AI_tdst_Node* AI_EvalCateg_NotCalled(AI_tdst_Node*)
{
    ERR_ReportFatal(0, __FILE__, __LINE__, "", "DEBUG", "Not suppose to be called", 1);
}

AI_tdst_Node* AI_EvalNop(AI_tdst_Node* node)
{
    return node + 1;
}

AI_tdst_Node* AI_JumpTarget(AI_tdst_Node* node, int32_t distance)
{
    const AI_tdst_NodeList list = AI_gst_RunningList;
    // The jumping node must itself belong to the running list, or its index would mean nothing.
    // During a dynamic call that list is the body alone.
    if (!list.pst_First || node < list.pst_First || node >= list.pst_First + list.ul_Count)
        Fatal("AI Engine Error: jump outside the node list");
    // The distance counts nodes from the jump node itself. In a list of 10, a jump at index 4 may
    // go from -4 (index 0) to 5 (index 9); 6 is fatal. The index is tested before a pointer is
    // made from it.
    const int64_t target = int64_t(node - list.pst_First) + distance;
    if (target < 0 || target >= int64_t(list.ul_Count)) Fatal("AI Engine Error: jump outside the node list");
    return list.pst_First + target;
}

AI_tdst_Node* AI_FindBodyEnd(AI_tdst_Node* node)
{
    // The search takes the first end node it meets and does not match nested bodies. It has no
    // count to stop it, so the list must be closed by an end-of-list node.
    for (AI_tdst_Node* n = node + 1;; ++n)
    {
        if (n->c_Type == AI_Cuc_RowBodyEnd) return n;
        if (n->c_Type == AI_Cuc_RowEndList) Fatal("AI Engine Error: DynAIFunction: a body without its end");
    }
}
