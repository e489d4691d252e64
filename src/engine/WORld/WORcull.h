#pragma once
// View culling state of the display pass: the camera's eye, view axis and
// four side planes in world space, prepared once per view, and the tests of
// boxes and objects against them.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHvector.h"

struct CAM_tdst_Camera;
struct OBJ_tdst_GameObject;

struct WOR_tdst_CullState
{
    MATH_tdst_Vector st_Eye;
    MATH_tdst_Vector st_ViewAxis;
    float f_Offset;  ///< 0 for a perspective camera, else minus the orthographic half extent
    MATH_tdst_Vector ast_Planes[4];
    /// Per side plane, per component: 1 when the normal's component is above 0.
    uint8_t auc_Signs[4][3];
};

extern WOR_tdst_CullState WOR_gst_CullState;

/// Prepares the culling state from the camera's object matrix and its
/// camera-space side-plane normals.
void WOR_View_SetupFrustum(const CAM_tdst_Camera* camera);
/// World-space box against the view plane and the side planes. Out flags:
/// bit 0 the box reaches behind the view plane, bit 1 across a side plane.
bool WOR_View_IsBoxOutside(const MATH_tdst_Vector* min, const MATH_tdst_Vector* max, uint32_t* flags);
/// The object's bounding volume against the planes; an empty volume is never
/// outside. A box's out flags go to the visual's clip byte for geometry
/// visuals of animated objects and light visuals.
bool WOR_View_IsObjectOutside(OBJ_tdst_GameObject* object, int32_t);
/// The same without out flags, with the eye-relative box test.
bool WOR_View_IsObjectOutsideFast(OBJ_tdst_GameObject* object);
/// Sphere against the four side planes (the view plane is not tested).
bool WOR_View_IsSphereOutside(const MATH_tdst_Vector* centre, float radius);
/// A box given relative to the eye, against the view plane and the side planes.
bool WOR_View_IsEyeBoxOutside(const MATH_tdst_Vector* min, const MATH_tdst_Vector* max);
/// The box's eight corners moved by matrix and then into the camera's space,
/// against the camera's own view plane and side planes.
bool WOR_View_IsBoxOutsideTransformed(const MATH_tdst_Vector* min, const MATH_tdst_Vector* max,
                                      const MATH_tdst_Matrix* matrix, const CAM_tdst_Camera* camera);
