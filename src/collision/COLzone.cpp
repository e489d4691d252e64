#include "collision/COLzone.h"

#include <cstring>

#include "collision/COLobject.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace
{
COL_tdst_Zone* CopyZones(const COL_tdst_Zone* src, uint32_t count)
{
    if (!src || !count) return nullptr;
    COL_tdst_Zone* zones = static_cast<COL_tdst_Zone*>(OBJ_p_Alloc(count * uint32_t(sizeof(COL_tdst_Zone))));
    for (uint32_t i = 0; i < count; ++i)
    {
        zones[i] = src[i];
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

COL_tdst_Zone* Repoint(const COL_tdst_ZoneSet* z, uint32_t entry, uint32_t index)
{
    if (entry < 16 && (z->uw_OwnMask & (1u << entry)))
        return index < z->uc_OwnCount && z->pst_OwnZones ? &z->pst_OwnZones[index] : nullptr;
    const COL_tdst_ZoneDescriptor* d = z->pst_Descriptor;
    return d && index < d->uc_ZoneCount && d->pst_Zones ? &d->pst_Zones[index] : nullptr;
}
}  // namespace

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
    std::memset(d->puc_IndexTable, 0xff, COL_Cul_ZoneIndexTableSize);
    return d;
}

void COL_CopyZoneSet(OBJ_tdst_GameObject* object, const OBJ_tdst_GameObject* source, int)
{
    const COL_tdst_ObjectCollision* sc = source->pst_Extended ? source->pst_Extended->pst_Collision : nullptr;
    if (!sc || !sc->pst_ZoneSet) return;
    const COL_tdst_ZoneSet* s = sc->pst_ZoneSet;
    COL_tdst_ZoneSet* z = COL_ZoneSet_New();
    MATH_tdst_Matrix* matrix = z->pst_Matrix;
    *z = *s;
    z->pst_Matrix = matrix;
    z->pst_OwnZones = CopyZones(s->pst_OwnZones, s->uc_OwnCount);
    if (!z->pst_OwnZones) z->uc_OwnCount = 0;
    z->pst_Index = nullptr;
    if (s->pst_Index && s->uc_ZoneCount)
    {
        z->pst_Index = static_cast<COL_tdst_ZoneIndex*>(OBJ_p_Alloc(s->uc_ZoneCount * uint32_t(sizeof(COL_tdst_ZoneIndex))));
        for (uint32_t i = 0; i < s->uc_ZoneCount; ++i)
        {
            z->pst_Index[i].ul_Index = s->pst_Index[i].ul_Index;
            if (s->pst_Index[i].pst_Zone) z->pst_Index[i].pst_Zone = Repoint(z, i, s->pst_Index[i].ul_Index);
        }
    }
    else
        z->uc_ZoneCount = 0;
    if (z->pst_Descriptor) ++z->pst_Descriptor->uw_Users;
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
