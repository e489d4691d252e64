// The vertex modifiers' view of a geometry: its points, normals and colours,
// and per element its material id, first point, triangle count and
// triangles; and the geometries the modifiers make from a model.

#include <cstring>

#include "engine/OBJects/OBJmemory.h"
#include "gfx/GEOobject.h"
#include "modifier/MDFgeometry.h"

// Lends vertex modifiers a flat view of a geometry and builds new geometries from a model for
// them. GEO_GetModifierView points the view at the geometry's own points, normals, colours and
// triangles, and derives the per-element values into arrays cached on the geometry, so a later
// call on the same geometry overwrites what an earlier view shows. GEO_CreateForModifier takes
// element sizes, materials and UVs from the model and leaves positions and point indexes to be
// filled in.
struct GEO_tdst_ModifierArrays
{
    int32_t l_Capacity;
    int32_t* dl_Materials;
    int32_t* dl_FirstPoints;
    int32_t* dl_TriangleCounts;
    // Borrowed pointers into the elements' own triangles; freeing this array leaves the triangles
    // alone.
    uint16_t** dpuw_Triangles;
};

namespace
{

/// The smallest point index the element draws (its points come first in a
/// geometry ordered by element); -1 when it draws none.
int32_t FirstPoint(const GEO_tdst_Element& e)
{
    // -1 also means "nothing taken yet"; it cannot clash with a point index, which is an unsigned
    // 16-bit value.
    int32_t first = -1;
    auto take = [&](uint16_t i) {
        if (first < 0 || i < first) first = i;
    };
    for (int32_t t = 0; e.dst_Triangle && t < e.l_NbTriangles; ++t)
        for (uint16_t i : e.dst_Triangle[t].auw_Index) take(i);
    // Strips count too: triangle indexes 7, 5, 9 and strip points 4, 6 give 4.
    if (const GEO_tdst_StripSet* s = e.pst_Strips)
        for (uint32_t k = 0; s->dst_Strips && k < s->ul_StripCount; ++k)
            for (uint32_t v = 0; s->dst_Strips[k].pst_Pairs && v < s->dst_Strips[k].ul_VertexCount; ++v)
                take(s->dst_Strips[k].pst_Pairs[v].uw_Point);
    return first;
}

// Reuses the cached arrays when they are large enough, with their old contents, so the caller must
// write each entry it exposes. Growing frees the old arrays and invalidates the pointers held by
// earlier views.
GEO_tdst_ModifierArrays* Arrays(GEO_tdst_Geometry* g, int32_t count)
{
    GEO_tdst_ModifierArrays* a = g->pst_ModifierArrays;
    if (a && a->l_Capacity >= count) return a;
    GEO_FreeModifierArrays(g);
    a = OBJ_New<GEO_tdst_ModifierArrays>();
    // A geometry without elements still gets one entry, which avoids zero-byte allocations.
    const uint32_t n = uint32_t(count > 0 ? count : 1);
    a->l_Capacity = int32_t(n);
    a->dl_Materials = static_cast<int32_t*>(OBJ_p_Alloc(n * sizeof(int32_t)));
    a->dl_FirstPoints = static_cast<int32_t*>(OBJ_p_Alloc(n * sizeof(int32_t)));
    a->dl_TriangleCounts = static_cast<int32_t*>(OBJ_p_Alloc(n * sizeof(int32_t)));
    a->dpuw_Triangles = static_cast<uint16_t**>(OBJ_p_Alloc(n * sizeof(uint16_t*)));
    g->pst_ModifierArrays = a;
    return a;
}

} // namespace

void GEO_FreeModifierArrays(GEO_tdst_Geometry* g)
{
    GEO_tdst_ModifierArrays* a = g->pst_ModifierArrays;
    if (!a) return;
    OBJ_Free(a->dl_Materials);
    OBJ_Free(a->dl_FirstPoints);
    OBJ_Free(a->dl_TriangleCounts);
    OBJ_Free(a->dpuw_Triangles);
    OBJ_Free(a);
    // Without this a second call would free twice and Arrays would reuse freed memory.
    g->pst_ModifierArrays = nullptr;
}

