/*
 * Broad phase by sweep and prune: it finds which bounding volumes overlap on x, y and z and
 * records the partners in the objects' overlap lists. An added object takes a slot and two end
 * points per axis, appended unsorted at the tail. Sorting an axis refreshes the values and turns
 * end points that pass each other into changes of that axis's pair bit; a pair is linked once its
 * bit is set on all three axes and unlinked when one is cleared. Slots, end-point count and pair
 * bits must stay in step, so removal clears the pairs before it closes the gaps and frees the
 * slot.
 */
#include "collision/COLsap.h"

#include <cstring>

#include "collision/COLbits.h"
#include "collision/COLstruct.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
float Component(const MATH_tdst_Vector* v, int axis)
{
    return axis == 0 ? v->x : axis == 1 ? v->y : v->z;
}

// The address points into the vector passed in and is kept as an end point's source, so that
// vector must outlive the end point.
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

// Wipes the slot's pair bits on the three axes and leaves the overlap lists alone. New end points
// start at the tail, behind those of the other objects, which means no overlap on any axis. A bit
// left by an earlier user of the slot would contradict that, and COL_SAP_OnSwap would skip the
// link because the bit is already set.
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
void InsertEnd(COL_tdst_SAP* t, OBJ_tdst_GameObject* o, uint8_t flags, const void* const sources[3])
{
    if (flags & COL_C_SAP_Min)
    {
        // Callers test HasRoom first, so a free slot exists here. The maximum end reads the slot
        // back from the object, which is why the minimum must go in first.
        int32_t slot = FirstFreeSlot(t);
        o->w_SweepSlot = int16_t(slot);
        ClearSlotPairs(t, uint32_t(slot));
        t->apst_Slots[slot] = o;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        // One count serves the three axes, so it goes up only after the third entry is written.
        COL_tdst_SAPEndPoint* ep = &t->apst_Axes[axis]->pst_EndPoints[t->uw_EndPointCount];
        ep->pst_Object = o;
        ep->w_Slot = o->w_SweepSlot;
        ep->uc_Flags = flags;
        ep->p_Source = sources[axis];
        COL_SAP_RefreshEndPoint(ep, axis);
    }
    ++t->uw_EndPointCount;
}

// An object that fails one of these tests still takes part in the sweep and can appear in its
// partners' lists; it just keeps no list of its own.
bool KeepsOverlapList(const OBJ_tdst_GameObject* o)
{
    return OBJ_b_HasReportBuffer(o) && o->pst_Extended &&
           o->pst_Extended->pst_Collision && o->pst_Extended->pst_Collision->pst_Report;
}

COL_tdst_OverlapList* OverlapList(OBJ_tdst_GameObject* o)
{
    return KeepsOverlapList(o) ? o->pst_Extended->pst_Collision->pst_Report : nullptr;
}

void ListAdd(COL_tdst_OverlapList* list, OBJ_tdst_GameObject* other)
{
    for (uint32_t i = 0; i < list->ul_Count; ++i)
        if (list->ppst_Objects[i] == other) return;
    if (list->ul_Count >= COL_Cul_OverlapCapacity)
    {
        // Past the first 100 the array grows one entry at a time.
        const uint32_t size = uint32_t(sizeof(OBJ_tdst_GameObject*));
        // With 100 entries room is 100 and the array is resized to 101; with 101 it is 101 and
        // becomes 102.
        const uint32_t room = list->ul_Count > COL_Cul_OverlapCapacity ? list->ul_Count : COL_Cul_OverlapCapacity;
        list->ppst_Objects = static_cast<OBJ_tdst_GameObject**>(
            OBJ_p_Resize(list->ppst_Objects, room * size, (list->ul_Count + 1) * size));
    }
    list->ppst_Objects[list->ul_Count++] = other;
}

// Keeps the order of the remaining entries. A partner that is not listed changes nothing, which
// COL_SAP_OnSwap relies on when a pair overlapped on fewer than three axes.
void ListRemove(COL_tdst_OverlapList* list, const OBJ_tdst_GameObject* other)
{
    for (uint32_t i = 0; i < list->ul_Count; ++i)
        if (list->ppst_Objects[i] == other)
        {
            std::memmove(list->ppst_Objects + i, list->ppst_Objects + i + 1,
                         (list->ul_Count - i - 1) * sizeof(OBJ_tdst_GameObject*));
            --list->ul_Count;
            return;
        }
}

