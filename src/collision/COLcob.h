#pragma once
// Collision sets and the collision objects they share: creation, sharing
// between duplicates, release of one user and the freeing of an object's
// volume or triangle data and its game-material list.

#include <cstdint>

#include "collision/COLstruct.h"

struct OBJ_tdst_GameObject;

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
/// A new set naming the same collision objects, without adding users to them.
COL_tdst_CobSet* COL_CobSet_Clone(const COL_tdst_CobSet* set);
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

/// Source geometry of a triangle collision object: points and elements whose
/// triangles start with three point indices, ul_Stride 16-bit words apart.
struct COL_tdst_MeshElement
{
    uint32_t ul_TriangleCount;
    uint32_t ul_MaterialId;
    const uint16_t* puw_Triangles;
    uint32_t ul_Stride;
};
struct COL_tdst_MeshSource
{
    uint32_t ul_PointCount;
    const MATH_tdst_Vector* pst_Points;
    uint32_t ul_ElementCount;
    const COL_tdst_MeshElement* pst_Elements;
};

/// Appends a new collision object of the kind to the object's collision set
/// (created when missing) and answers it (callers may ignore it). Kind 2:
/// source is an optional template sphere object and centre an optional
/// vector; kind 5: source is an optional COL_tdst_MeshSource, the object
/// supplying the visual and the scale. A ninth object is a fatal report.
COL_tdst_Cob* COL_Cob_Add(OBJ_tdst_GameObject* object, uint8_t kind, void* source, void* centre);
/// Fills a kind-2 object: a template gives the radius, its flags and (unless
/// centre is given) its centre; without one a unit sphere at centre or the
/// origin.
void COL_Cob_InitSphere(COL_tdst_Cob* cob, const COL_tdst_Cob* sphereTemplate, const MATH_tdst_Vector* centre);
/// Fills a kind-5 object from the geometry (points scaled by the object's
/// matrix scale), with unit face normals. Without a geometry the object's
/// visual would supply one; nothing is built when none is readable.
void COL_Cob_BuildTriangles(COL_tdst_Cob* cob, const COL_tdst_MeshSource* geometry, OBJ_tdst_GameObject* object);
/// Fills the neighbour words of every triangle of a kind-5 object.
void COL_Triangles_ComputeNeighbours(COL_tdst_Cob* cob);
/// First triangle of the element other than skip whose corners include both
/// points (by address in the point array); null when none.
COL_tdst_Triangle* COL_Triangles_FindByEdge(const MATH_tdst_Vector* pointA, const MATH_tdst_Vector* pointB,
                                            const COL_tdst_Triangles* triangles, const COL_tdst_Element* element,
                                            const COL_tdst_Triangle* skip);
/// Keeps a copy of a kind-5 object's points as its rest points, once.
void COL_Triangles_KeepRestPoints(COL_tdst_Cob* cob);
/// The game material of an element (null: the volume header of a kind 1 to
/// 3 object); null when none. A found entry gets the id written into it.
COL_tdst_GameMaterial* COL_GetGameMaterial(COL_tdst_Cob* cob, const COL_tdst_Element* element);
/// Frees the collision object's line-event set; clears the slot.
void COL_Cob_FreeLineEvents(COL_tdst_Cob* cob);
