// The effects' work geometry: one game object with one geometry whose point,
// UV, colour, element and triangle arrays only grow, so that a frame
// allocates nothing once the largest user has drawn.

#include <cstring>

#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/FXmanager.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"

namespace
{

/// A triangle array of capacity entries plus the terminator.
GEO_tdst_Triangle* NewTriangles(uint32_t capacity)
{
    // The extra entry holds the terminator, so a capacity of 0 still gives a valid, empty list.
    return static_cast<GEO_tdst_Triangle*>(OBJ_p_Alloc((capacity + 1) * uint32_t(sizeof(GEO_tdst_Triangle))));
}

// Needs room for count + 1 entries. Triangles are not touched: going from 3 to 8 within the
// capacity leaves the old end mark in entry 3, until the caller writes that entry's flags.
void SetTriangleCount(GEO_tdst_Element* e, uint32_t count)
{
    e->l_NbTriangles = int32_t(count);
    e->dst_Triangle[count].ul_Flags = 0xFFFFFFFF;
}

OBJ_tdst_Visual* WorkVisual()
{
    // Valid only while the work object exists.
    return static_cast<OBJ_tdst_Visual*>(FX_gst_Work.pst_WorkObject->pst_Base->p_VisualOrAnim);
}

}  // namespace

// Sets the counts to exactly what is asked for, while the capacities only rise: after 400 points,
// a request for 100 sets the count to 100 and a later one for 300 allocates nothing. Callers
// refill the arrays after each call, as growing drops old points, normals, UVs and element 0's
// triangles.
void FX_WorkGeometry_Reserve(uint32_t v, uint32_t u, uint32_t e, uint32_t t, bool c)
{
    FX_tdst_Work& w = FX_gst_Work;
    if (v == 0) return;
    if (c)
    {
        if (w.ul_ColourCapacity < v)
        {
            // Entry 0 holds the number of colours, so v colours take v + 1 words: 100 need 404
            // bytes.
            w.pul_Colors = static_cast<uint32_t*>(OBJ_p_Resize(w.pul_Colors, 4 * (w.ul_ColourCapacity + 1), 4 * (v + 1)));
            w.ul_ColourCapacity = v;
        }
        w.pul_Colors[0] = v;
    }
    // Element 0 must exist, since t is applied to it below.
    if (e == 0) e = 1;
    if (e > 64) e = 64;
    if (!w.pst_WorkObject)
    {
        std::memset(w.aul_TriangleCapacity, 0, sizeof(w.aul_TriangleCapacity));
        GEO_tdst_Geometry* g = GEO_Create(int32_t(v), int32_t(u), int32_t(e), 0);
        g->dst_PointNormal = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(v * 12));
        g->dst_Element[0].dst_Triangle = NewTriangles(t);
        SetTriangleCount(&g->dst_Element[0], t);
        for (uint32_t i = 1; i < e; ++i)
        {
            g->dst_Element[i].dst_Triangle = NewTriangles(0);
            SetTriangleCount(&g->dst_Element[i], 0);
        }
        w.pst_WorkObject = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
        WorkVisual()->pst_GO = GFX_Retain(&g->st_Header);
        w.pst_WorkGeometry = g;
        if (GDI_gpst_CurrentDisplay) GDI_gpst_CurrentDisplay->pst_CurrentGameObject = w.pst_WorkObject;
        w.ul_VertexCapacity = v;
        w.ul_UVCapacity = u;
        w.ul_ElementCapacity = e;
        w.aul_TriangleCapacity[0] = t;
        w.ul_SavedGeometryWord = 0;
        g->dul_PointColors = c ? w.pul_Colors : nullptr;
        return;
    }
    GEO_tdst_Geometry* g = w.pst_WorkGeometry;
    g->ul_NoPrebuilt = 1;
    // Set again on each call, because the resize above may have moved the array; null keeps an
    // earlier user's colours out of an uncoloured draw.
    g->dul_PointColors = c ? w.pul_Colors : nullptr;
    if (v > w.ul_VertexCapacity)
    {
        OBJ_Free(g->dst_Point);
        OBJ_Free(g->dst_PointNormal);
        g->dst_Point = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(v * 12));
        g->dst_PointNormal = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(v * 12));
        w.ul_VertexCapacity = v;
    }
    g->l_NbPoints = int32_t(v);
    if (u > w.ul_UVCapacity)
    {
        OBJ_Free(g->dst_UV);
        g->dst_UV = static_cast<GEO_tdst_UV*>(OBJ_p_Alloc(u * 8));
        w.ul_UVCapacity = u;
    }
    g->l_NbUVs = int32_t(u);
    if (e > w.ul_ElementCapacity)
    {
        // Resized rather than replaced, so existing elements keep their triangle arrays; going
        // from 2 to 5 gives new lists to elements 2 to 4 only.
        g->dst_Element = static_cast<GEO_tdst_Element*>(
            OBJ_p_Resize(g->dst_Element, w.ul_ElementCapacity * uint32_t(sizeof(GEO_tdst_Element)),
                         e * uint32_t(sizeof(GEO_tdst_Element))));
        for (uint32_t i = w.ul_ElementCapacity; i < e; ++i)
        {
            g->dst_Element[i].dst_Triangle = NewTriangles(0);
            SetTriangleCount(&g->dst_Element[i], 0);
            w.aul_TriangleCapacity[i] = 0;
        }
        w.ul_ElementCapacity = e;
    }
    // May fall below the capacity; the elements beyond it keep their arrays for later use.
    g->l_NbElements = int32_t(e);
    GEO_tdst_Element* e0 = &g->dst_Element[0];
    if (t > w.aul_TriangleCapacity[0])
    {
        OBJ_Free(e0->dst_Triangle);
        e0->dst_Triangle = NewTriangles(t);
        w.aul_TriangleCapacity[0] = t;
    }
    // Elements from 1 up keep the triangle counts of their last use until
    // FX_WorkGeometry_SetElementTriangles changes them.
    SetTriangleCount(e0, t);
}

