#pragma once
// Collision sets and the collision objects they share: creation, sharing
// between duplicates, release of one user and the freeing of an object's
// volume or triangle data and its game-material list.

#include <cstdint>

#include "collision/COLstruct.h"

struct OBJ_tdst_GameObject;
struct COL_tdst_Cursor;

/// Puts a new set {0, 255, 0, 0, null} in the object's collision record
/// (created when missing; the object must have its extended record) and
/// answers it.
COL_tdst_CobSet* COL_CreateCobSet(OBJ_tdst_GameObject* object);
/// Gives object a copy of source's collision set: a new pointer array naming
/// the same collision objects, each gaining a user. Nothing when source has
/// no set.
void COL_CopyCobSet(OBJ_tdst_GameObject* object, const OBJ_tdst_GameObject* source, int unused);
/// Frees the record's collision set, dropping one user of each collision
/// object; clears the slot. Null record or set: nothing.
void COL_FreeCobSet(COL_tdst_ObjectCollision* collision);

/// A new set as the loader builds it: count entries (all null) and the mask.
COL_tdst_CobSet* COL_CobSet_New(uint8_t count, uint8_t activeMask);
/// Frees a set not hung on an object yet, dropping one user of each entry.
void COL_CobSet_Free(COL_tdst_CobSet* set);

/// Drops one user of cob; at its last user (or none) releases its
/// collision-code data and material list, makes the loader forget it and
/// frees it with its kind data. Null: nothing.
void COL_Cob_DropUser(COL_tdst_Cob* cob);
/// Drops one reference of the object's game-material list; frees the list
/// (and makes the loader forget it) at its last reference; clears the slot.
void COL_ReleaseMaterialList(COL_tdst_Cob* cob);
/// Frees the shape and volume data of a kind 1 to 3 object; clears the slot.
void COL_FreeVolumeData(COL_tdst_Cob* cob);
/// Frees the triangle data of a kind 5 object (elements, triangles, normals,
/// points, saved points and octree); clears the slot.
void COL_FreeTriangles(COL_tdst_Cob* cob);
/// Frees a game-material list whatever its count.
void COL_GameMaterialList_Free(COL_tdst_GameMaterialList* list);

/// Appends a new collision object of the kind to the object's collision set
/// (created when missing), with one user and empty kind data, and answers it.
/// A ninth object is a fatal report.
COL_tdst_Cob* COL_Cob_Add(OBJ_tdst_GameObject* object, uint8_t kind, void* source, void* centre);
/// Keeps the bytes left behind the cursor as the collision object's tail
/// (none when no byte is left) and moves the cursor to the end.
void COL_Cob_ReadTail(COL_tdst_CobTail** slot, COL_tdst_Cursor* cursor);
/// Frees the collision code's data behind a collision object; clears the slot.
void COL_Cob_ReleaseData(COL_tdst_CobTail** slot);
