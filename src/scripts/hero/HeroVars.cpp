// Typed access to the hero's variables and the check of the model's
// variables descriptor against the layout.

#include "scripts/hero/HeroVars.h"

#include <cstdio>
#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "engine/WORld/WORworld.h"
#include "sdk/CRC/CRCcompute.h"
#include "sdk/ERRors/ERRlog.h"

namespace hero
{
namespace
{
// The row type the descriptor must show for a layout type. Integers and keys both take the default
// branch, so a key is checked as an integer.
int16_t TypeRow(VarType t)
{
    switch (t)
    {
    case VarType::F32: return AI_Cw_RowFloat;
    case VarType::Vec: return AI_Cw_RowVector;
    case VarType::Obj: return AI_Cw_RowObject;
    case VarType::Fn: return AI_Cw_RowFunction;
    default: return AI_Cw_RowInt;
    }
}


// CheckRow depends on this not returning: it reads through d right after the test for null.
[[noreturn]] void Mismatch(const char* name, const char* what, uint32_t found)
{
    char text[160];
    std::snprintf(text, sizeof text, "Kaelor variables: %s %s (%u)", name, what, found);
    ERR_ReportFatal(0, __FILE__, __LINE__, "", text, nullptr, 1);
}

// Matches by hashed name, not by string. The index found in pst_VarIds also picks the entry of
// pst_VarsInfos, as the two lists run in parallel. Null when no id fits or there is no id list.
const AI_tdst_VarDes* FindVar(const AI_tdst_Vars* vars, const char* name)
{
    const uint32_t id = hero::VarNameId(name);
    for (uint32_t i = 0; i < vars->ul_NbVars; ++i)
        if (vars->pst_VarIds && vars->pst_VarIds[i].ul_Id == id) return &vars->pst_VarsInfos[i];
    return nullptr;
}

void CheckRow(const AI_tdst_Vars* vars, const VarRow& row)
{
    const AI_tdst_VarDes* d = FindVar(vars, row.name);
    if (!d) Mismatch(row.name, "is missing", 0);
    if (d->ul_Offset != row.offset) Mismatch(row.name, "has moved", d->ul_Offset);
    if (d->w_Type != TypeRow(row.type)) Mismatch(row.name, "has another type", uint32_t(d->w_Type));
    // The top two bits of ul_NbElems hold the number of dimensions: 0x80000009 would give 2. The
    // element count in the lower bits is not compared.
    if ((d->ul_NbElems >> 30) != row.dims) Mismatch(row.name, "has other dimensions", d->ul_NbElems >> 30);
}
}  // namespace

Vars::Vars(AI_tdst_Instance* instance)
{
    // A missing or short buffer leaves m_Buffer null, which is what Valid reports.
    if (instance && instance->puc_Variables && instance->ul_VariableSize >= kBufferSize)
        m_Buffer = instance->puc_Variables;
}

OBJ_tdst_GameObject* Vars::Object(Var<VarType::Obj> v) const
{
    return AI2C_RefToObject(Get(v));
}

uint8_t* Vars::Element2D(uint32_t offset, int16_t row, int32_t i, int32_t j) const
{
    // The runtime takes the fastest-varying index first, hence j before i.
    return AI_Array_GetElement2D(row, m_Buffer + offset, j, i);
}

int32_t Vars::GetI(Grid<VarType::I32> g, int32_t i, int32_t j) const
{
    return AI_Word(Element2D(g.offset, AI_Cw_RowInt, i, j));
}

void Vars::SetI(Grid<VarType::I32> g, int32_t i, int32_t j, int32_t x)
{
    std::memcpy(Element2D(g.offset, AI_Cw_RowInt, i, j), &x, 4);
}

float Vars::GetF(Grid<VarType::F32> g, int32_t i, int32_t j) const
{
    return AI_FloatOf(Element2D(g.offset, AI_Cw_RowFloat, i, j));
}

void Vars::SetF(Grid<VarType::F32> g, int32_t i, int32_t j, float x)
{
    std::memcpy(Element2D(g.offset, AI_Cw_RowFloat, i, j), &x, 4);
}

void CheckModelVars(const AI_tdst_Instance* instance)
{
    static uint32_t s_Generation = 0;
    static const AI_tdst_Model* s_Model = nullptr;
    if (!instance || !instance->pst_Model) return;
    const AI_tdst_Model* model = instance->pst_Model;
    if (s_Model == model && s_Generation == WOR_gul_LoadGeneration) return;
    const AI_tdst_Vars* vars = model->pst_VarDes;
    if (!vars) Mismatch("descriptor", "is missing", 0);
    if (instance->ul_VariableSize < kBufferSize) Mismatch("buffer", "is too small", instance->ul_VariableSize);
    for (const VarRow& row : kVarTable) CheckRow(vars, row);
    // Remembered once all rows have passed; a change of model or of load generation brings the
    // whole check back.
    s_Model = model;
    s_Generation = WOR_gul_LoadGeneration;
}
}  // namespace hero

uint32_t hero::VarNameId(const char* name)
{
    char field[30] = {};
    // The hash covers all 30 bytes: "mi_Life" is 7 letters and 23 zeros. A longer name is cut at
    // 30, with no terminator.
    std::memcpy(field, name, strnlen(name, sizeof field));
    return CRC_Compute(CRC_gpul_Table, field, sizeof field);
}
