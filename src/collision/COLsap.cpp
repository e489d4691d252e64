#include "collision/COLsap.h"

#include <cstring>

#include "collision/COLbits.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORworld.h"

namespace
{
float Component(const MATH_tdst_Vector* v, int axis)
{
    return axis == 0 ? v->x : axis == 1 ? v->y : v->z;
}

const float* ComponentAddress(const MATH_tdst_Vector* v, int axis)
{
    return axis == 0 ? &v->x : axis == 1 ? &v->y : &v->z;
}

int32_t FirstFreeSlot(const COL_tdst_SAP* t)
{
    for (uint32_t i = 0; i < COL_Cul_SAPSlots; ++i)
        if (!t->apst_Slots[i]) return int32_t(i);
    return -1;
}

void ClearSlotPairs(COL_tdst_SAP* t, uint32_t slot)
{
    uint32_t bit, word;
    for (int axis = 0; axis < 3; ++axis)
        for (uint32_t j = 0; j < COL_Cul_SAPSlots; ++j)
            if (j != slot) COL_PairBits_Set(t->apst_Axes[axis]->aul_PairBits, slot, j, COL_Cul_SAPSlots, &bit, &word, 0);
}

/// A slot and room for two more end points on each axis.
bool HasRoom(const COL_tdst_SAP* t)
{
    return t && t->uw_EndPointCount + 2u <= COL_Cul_SAPEndPoints && FirstFreeSlot(t) >= 0;
}

/// One end point per axis; a minimum end takes the first free slot first.
void InsertEnd(COL_tdst_SAP* t, OBJ_tdst_GameObject* o, uint8_t flags, const void* const sources[3],
               const float values[3])
{
    if (flags & COL_C_SAP_Min)
    {
        int32_t slot = FirstFreeSlot(t);
        o->w_SweepSlot = int16_t(slot);
        ClearSlotPairs(t, uint32_t(slot));
        t->apst_Slots[slot] = o;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        COL_tdst_SAPEndPoint* ep = &t->apst_Axes[axis]->pst_EndPoints[t->uw_EndPointCount];
        ep->pst_Object = o;
        ep->w_Slot = o->w_SweepSlot;
        ep->uc_Flags = flags;
        ep->p_Source = sources[axis];
        ep->f_Value = values[axis];
    }
    ++t->uw_EndPointCount;
}

/// Removes the object's end points from one axis list; answers how many.
uint32_t CompactAxis(COL_tdst_SAP* t, COL_tdst_SAPAxis* axis, const OBJ_tdst_GameObject* o)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < t->uw_EndPointCount; ++i)
        if (axis->pst_EndPoints[i].pst_Object != o) axis->pst_EndPoints[kept++] = axis->pst_EndPoints[i];
    return t->uw_EndPointCount - kept;
}
}  // namespace

void COL_SAP_CreateTables(WOR_tdst_World* world)
{
    COL_tdst_SAP* t = OBJ_New<COL_tdst_SAP>();
    t->p_Block = OBJ_p_Alloc(COL_Cul_SAPBlockSize);
    for (COL_tdst_SAPAxis*& axis : t->apst_Axes)
    {
        axis = OBJ_New<COL_tdst_SAPAxis>();
        axis->pst_EndPoints =
            static_cast<COL_tdst_SAPEndPoint*>(OBJ_p_Alloc(COL_Cul_SAPEndPoints * uint32_t(sizeof(COL_tdst_SAPEndPoint))));
    }
    world->pst_BroadPhase = t;
}

void COL_SAP_FreeTables(WOR_tdst_World* world)
{
    COL_tdst_SAP* t = world->pst_BroadPhase;
    if (!t) return;
    for (COL_tdst_SAPAxis* axis : t->apst_Axes)
    {
        OBJ_Free(axis->pst_EndPoints);
        OBJ_Free(axis);
    }
    OBJ_Free(t->p_Block);
    OBJ_Free(t);
    world->pst_BroadPhase = nullptr;
}

void COL_SAP_ResetTables(WOR_tdst_World* world)
{
    COL_tdst_SAP* t = world->pst_BroadPhase;
    if (t)
    {
        t->uw_EndPointCount = 0;
        std::memset(t->apst_Slots, 0, sizeof t->apst_Slots);
        for (COL_tdst_SAPAxis* axis : t->apst_Axes) std::memset(axis->aul_PairBits, 0, sizeof axis->aul_PairBits);
    }
    world->b_CollisionTableChanged = 1;
}

int COL_SAP_InsertBoxEnds(COL_tdst_SAP* t, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* min,
                          const MATH_tdst_Vector* max)
{
    if (!HasRoom(t)) return 0;
    const MATH_tdst_Vector* pos = &OBJ_pst_GetAbsoluteMatrix(o)->T;
    const MATH_tdst_Vector* ends[2] = {min, max};
    for (int e = 0; e < 2; ++e)
    {
        const void* sources[3];
        float values[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            sources[axis] = ComponentAddress(ends[e], axis);
            values[axis] = Component(pos, axis) + Component(ends[e], axis);
        }
        InsertEnd(t, o, uint8_t(COL_C_SAP_Box | (e ? COL_C_SAP_Max : COL_C_SAP_Min)), sources, values);
    }
    return 1;
}

int COL_SAP_InsertSphereEnds(COL_tdst_SAP* t, OBJ_tdst_GameObject* o)
{
    if (!HasRoom(t)) return 0;
    MATH_tdst_Vector centre;
    MATH_TransformPointNoScale(&centre, OBJ_pst_GetAbsoluteMatrix(o), &o->pst_BV->st_GMin);
    const float radius = OBJ_f_BV_GetRadius(o->pst_BV);
    for (int e = 0; e < 2; ++e)
    {
        const void* sources[3] = {o->pst_BV, o->pst_BV, o->pst_BV};
        float values[3];
        for (int axis = 0; axis < 3; ++axis) values[axis] = Component(&centre, axis) + (e ? radius : -radius);
        InsertEnd(t, o, uint8_t(COL_C_SAP_Sphere | (e ? COL_C_SAP_Max : COL_C_SAP_Min)), sources, values);
    }
    return 1;
}

int COL_SAP_AddObject(OBJ_tdst_GameObject* o, COL_tdst_SAP* t)
{
    if (!t || o->w_SweepSlot != -1) return 0;
    if (OBJ_BV_GetType(o->pst_BV) == OBJ_C_BV_AABBox)
        return COL_SAP_InsertBoxEnds(t, o, &o->pst_BV->st_GMin, &o->pst_BV->st_GMax);
    return COL_SAP_InsertSphereEnds(t, o);
}

void COL_SAP_RemoveObject(OBJ_tdst_GameObject* o, WOR_tdst_World* world)
{
    COL_tdst_SAP* t = world ? world->pst_BroadPhase : nullptr;
    if (t && t->uw_EndPointCount)
    {
        uint32_t removed = 0;
        for (COL_tdst_SAPAxis* axis : t->apst_Axes) removed = CompactAxis(t, axis, o);
        t->uw_EndPointCount = uint16_t(t->uw_EndPointCount - removed);
        for (uint32_t i = 0; i < COL_Cul_SAPSlots; ++i)
            if (t->apst_Slots[i] == o)
            {
                ClearSlotPairs(t, i);
                t->apst_Slots[i] = nullptr;
                break;
            }
    }
    o->w_SweepSlot = -1;
}
