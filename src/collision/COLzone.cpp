/*
 * Builds, copies, searches, edits and frees the zone sets of game objects. A set owns its matrix,
 * its index table and its own zones with their shapes, while the descriptor, holding further zones
 * and the map from zone number to index, is shared through a user count. A lookup goes from number
 * through that map to an index, then through the set's index table to a zone in either store. The
 * size and centre setters change own zones only, since a shared zone also serves other sets.
 */
#include "collision/COLzone.h"

#include <cstring>

#include "collision/COLobject.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace
{
// A null source or a zero count gives null, and COL_ZoneSet_Clone then zeroes the own count to
// match.
COL_tdst_Zone* CopyZones(const COL_tdst_Zone* src, uint32_t count)
{
    if (!src || !count) return nullptr;
    COL_tdst_Zone* zones = static_cast<COL_tdst_Zone*>(OBJ_p_Alloc(count * uint32_t(sizeof(COL_tdst_Zone))));
    for (uint32_t i = 0; i < count; ++i)
    {
        zones[i] = src[i];
        // Drops the pointer the struct copy brought along, so a zone of unknown kind, whose shape
        // size is 0, ends with no shape instead of the source's.
        zones[i].p_Shape = nullptr;
        // Every kind gets its own shape: a shared one would be freed twice.
        uint32_t size = COL_ul_ZoneShapeSize(src[i].uc_Kind);
        if (size && src[i].p_Shape)
        {
            zones[i].p_Shape = OBJ_p_Alloc(size);
            std::memcpy(zones[i].p_Shape, src[i].p_Shape, size);
        }
    }
    return zones;
}

// entry is the position in the set's index table and selects the store through the own mask; index
// is the position inside that store. With mask 0x8, entry 3 and index 0 give the first own zone,
// entry 2 and index 0 the descriptor's first.
COL_tdst_Zone* Repoint(const COL_tdst_ZoneSet* z, uint32_t entry, uint32_t index)
{
    if (entry < 16 && (z->uw_OwnMask & (1u << entry)))
        return index < z->uc_OwnCount && z->pst_OwnZones ? &z->pst_OwnZones[index] : nullptr;
    const COL_tdst_ZoneDescriptor* d = z->pst_Descriptor;
    return d && index < d->uc_ZoneCount && d->pst_Zones ? &d->pst_Zones[index] : nullptr;
}
}  // namespace

// CopyZones sizes its allocations with this, so a kind without a case here loses its shape in a
// clone. Box shapes are accessed as COL_tdst_ZoneBox, which must therefore fit in COL_tdst_Box.
uint32_t COL_ul_ZoneShapeSize(uint8_t kind)
{
    switch (kind)
    {
    case COL_C_Kind_Box: return sizeof(COL_tdst_Box);
    case COL_C_Kind_Sphere: return sizeof(COL_tdst_Sphere);
    case COL_C_Kind_Cylinder: return sizeof(COL_tdst_Cylinder);
    default: return 0;
    }
}

COL_tdst_ZoneSet* COL_ZoneSet_New()
{
    COL_tdst_ZoneSet* z = OBJ_New<COL_tdst_ZoneSet>();
    z->pst_Matrix = OBJ_New<MATH_tdst_Matrix>();
    MATH_SetIdentityMatrix(z->pst_Matrix);
    return z;
}

COL_tdst_ZoneSet* COL_CreateZoneSet(OBJ_tdst_GameObject* object)
{
    COL_tdst_ObjectCollision* col = COL_GetObjectCollision(object, true);
    if (!col->pst_ZoneSet) col->pst_ZoneSet = COL_ZoneSet_New();
    return col->pst_ZoneSet;
}

COL_tdst_ZoneDescriptor* COL_CreateZoneDescriptor()
{
    COL_tdst_ZoneDescriptor* d = OBJ_New<COL_tdst_ZoneDescriptor>();
    d->puc_IndexTable = static_cast<uint8_t*>(OBJ_p_Alloc(COL_Cul_ZoneIndexTableSize));
    // Zero would be a valid zone index, so unused numbers hold 0xff instead.
    std::memset(d->puc_IndexTable, 0xff, COL_Cul_ZoneIndexTableSize);
    return d;
}

