// Typed access to the enemy models' variables and the check of a model's
// variables descriptor against its layout.

#include "scripts/enemies/EnemyVars.h"

#include <cstdio>
#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "engine/WORld/WORworld.h"
#include "scripts/hero/HeroVars.h"
#include "sdk/ERRors/ERRlog.h"

namespace enemy
{
namespace
{
// Reads and writes a script instance's variables by byte offset and checks that the offsets
// compiled in match the model's own descriptor. The accessors never look at names, so a wrong
// layout would read other variables' bytes; LayoutCheck::Check rules that out and ends in Refuse
// at the first difference. Array elements go through the AI array functions, which take the row
// type that this switch gives; the descriptor check compares the same row types.
int16_t TypeRow(VarType t)
{
    switch (t)
    {
    case VarType::F32: return AI_Cw_RowFloat;
    case VarType::Vec: return AI_Cw_RowVector;
    case VarType::Obj: return AI_Cw_RowObject;
    case VarType::Msg: return AI_Cw_RowMessage;
    case VarType::Fn: return AI_Cw_RowFunction;
    case VarType::Net: return AI_Cw_RowNetwork;
    // I32 comes here, as would a new enumerator without a case of its own.
    default: return AI_Cw_RowInt;
    }
}

// Being noreturn is what lets the checks run on without an else: CheckRow uses d right after its
// null test.
[[noreturn]] void Refuse(const char* model, const char* name, const char* what, uint32_t found)
{
    char text[200];
    std::snprintf(text, sizeof text, "%s variables: %s %s (%u)", model, name, what, found);
    ERR_ReportFatal(0, __FILE__, __LINE__, "", text, nullptr, 1);
}

const AI_tdst_VarDes* FindVar(const AI_tdst_Vars* vars, const char* name)
{
    const uint32_t id = hero::VarNameId(name);
    // The two tables run in parallel: the index of the id is the index of its description. A null
    // id table gives null, as an unknown name does.
    for (uint32_t i = 0; vars->pst_VarIds && i < vars->ul_NbVars; ++i)
        if (vars->pst_VarIds[i].ul_Id == id) return &vars->pst_VarsInfos[i];
    return nullptr;
}

void CheckRow(const char* model, const AI_tdst_Vars* vars, const VarRow& row)
{
    const AI_tdst_VarDes* d = FindVar(vars, row.name);
    if (!d) Refuse(model, row.name, "is missing", 0);
    if (d->ul_Offset != row.offset) Refuse(model, row.name, "has moved", d->ul_Offset);
    if (d->w_Type != TypeRow(row.type)) Refuse(model, row.name, "has another type", uint32_t(d->w_Type));
    // One word packs both sizes: the top two bits hold the number of dimensions, the low 30 the
    // element count. A grid of 3 by 50 is 0x80000096: 2 dimensions, 150 elements.
    if ((d->ul_NbElems >> 30) != row.dims) Refuse(model, row.name, "has other dimensions", d->ul_NbElems >> 30);
    if ((d->ul_NbElems & 0x3FFFFFFFu) != row.count)
        Refuse(model, row.name, "has another size", d->ul_NbElems & 0x3FFFFFFFu);
}
}  // namespace

VarBlock::VarBlock(AI_tdst_Instance* instance, uint32_t layoutBytes)
{
    // A missing or short buffer leaves m_Buffer null. Get and Set do not test it, so Valid() has
    // to be asked first.
    if (instance && instance->puc_Variables && instance->ul_VariableSize >= layoutBytes)
        m_Buffer = instance->puc_Variables;
}

OBJ_tdst_GameObject* VarBlock::Object(Var<VarType::Obj> v) const
{
    return AI2C_RefToObject(Get(v));
}

uint32_t VarBlock::PlainAt(uint32_t offset, uint32_t count, uint32_t bytes, int32_t i)
{
    // The cast makes one test cover both ends: -1 becomes 4294967295 and fails like an index that
    // is too high.
    ERR_X_ErrorAssert(uint32_t(i) < count, "AI Engine Error: array index out of its dimension", nullptr);
    return offset + uint32_t(i) * bytes;
}

uint8_t* VarBlock::Element(uint32_t offset, VarType t, int32_t i) const
{
    return AI_Array_GetElement1D(TypeRow(t), m_Buffer + offset, i);
}

uint8_t* VarBlock::Element(uint32_t offset, VarType t, int32_t i, int32_t j) const
{
    // The indices are passed innermost first. With 50 elements to a row, [1][2] is passed as (2,
    // 1) and means element 52; swapped, it would mean another element.
    return AI_Array_GetElement2D(TypeRow(t), m_Buffer + offset, j, i);
}

uint8_t* VarBlock::Element(uint32_t offset, VarType t, int32_t i, int32_t j, int32_t k) const
{
    return AI_Array_GetElement3D(TypeRow(t), m_Buffer + offset, k, j, i);
}

AI_tdst_Message* VarBlock::Message(Arr<VarType::Msg> a, int32_t i) const
{
    return reinterpret_cast<AI_tdst_Message*>(Element(a.offset, VarType::Msg, i));
}

uint8_t* VarBlock::First(Arr<VarType::Obj> a) const
{
    // Asking for element 0 steps over the dimension word, which a.offset itself points at.
    return Element(a.offset, VarType::Obj, 0);
}

MATH_tdst_Vector* VarBlock::First(Arr<VarType::Vec> a) const
{
    return reinterpret_cast<MATH_tdst_Vector*>(Element(a.offset, VarType::Vec, 0));
}

void LayoutCheck::Check(const AI_tdst_Instance* instance)
{
    if (!instance || !instance->pst_Model) return;
    const AI_tdst_Model* model = instance->pst_Model;
    // Both must match: after a new load the same address may hold another descriptor.
    if (checked == model && generation == WOR_gul_LoadGeneration) return;
    const AI_tdst_Vars* vars = model->pst_VarDes;
    if (!vars) Refuse(this->model, "descriptor", "is missing", 0);
    // Tested before the rows, since the loop below reads dimension words straight from the buffer.
    // A larger buffer passes.
    if (instance->ul_VariableSize < bytes) Refuse(this->model, "buffer", "is too small", instance->ul_VariableSize);
    for (const VarRow& row : rows)
    {
        CheckRow(this->model, vars, row);
        // The element count cannot tell 3 by 50 from 50 by 3; the dimension words can. Single
        // values and plain words have none and skip this.
        for (int d = 0; d < row.dims; ++d)
        {
            uint32_t word;
            std::memcpy(&word, instance->puc_Variables + row.offset + 4u * uint32_t(d), 4);
            if (word != DimensionWord(row, d)) Refuse(this->model, row.name, "has other dimension words", word);
        }
    }
    // Remembered only once every row has passed.
    checked = model;
    generation = WOR_gul_LoadGeneration;
}
}  // namespace enemy
