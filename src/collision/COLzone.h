#pragma once
// Detection zones: the zone set of an object and the zone descriptors that
// zone sets share.

#include <cstdint>

#include "collision/COLstruct.h"

struct OBJ_tdst_GameObject;

/// A zeroed zone set with an identity matrix; no descriptor, no zones.
COL_tdst_ZoneSet* COL_ZoneSet_New();
/// A copy with its own zones, index and matrix; the descriptor gains no user.
COL_tdst_ZoneSet* COL_ZoneSet_Clone(const COL_tdst_ZoneSet* set);
/// Puts a new zone set in the object's collision record (created when
/// missing) unless it has one, and answers it.
COL_tdst_ZoneSet* COL_CreateZoneSet(OBJ_tdst_GameObject* object);
/// A zeroed descriptor whose index table is 16 bytes of 0xff.
COL_tdst_ZoneDescriptor* COL_CreateZoneDescriptor();
/// Gives object its own copy of source's zone set: its own identity matrix,
/// counts, masks and words, its own copy of the own zones and their shapes,
/// index entries pointed into its own table or the shared descriptor's
/// (prepared entries only), and one more user of the descriptor.
void COL_CopyZoneSet(OBJ_tdst_GameObject* object, const OBJ_tdst_GameObject* source, int unused);
/// Frees the record's zone set (dropping one user of its descriptor); clears
/// the slot. Null record or set: nothing.
void COL_FreeZoneSet(COL_tdst_ObjectCollision* collision);
/// Frees a zone set not hung on an object.
void COL_ZoneSet_Free(COL_tdst_ZoneSet* set);
/// Drops one user of the descriptor; at its last user (or none) the loader
/// forgets it and it is freed with its zones, shapes and tables.
void COL_ReleaseZoneDescriptor(COL_tdst_ZoneDescriptor* descriptor);
/// Frees count zones' shapes and the zone array.
void COL_Zones_Free(COL_tdst_Zone* zones, uint32_t count);
/// Size of the shape of a zone kind; 0 for an unknown kind.
uint32_t COL_ul_ZoneShapeSize(uint8_t kind);

/// A box zone's shape: the maximum corner first.
struct COL_tdst_ZoneBox
{
    MATH_tdst_Vector st_Max;
    MATH_tdst_Vector st_Min;
};

enum : uint8_t
{
    COL_C_ZoneFlag_Collides = 0x01,
    COL_C_ZoneFlag_Queries = 0x04,
    COL_C_ZoneFlag_NoScale = 0x08,
};

/// The zone of number n (0 to 15) of the object, through the shared list's
/// map; null without zones (identity 0x600), for a number out of range or
/// unused, or an index not below the zone set's count. *index receives the
/// zone index when asked.
COL_tdst_Zone* COL_Zone_Find(OBJ_tdst_GameObject* object, uint32_t n, uint32_t* index);
/// Box: its largest extent; sphere: its radius; else 0.0.
float COL_Zone_GetSize(OBJ_tdst_GameObject* object, uint32_t n);
/// The zone's centre placed by the object's matrix; out unchanged when there
/// is no such zone.
void COL_Zone_GetCenter(OBJ_tdst_GameObject* object, uint32_t n, MATH_tdst_Vector* out);
/// Own zones only: a box keeps its centre and takes size as its extents; a
/// sphere takes size.x as radius.
void COL_Zone_SetSize(OBJ_tdst_GameObject* object, uint32_t n, const MATH_tdst_Vector* size);
/// Own zones only: the zone's centre becomes the (local) point.
void COL_Zone_SetCenter(OBJ_tdst_GameObject* object, uint32_t n, const MATH_tdst_Vector* point);
/// Active-mask bit of the first zone number whose map entry holds index; 0
/// when none does.
int COL_ZoneActive(const COL_tdst_ZoneSet* set, uint32_t index);
/// Zone index of the set when it is an active colliding sphere: its centre
/// and radius placed by the matrix (scaled unless the zone takes no scale);
/// false for any other zone.
bool COL_ZoneSphereInWorld(const COL_tdst_ZoneSet* set, uint32_t index, const MATH_tdst_Matrix* m,
                           MATH_tdst_Vector* centre, float* radius);