COL_tdst_ZoneSet* COL_ZoneSet_Clone(const COL_tdst_ZoneSet* s)
{
    COL_tdst_ZoneSet* z = COL_ZoneSet_New();
    MATH_tdst_Matrix* matrix = z->pst_Matrix;
    *z = *s;
    // The struct assignment overwrote the new set's matrix pointer; putting it back keeps the
    // identity matrix and stops both sets from freeing the same one.
    z->pst_Matrix = matrix;
    z->pst_Owner = nullptr;
    z->pst_OwnZones = CopyZones(s->pst_OwnZones, s->uc_OwnCount);
    if (!z->pst_OwnZones) z->uc_OwnCount = 0;
    z->pst_Index = nullptr;
    if (s->pst_Index && s->uc_ZoneCount)
    {
        z->pst_Index = static_cast<COL_tdst_ZoneIndex*>(OBJ_p_Alloc(s->uc_ZoneCount * uint32_t(sizeof(COL_tdst_ZoneIndex))));
        for (uint32_t i = 0; i < s->uc_ZoneCount; ++i)
        {
            z->pst_Index[i].ul_Index = s->pst_Index[i].ul_Index;
            z->pst_Index[i].pst_Zone = nullptr;
            // Runs after the own zones are copied, because Repoint reads them from z. A prepared
            // entry must not keep the source's pointer, which could dangle once the source is
            // freed.
            if (s->pst_Index[i].pst_Zone) z->pst_Index[i].pst_Zone = Repoint(z, i, s->pst_Index[i].ul_Index);
        }
    }
    else
        z->uc_ZoneCount = 0;
    return z;
}

void COL_CopyZoneSet(OBJ_tdst_GameObject* object, const OBJ_tdst_GameObject* source, int)
{
    const COL_tdst_ObjectCollision* sc = source->pst_Extended ? source->pst_Extended->pst_Collision : nullptr;
    if (!sc || !sc->pst_ZoneSet) return;
    COL_tdst_ZoneSet* z = COL_ZoneSet_Clone(sc->pst_ZoneSet);
    // Must come before the old set is freed below: if both sets share one descriptor, or object is
    // source, a count of 1 rises to 2 and drops back to 1 instead of the descriptor being freed.
    if (z->pst_Descriptor) ++z->pst_Descriptor->uw_Users;
    z->pst_Owner = object;
    COL_tdst_ObjectCollision* col = COL_GetObjectCollision(object, true);
    COL_ZoneSet_Free(col->pst_ZoneSet);
    col->pst_ZoneSet = z;
}

void COL_Zones_Free(COL_tdst_Zone* zones, uint32_t count)
{
    if (!zones) return;
    for (uint32_t i = 0; i < count; ++i) OBJ_Free(zones[i].p_Shape);
    OBJ_Free(zones);
}

void COL_ReleaseZoneDescriptor(COL_tdst_ZoneDescriptor* d)
{
    if (!d) return;
    // A count of 0, as in a new descriptor, is treated like 1: the descriptor is freed.
    if (d->uw_Users > 1)
    {
        --d->uw_Users;
        return;
    }
    LOA_UnregisterAddress(d);
    COL_Zones_Free(d->pst_Zones, d->uc_ZoneCount);
    OBJ_Free(d->puc_IndexTable);
    OBJ_Free(d);
}

void COL_ZoneSet_Free(COL_tdst_ZoneSet* z)
{
    if (!z) return;
    COL_ReleaseZoneDescriptor(z->pst_Descriptor);
    LOA_UnregisterAddress(z);
    OBJ_Free(z->pst_Matrix);
    COL_Zones_Free(z->pst_OwnZones, z->uc_OwnCount);
    OBJ_Free(z->pst_Index);
    OBJ_Free(z);
}