uint32_t* Bits(COL_tdst_SAP* t, int axis) { return t->apst_Axes[axis]->aul_PairBits; }

// Insertion sort that reports crossings as it goes. Take A at 0 to 2 and a newly added B at -3 to
// -1, tolerance left aside: B's minimum passes A's maximum, which sets the bit, then A's minimum,
// which changes nothing. B's maximum then passes A's maximum without effect and A's minimum, which
// clears the bit again.
void SortAxis(COL_tdst_SAP* t, int axis)
{
    COL_tdst_SAPEndPoint* ep = t->apst_Axes[axis]->pst_EndPoints;
    const uint32_t n = t->uw_EndPointCount;
    // The loop compares each end point with the one before it, so the first must hold its current
    // value beforehand.
    COL_SAP_RefreshEndPoint(&ep[0], axis);
    for (uint32_t k = 1; k < n; ++k)
    {
        COL_SAP_RefreshEndPoint(&ep[k], axis);
        // The tolerance enters the comparison only, not the stored value: an end point moves down
        // only if it lies below its neighbour by more than the tolerance.
        const float v = ep[k].f_Value + COL_Cf_SAPTolerance;
        if (!(v < ep[k - 1].f_Value)) continue;
        const COL_tdst_SAPEndPoint moving = ep[k];
        const bool movingIsMin = moving.uc_Flags & COL_C_SAP_Min;
        uint32_t j = k;
        do
        {
            --j;
            // The two ends of one object share a slot and form no pair.
            if (ep[j].w_Slot != moving.w_Slot)
                COL_SAP_OnSwap(t, axis, uint32_t(ep[j].w_Slot), uint32_t(moving.w_Slot), ep[j].uc_Flags & COL_C_SAP_Min,
                               movingIsMin);
        } while (j > 0 && v < ep[j - 1].f_Value);
        std::memmove(ep + j + 1, ep + j, (k - j) * sizeof *ep);
        ep[j] = moving;
    }
}

void LogRefusal(COL_tdst_SAP* t, const OBJ_tdst_GameObject* o)
{
    // Only the first refusal of a table is logged. The message halves the limit because an object
    // uses two end points.
    if (t->b_RefusalLogged) return;
    t->b_RefusalLogged = 1;
    ERR_LogPrintf("Broad phase full (%u objects): object %p takes no part in collision\n",
                  COL_Cul_SAPAddLimit / 2, static_cast<const void*>(o));
}
}  // namespace

