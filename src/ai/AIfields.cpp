// Field accessors: a field turns the reference on top of the value stack
// into a reference to a member (of a vector, a message, or an object's
// design record), so that the member is read or assigned like a variable.

#include <cstring>

#include "ai/AIeval.h"
#include "ai/AIstack.h"
#include "engine/OBJects/OBJgameobject.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
[[noreturn]] void Fatal(const char* text)
{
    ERR_ReportFatal(0, __FILE__, __LINE__, "", text, nullptr, 1);
}

/// Vector and message members: the top descriptor moves onto the member and
/// its slot receives the member's raw bytes.
/// A value too small for the member is refused.
template <uint32_t offset, int16_t row>
AI_tdst_Node* Member(AI_tdst_Node* node)
{
    AI_tdst_StackDesc* top = AI_TopDesc();
    if (AI_TypeSize(top->w_Type) < offset + AI_TypeSize(row)) Fatal("AI Engine Error: field of a value of another type");
    uint8_t* slot = AI_gac_StackValues + size_t(AI_gi_StackDepth - 1) * AI_Cul_StackSlotSize;
    const bool value = top->p_Value == slot;  // not a reference: the member moves to the slot's start
    uint8_t* member = static_cast<uint8_t*>(top->p_Value) + offset;
    std::memmove(slot, member, AI_TypeSize(row));
    top->p_Value = value ? slot : member;
    top->w_Type = row;
    return node + 1;
}

/// Design members: the object is taken (references 1 and 2 become the main
/// actors) and a reference into its design record is pushed.
template <uint32_t offset, int16_t row>
AI_tdst_Node* Design(AI_tdst_Node* node)
{
    OBJ_tdst_GameObject* object = AI_TakeObject();
    if (!object || !object->pst_Extended || !object->pst_Extended->pst_ScriptData)
        Fatal("AI Engine Error: the object has no design data");
    AI_PushValueDesc(row, reinterpret_cast<uint8_t*>(object->pst_Extended->pst_ScriptData) + offset);
    return node + 1;
}

constexpr AI_tdst_EvalEntry F(uint16_t id, AI_tdpfn_Eval handler)
{
    return AI_tdst_EvalEntry{id, 0, handler, nullptr};
}

constexpr int16_t V = AI_Cw_RowVector;
constexpr int16_t I = AI_Cw_RowInt, R = AI_Cw_RowFloat, O = AI_Cw_RowObject, N = AI_Cw_RowNetwork, T = AI_Cw_RowText;
}  // namespace

static_assert(sizeof(OBJ_tdst_ScriptData) >= 88, "design fields read up to byte 88");

const AI_tdst_EvalEntry AI_gast_FieldRows[AI_Cul_NbFieldRows] = {
    F(0x200, Member<0, R>),  F(0x201, Member<4, R>),  F(0x202, Member<8, R>),  F(0x203, Member<0, O>),
    F(0x204, Member<48, I>), F(0x205, Member<8, V>),  F(0x206, Member<20, V>), F(0x207, Member<32, R>),
    F(0x208, Member<36, R>), F(0x209, Member<4, O>),  F(0x20a, Member<40, I>), F(0x20b, Member<44, I>),
    F(0x226, Design<0, I>),     F(0x227, Design<4, I>),     F(0x228, Design<8, I>),     F(0x229, Design<12, R>),
    F(0x22a, Design<16, R>),    F(0x22b, Design<20, V>),    F(0x22c, Design<32, V>),    F(0x22d, Design<44, O>),
    F(0x22e, Design<48, O>),    F(0x22f, Design<52, N>),    F(0x230, Design<56, N>),    F(0x231, Design<60, T>),
    F(0x232, Design<68, T>),    F(0x233, Design<84, I>),    F(0x234, Design<76, I>),
};
