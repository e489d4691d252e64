#pragma once
// Bounding volumes of game objects: an axis-aligned box, a sphere or a
// vertical cylinder, told apart by a type word stored in the z of st_GMax
// (two not-a-number patterns mark the sphere and the cylinder, so no box
// maximum can collide with them). A box's corners are in world axes relative
// to the object's position; a sphere's or cylinder's centre is in the
// object's own axes. The reference box is the box as last computed and is
// the source of conversions; the second box (identity 0x80000) is in the
// object's axes.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;

struct OBJ_tdst_BV
{
    MATH_tdst_Vector st_GMin;    ///< box minimum, or centre
    MATH_tdst_Vector st_GMax;    ///< box maximum; x radius, y half height, z type word
    MATH_tdst_Vector st_RefMin;  ///< reference box
    MATH_tdst_Vector st_RefMax;
    MATH_tdst_Vector st_BoxMin;  ///< second box (identity 0x80000 only)
    MATH_tdst_Vector st_BoxMax;
};
constexpr uint32_t OBJ_Cul_BVSmallSize = 12 * sizeof(float);
constexpr uint32_t OBJ_Cul_BVLargeSize = 18 * sizeof(float);

constexpr uint32_t OBJ_Cul_BVSphereWord = 0xFFFFFFFFu;
constexpr uint32_t OBJ_Cul_BVCylinderWord = 0xFFFFFFFEu;

enum : int32_t
{
    OBJ_C_BV_AABBox = 0,
    OBJ_C_BV_Sphere = 1,
    OBJ_C_BV_Cylinder = 2,
    OBJ_C_BV_Keep = 3,
};

/// Size in bytes of an object's volume for the identity flags.
uint32_t OBJ_ul_BVSize(uint32_t identityFlags);

int32_t OBJ_BV_GetType(const OBJ_tdst_BV* bv);
bool OBJ_BV_IsSphere(const OBJ_tdst_BV* bv);
/// A sphere or a cylinder: the view tests and the level of detail take both
/// as the sphere of their radius around their centre.
inline bool OBJ_BV_IsRound(const OBJ_tdst_BV* bv) { return OBJ_BV_GetType(bv) != OBJ_C_BV_AABBox; }
/// Radius 0 for a sphere or cylinder; maximum corner (0, 0, 0) for a box.
bool OBJ_BV_IsEmpty(const OBJ_tdst_GameObject* object);
void OBJ_BV_GetGlobalCenter(const OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
/// Converts to kind (3: nothing). Converting a kind to itself, or to an
/// unknown kind, ends in the fatal report.
void OBJ_BV_ConvertType(OBJ_tdst_BV* bv, int32_t kind);
/// Grows box a to hold box b (translations taken into account, rotation not).
/// A sphere b is skipped (result 0); other pairs end in the fatal report.
int OBJ_MergeBVs(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
/// Recomputes the volume from what the object shows; kind 3 keeps the kind.
int OBJ_ComputeBV(OBJ_tdst_GameObject* object, int onlyIfEmpty, int32_t kind);
/// 12 or 18 floats, by the source's identity bit 0x80000.
void OBJ_BV_Copy(const OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* destination);

void OBJ_BV_InitBox(OBJ_tdst_BV* bv, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* point);
void OBJ_BV_AddTransformedPoint(OBJ_tdst_BV* bv, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* point,
                                bool noScale);
void OBJ_BV_InitSphere(OBJ_tdst_BV* bv, const MATH_tdst_Vector* centre, uint32_t radiusBits,
                       const MATH_tdst_Vector* scale);
void OBJ_BV_GrowSphere(OBJ_tdst_BV* bv, const MATH_tdst_Vector* point, const MATH_tdst_Vector* scale);
void OBJ_BV_InitSecondBox(OBJ_tdst_BV* bv, const MATH_tdst_Vector* point, const MATH_tdst_Vector* scale);
void OBJ_BV_GrowSecondBox(OBJ_tdst_BV* bv, const MATH_tdst_Vector* point, const MATH_tdst_Vector* scale);
void OBJ_BV_SetHalfUnit(OBJ_tdst_GameObject* object, bool sphere);
void OBJ_BV_SetUnit(OBJ_tdst_GameObject* object, bool sphere);
/// Global box = bounds of the second box's eight corners rotated by the
/// global matrix without scale; reference box = global box.
void OBJ_BV_BoxFromSecondBox(OBJ_tdst_GameObject* object);
/// Centre and radius from the second box; the caller sets the type word.
void OBJ_BV_SphereFromSecondBox(OBJ_tdst_GameObject* object);

inline float OBJ_f_BV_GetRadius(const OBJ_tdst_BV* bv) { return bv->st_GMax.x; }
inline uint32_t OBJ_ul_BV_TypeWord(const OBJ_tdst_BV* bv)
{
    uint32_t u;
    __builtin_memcpy(&u, &bv->st_GMax.z, sizeof u);
    return u;
}
inline void OBJ_BV_SetTypeWord(OBJ_tdst_BV* bv, uint32_t word) { __builtin_memcpy(&bv->st_GMax.z, &word, sizeof word); }