void COL_SAP_CreateTables(WOR_tdst_World* world)
{
    COL_tdst_SAP* t = OBJ_New<COL_tdst_SAP>();
    t->pst_Removal = OBJ_New<COL_tdst_SAPRemoval>();
    for (COL_tdst_SAPAxis*& axis : t->apst_Axes)
    {
        axis = OBJ_New<COL_tdst_SAPAxis>();
        // Allocated once at full capacity; insertion does not grow it, and HasRoom keeps the count
        // within it.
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
    OBJ_Free(t->pst_Removal);
    OBJ_Free(t);
    world->pst_BroadPhase = nullptr;
}

void COL_SAP_ResetTables(WOR_tdst_World* world)
{
    COL_tdst_SAP* t = world->pst_BroadPhase;
    if (t)
    {
        // The listed objects leave with empty overlap lists, free to be added again.
        for (OBJ_tdst_GameObject* o : t->apst_Slots)
        {
            if (!o) continue;
            o->w_SweepSlot = -1;
            if (COL_tdst_OverlapList* l = OverlapList(o)) l->ul_Count = 0;
        }
        // With the count at zero the old end points are ignored, so their arrays need no clearing.
        t->uw_EndPointCount = 0;
        std::memset(t->apst_Slots, 0, sizeof t->apst_Slots);
        for (COL_tdst_SAPAxis* axis : t->apst_Axes) std::memset(axis->aul_PairBits, 0, sizeof axis->aul_PairBits);
        std::memset(t->pst_Removal, 0, sizeof *t->pst_Removal);
    }
    world->b_CollisionTableChanged = 1;
}

// Recomputes the value from the object's matrix and the volume behind p_Source, so a moved object
// is picked up at the next sort.
void COL_SAP_RefreshEndPoint(COL_tdst_SAPEndPoint* ep, int axis)
{
    OBJ_tdst_GameObject* o = ep->pst_Object;
    const MATH_tdst_Matrix* m = OBJ_pst_GetAbsoluteMatrix(o);
    if (ep->uc_Flags & COL_C_SAP_Box)
    {
        // Only the translation is applied, not the rotation: a translation of 10 and a minimum
        // corner of -2 give 8.
        ep->f_Value = Component(&m->T, axis) + *static_cast<const float*>(ep->p_Source);
        return;
    }
    const OBJ_tdst_BV* bv = static_cast<const OBJ_tdst_BV*>(ep->p_Source);
    MATH_tdst_Vector c;
    // For a sphere st_GMin serves as the local centre. A centre at 5 with radius 2 gives the ends
    // 3 and 7.
    MATH_TransformPointNoScale(&c, m, &bv->st_GMin);
    const float centre = Component(&c, axis);
    const float radius = OBJ_f_BV_GetRadius(bv);
    ep->f_Value = (ep->uc_Flags & COL_C_SAP_Min) ? centre - radius : centre + radius;
}

int COL_SAP_InsertBoxEnds(COL_tdst_SAP* t, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* min,
                          const MATH_tdst_Vector* max)
{
    // Room for both ends is checked before anything is written, so an object cannot go in with its
    // minimum alone.
    if (!HasRoom(t)) return 0;
    const MATH_tdst_Vector* ends[2] = {min, max};
    for (int e = 0; e < 2; ++e)
    {
        const void* sources[3];
        for (int axis = 0; axis < 3; ++axis) sources[axis] = ComponentAddress(ends[e], axis);
        InsertEnd(t, o, uint8_t(COL_C_SAP_Box | (e ? COL_C_SAP_Max : COL_C_SAP_Min)), sources);
    }
    return 1;
}

int COL_SAP_InsertSphereEnds(COL_tdst_SAP* t, OBJ_tdst_GameObject* o)
{
    if (!HasRoom(t)) return 0;
    for (int e = 0; e < 2; ++e)
    {
        const void* sources[3] = {o->pst_BV, o->pst_BV, o->pst_BV};
        InsertEnd(t, o, uint8_t(COL_C_SAP_Sphere | (e ? COL_C_SAP_Max : COL_C_SAP_Min)), sources);
    }
    return 1;
}

int COL_SAP_AddObject(OBJ_tdst_GameObject* o, COL_tdst_SAP* t)
{
    // A slot of -1 marks an object outside the sweep; one that is already in, or has no bounding
    // volume, is turned away.
    if (!t || !o || o->w_SweepSlot != -1 || !o->pst_BV) return 0;
    if (t->uw_EndPointCount >= COL_Cul_SAPAddLimit)
    {
        LogRefusal(t, o);
        return 0;
    }
    if (OBJ_BV_GetType(o->pst_BV) == OBJ_C_BV_AABBox)
        return COL_SAP_InsertBoxEnds(t, o, &o->pst_BV->st_GMin, &o->pst_BV->st_GMax);
    return COL_SAP_InsertSphereEnds(t, o);
}

int COL_SAP_AddObjectToWorld(OBJ_tdst_GameObject* o, WOR_tdst_World* world)
{
    return world ? COL_SAP_AddObject(o, world->pst_BroadPhase) : 0;
}

// Passes over free entries, objects without cobs and objects already in the sweep. Reaching the
// limit ends the whole walk, before COL_SAP_AddObject would log a refusal.
void COL_SAP_AddTable(COL_tdst_SAP* t, ARR_tdst_PtrValueTable* table)
{
    if (!t || !table || !table->p_Base) return;
    for (ARR_tdst_PtrValueEntry* e = table->p_Base; e < table->p_End; ++e)
    {
        if (t->uw_EndPointCount >= COL_Cul_SAPAddLimit) return;
        if (ARR_IsFreeEntry(e->p)) continue;
        OBJ_tdst_GameObject* o = static_cast<OBJ_tdst_GameObject*>(e->p);
        if (OBJ_b_HasCobs(o) && o->w_SweepSlot == -1) COL_SAP_AddObject(o, t);
    }
}

void COL_SAP_AddActiveObjects(COL_tdst_SAP* t, ARR_tdst_PtrValueTable* table)
{
    if (!t) return;
    t->pst_Removal->uw_Count = 0;
    COL_SAP_AddTable(t, table);
}

// Mode 1 sorts x and y, mode 2 only z, any other value all three. Returns the index of the last
// axis sorted, or 0 when there is nothing to sort.
int COL_SAP_SortAxes(COL_tdst_SAP* t, int mode)
{
    if (!t || !t->uw_EndPointCount) return 0;
    int first = 0, last = 2;
    if (mode == 1) last = 1;
    else if (mode == 2) first = 2;
    for (int axis = first; axis <= last; ++axis) SortAxis(t, axis);
    return last;
}

void COL_SAP_OnSwap(COL_tdst_SAP* t, int axis, uint32_t passed, uint32_t moving, bool passedIsMin, bool movingIsMin)
{
    // Two minimums or two maximums changing places do not alter whether the intervals overlap.
    if (passedIsMin == movingIsMin) return;
    uint32_t bit, word;
    if (movingIsMin)
    {
        // A minimum moving below a maximum starts an overlap on this axis. If the bit was already
        // set, nothing has changed.
        if (COL_PairBits_Set(Bits(t, axis), passed, moving, COL_Cul_SAPSlots, &bit, &word, 1)) return;
        // The pair has the same bit and word on every axis, so the position found above serves for
        // the other two; for axis 2 these are 0 and 1.
        const uint32_t b1 = COL_BitArray_Test(Bits(t, (axis + 1) % 3), bit, word);
        if (b1 && COL_BitArray_Test(Bits(t, (axis + 2) % 3), bit, word))
            COL_SAP_LinkPair(t->apst_Slots[passed], t->apst_Slots[moving]);
        return;
    }
    // A maximum moving below a minimum ends the overlap. One separated axis is enough to unlink,
    // so the others are not tested.
    if (COL_PairBits_Set(Bits(t, axis), passed, moving, COL_Cul_SAPSlots, &bit, &word, 0))
        COL_SAP_UnlinkPair(t->apst_Slots[passed], t->apst_Slots[moving]);
}

// Each side is recorded only if it keeps a list, so a pair may be known to one of its objects
// alone.
void COL_SAP_LinkPair(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    if (!a || !b) return;
    if (COL_tdst_OverlapList* l = OverlapList(a)) ListAdd(l, b);
    if (COL_tdst_OverlapList* l = OverlapList(b)) ListAdd(l, a);
}

void COL_SAP_UnlinkPair(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    if (!a || !b) return;
    if (COL_tdst_OverlapList* l = OverlapList(a)) ListRemove(l, b);
    if (COL_tdst_OverlapList* l = OverlapList(b)) ListRemove(l, a);
}

// Needs the objects' slot numbers and the slot table still in place, so it runs before
// COL_SAP_RemoveObject resets them.
void COL_SAP_ClearRemovedPairs(COL_tdst_SAP* t)
{
    COL_tdst_SAPRemoval* r = t->pst_Removal;
    uint32_t bit, word;
    for (uint32_t i = 0; i < r->uw_Count; ++i)
    {
        OBJ_tdst_GameObject* o = r->apst_Objects[i];
        if (!o || o->w_SweepSlot < 0) continue;
        const uint32_t slot = uint32_t(o->w_SweepSlot);
        if (COL_tdst_OverlapList* list = OverlapList(o))
        {
            // Unlinking shortens the list: walk it from its end.
            while (list->ul_Count)
            {
                OBJ_tdst_GameObject* p = list->ppst_Objects[list->ul_Count - 1];
                if (p->w_SweepSlot >= 0 && uint32_t(p->w_SweepSlot) != slot)
                {
                    COL_PairBits_Locate(Bits(t, 0), slot, uint32_t(p->w_SweepSlot), COL_Cul_SAPSlots, &bit, &word);
                    for (int axis = 0; axis < 3; ++axis) COL_BitArray_Set(Bits(t, axis), bit, word, 0);
                }
                const uint32_t before = list->ul_Count;
                COL_SAP_UnlinkPair(o, p);
                // Makes sure that the count drops on every pass, so the loop ends even if the
                // unlink removed nothing.
                if (list->ul_Count == before) --list->ul_Count;
            }
        }
        else
        {
            // Without a list of its own the object cannot name its partners, yet they may list it,
            // so every other slot is tried.
            for (uint32_t j = 0; j < COL_Cul_SAPSlots; ++j)
            {
                if (j == slot) continue;
                const uint32_t wasX = COL_PairBits_Set(Bits(t, 0), slot, j, COL_Cul_SAPSlots, &bit, &word, 0);
                // The y and z bits must be read before they are cleared below; all three set means
                // the pair was linked.
                const bool all = wasX && COL_BitArray_Test(Bits(t, 1), bit, word) && COL_BitArray_Test(Bits(t, 2), bit, word);
                if (all && t->apst_Slots[j]) COL_SAP_UnlinkPair(o, t->apst_Slots[j]);
                COL_BitArray_Set(Bits(t, 1), bit, word, 0);
                COL_BitArray_Set(Bits(t, 2), bit, word, 0);
            }
        }
        // Bits with partners that overlapped on fewer than three axes go too,
        // so that the freed slot holds no state.
        ClearSlotPairs(t, slot);
    }
}

// Removed ends sit at different indices on each axis, so they are gathered anew per axis. The
// shared end-point count is left alone, since the next axis still needs the old value.
void COL_SAP_CompactAxis(COL_tdst_SAP* t, int axis)
{
    COL_tdst_SAPRemoval* r = t->pst_Removal;
    COL_tdst_SAPEndPoint* ep = t->apst_Axes[axis]->pst_EndPoints;
    r->uw_NbIndices = 0;
    for (uint32_t i = 0; i < t->uw_EndPointCount && r->uw_NbIndices < COL_Cul_SAPEndPoints + 1; ++i)
        for (uint32_t k = 0; k < r->uw_Count; ++k)
            if (ep[i].pst_Object == r->apst_Objects[k])
            {
                r->auw_Indices[r->uw_NbIndices++] = uint16_t(i);
                break;
            }
    // Close the gaps in order: each kept end point moves down by the number
    // of removed ones before it.
    uint32_t write = r->uw_NbIndices ? r->auw_Indices[0] : t->uw_EndPointCount;
    // With 6 end points and 1 and 4 removed, write starts at 1: entries 2 and 3 move to 1 and 2,
    // then 5 moves to 3, leaving 4 in order.
    for (uint32_t g = 0; g < r->uw_NbIndices; ++g)
    {
        const uint32_t from = r->auw_Indices[g] + 1u;
        const uint32_t to = g + 1 < r->uw_NbIndices ? r->auw_Indices[g + 1] : t->uw_EndPointCount;
        for (uint32_t i = from; i < to; ++i) ep[write++] = ep[i];
    }
}

void COL_SAP_RemoveObject(OBJ_tdst_GameObject* o, WOR_tdst_World* world)
{
    COL_tdst_SAP* t = world ? world->pst_BroadPhase : nullptr;
    if (!t || !t->uw_EndPointCount || !o || o->w_SweepSlot < 0) return;
    const uint32_t slot = uint32_t(o->w_SweepSlot);
    // The slot must really belong to this object; otherwise the calls below would wipe another
    // object's pairs.
    if (slot >= COL_Cul_SAPSlots || t->apst_Slots[slot] != o) return;
    COL_tdst_SAPRemoval* r = t->pst_Removal;
    r->apst_Objects[0] = o;
    r->uw_Count = 1;
    r->uw_WritePos = 1;
    COL_SAP_ClearRemovedPairs(t);
    for (int axis = 0; axis < 3; ++axis) COL_SAP_CompactAxis(t, axis);
    // Released only now, because clearing the pairs looks up the object's slot number.
    t->apst_Slots[slot] = nullptr;
    o->w_SweepSlot = -1;
    // Two end points go per removed object, and only after all three axes were compacted with the
    // old count.
    t->uw_EndPointCount = uint16_t(t->uw_EndPointCount - 2u * r->uw_Count);
    r->uw_Count = 0;
}