bool GEO_GetModifierView(GFX_tdst_Object* object, MDF_tdst_GeometryView* v)
{
    GEO_tdst_Geometry* g = GEO_pst_FromObject(object);
    if (!g || !v) return false;
    std::memset(v, 0, sizeof(*v));
    v->pst_Points = g->dst_Point;
    v->l_PointCount = g->dst_Point && g->l_NbPoints > 0 ? g->l_NbPoints : 0;
    v->pst_Normals = g->dst_PointNormal;
    v->pul_Colours = GEO_pul_Colours(g);
    // This count comes from the colour block, not from l_NbPoints, so it may differ from
    // l_PointCount.
    v->l_ColourCount = int32_t(GEO_ul_ColourCount(g));
    const int32_t n = g->dst_Element && g->l_NbElements > 0 ? g->l_NbElements : 0;
    // The arrays are rebuilt each time: an element set lends the geometry
    // other elements while it draws.
    GEO_tdst_ModifierArrays* a = Arrays(g, n);
    int32_t previous = 0;
    for (int32_t e = 0; e < n; ++e)
    {
        const GEO_tdst_Element& el = g->dst_Element[e];
        a->dl_Materials[e] = el.l_MaterialId;
        const int32_t first = FirstPoint(el);
        // An element that draws nothing repeats the previous first point: 0, -1, 24 becomes 0, 0,
        // 24. Leading empty elements get 0.
        a->dl_FirstPoints[e] = previous = first >= 0 ? first : previous;
        a->dl_TriangleCounts[e] = el.dst_Triangle && el.l_NbTriangles > 0 ? el.l_NbTriangles : 0;
        a->dpuw_Triangles[e] = el.dst_Triangle ? el.dst_Triangle[0].auw_Index : nullptr;
    }
    v->l_ElementCount = n;
    v->pl_ElementMaterials = a->dl_Materials;
    v->pl_ElementFirstVertex = a->dl_FirstPoints;
    v->pl_TriangleCounts = a->dl_TriangleCounts;
    v->ppuw_Triangles = a->dpuw_Triangles;
    // In 16-bit words: 16 / 2 = 8, so triangle t starts at word 8 * t and its first three words
    // are the point indexes.
    v->ul_TriangleStride = sizeof(GEO_tdst_Triangle) / sizeof(uint16_t);
    return true;
}

GFX_tdst_Object* GEO_CreateForModifier(GFX_tdst_Object* object, int32_t pointCount)
{
    GEO_tdst_Geometry* model = GEO_pst_FromObject(object);
    // Triangles store point indexes in 16 bits, hence the upper limit.
    if (!model || pointCount < 0 || pointCount > 0xFFFF) return nullptr;
    const int32_t elements = model->dst_Element && model->l_NbElements > 0 ? model->l_NbElements : 0;
    const int32_t uvs = model->dst_UV && model->l_NbUVs > 0 ? model->l_NbUVs : 0;
    GEO_tdst_Geometry* g = GEO_Create(pointCount, uvs, elements, 0);
    if (pointCount > 0)
        g->dst_PointNormal = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(uint32_t(pointCount) * sizeof(MATH_tdst_Vector)));
    if (uvs) std::memcpy(g->dst_UV, model->dst_UV, size_t(uvs) * sizeof(GEO_tdst_UV));
    g->ul_RenderFlags = model->ul_RenderFlags;
    g->ul_Flags = model->ul_Flags & ~GEO_Cul_Flag_Strips;  // the copy draws triangles
    for (int32_t e = 0; e < elements; ++e)
    {
        const GEO_tdst_Element& from = model->dst_Element[e];
        GEO_tdst_Element& to = g->dst_Element[e];
        to.l_MaterialId = from.l_MaterialId;
        // Set before the allocation, which is given nothing but the element to size its triangles
        // from.
        to.l_NbTriangles = from.dst_Triangle && from.l_NbTriangles > 0 ? from.l_NbTriangles : 0;
        GEO_AllocElementTriangles(&to);
        for (int32_t t = 0; t < to.l_NbTriangles; ++t)
        {
            std::memcpy(to.dst_Triangle[t].auw_UV, from.dst_Triangle[t].auw_UV, sizeof(to.dst_Triangle[t].auw_UV));
            to.dst_Triangle[t].ul_Flags = from.dst_Triangle[t].ul_Flags;
        }
    }
    return GFX_Retain(&g->st_Header);
}
