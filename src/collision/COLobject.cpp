/*
 * Manages the collision record that hangs off a game object's extended record, from creation
 * through reset to release. A reset keeps the allocated sets and puts their masks, zone matrix and
 * saved points back, or clears the identity bits whose set is missing. Release goes from the parts
 * to the record, and removal takes the object out of the reports and broad phase of up to two
 * worlds.
 */
#include "collision/COLobject.h"

#include <cstring>

#include "collision/COLcob.h"
#include "collision/COLreport.h"
#include "collision/COLsap.h"
#include "collision/COLzone.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORworld.h"

namespace
{
void ResetZones(OBJ_tdst_GameObject* o, COL_tdst_ObjectCollision* col)
{
    const uint32_t zones = OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE;
    if (!(o->ul_IdentityFlags & zones)) return;
    COL_tdst_ZoneSet* z = col ? col->pst_ZoneSet : nullptr;
    if (!z)
    {
        o->ul_IdentityFlags &= ~zones;
        return;
    }
    // All sixteen bits on in one mask and none in the other is the starting state; the matrix is
    // allocated on the first reset and reused by later ones.
    z->uw_ActiveMask = 0xFFFF;
    z->uw_FilterMask = 0;
    if (!z->pst_Matrix) z->pst_Matrix = OBJ_New<MATH_tdst_Matrix>();
    MATH_CopyMatrix(z->pst_Matrix, OBJ_pst_GetAbsoluteMatrix(o));
}

void RestorePoints(COL_tdst_Cob* cob)
{
    if (!cob || cob->uc_Kind != COL_C_Kind_Triangles) return;
    COL_tdst_Triangles* t = static_cast<COL_tdst_Triangles*>(cob->p_KindData);
    // Objects without a saved copy keep their current points. Both arrays must hold ul_PointCount
    // vectors, since one size serves the whole copy.
    if (!t || !t->pst_SavedPoints || !t->pst_Points) return;
    std::memcpy(t->pst_Points, t->pst_SavedPoints, t->ul_PointCount * sizeof(MATH_tdst_Vector));
}

void ResetCobs(OBJ_tdst_GameObject* o, COL_tdst_ObjectCollision* col)
{
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap)) return;
    COL_tdst_CobSet* set = col ? col->pst_CollisionSet : nullptr;
    if (!set)
    {
        o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_ColMap;
        return;
    }
    set->uc_ActiveMask = 255;
    for (uint32_t i = 0; set->ppst_Cobs && i < set->uc_Count; ++i) RestorePoints(set->ppst_Cobs[i]);
}
}  // namespace

COL_tdst_ObjectCollision* COL_GetObjectCollision(OBJ_tdst_GameObject* object, bool create)
{
    OBJ_tdst_Extended* e = object->pst_Extended;
    if (!e) return nullptr;
    if (!e->pst_Collision && create) e->pst_Collision = OBJ_New<COL_tdst_ObjectCollision>();
    return e->pst_Collision;
}

void COL_CreateReportBuffer(OBJ_tdst_GameObject* object)
{
    if (!object->pst_Extended)
    {
        // The extended record has to exist first, because COL_GetObjectCollision answers null
        // without it even when asked to create, and the result is used unchecked below.
        OBJ_AllocExtendedData(object);
        object->ul_IdentityFlags |= OBJ_C_IdentityFlag_ExtendedObject;
    }
    COL_tdst_ObjectCollision* col = COL_GetObjectCollision(object, true);
    if (col->pst_Report) return;
    col->pst_Report = OBJ_New<COL_tdst_OverlapList>();
    col->pst_Report->ppst_Objects = static_cast<OBJ_tdst_GameObject**>(
        OBJ_p_Alloc(COL_Cul_OverlapCapacity * uint32_t(sizeof(OBJ_tdst_GameObject*))));
}

void COL_FreeReportBuffer(COL_tdst_ObjectCollision* collision)
{
    if (!collision || !collision->pst_Report) return;
    OBJ_Free(collision->pst_Report->ppst_Objects);
    OBJ_Free(collision->pst_Report);
    collision->pst_Report = nullptr;
}

void COL_FreeObjectCollision(OBJ_tdst_GameObject* object)
{
    COL_tdst_ObjectCollision* col = COL_GetObjectCollision(object, false);
    if (!col) return;
    // The parts are reached through the record, so they go before it; the slot is cleared last so
    // that a later lookup finds no record.
    COL_FreeReportBuffer(col);
    COL_FreeZoneSet(col);
    COL_FreeCobSet(col);
    OBJ_Free(col);
    object->pst_Extended->pst_Collision = nullptr;
}

void COL_ResetObjectCollision(OBJ_tdst_GameObject* object)
{
    if (WOR_gpst_CurrentWorld)
        COL_SAP_RemoveObject(object, WOR_gpst_CurrentWorld);
    else
        object->w_SweepSlot = -1;
    COL_tdst_ObjectCollision* col = COL_GetObjectCollision(object, false);
    if (OBJ_b_HasReportBuffer(object) && col && col->pst_Report)
        col->pst_Report->ul_Count = 0;
    ResetZones(object, col);
    ResetCobs(object, col);
}

void COL_ForgetRemovedObject(OBJ_tdst_GameObject* object)
{
    WOR_tdst_World* worlds[2] = {object->pst_World, WOR_gpst_CurrentWorld};
    for (int i = 0; i < 2; ++i)
    {
        WOR_tdst_World* w = worlds[i];
        // When the object's own world is also the current one, the second pass is skipped.
        if (!w || (i == 1 && w == worlds[0])) continue;
        COL_Report_RemoveObject(object, w);
        COL_tdst_SAP* t = w->pst_BroadPhase;
        const int16_t slot = object->w_SweepSlot;
        // A slot number means something only in one world's table. If the object holds slot 5 and
        // the other world's slot 5 holds a different object, the comparison keeps that one in
        // place.
        if (t && slot >= 0 && uint32_t(slot) < COL_Cul_SAPSlots && t->apst_Slots[slot] == object)
            COL_SAP_RemoveObject(object, w);
    }
}
