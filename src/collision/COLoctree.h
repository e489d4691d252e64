#pragma once
// The triangle octree of a triangle collision object: axis-aligned boxes that
// each list, per element, the triangles that touch them, so that a query
// tests only the triangles near it. It is read with the collision object or
// built here once per object, for meshes of 75 triangles or more and at
// least 2.0 across.

#include <cstdint>

#include "collision/COLstruct.h"
#include "collision/COLtribox.h"

struct OBJ_tdst_GameObject;

/// Meshes with fewer triangles get no octree; nodes with more are split.
constexpr uint32_t COL_Cul_OctreeMinTriangles = 75;
/// No octree for a mesh under this size along all three axes.
constexpr float COL_Cf_OctreeMinSize = 2.0f;
/// Splitting stops once the node array would pass this count, so that huge
/// or degenerate bounds cannot make the build run away.
constexpr int32_t COL_Cl_OctreeMaxNodes = 16384;

/// Builds the octree of the object's first collision object when the object
/// has a collision set (identity 0x100) whose first object is a triangle
/// object. With rebuild, an existing octree is freed and built again.
void COL_BuildOctree(OBJ_tdst_GameObject* object, void* unused, int rebuild);
/// The same for one collision object of kind 5 (other kinds: nothing).
void COL_Cob_BuildOctree(COL_tdst_Cob* cob, int rebuild);
/// Splits node index of the triangles' octree along the forced mask (bit 0x1
/// z, 0x2 y, 0x4 x) or the one its extents call for; answers 1 when split.
int COL_Octree_SplitNode(COL_tdst_Triangles* triangles, int32_t node, const uint32_t* forcedMask, int build);
/// Drops entries without triangles and nodes without entries, then fits every
/// node's box to its triangles.
void COL_Octree_Compact(COL_tdst_Octree* octree, COL_tdst_Triangles* triangles, int build);
/// Intersects the node's box with the bounds of its triangles' vertices.
void COL_Octree_FitNode(COL_tdst_OctreeNode* node, COL_tdst_Triangles* triangles, int build);
/// The bounds of each run of COL_Cl_OctreeGroupSize nodes (built on first
/// use, again when the node count changed); *count receives their number.
const COL_tdst_Box* COL_Octree_GetGroups(COL_tdst_Octree* octree, int32_t* count);
/// The octree's cast data (see COL_tdst_OctreeCastData), built on first
/// use, again when the nodes changed; null without nodes.
const COL_tdst_OctreeCastData* COL_Octree_GetCastData(COL_tdst_Octree* octree, const COL_tdst_Triangles* triangles);
/// The boxes of the listed triangles for the sphere walk (built on first use).
const COL_tdst_OctreeWalkBounds* COL_Octree_GetWalkBounds(COL_tdst_Octree* octree, const COL_tdst_Triangles* triangles);
/// Frees the nodes' entry lists, the nodes, the group bounds and the octree;
/// null: nothing.
void COL_Octree_Free(COL_tdst_Octree* octree);
/// The vertices of triangle of element (indices already checked).
void COL_Octree_GetTriangle(const COL_tdst_Triangles* triangles, uint32_t element, uint32_t triangle,
                            MATH_tdst_Vector* a, MATH_tdst_Vector* b, MATH_tdst_Vector* c, int build);
