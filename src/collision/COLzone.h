#pragma once
// Detection zones: the zone set of an object and the zone descriptors that
// zone sets share.

#include <cstdint>

#include "collision/COLstruct.h"

struct OBJ_tdst_GameObject;

/// A zeroed zone set with an identity matrix; no descriptor, no zones.
COL_tdst_ZoneSet* COL_ZoneSet_New();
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
