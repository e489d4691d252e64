// Geometry access of the vertex modifiers and the display's work-area copy.

#include "modifier/MDFgeometry.h"

#include <cstring>

#include "gfx/GDIdisplay.h"
#include "gfx/GEOworkarea.h"

namespace
{
// Until the geometry type is installed no graphic object counts as a geometry.
bool NoGeometry(GFX_tdst_Object*, MDF_tdst_GeometryView*) { return false; }
GFX_tdst_Object* NoNewGeometry(GFX_tdst_Object*, int32_t) { return nullptr; }
}  // namespace

bool (*MDF_gpfn_GetGeometry)(GFX_tdst_Object* object, MDF_tdst_GeometryView* view) = NoGeometry;
GFX_tdst_Object* (*MDF_gpfn_CreateGeometry)(GFX_tdst_Object* model, int32_t pointCount) = NoNewGeometry;

MATH_tdst_Vector* MDF_DrawPoints(const MDF_tdst_GeometryView* g, bool copy)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d) return copy ? nullptr : g->pst_Points;
    if (d->ul_ObjectFlags & MDF_Cul_VertexCopyFlag) return d->pst_CurrentPoints;
    if (!copy) return g->pst_Points;
    // The first point array of the geometry renderer's work area: the
    // skinning that follows reads the modified points from there.
    if (!d->puc_WorkArea || g->l_PointCount < 0 || g->l_PointCount > GEO_Cl_WorkPoints) return nullptr;
    MATH_tdst_Vector* points = GEO_WorkArrays(d)->ast_Points[0];
    if (g->l_PointCount) std::memcpy(points, g->pst_Points, size_t(g->l_PointCount) * sizeof(MATH_tdst_Vector));
    d->ul_ObjectFlags |= MDF_Cul_VertexCopyFlag;
    d->pst_CurrentPoints = points;
    return points;
}
