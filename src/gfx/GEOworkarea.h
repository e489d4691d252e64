#pragma once
// The geometry, material and lighting renderers' view of the display's work
// area: a block of words after the first word, and fixed arrays of
// GEO_Cl_WorkPoints entries from byte 62,016 on (past the scratch region).
// Nothing is allocated while drawing.

#include <cstdint>

#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"

/// Points a drawn geometry may have: the capacity of the work arrays.
constexpr int32_t GEO_Cl_WorkPoints = 15000;

struct GEO_tdst_WorkWords
{
    uint32_t* pul_Colours;       ///< colour array of the draw, or null
    GEO_tdst_UV* pst_UVs;        ///< UV array of the draw, or null
    uint32_t* pul_DynamicColours;  ///< dynamic (lit) colours for the draw
    uint32_t ul_ConstantColour;  ///< 0xAABBGGRR
    uint32_t ul_SecondColour;
    uint32_t ul_Flags;  ///< 0x4: the work area holds prelit colours
    uint32_t ul_ColourWord;
    GFX_tdst_Object* pst_CurrentMaterial;
    GEO_tdst_UV ast_QuadUVs[4];
};

struct GEO_tdst_WorkArrays
{
    MATH_tdst_Vector ast_Points[2][GEO_Cl_WorkPoints];
    uint32_t aul_LitColours[GEO_Cl_WorkPoints];
    uint32_t aul_BaseColours[GEO_Cl_WorkPoints];
    GEO_tdst_UV ast_GeneratedUVs[GEO_Cl_WorkPoints];
    GEO_tdst_UV ast_TransformedUVs[GEO_Cl_WorkPoints];
};

constexpr uint32_t GEO_Cul_WorkWordsOffset = 16;
constexpr uint32_t GEO_Cul_WorkArraysOffset = 62016;
static_assert(GEO_Cul_WorkWordsOffset + sizeof(GEO_tdst_WorkWords) <= GDI_Cul_WorkScratchOffset);
static_assert(GEO_Cul_WorkArraysOffset + sizeof(GEO_tdst_WorkArrays) <= GDI_Cul_WorkAreaSize);

inline GEO_tdst_WorkWords* GEO_Work(GDI_tdst_DisplayData* d)
{
    return reinterpret_cast<GEO_tdst_WorkWords*>(d->puc_WorkArea + GEO_Cul_WorkWordsOffset);
}
inline GEO_tdst_WorkArrays* GEO_WorkArrays(GDI_tdst_DisplayData* d)
{
    return reinterpret_cast<GEO_tdst_WorkArrays*>(d->puc_WorkArea + GEO_Cul_WorkArraysOffset);
}
