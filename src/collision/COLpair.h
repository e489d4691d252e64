#pragma once
// The pair test: every colliding sphere zone of a moving object A against
// every active collision object of an object B, in B's frame (rotation and
// translation; collision geometry carries B's scale). Each contact is
// classified (floor, wall, ceiling), gets the push that takes the sphere
// out, and becomes a collision report. State lives in the collision context.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"

struct COL_tdst_Context;
struct COL_tdst_Triangle;
struct OBJ_tdst_GameObject;

/// Fills the context's A, its zone set, previous and current matrices, B,
/// B's matrix and collision set, and the up pointer (world up).
void COL_Context_SetPair(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
/// The pair test on the context's pair. Returns true.
bool COL_TestPair(COL_tdst_Context* context);
/// B's inverse placement (rotation and translation) into the context.
void COL_Context_ComputeBInverse(COL_tdst_Context* context);
/// Current, previous and swept sphere of the current zone, in B's frame.
void COL_Context_PrepareSphere(COL_tdst_Context* context);
void COL_TestSphereAgainstCob(COL_tdst_Context* context);
void COL_TestSphereBox(COL_tdst_Context* context);
void COL_TestSphereSphere(COL_tdst_Context* context);
void COL_TestSphereCylinder(COL_tdst_Context* context);
void COL_TestSphereTriangleBounds(COL_tdst_Context* context, COL_tdst_Triangle* triangle, MATH_tdst_Vector* faceNormal,
                                  uint32_t element, uint32_t index, const MATH_tdst_Vector* boxMin,
                                  const MATH_tdst_Vector* boxMax, int swept);
void COL_TestSphereTriangle(COL_tdst_Context* context, COL_tdst_Triangle* triangle, const MATH_tdst_Vector* v0,
                            const MATH_tdst_Vector* v1, const MATH_tdst_Vector* v2,
                            const MATH_tdst_Vector* faceNormal, uint32_t index, uint32_t element, int swept);
/// Classification and push of a contact given in B's frame; true when a
/// report is to be added (flags updated, world outputs written).
bool COL_Contact_Classify(const MATH_tdst_Vector* point, const MATH_tdst_Vector* normal, MATH_tdst_Vector* worldPoint,
                          MATH_tdst_Vector* worldNormal, MATH_tdst_Vector* worldPush, uint32_t* flags,
                          uint32_t triangle, uint32_t element, COL_tdst_Context* context,
                          const MATH_tdst_Vector* faceNormal);
/// False when the contact lies on an edge whose neighbour triangle is almost
/// coplanar (face normals' dot product above 0.99), true otherwise.
bool COL_Contact_IsSharpEdge(COL_tdst_Context* context, const MATH_tdst_Vector* faceNormal, uint32_t flags);
/// Puts the object on the re-test list (at most 50) and ORs the reason bits
/// into its zone set's state word.
void COL_Context_AddRetest(COL_tdst_Context* context, OBJ_tdst_GameObject* object, uint16_t bits);
