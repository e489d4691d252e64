#pragma once
// The least of a geometry graphic object (type 1) that the vertex modifiers
// use: its points, normals, vertex colours and where each element's vertices
// start. The geometry objects of the graphics library fill the view through
// MDF_gpfn_GetGeometry (installed with the geometry type). The first point
// array of the display's work area holds the copy of the points that the
// draw uses once a modifier has changed them (the display's vertex-copy flag).

#include <cstdint>

#include "modifier/MDFmodifier.h"

struct MDF_tdst_GeometryView
{
    MATH_tdst_Vector* pst_Points;
    int32_t l_PointCount;
    MATH_tdst_Vector* pst_Normals;  ///< l_PointCount entries, or null
    const uint32_t* pul_Colours;    ///< vertex colours (0xAABBGGRR), or null
    int32_t l_ColourCount;
    const int32_t* pl_ElementMaterials;    ///< material id of each element
    const int32_t* pl_ElementFirstVertex;  ///< first vertex index of each element
    int32_t l_ElementCount;
    const int32_t* pl_TriangleCounts;  ///< triangles of each element
    uint16_t* const* ppuw_Triangles;   ///< each element's triangles; the first three words are point indices
    uint32_t ul_TriangleStride;        ///< 16-bit words from one triangle to the next
};

/// Fills the view when the graphic object is a geometry; false otherwise.
extern bool (*MDF_gpfn_GetGeometry)(GFX_tdst_Object* object, MDF_tdst_GeometryView* view);

/// A new geometry (one reference) with pointCount points and the elements of
/// model: their headers (triangle counts, material ids) copied and triangle
/// arrays allocated, and the model's header fields that a copy keeps; null
/// when it cannot be made.
extern GFX_tdst_Object* (*MDF_gpfn_CreateGeometry)(GFX_tdst_Object* model, int32_t pointCount);

/// The vertex-copy flag of the display's object flags.
constexpr uint32_t MDF_Cul_VertexCopyFlag = 0x400;

/// The points the draw takes: the work-area copy when the vertex-copy flag is
/// set; otherwise, with copy set, the geometry's points are copied into the
/// work area first (flag set, copy made the current points), else the
/// geometry's own points. Null when there is no display or the copy does not
/// fit into the work area's point array (GEO_Cl_WorkPoints).
MATH_tdst_Vector* MDF_DrawPoints(const MDF_tdst_GeometryView* geometry, bool copy);
