/*
 * Computes, converts and merges the bounding volumes of game objects. OBJ_ComputeBV either
 * converts a filled volume to another shape or picks a source (light, skeleton, graphic object or
 * collision triangles) whose points then grow the volume one by one. The shapes share fields: a
 * box keeps its corners in st_GMin and st_GMax, while a sphere or cylinder keeps its centre in
 * st_GMin and its radius in st_GMax.x. Boxes are already rotated but relative to the object's
 * position, which is added only when a global place is needed. Objects with the OBBox flag also
 * carry a second box in their own axes, from which the main volume can be derived.
 */
#include "engine/OBJects/OBJBoundingvolume.h"

#include <cstring>

#include "collision/COLpasscore.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "gfx/GEOobject.h"
#include "gfx/LODsmall.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHfast.h"

namespace
{

const char* const kFile = "OBJBoundingvolume";

// Never returns, and the conversions below count on that: they go on as if the refused kind could
// not occur.
[[noreturn]] void Fatal(int line, const char* text, const char* detail)
{
    ERR_ReportFatal(0, kFile, line, "", text, detail, 1);
}

float FloatFromBits(uint32_t bits)
{
    // Copying the bytes reinterprets them without breaking the aliasing rules, which a pointer
    // cast would do.
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A finite value just below the largest float. A box started at +kHuge and -kHuge takes both its
// corners from the first point it meets.
const float kHuge = FloatFromBits(0x7f7ffff8u);

// The scale is optional: null means that the point is unscaled or that its scale is already
// applied.
void Scaled(MATH_tdst_Vector* out, const MATH_tdst_Vector* p, const MATH_tdst_Vector* scale)
{
    if (scale)
        MATH_InitVector(out, p->x * scale->x, p->y * scale->y, p->z * scale->z);
    else
        *out = *p;
}

void LowerMin(MATH_tdst_Vector* mn, const MATH_tdst_Vector* p)
{
    if (p->x < mn->x) mn->x = p->x;
    if (p->y < mn->y) mn->y = p->y;
    if (p->z < mn->z) mn->z = p->z;
}

void RaiseMax(MATH_tdst_Vector* mx, const MATH_tdst_Vector* p)
{
    if (p->x > mx->x) mx->x = p->x;
    if (p->y > mx->y) mx->y = p->y;
    if (p->z > mx->z) mx->z = p->z;
}

/// Centre and radius of the reference box; the reference minimum keeps min + max.
void RefBoxToRound(OBJ_tdst_BV* bv, uint32_t typeWord)
{
    // The sum is taken before st_RefMin is overwritten, and st_RefMax is still needed for the
    // radius, which is half the diagonal. A reference box from (-1,-2,-2) to (1,2,2) gives centre
    // 0 and radius sqrt(1 + 4 + 4) = 3.
    MATH_tdst_Vector sum, centre, d;
    MATH_AddVector(&sum, &bv->st_RefMin, &bv->st_RefMax);
    bv->st_RefMin = sum;
    MATH_ScaleVector(&centre, &sum, 0.5f);
    MATH_SubVector(&d, &centre, &bv->st_RefMax);
    bv->st_GMin = centre;
    bv->st_GMax.x = MATH_f_NormVector(&d);
    OBJ_BV_SetTypeWord(bv, typeWord);
}

void ConvertToBox(OBJ_tdst_BV* bv, int32_t from)
{
    // A box has a corner where the other shapes have their radius, so converting it again would
    // give nonsense.
    if (from == OBJ_C_BV_AABBox) Fatal(__LINE__, "Cannot convert AABBox BV to that type.", nullptr);
    float r = bv->st_GMax.x;
    // A cylinder stands along z with its half height in st_GMax.y; a sphere reaches its radius on
    // each axis. Centre 0, radius 1 and half height 2 give a box from (-1,-1,-2) to (1,1,2).
    float h = (from == OBJ_C_BV_Cylinder) ? bv->st_GMax.y : r;
    // This refers to the field itself and is no copy, so both reference corners must be computed
    // before st_GMin is overwritten.
    const MATH_tdst_Vector& c = bv->st_GMin;
    MATH_InitVector(&bv->st_RefMin, c.x - r, c.y - r, c.z - h);
    MATH_InitVector(&bv->st_RefMax, c.x + r, c.y + r, c.z + h);
    bv->st_GMin = bv->st_RefMin;
    bv->st_GMax = bv->st_RefMax;
}

void ConvertToSphere(OBJ_tdst_BV* bv, int32_t from)
{
    if (from == OBJ_C_BV_Sphere) Fatal(__LINE__, "Cannot convert spherical BV to that type.", nullptr);
    if (from == OBJ_C_BV_AABBox)
    {
        RefBoxToRound(bv, OBJ_Cul_BVSphereWord);
        return;
    }
    float r = bv->st_GMax.x, h = bv->st_GMax.y;
    // The sphere reaches the cylinder's rim: radius 3 and half height 4 give a radius of about 5.
    // The centre stays as it is.
    float sq = r * r + h * h;
    bv->st_GMax.x = (sq > 0.0f) ? MATH_f_FastSqrt(sq) : 0.0f;
    OBJ_BV_SetTypeWord(bv, OBJ_Cul_BVSphereWord);
}

void ConvertToCylinder(OBJ_tdst_BV* bv, int32_t from)
{
    if (from == OBJ_C_BV_Cylinder) Fatal(__LINE__, "Cannot convert cylinder BV to that type.", nullptr);
    if (from == OBJ_C_BV_AABBox)
    {
        RefBoxToRound(bv, OBJ_Cul_BVCylinderWord);
        return;
    }
    // A half height equal to the radius makes the cylinder enclose the sphere: radius 2 becomes
    // radius 2 and half height 2.
    bv->st_GMax.y = bv->st_GMax.x;
    OBJ_BV_SetTypeWord(bv, OBJ_Cul_BVCylinderWord);
}

bool MayCompute(const OBJ_tdst_GameObject* object, int onlyIfEmpty)
{
    // Zero always allows the computation; any other value spares a volume that already holds
    // something.
    return onlyIfEmpty == 0 || OBJ_BV_IsEmpty(object);
}

/// The skeleton's bones merged into the owner's box. Before the object has
/// its skeleton (a reset in the frame of its load, before the attach) there
/// is nothing to merge: the volume stays as loaded rather than becoming a
/// point that the broad phase and the display never meet.
void ComputeFromSkeleton(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = static_cast<ANI_tdst_Anim*>(object->pst_Base->p_VisualOrAnim);
    GRP_tdst_Group* group = anim ? anim->pst_Skeleton : nullptr;
    if (!group || group->l_Count <= 0) return;
    OBJ_tdst_BV* bv = object->pst_BV;
    // The box starts as a point at the object's origin, so the result contains that origin
    // wherever the bones are.
    MATH_InitVector(&bv->st_GMin, 0.0f, 0.0f, 0.0f);
    MATH_InitVector(&bv->st_GMax, 0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; group && i < group->l_Count; ++i)
    {
        OBJ_tdst_GameObject* bone = group->ppst_Objects[i];
        if (!bone) continue;
        if (OBJ_b_TestIdentityFlag(bone, OBJ_C_IdentityFlag_OBBox)) OBJ_BV_BoxFromSecondBox(bone);
        OBJ_ComputeGlobalMatrix(bone);
        // Merging uses the translations of both matrices, so the bone's global matrix is brought
        // up to date first. A bone with a sphere adds nothing.
        OBJ_MergeBVs(object, bone);
    }
    bv->st_RefMin = bv->st_GMin;
    bv->st_RefMax = bv->st_GMax;
}

/// Kind 0 (omni) gives a sphere of the light's radius, kinds 1 to 3 a point;
/// other kinds leave the volume alone.
void ComputeFromLight(OBJ_tdst_GameObject* object, const GFX_tdst_Object* header)
{
    if (GFX_ul_Type(header) != GFX_C_Type_Light) return;
    const auto* light = reinterpret_cast<const LIGHT_tdst_Light*>(header);
    uint32_t kind = light->ul_Flags & 0xF;
    if (kind > 3) return;
    MATH_tdst_Vector origin;
    MATH_InitVector(&origin, 0.0f, 0.0f, 0.0f);
    float radius = kind == 0 ? light->f_Far : 0.0f;
    uint32_t bits;
    // OBJ_BV_InitSphere takes the radius as raw bits, so the float is passed on bit for bit.
    std::memcpy(&bits, &radius, sizeof bits);
    OBJ_BV_InitSphere(object->pst_BV, &origin, bits, nullptr);
}

/// Graphic objects of type 6 have a volume of half a unit.
constexpr uint32_t kHalfUnitType = 6;

/// Lowers the minimum of every axis whose extent is zero by 0.01.
void OpenFlatAxes(MATH_tdst_Vector* min, const MATH_tdst_Vector* max)
{
    // The test is for exact equality, so only a truly flat axis is opened: a minimum and maximum
    // of 2 become 1.99 and 2.
    if (min->x == max->x) min->x -= 0.01f;
    if (min->y == max->y) min->y -= 0.01f;
    if (min->z == max->z) min->z -= 0.01f;
}

/// The matrix's scale, or null when the matrix has none.
const MATH_tdst_Vector* MatrixScale(const MATH_tdst_Matrix* m, MATH_tdst_Vector* storage)
{
    // The result points into the caller's storage and is valid only as long as that is.
    if (!MATH_b_TestScaleType(m)) return nullptr;
    MATH_InitVector(storage, m->Sx, m->Sy, m->Sz);
    return storage;
}

/// Calls visit(point) for every point of the triangle collision objects of
/// the object's collision set, in set order.
template <typename Visit>
void ForEachCollisionPoint(const OBJ_tdst_GameObject* object, Visit&& visit)
{
    const COL_tdst_CobSet* set = COL_pst_Cobs(object);
    if (!set || !set->ppst_Cobs) return;
    for (uint32_t i = 0; i < set->uc_Count; ++i)
    {
        const COL_tdst_Cob* cob = set->ppst_Cobs[i];
        // Collision objects of other kinds, or without data, are passed over and do not end the
        // walk.
        if (!cob || cob->uc_Kind != COL_C_Kind_Triangles || !cob->p_KindData) continue;
        const auto* triangles = static_cast<const COL_tdst_Triangles*>(cob->p_KindData);
        if (!triangles->pst_Points) continue;
        for (uint32_t p = 0; p < triangles->ul_PointCount; ++p) visit(triangles->pst_Points[p]);
    }
}

bool HasCollisionPoints(const OBJ_tdst_GameObject* object)
{
    bool any = false;
    ForEachCollisionPoint(object, [&](const MATH_tdst_Vector&) { any = true; });
    return any;
}

/// The volume of kind k from the geometry's points, widened by the points of
/// the triangle collision objects.
void ComputeFromGeometry(OBJ_tdst_GameObject* object, const GEO_tdst_Geometry* g, int32_t kind)
{
    // Without points the volume keeps what it had, as the first point is needed to start it.
    if (g->l_NbPoints <= 0 || !g->dst_Point) return;
    OBJ_tdst_BV* bv = object->pst_BV;
    const MATH_tdst_Matrix* m = object->pst_Matrices;
    MATH_tdst_Vector scaleValues;
    const MATH_tdst_Vector* scale = MatrixScale(m, &scaleValues);
    if (OBJ_b_TestIdentityFlag(object, OBJ_C_IdentityFlag_OBBox))
    {
        // The second box stays in the object's own axes: points are scaled but not rotated.
        OBJ_BV_InitSecondBox(bv, &g->dst_Point[0], scale);
        for (int32_t i = 1; i < g->l_NbPoints; ++i) OBJ_BV_GrowSecondBox(bv, &g->dst_Point[i], scale);
        // The collision points are in the object's axes already scaled.
        ForEachCollisionPoint(object, [&](const MATH_tdst_Vector& p) { OBJ_BV_GrowSecondBox(bv, &p, nullptr); });
        OpenFlatAxes(&bv->st_BoxMin, &bv->st_BoxMax);
        if (kind == OBJ_C_BV_Sphere)
        {
            OBJ_BV_SphereFromSecondBox(object);
            // OBJ_BV_SphereFromSecondBox writes only centre and radius, so the volume is marked as
            // a sphere here.
            OBJ_BV_SetTypeWord(bv, OBJ_Cul_BVSphereWord);
        }
        else
            OBJ_BV_BoxFromSecondBox(object);
        return;
    }
    if (kind == OBJ_C_BV_Sphere)
    {
        // Starts as a sphere of radius 0 on the first point. The growth depends on the order of
        // the points, so the result encloses them but need not be the smallest sphere.
        OBJ_BV_InitSphere(bv, &g->dst_Point[0], 0, scale);
        for (int32_t i = 1; i < g->l_NbPoints; ++i) OBJ_BV_GrowSphere(bv, &g->dst_Point[i], scale);
        return;
    }
    // Starting from the first point needs no extreme values; the loop therefore begins at 1.
    OBJ_BV_InitBox(bv, m, &g->dst_Point[0]);
    for (int32_t i = 1; i < g->l_NbPoints; ++i) OBJ_BV_AddTransformedPoint(bv, m, &g->dst_Point[i], false);
    // The last argument leaves out the matrix's scale, which these points already contain.
    ForEachCollisionPoint(object, [&](const MATH_tdst_Vector& p) { OBJ_BV_AddTransformedPoint(bv, m, &p, true); });
    OpenFlatAxes(&bv->st_GMin, &bv->st_GMax);
    // The reference box is what a later conversion to a sphere or cylinder starts from, so it has
    // to follow each new box.
    bv->st_RefMin = bv->st_GMin;
    bv->st_RefMax = bv->st_GMax;
}

/// The volume of kind k from the points of the triangle collision objects:
/// a box (0) or a sphere (1); other kinds compute nothing beyond the second
/// box. A set without triangle points leaves the volume as it is.
void ComputeFromCollision(OBJ_tdst_GameObject* object, int32_t kind)
{
    // Makes sure that at least one point will be visited; otherwise the box below would keep its
    // inverted start values.
    if (!HasCollisionPoints(object)) return;
    OBJ_tdst_BV* bv = object->pst_BV;
    const MATH_tdst_Matrix* m = object->pst_Matrices;
    MATH_tdst_Vector scaleValues;
    const MATH_tdst_Vector* scale = MatrixScale(m, &scaleValues);
    const bool secondBox = OBJ_b_TestIdentityFlag(object, OBJ_C_IdentityFlag_OBBox);
    // The points come from several collision objects, so a flag and not an index marks the very
    // first one.
    bool first = true;
    if (secondBox)
    {
        ForEachCollisionPoint(object, [&](const MATH_tdst_Vector& p) {
            if (first)
                OBJ_BV_InitSecondBox(bv, &p, scale);
            else
                OBJ_BV_GrowSecondBox(bv, &p, scale);
            first = false;
        });
        OpenFlatAxes(&bv->st_BoxMin, &bv->st_BoxMax);
    }
    if (kind == OBJ_C_BV_Sphere)
    {
        if (secondBox)
            OBJ_BV_SphereFromSecondBox(object);
        else
        {
            first = true;
            ForEachCollisionPoint(object, [&](const MATH_tdst_Vector& p) {
                if (first)
                    OBJ_BV_InitSphere(bv, &p, 0, scale);
                else
                    OBJ_BV_GrowSphere(bv, &p, scale);
                first = false;
            });
        }
        // Needed after the second-box path, which does not mark the volume as a sphere itself.
        OBJ_BV_SetTypeWord(bv, OBJ_Cul_BVSphereWord);
        return;
    }
    if (kind != OBJ_C_BV_AABBox) return;
    // Minimum above maximum is the empty start: the first point replaces both corners.
    MATH_InitVector(&bv->st_GMin, kHuge, kHuge, kHuge);
    MATH_InitVector(&bv->st_GMax, -kHuge, -kHuge, -kHuge);
    ForEachCollisionPoint(object, [&](const MATH_tdst_Vector& p) { OBJ_BV_AddTransformedPoint(bv, m, &p, true); });
    OpenFlatAxes(&bv->st_GMin, &bv->st_GMax);
    bv->st_RefMin = bv->st_GMin;
    bv->st_RefMax = bv->st_GMax;
}

}  // namespace

uint32_t OBJ_ul_BVSize(uint32_t identityFlags)
{
    // The larger size has room for the second box, so that box may be touched only on objects with
    // the OBBox flag.
    return (identityFlags & OBJ_C_IdentityFlag_OBBox) ? OBJ_Cul_BVLargeSize : OBJ_Cul_BVSmallSize;
}

int32_t OBJ_BV_GetType(const OBJ_tdst_BV* bv)
{
    uint32_t word = OBJ_ul_BV_TypeWord(bv);
    if (word == OBJ_Cul_BVSphereWord) return OBJ_C_BV_Sphere;
    if (word == OBJ_Cul_BVCylinderWord) return OBJ_C_BV_Cylinder;
    // A box has no word of its own: any value other than the two known words reads as a box.
    return OBJ_C_BV_AABBox;
}

bool OBJ_BV_IsSphere(const OBJ_tdst_BV* bv)
{
    return OBJ_ul_BV_TypeWord(bv) == OBJ_Cul_BVSphereWord;
}

bool OBJ_BV_IsEmpty(const OBJ_tdst_GameObject* object)
{
    const OBJ_tdst_BV* bv = object->pst_BV;
    // For round shapes a radius of 0 is enough, whatever the centre or height. For a box the
    // maximum corner decides.
    if (OBJ_BV_GetType(bv) != OBJ_C_BV_AABBox) return bv->st_GMax.x == 0.0f;
    return bv->st_GMax.x == 0.0f && bv->st_GMax.y == 0.0f && bv->st_GMax.z == 0.0f;
}

void OBJ_BV_GetGlobalCenter(const OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    const OBJ_tdst_BV* bv = object->pst_BV;
    const MATH_tdst_Matrix* m = object->pst_Matrices;
    if (OBJ_BV_GetType(bv) != OBJ_C_BV_AABBox)
    {
        // A round volume's centre is in the object's axes with the scale already applied, so it is
        // rotated and moved but not scaled again.
        MATH_TransformPointNoScale(out, m, &bv->st_GMin);
        return;
    }
    MATH_tdst_Vector c;
    MATH_AddVector(&c, &bv->st_GMin, &bv->st_GMax);
    MATH_ScaleVector(&c, &c, 0.5f);
    // A box is already rotated, so only the position is added: x from -1 to 3 with the object at
    // 10 gives 11.
    MATH_AddVector(out, &c, &m->T);
}

void OBJ_BV_ConvertType(OBJ_tdst_BV* bv, int32_t kind)
{
    // The present kind must differ from the one asked for, since each conversion ends in a fatal
    // error on its own kind. OBJ_ComputeBV compares the two before it calls.
    int32_t from = OBJ_BV_GetType(bv);
    switch (kind)
    {
    case OBJ_C_BV_AABBox: ConvertToBox(bv, from); return;
    case OBJ_C_BV_Sphere: ConvertToSphere(bv, from); return;
    case OBJ_C_BV_Cylinder: ConvertToCylinder(bv, from); return;
    case OBJ_C_BV_Keep: return;
    default: Fatal(__LINE__, "Unknown BV type", nullptr);
    }
}

int OBJ_MergeBVs(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    int32_t ka = OBJ_BV_GetType(a->pst_BV), kb = OBJ_BV_GetType(b->pst_BV);
    // A sphere cannot be merged into a box: a is left unchanged and 0 tells the caller so. Any
    // other pair except two boxes is a fatal error.
    if (ka == OBJ_C_BV_AABBox && kb == OBJ_C_BV_Sphere) return 0;
    if (ka != OBJ_C_BV_AABBox || kb != OBJ_C_BV_AABBox) Fatal(__LINE__, "Operation not supported", "Modify OBJ_MergeBVs");
    // The components are walked from x as three floats in a row, so the vector must keep x, y and
    // z adjacent.
    const float* ta = &a->pst_Matrices->T.x;
    const float* tb = &b->pst_Matrices->T.x;
    float* minA = &a->pst_BV->st_GMin.x;
    float* maxA = &a->pst_BV->st_GMax.x;
    const float* minB = &b->pst_BV->st_GMin.x;
    const float* maxB = &b->pst_BV->st_GMax.x;
    for (int i = 0; i < 3; ++i)
    {
        // b's corner goes to global space and then into a's frame. With b at 10 reaching from -1
        // to 1 and a at 4, the merged range is 5 to 7. No rotation is needed, as both boxes lie
        // along the global axes.
        float lo = (tb[i] + minB[i]) - ta[i];
        float hi = (tb[i] + maxB[i]) - ta[i];
        if (lo < minA[i]) minA[i] = lo;
        if (hi > maxA[i]) maxA[i] = hi;
    }
    return 1;
}

int OBJ_ComputeBV(OBJ_tdst_GameObject* object, int onlyIfEmpty, int32_t kind)
{
    OBJ_tdst_BV* bv = object->pst_BV;
    int32_t present = OBJ_BV_GetType(bv);
    // Keeping the kind means recomputing in the present shape. A filled volume of another shape is
    // only converted, even if it is frozen; an empty one goes on and is computed in the new shape.
    if (kind == OBJ_C_BV_Keep)
        kind = present;
    else if (!OBJ_BV_IsEmpty(object) && kind != present)
    {
        OBJ_BV_ConvertType(bv, kind);
        return 0;
    }
    // A frozen volume is left alone unless the caller passes exactly 1, in which case it may still
    // be filled while it is empty.
    if (onlyIfEmpty != 1 && OBJ_b_TestControlFlag(object, OBJ_C_ControlFlag_BVFrozen)) return 0;

    OBJ_tdst_Extended* ext = object->pst_Extended;
    // A light decides the volume alone, even if the object has a skeleton or a visual as well.
    if (ext && ext->pst_Light)
    {
        if (MayCompute(object, onlyIfEmpty)) ComputeFromLight(object, static_cast<const GFX_tdst_Object*>(ext->pst_Light));
        return 0;
    }
    // Tested before the visual flag because p_VisualOrAnim is one field for both, and the flag
    // tells how to read it.
    if (OBJ_b_TestIdentityFlag(object, OBJ_C_IdentityFlag_Anims))
    {
        if (MayCompute(object, onlyIfEmpty)) ComputeFromSkeleton(object);
        return 0;
    }
    if (OBJ_b_TestIdentityFlag(object, OBJ_C_IdentityFlag_Visu))
    {
        OBJ_tdst_Visual* visual = static_cast<OBJ_tdst_Visual*>(object->pst_Base->p_VisualOrAnim);
        if (!visual || !visual->pst_GO)
        {
            // A visual without a graphic object takes the collision triangles and ends there.
            if (OBJ_b_TestIdentityFlag(object, OBJ_C_IdentityFlag_ColMap) && MayCompute(object, onlyIfEmpty))
                ComputeFromCollision(object, kind);
            return 0;
        }
        const GFX_tdst_Object* shown = visual->pst_GO;
        // A level of detail stands for its first level.
        if (GFX_ul_Type(shown) == GFX_C_Type_LOD)
            shown = reinterpret_cast<const LOD_tdst_LevelOfDetail*>(shown)->apst_Levels[0];
        // The first level of detail may be null, so the pointer is tested again after the
        // replacement.
        if (shown && MayCompute(object, onlyIfEmpty))
        {
            if (GFX_ul_Type(shown) == GFX_C_Type_Geometry)
                ComputeFromGeometry(object, reinterpret_cast<const GEO_tdst_Geometry*>(shown), kind);
            else if (GFX_ul_Type(shown) == kHalfUnitType)
                OBJ_BV_SetHalfUnit(object, kind == OBJ_C_BV_Sphere);
        }
    }
    else if (OBJ_b_TestIdentityFlag(object, OBJ_C_IdentityFlag_ColMap) && MayCompute(object, onlyIfEmpty))
        ComputeFromCollision(object, kind);
    // Runs last, after the visual or collision step. With onlyIfEmpty set, the unit volume is
    // therefore a fallback for a volume those steps left empty; with 0 it is applied on top of
    // their result.
    if (OBJ_b_TestIdentityFlag(object, OBJ_C_IdentityFlag_UnitBV) && MayCompute(object, onlyIfEmpty))
        OBJ_BV_SetUnit(object, kind == OBJ_C_BV_Sphere);
    return 0;
}

void OBJ_BV_Copy(const OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* destination)
{
    // The size follows the source's flags, so the destination's record must be at least as large.
    // The shape is copied along with the values.
    std::memcpy(destination->pst_BV, source->pst_BV, OBJ_ul_BVSize(source->ul_IdentityFlags));
}

void OBJ_BV_InitBox(OBJ_tdst_BV* bv, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* point)
{
    MATH_tdst_Vector p;
    // The point is rotated and scaled but not moved: the object's position stays out of the stored
    // box.
    MATH_RotateVector(&p, m, point);
    bv->st_GMin = p;
    bv->st_GMax = p;
}

void OBJ_BV_AddTransformedPoint(OBJ_tdst_BV* bv, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* point,
                                bool noScale)
{
    MATH_tdst_Vector p;
    // Points that already contain the object's scale must pass true, or they would be scaled
    // twice.
    if (noScale)
        MATH_RotateVectorNoScale(&p, m, point);
    else
        MATH_RotateVector(&p, m, point);
    LowerMin(&bv->st_GMin, &p);
    RaiseMax(&bv->st_GMax, &p);
}

void OBJ_BV_InitSphere(OBJ_tdst_BV* bv, const MATH_tdst_Vector* centre, uint32_t radiusBits,
                       const MATH_tdst_Vector* scale)
{
    // The centre is scaled but the radius is taken as given, so a caller with a scaled radius has
    // to work it out first.
    Scaled(&bv->st_GMin, centre, scale);
    bv->st_GMax.x = FloatFromBits(radiusBits);
    OBJ_BV_SetTypeWord(bv, OBJ_Cul_BVSphereWord);
}

void OBJ_BV_GrowSphere(OBJ_tdst_BV* bv, const MATH_tdst_Vector* point, const MATH_tdst_Vector* scale)
{
    MATH_tdst_Vector p, v;
    Scaled(&p, point, scale);
    MATH_SubVector(&v, &p, &bv->st_GMin);
    float d = MATH_f_NormVector(&v);
    float r = bv->st_GMax.x;
    // Points inside change nothing. Going on only when d exceeds the radius also keeps d above
    // zero for the division below.
    if (d <= r) return;
    // The centre moves towards the point just far enough to keep the opposite side in place. With
    // radius 1 and a point at distance 3, the factor is (1 - 1/3) / 2 = 1/3, the centre moves by 1
    // and the radius becomes 2, spanning -1 to 3.
    MATH_AddScaleVector(&bv->st_GMin, &bv->st_GMin, &v, (1.0f - r / d) * 0.5f);
    bv->st_GMax.x = (r + d) * 0.5f;
}

void OBJ_BV_InitSecondBox(OBJ_tdst_BV* bv, const MATH_tdst_Vector* point, const MATH_tdst_Vector* scale)
{
    Scaled(&bv->st_BoxMin, point, scale);
    // Both corners start on the first point, so the box has no extent until it grows.
    bv->st_BoxMax = bv->st_BoxMin;
}

void OBJ_BV_GrowSecondBox(OBJ_tdst_BV* bv, const MATH_tdst_Vector* point, const MATH_tdst_Vector* scale)
{
    MATH_tdst_Vector p;
    Scaled(&p, point, scale);
    LowerMin(&bv->st_BoxMin, &p);
    RaiseMax(&bv->st_BoxMax, &p);
}

void OBJ_BV_SetHalfUnit(OBJ_tdst_GameObject* object, bool sphere)
{
    OBJ_tdst_BV* bv = object->pst_BV;
    if (sphere)
    {
        MATH_InitVector(&bv->st_GMin, 0.0f, 0.0f, 0.0f);
        bv->st_GMax.x = 0.5f;
        OBJ_BV_SetTypeWord(bv, OBJ_Cul_BVSphereWord);
    }
    else
    {
        MATH_InitVector(&bv->st_GMin, -0.5f, -0.5f, -0.5f);
        MATH_InitVector(&bv->st_GMax, 0.5f, 0.5f, 0.5f);
        bv->st_RefMin = bv->st_GMin;
        bv->st_RefMax = bv->st_GMax;
    }
    // The second box is set as well, so that it agrees with the main volume when one is derived
    // from the other.
    if (OBJ_b_TestIdentityFlag(object, OBJ_C_IdentityFlag_OBBox))
    {
        MATH_InitVector(&bv->st_BoxMin, -0.5f, -0.5f, -0.5f);
        MATH_InitVector(&bv->st_BoxMax, 0.5f, 0.5f, 0.5f);
    }
}

void OBJ_BV_SetUnit(OBJ_tdst_GameObject* object, bool sphere)
{
    OBJ_tdst_BV* bv = object->pst_BV;
    if (OBJ_b_TestIdentityFlag(object, OBJ_C_IdentityFlag_OBBox))
    {
        MATH_InitVector(&bv->st_BoxMin, -1.0f, -1.0f, -1.0f);
        MATH_InitVector(&bv->st_BoxMax, 1.0f, 1.0f, 1.0f);
        // For these objects only the second box is set; the main volume and its shape are left as
        // they were.
        return;
    }
    if (sphere)
    {
        MATH_InitVector(&bv->st_GMin, 0.0f, 0.0f, 0.0f);
        bv->st_GMax.x = 1.0f;
        OBJ_BV_SetTypeWord(bv, OBJ_Cul_BVSphereWord);
        return;
    }
    MATH_InitVector(&bv->st_GMin, -1.0f, -1.0f, -1.0f);
    MATH_InitVector(&bv->st_GMax, 1.0f, 1.0f, 1.0f);
    bv->st_RefMin = bv->st_GMin;
    bv->st_RefMax = bv->st_GMax;
}

void OBJ_BV_BoxFromSecondBox(OBJ_tdst_GameObject* object)
{
    OBJ_tdst_BV* bv = object->pst_BV;
    const MATH_tdst_Matrix* m = object->pst_Matrices;
    // Inverted start values, so the first rotated corner sets both ends.
    MATH_InitVector(&bv->st_GMin, kHuge, kHuge, kHuge);
    MATH_InitVector(&bv->st_GMax, -kHuge, -kHuge, -kHuge);
    for (int i = 0; i < 8; ++i)
    {
        MATH_tdst_Vector corner, p;
        // The three low bits of i choose minimum or maximum on x, y and z, which gives all eight
        // corners: i = 5 takes the minimum of x and z and the maximum of y.
        MATH_InitVector(&corner, (i & 1) ? bv->st_BoxMin.x : bv->st_BoxMax.x, (i & 2) ? bv->st_BoxMin.y : bv->st_BoxMax.y,
                        (i & 4) ? bv->st_BoxMin.z : bv->st_BoxMax.z);
        // The second box already contains the scale, so the corners are only rotated. A box of
        // half size 1 turned by 45 degrees about z reaches about 1.414 on x and y.
        MATH_RotateVectorNoScale(&p, m, &corner);
        LowerMin(&bv->st_GMin, &p);
        RaiseMax(&bv->st_GMax, &p);
    }
    bv->st_RefMin = bv->st_GMin;
    bv->st_RefMax = bv->st_GMax;
}

void OBJ_BV_SphereFromSecondBox(OBJ_tdst_GameObject* object)
{
    OBJ_tdst_BV* bv = object->pst_BV;
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &bv->st_BoxMax, &bv->st_BoxMin);
    // The centre is the middle of the box and the radius half its diagonal: a box from (0,0,0) to
    // (2,4,4) has a diagonal of 6, so the centre is (1,2,2) and the radius 3. The caller still has
    // to mark the volume as a sphere.
    MATH_AddScaleVector(&bv->st_GMin, &bv->st_BoxMin, &d, 0.5f);
    bv->st_GMax.x = MATH_f_NormVector(&d) * 0.5f;
}