void FX_WorkGeometry_ReserveSingle(uint32_t v, uint32_t u, uint32_t t, bool c)
{
    FX_WorkGeometry_Reserve(v, u, 1, t, c);
}

// Unlike the reserve call, growing here keeps the triangles already written.
void FX_WorkGeometry_SetElementTriangles(uint32_t element, uint32_t t)
{
    FX_tdst_Work& w = FX_gst_Work;
    GEO_tdst_Geometry* g = w.pst_WorkGeometry;
    // Checked against the current count, not the capacity, so the element must be part of the
    // latest reserve.
    if (!g || element >= uint32_t(g->l_NbElements)) return;
    GEO_tdst_Element* e = &g->dst_Element[element];
    if (w.aul_TriangleCapacity[element] < t)
    {
        auto* grown = NewTriangles(t);
        // The old terminator slot is left out: growing from 10 to 25 copies entries 0 to 9, and
        // the new end mark goes to entry 25.
        if (e->dst_Triangle)
            std::memcpy(grown, e->dst_Triangle, w.aul_TriangleCapacity[element] * sizeof(GEO_tdst_Triangle));
        OBJ_Free(e->dst_Triangle);
        e->dst_Triangle = grown;
        w.aul_TriangleCapacity[element] = t;
    }
    SetTriangleCount(e, t);
}

// Leaves null pointers and zero capacities, so the next reserve builds everything anew.
void FX_Close()
{
    FX_tdst_Work& w = FX_gst_Work;
    if (w.pst_WorkObject)
    {
        WorkVisual()->pst_Material = nullptr;
        GEO_tdst_Geometry* g = w.pst_WorkGeometry;
        // The colour array belongs to the work state and is freed separately below, so the
        // geometry lets go of it first.
        g->dul_PointColors = nullptr;
        // Brings back elements hidden by a smaller reserve, so that the removal sees every one
        // that owns a triangle array.
        g->l_NbElements = int32_t(w.ul_ElementCapacity);
        OBJ_GameObject_Remove(w.pst_WorkObject, false);
        w.pst_WorkObject = nullptr;
        w.pst_WorkGeometry = nullptr;
    }
    if (w.pul_Colors)
    {
        OBJ_Free(w.pul_Colors);
        w.pul_Colors = nullptr;
        w.ul_ColourCapacity = 0;
    }
    w.ul_VertexCapacity = w.ul_UVCapacity = w.ul_ElementCapacity = 0;
    std::memset(w.aul_TriangleCapacity, 0, sizeof(w.aul_TriangleCapacity));
    w.pst_LastEffect = nullptr;
}
