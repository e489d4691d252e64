#pragma once
// Small accessors that the collision passes, the dynamics step and the
// responses share: an object's records, its speed, and the shift that moves
// an object together with its animation roots. Internal to the collision
// folder.

#include <cstdint>

#include "collision/COLbits.h"
#include "collision/COLcontext.h"
#include "collision/COLoctree.h"
#include "collision/COLpass.h"
#include "collision/COLreport.h"
#include "collision/COLstruct.h"
#include "collision/DYNdynamics.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "sdk/MATHs/MATHmatrix.h"

/// The object's dynamics record (identity 0x4), or null.
inline DYN_tdst_Dynamics* COL_pst_Dyn(const OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) || !o->pst_Base) return nullptr;
    return o->pst_Base->pst_Dynamics;
}

inline COL_tdst_ObjectCollision* COL_pst_Col(const OBJ_tdst_GameObject* o)
{
    return (o && o->pst_Extended) ? o->pst_Extended->pst_Collision : nullptr;
}

/// The zone set (identity 0x600), or null.
inline COL_tdst_ZoneSet* COL_pst_Zones(const OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & (OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE))) return nullptr;
    COL_tdst_ObjectCollision* c = COL_pst_Col(o);
    return c ? c->pst_ZoneSet : nullptr;
}

/// The collision set (identity 0x100), or null.
inline COL_tdst_CobSet* COL_pst_Cobs(const OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap)) return nullptr;
    COL_tdst_ObjectCollision* c = COL_pst_Col(o);
    return c ? c->pst_CollisionSet : nullptr;
}

/// The overlap list, or null.
inline COL_tdst_OverlapList* COL_pst_Overlaps(const OBJ_tdst_GameObject* o)
{
    COL_tdst_ObjectCollision* c = COL_pst_Col(o);
    return c ? c->pst_Report : nullptr;
}

/// Speed = momentum x inverse mass.
inline MATH_tdst_Vector COL_Speed(const DYN_tdst_Dynamics* d)
{
    MATH_tdst_Vector v;
    MATH_ScaleVector(&v, &d->st_Momentum, d->f_InvMass);
    return v;
}

/// Momentum = speed / inverse mass (a zero inverse mass keeps the momentum).
inline void COL_SetSpeed(DYN_tdst_Dynamics* d, const MATH_tdst_Vector* v)
{
    if (d->f_InvMass != 0.0f) MATH_ScaleVector(&d->st_Momentum, v, 1.0f / d->f_InvMass);
}

/// The father of an attached object, or null.
OBJ_tdst_GameObject* COL_pst_Father(OBJ_tdst_GameObject* o);

/// Adds d to the object's translation, to its extra matrix's and, while a
/// secondary action plays, to its animation root positions.
inline void COL_ShiftObject(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* d)
{
    MATH_AddVector(&o->pst_Matrices[0].T, &o->pst_Matrices[0].T, d);
    o->pst_Matrices[0].lType |= MATH_Cul_TypeTranslation;
    ANI_OffsetRoots(o, d, 3);
}

/// The world's report table and its count.
inline COL_tdst_Report* COL_Report_Table(WOR_tdst_World* w) { return w ? w->pst_CollisionReports : nullptr; }
inline uint32_t COL_Report_Count(const WOR_tdst_World* w) { return w ? w->ul_NbReports : 0; }
inline void COL_Report_SetCount(WOR_tdst_World* w, uint32_t n) { w->ul_NbReports = n; }

/// True when the entry of a world table is an object (not empty or freed).
inline bool COL_b_LiveEntry(const void* p) { return p && !ARR_IsFreeEntry(p); }

/// Every triangle of the set in the elements skip(element) does not pass
/// over, in order: the context's element and triangle are set, then
/// test(triangle, its face normal, element index, triangle index) runs. The
/// walk ends at the set's face count.
template <typename Skip, typename Test>
void COL_ForEachElementTriangle(COL_tdst_Context* c, COL_tdst_Triangles* t, Skip skip, Test test)
{
    uint32_t global = 0;
    for (uint32_t e = 0; e < t->ul_ElementCount; ++e)
    {
        COL_tdst_Element* el = &t->pst_Elements[e];
        if (skip(el))
        {
            global += el->uw_TriangleCount;
            continue;
        }
        c->pst_Element = el;
        for (uint32_t k = 0; k < el->uw_TriangleCount; ++k, ++global)
        {
            if (global >= t->ul_FaceCount) return;
            c->pst_Triangle = &el->pst_Triangles[k];
            test(c->pst_Triangle, &t->pst_FaceNormals[global], e, k);
        }
    }
}

/// Every triangle an octree node lists, as COL_ForEachElementTriangle walks
/// the whole set. Entries naming an element or a triangle that is not there
/// are passed over.
template <typename Skip, typename Test>
void COL_ForEachNodeTriangle(COL_tdst_Context* c, COL_tdst_Triangles* t, const COL_tdst_OctreeNode& node, Skip skip,
                             Test test)
{
    for (int32_t i = 0; i < node.l_EntryCount; ++i)
    {
        const COL_tdst_OctreeEntry& entry = node.pst_Entries[i];
        if (entry.uw_Element >= t->ul_ElementCount) continue;
        COL_tdst_Element* el = &t->pst_Elements[entry.uw_Element];
        if (skip(el)) continue;
        uint32_t first = 0;
        for (uint32_t e = 0; e < entry.uw_Element; ++e) first += t->pst_Elements[e].uw_TriangleCount;
        c->pst_Element = el;
        for (uint32_t j = 0; j < entry.uw_Count; ++j)
        {
            const uint32_t k = entry.puw_Triangles[j];
            if (k >= el->uw_TriangleCount || first + k >= t->ul_FaceCount) continue;
            c->pst_Triangle = &el->pst_Triangles[k];
            test(c->pst_Triangle, &t->pst_FaceNormals[first + k], entry.uw_Element, k);
        }
    }
}