void COL_FreeZoneSet(COL_tdst_ObjectCollision* collision)
{
    if (!collision) return;
    COL_ZoneSet_Free(collision->pst_ZoneSet);
    collision->pst_ZoneSet = nullptr;
}

COL_tdst_Zone* COL_Zone_Find(OBJ_tdst_GameObject* object, uint32_t n, uint32_t* index)
{
    if (!object || !(object->ul_IdentityFlags & (OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE)) ||
        !object->pst_Extended || !object->pst_Extended->pst_Collision || n >= COL_Cul_ZoneIndexTableSize)
        return nullptr;
    const COL_tdst_ZoneSet* z = object->pst_Extended->pst_Collision->pst_ZoneSet;
    if (!z || !z->pst_Descriptor || !z->pst_Descriptor->puc_IndexTable || !z->pst_Index) return nullptr;
    const uint32_t i = z->pst_Descriptor->puc_IndexTable[n];
    // An unused number maps to 0xff, or 255, which this rejects for zone counts up to 255.
    if (i >= z->uc_ZoneCount) return nullptr;
    if (index) *index = i;
    return z->pst_Index[i].pst_Zone;
}

namespace
{
/// The own zone of number n, or null for a shared or missing one.
COL_tdst_Zone* OwnZone(OBJ_tdst_GameObject* object, uint32_t n)
{
    uint32_t i = 0;
    COL_tdst_Zone* zone = COL_Zone_Find(object, n, &i);
    if (!zone || !zone->p_Shape) return nullptr;
    const COL_tdst_ZoneSet* z = object->pst_Extended->pst_Collision->pst_ZoneSet;
    return (z->uw_OwnMask >> i) & 1u ? zone : nullptr;
}

MATH_tdst_Vector BoxCentre(const COL_tdst_ZoneBox* b)
{
    MATH_tdst_Vector c;
    MATH_InitVector(&c, b->st_Min.x + (b->st_Max.x - b->st_Min.x) * 0.5f, b->st_Min.y + (b->st_Max.y - b->st_Min.y) * 0.5f,
                    b->st_Min.z + (b->st_Max.z - b->st_Min.z) * 0.5f);
    return c;
}
}  // namespace

// Sizes are local, without the object's scale. A box of 2 by 4 by 3 gives 4, but a sphere of
// radius 2 gives 2, not its diameter.
float COL_Zone_GetSize(OBJ_tdst_GameObject* object, uint32_t n)
{
    const COL_tdst_Zone* zone = COL_Zone_Find(object, n, nullptr);
    if (!zone || !zone->p_Shape) return 0.0f;
    if (zone->uc_Kind == COL_C_Kind_Sphere) return static_cast<const COL_tdst_Sphere*>(zone->p_Shape)->f_Radius;
    if (zone->uc_Kind != COL_C_Kind_Box) return 0.0f;
    const COL_tdst_ZoneBox* b = static_cast<const COL_tdst_ZoneBox*>(zone->p_Shape);
    return MATH_f_Max3(b->st_Max.x - b->st_Min.x, b->st_Max.y - b->st_Min.y, b->st_Max.z - b->st_Min.z);
}

void COL_Zone_GetCenter(OBJ_tdst_GameObject* object, uint32_t n, MATH_tdst_Vector* out)
{
    const COL_tdst_Zone* zone = COL_Zone_Find(object, n, nullptr);
    if (!zone || !zone->p_Shape) return;
    MATH_tdst_Vector c;
    if (zone->uc_Kind == COL_C_Kind_Sphere) c = static_cast<const COL_tdst_Sphere*>(zone->p_Shape)->st_Center;
    else if (zone->uc_Kind == COL_C_Kind_Box) c = BoxCentre(static_cast<const COL_tdst_ZoneBox*>(zone->p_Shape));
    else return;
    // The result is in world space while COL_Zone_SetCenter takes a local point, so the two are
    // not interchangeable unless the object's matrix is identity.
    MATH_TransformPoint(out, OBJ_pst_GetAbsoluteMatrix(object), &c);
}

