#pragma once
// Small accessors that the collision passes, the dynamics step and the
// responses share: an object's records, its speed, and the shift that moves
// an object together with its animation roots. Internal to the collision
// folder.

#include <cstdint>

#include "collision/COLbits.h"
#include "collision/COLcontext.h"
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
