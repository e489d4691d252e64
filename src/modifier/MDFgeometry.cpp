// Geometry access of the vertex modifiers and the display's work-area copy.

#include "modifier/MDFgeometry.h"

#include <cstring>

#include "gfx/GDIdisplay.h"

namespace
{
// The geometry objects do not fill the view yet (not built yet): until they
// do, no graphic object counts as a geometry.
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
    uint32_t capacity = (GDI_Cul_WorkAreaSize - GDI_Cul_WorkScratchOffset) / sizeof(MATH_tdst_Vector);
    if (!d->puc_WorkScratch || g->l_PointCount < 0 || uint32_t(g->l_PointCount) > capacity) return nullptr;
    auto* points = reinterpret_cast<MATH_tdst_Vector*>(d->puc_WorkScratch);
    if (g->l_PointCount) std::memcpy(points, g->pst_Points, size_t(g->l_PointCount) * sizeof(MATH_tdst_Vector));
    d->ul_ObjectFlags |= MDF_Cul_VertexCopyFlag;
    d->pst_CurrentPoints = points;
    return points;
}