void COL_Zone_SetSize(OBJ_tdst_GameObject* object, uint32_t n, const MATH_tdst_Vector* size)
{
    COL_tdst_Zone* zone = OwnZone(object, n);
    if (!zone) return;
    if (zone->uc_Kind == COL_C_Kind_Sphere)
    {
        static_cast<COL_tdst_Sphere*>(zone->p_Shape)->f_Radius = size->x;
        return;
    }
    if (zone->uc_Kind != COL_C_Kind_Box) return;
    COL_tdst_ZoneBox* b = static_cast<COL_tdst_ZoneBox*>(zone->p_Shape);
    // The centre is taken before either corner changes. An axis from 0 to 2 given size 6 has
    // centre 1 and half 3, so it becomes -2 to 4.
    const MATH_tdst_Vector c = BoxCentre(b);
    MATH_tdst_Vector half;
    MATH_ScaleVector(&half, size, 0.5f);
    MATH_SubVector(&b->st_Min, &c, &half);
    MATH_AddVector(&b->st_Max, &c, &half);
}

void COL_Zone_SetCenter(OBJ_tdst_GameObject* object, uint32_t n, const MATH_tdst_Vector* point)
{
    COL_tdst_Zone* zone = OwnZone(object, n);
    if (!zone) return;
    if (zone->uc_Kind == COL_C_Kind_Sphere)
    {
        static_cast<COL_tdst_Sphere*>(zone->p_Shape)->st_Center = *point;
        return;
    }
    if (zone->uc_Kind != COL_C_Kind_Box) return;
    COL_tdst_ZoneBox* b = static_cast<COL_tdst_ZoneBox*>(zone->p_Shape);
    const MATH_tdst_Vector c = BoxCentre(b);
    MATH_tdst_Vector delta;
    // Moving both corners by one offset keeps the extents: 0 to 2 with point 5 has offset 4 and
    // becomes 4 to 6.
    MATH_SubVector(&delta, point, &c);
    MATH_AddVector(&b->st_Min, &b->st_Min, &delta);
    MATH_AddVector(&b->st_Max, &b->st_Max, &delta);
}

// Active bits go by zone number, so the map is searched backwards from index to number. If it
// holds index 5 at numbers 2 and 7, bit 2 decides and bit 7 is ignored.
int COL_ZoneActive(const COL_tdst_ZoneSet* set, uint32_t index)
{
    if (!set || !set->pst_Descriptor || !set->pst_Descriptor->puc_IndexTable) return 0;
    for (uint32_t n = 0; n < COL_Cul_ZoneIndexTableSize; ++n)
        if (set->pst_Descriptor->puc_IndexTable[n] == index) return (set->uw_ActiveMask >> n) & 1u;
    return 0;
}

// The set must have an index table and index must be below its zone count; neither is checked.
// centre and radius are written only when the result is true.
bool COL_ZoneSphereInWorld(const COL_tdst_ZoneSet* set, uint32_t index, const MATH_tdst_Matrix* m,
                           MATH_tdst_Vector* centre, float* radius)
{
    const COL_tdst_Zone* z = set->pst_Index[index].pst_Zone;
    if (!z || !(z->uc_Flags & COL_C_ZoneFlag_Collides) || z->uc_Kind != COL_C_Kind_Sphere || !z->p_Shape ||
        !COL_ZoneActive(set, index))
        return false;
    const COL_tdst_Sphere* sphere = static_cast<const COL_tdst_Sphere*>(z->p_Shape);
    if (z->uc_Flags & COL_C_ZoneFlag_NoScale)
    {
        MATH_TransformPointNoScale(centre, m, &sphere->st_Center);
        *radius = sphere->f_Radius;
        return true;
    }
    // One factor scales the radius, so the result stays a sphere even under uneven scaling.
    MATH_TransformPoint(centre, m, &sphere->st_Center);
    *radius = sphere->f_Radius * (MATH_b_TestScaleType(m) ? MATH_f_GetMaxScale(m) : 1.0f);
    return true;
}
