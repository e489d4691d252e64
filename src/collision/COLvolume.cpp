/*
 * Tests game objects against each other by their bounding volumes and detection zones: volume
 * against volume, point in volume, point in zone, zone against volume and zone against zone.
 * Volumes pass through Place, which shifts the stored shape by the object's translation, and the
 * test is then picked by volume type. Zones pass through QueryZone, which turns a zone number into
 * a zone allowed to answer, and the test is picked by zone kind. COL_ObjectsCollide may take its
 * coarse answer from the current world's sweep-and-prune pair bits and refines it with oriented
 * boxes. No state is kept here between calls.
 */
#include "collision/COLvolume.h"

#include <cmath>

#include "collision/COLbits.h"
#include "collision/COLintersect.h"
#include "collision/COLsap.h"
#include "collision/COLzone.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
typedef MATH_tdst_Vector V;

[[noreturn]] void Fatal(const char* text)
{
    // The line passed on is this one, whichever caller failed, so the text is what tells the
    // failures apart. The switches below end in this call without a return value and rely on it
    // not coming back.
    ERR_ReportFatal(0, __FILE__, __LINE__, "type", text, nullptr, 1);
}

const MATH_tdst_Matrix* M(OBJ_tdst_GameObject* o)
{
    return OBJ_pst_GetAbsoluteMatrix(o);
}

/// The volume placed by translation: box corners, or centre with radius
/// and (cylinders) height.
struct Placed
{
    // Decides how the other fields are read: max counts for boxes only, radius for spheres and
    // cylinders, height for cylinders only.
    int32_t type;
    V min, max;  // box; min is the centre otherwise
    float radius, height;
};

Placed Place(OBJ_tdst_GameObject* o)
{
    // The object must have a bounding volume, as it is read without a test. Only the matrix's
    // translation is applied, so rotation and scale do not alter the placed shape.
    const OBJ_tdst_BV* bv = o->pst_BV;
    Placed p{};
    p.type = OBJ_BV_GetType(bv);
    MATH_AddVector(&p.min, &bv->st_GMin, &M(o)->T);
    if (p.type == OBJ_C_BV_AABBox) MATH_AddVector(&p.max, &bv->st_GMax, &M(o)->T);
    // The stored maximum doubles as the size of round volumes: its x is the radius and its y the
    // cylinder's height. For a box these two copies are just corner components and mean nothing.
    p.radius = bv->st_GMax.x;
    p.height = bv->st_GMax.y;
    return p;
}

/// World box of a placed volume (spheres and cylinders by their extents).
void WorldBox(const Placed& p, V* min, V* max)
{
    if (p.type == OBJ_C_BV_AABBox)
    {
        *min = p.min, *max = p.max;
        return;
    }
    // The height counts from the centre both up and down. A cylinder at (1, 0, 5) with radius 2
    // and height 4 spans (-1, -2, 1) to (3, 2, 9); a sphere of radius 2 there spans z 3 to 7.
    const float h = p.type == OBJ_C_BV_Cylinder ? p.height : p.radius;
    MATH_InitVector(min, p.min.x - p.radius, p.min.y - p.radius, p.min.z - h);
    MATH_InitVector(max, p.min.x + p.radius, p.min.y + p.radius, p.min.z + h);
}

/// The matrix without its scale.
MATH_tdst_Matrix NoScale(const MATH_tdst_Matrix* m)
{
    MATH_tdst_Matrix r = *m;
    // The scale values and the type bit are cleared together, so that the matrix no longer
    // announces a scale whose values are gone.
    r.Sx = r.Sy = r.Sz = 0.0f;
    r.lType &= ~MATH_Cul_TypeScale;
    return r;
}

/// b relative to a: b then the inverse of a.
MATH_tdst_Matrix Relative(const MATH_tdst_Matrix* b, const MATH_tdst_Matrix* a)
{
    MATH_tdst_Matrix inv, r;
    MATH_InvertMatrix(&inv, a);
    MATH_MulMatrixMatrix(&r, b, &inv);
    return r;
}

bool StrictlyIn(const V& p, const V& min, const V& max)
{
    // A point exactly on a face is outside, and so is one with a coordinate that is not a number,
    // since every comparison must hold.
    return p.x > min.x && p.x < max.x && p.y > min.y && p.y < max.y && p.z > min.z && p.z < max.z;
}

bool Flat(const V& a, const V& b)
{
    // One axis without extent is enough: corners (0, 0, 0) and (4, 4, 0) are flat. The point tests
    // treat such a box as containing nothing.
    return a.x == b.x || a.y == b.y || a.z == b.z;
}

int PointInPlaced(const Placed& p, const V& point)
{
    // Borders differ by type. Boxes and spheres exclude their surface, while a cylinder includes
    // its side but not its caps: with radius 2 and height 3 around the origin, (2, 0, 0) is inside
    // and (0, 0, 3) is not.
    switch (p.type)
    {
    case OBJ_C_BV_AABBox: return !Flat(p.min, p.max) && StrictlyIn(point, p.min, p.max);
    case OBJ_C_BV_Sphere:
    {
        if (p.radius == 0.0f) return 0;
        V d;
        MATH_SubVector(&d, &point, &p.min);
        // Squared lengths are compared, which saves the square root.
        return MATH_f_SqrNormVector(&d) < p.radius * p.radius;
    }
    case OBJ_C_BV_Cylinder:
    {
        if (p.radius == 0.0f) return 0;
        const float dx = point.x - p.min.x, dy = point.y - p.min.y;
        if (dx * dx + dy * dy > p.radius * p.radius) return 0;
        return std::fabs(point.z - p.min.z) < p.height;
    }
    default: Fatal("Unknown BV type.");
    }
}

bool HasZones(OBJ_tdst_GameObject* o)
{
    // The identity bit alone does not prove that the records exist, so each pointer is tested
    // before the next one is followed. QueryZone relies on this when it reads the zone set
    // directly.
    return (o->ul_IdentityFlags & (OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE)) && o->pst_Extended &&
           o->pst_Extended->pst_Collision && o->pst_Extended->pst_Collision->pst_ZoneSet;
}

/// The zone of number n of the owner that answers these tests, or null.
const COL_tdst_Zone* QueryZone(OBJ_tdst_GameObject* owner, uint32_t n)
{
    if (!HasZones(owner)) return nullptr;
    uint32_t index = 0;
    // The lookup also gives the zone's index, and the active test needs that index rather than the
    // number n.
    const COL_tdst_Zone* zone = COL_Zone_Find(owner, n, &index);
    // Refusing a zone without a shape here lets the callers cast and read p_Shape without testing
    // it again.
    if (!zone || !zone->p_Shape) return nullptr;
    if (!COL_ZoneActive(owner->pst_Extended->pst_Collision->pst_ZoneSet, index)) return nullptr;
    return (zone->uc_Flags & COL_C_ZoneFlag_Queries) ? zone : nullptr;
}

bool BothPresent(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    // The null tests come first, so the activity test is only made on real objects.
    return a && b && OBJ_b_IsActive(a) && OBJ_b_IsActive(b);
}

int PointInZone(const COL_tdst_Zone* zone, OBJ_tdst_GameObject* owner, const V& point)
{
    const MATH_tdst_Matrix* m = M(owner);
    const bool keepScale = zone->uc_Flags & COL_C_ZoneFlag_NoScale;
    if (zone->uc_Kind == COL_C_Kind_Box)
    {
        const COL_tdst_ZoneBox* b = static_cast<const COL_tdst_ZoneBox*>(zone->p_Shape);
        if (Flat(b->st_Min, b->st_Max)) return 0;
        const MATH_tdst_Matrix frame = keepScale ? *m : NoScale(m);
        // In the owner's space the box lies along the axes, so the point can be compared with the
        // stored corners directly.
        V local;
        MATH_InverseTransformPoint(&local, &frame, &point);
        return StrictlyIn(local, b->st_Min, b->st_Max);
    }
    if (zone->uc_Kind == COL_C_Kind_Sphere)
    {
        // For a sphere zone the bounds call gives the world centre in c and the radius in r.x; the
        // rest of r is not set.
        V c, r;
        if (COL_Zone_GetWorldBounds(zone, owner, &c, &r)) return 0;
        if (static_cast<const COL_tdst_Sphere*>(zone->p_Shape)->f_Radius == 0.0f) return 0;
        V d;
        MATH_SubVector(&d, &point, &c);
        return MATH_f_SqrNormVector(&d) < r.x * r.x;
    }
    // Zones of other kinds, cylinders among them, contain no point.
    return 0;
}
}  // namespace

int COL_BVsIntersect(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    // Both volumes are placed in world space, then each pair of types has its own test. Mixed
    // pairs share one helper whichever object comes first: the arguments are swapped so that the
    // cylinder, or the sphere against a box, leads. A type outside the three is fatal.
    const Placed A = Place(a), B = Place(b);
    switch (A.type)
    {
    case OBJ_C_BV_AABBox:
        switch (B.type)
        {
        case OBJ_C_BV_AABBox: return COL_BoxesOverlap(&A.min, &A.max, &B.min, &B.max);
        case OBJ_C_BV_Sphere: return COL_PointNearBox(&B.min, B.radius, &A.min, &A.max);
        case OBJ_C_BV_Cylinder: return COL_CylinderHitsBox(&B.min, B.radius, B.height, &A.min, &A.max);
        default: Fatal("Cannot intersect AABBox BV with that type.");
        }
    case OBJ_C_BV_Sphere:
        switch (B.type)
        {
        case OBJ_C_BV_AABBox: return COL_PointNearBox(&A.min, A.radius, &B.min, &B.max);
        case OBJ_C_BV_Sphere: return COL_SpheresOverlap(&A.min, A.radius, &B.min, B.radius);
        case OBJ_C_BV_Cylinder: return COL_CylinderHitsSphere(&B.min, B.radius, B.height, &A.min, A.radius);
        default: Fatal("Cannot intersect spherical BV with that type.");
        }
    case OBJ_C_BV_Cylinder:
        switch (B.type)
        {
        case OBJ_C_BV_AABBox: return COL_CylinderHitsBox(&A.min, A.radius, A.height, &B.min, &B.max);
        case OBJ_C_BV_Sphere: return COL_CylinderHitsSphere(&A.min, A.radius, A.height, &B.min, B.radius);
        case OBJ_C_BV_Cylinder: return COL_CylindersOverlap(&A.min, A.radius, A.height, &B.min, B.radius, B.height);
        default: Fatal("Cannot intersect cylinder BV with that type.");
        }
    default: Fatal("Unknown BV type");
    }
}

int COL_ObjectsCollide(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, int boxA, int boxB, int broad)
{
    // There may be no current world, or one without tables; the pair bits are then not used.
    const COL_tdst_SAP* sap = WOR_gpst_CurrentWorld ? WOR_gpst_CurrentWorld->pst_BroadPhase : nullptr;
    // The broad argument is only a request. The pair bits are used when both objects have
    // collision objects, at least one has a report buffer, and both hold different slots within
    // the tables. Otherwise, for instance with a slot of -1, the volumes themselves are tested.
    // The sign is checked before the cast, which would turn -1 into a huge index.
    if (broad && !(sap && OBJ_b_HasCobs(a) && OBJ_b_HasCobs(b) &&
                   a->w_SweepSlot >= 0 && b->w_SweepSlot >= 0 && a->w_SweepSlot != b->w_SweepSlot &&
                   uint32_t(a->w_SweepSlot) < COL_Cul_SAPSlots && uint32_t(b->w_SweepSlot) < COL_Cul_SAPSlots &&
                   (OBJ_b_HasReportBuffer(a) || OBJ_b_HasReportBuffer(b))))
        broad = 0;
    // An oriented box can only be asked of an object that carries one; without the identity bit
    // the request is dropped and the coarse answer serves.
    if (!(a->ul_IdentityFlags & OBJ_C_IdentityFlag_OBBox)) boxA = 0;
    if (!(b->ul_IdentityFlags & OBJ_C_IdentityFlag_OBBox)) boxB = 0;
    // An object with a report buffer goes first, and a does when both have one. The box requests
    // are swapped along with the objects so that each stays with its owner.
    const bool aFirst = OBJ_b_HasReportBuffer(a);
    OBJ_tdst_GameObject* p = aFirst ? a : b;
    OBJ_tdst_GameObject* q = aFirst ? b : a;
    const int boxP = aFirst ? boxA : boxB, boxQ = aFirst ? boxB : boxA;
    if (broad)
    {
        // The pair must be marked on all three axes, so one missing axis settles the answer as 0.
        // The bits tell of the last sort, not of movement since then.
        for (const COL_tdst_SAPAxis* axis : sap->apst_Axes)
        {
            uint32_t bit, word;
            if (!COL_PairBits_Locate(axis->aul_PairBits, uint32_t(p->w_SweepSlot), uint32_t(q->w_SweepSlot),
                                     COL_Cul_SAPSlots, &bit, &word))
                return 0;
        }
    }
    else if (!COL_BVsIntersect(p, q))
        return 0;
    // Without an oriented box on either side the coarse result is final.
    if (!boxP && !boxQ) return 1;
    // With the scale taken out, the stored box corners are used at their own size.
    const MATH_tdst_Matrix mp = NoScale(M(p)), mq = NoScale(M(q));
    if (boxP && boxQ)
    {
        // Carries q's box into p's space, where p's box lies along the axes and only q's is
        // turned.
        const MATH_tdst_Matrix rel = Relative(&mq, &mp);
        return COL_BoxHitsPlacedBox(&p->pst_BV->st_BoxMin, &p->pst_BV->st_BoxMax, &q->pst_BV->st_BoxMin,
                                    &q->pst_BV->st_BoxMax, &rel);
    }
    OBJ_tdst_GameObject* boxed = boxP ? p : q;
    OBJ_tdst_GameObject* other = boxP ? q : p;
    V min, max;
    // The object without an oriented box is represented by its world box, so here a sphere or
    // cylinder counts out to the corners of the box around it. That box is already in world space,
    // hence the boxed object's matrix is passed as it is.
    WorldBox(Place(other), &min, &max);
    const MATH_tdst_Matrix& frame = boxP ? mp : mq;
    return COL_BoxHitsPlacedBox(&min, &max, &boxed->pst_BV->st_BoxMin, &boxed->pst_BV->st_BoxMax, &frame);
}

int COL_IntersectBVs(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, int which)
{
    // Tests the position of one object against the volume of the other, not two volumes: with
    // which 0, b's position in a's volume; otherwise a's position in b's. A missing or inactive
    // object gives 0.
    if (!BothPresent(a, b)) return 0;
    OBJ_tdst_GameObject* volume = which ? b : a;
    OBJ_tdst_GameObject* point = which ? a : b;
    return PointInPlaced(Place(volume), M(point)->T);
}

int COL_IsPointInBV(OBJ_tdst_GameObject* object, const V* point)
{
    // An oriented box takes precedence over the plain volume. Unlike the tests on two objects,
    // this one checks neither for null nor for activity, so the caller must pass a valid object.
    if (object->ul_IdentityFlags & OBJ_C_IdentityFlag_OBBox)
    {
        const OBJ_tdst_BV* bv = object->pst_BV;
        if (Flat(bv->st_BoxMin, bv->st_BoxMax)) return 0;
        V local;
        MATH_InverseTransformPoint(&local, M(object), point);
        return StrictlyIn(local, bv->st_BoxMin, bv->st_BoxMax);
    }
    return PointInPlaced(Place(object), *point);
}

// The number n is looked up in the zone's owner: a when which is 0, b otherwise. The point tested
// is the centre of the other object's bounding volume, which can lie away from its position.
int COL_IsCentreInZone(OBJ_tdst_GameObject* a, uint32_t n, OBJ_tdst_GameObject* b, int which)
{
    if (!BothPresent(a, b)) return 0;
    OBJ_tdst_GameObject* owner = which ? b : a;
    OBJ_tdst_GameObject* other = which ? a : b;
    const COL_tdst_Zone* zone = QueryZone(owner, n);
    if (!zone) return 0;
    V centre;
    OBJ_BV_GetGlobalCenter(other, &centre);
    return PointInZone(zone, owner, centre);
}

// Differs from COL_IsCentreInZone only in the point: here it is the translation of the other
// object's matrix.
int COL_IsPositionInZone(OBJ_tdst_GameObject* a, uint32_t n, OBJ_tdst_GameObject* b, int which)
{
    if (!BothPresent(a, b)) return 0;
    OBJ_tdst_GameObject* owner = which ? b : a;
    OBJ_tdst_GameObject* other = which ? a : b;
    const COL_tdst_Zone* zone = QueryZone(owner, n);
    return zone ? PointInZone(zone, owner, M(other)->T) : 0;
}

int COL_Zone_GetWorldBounds(const COL_tdst_Zone* zone, OBJ_tdst_GameObject* owner, V* out1, V* out2)
{
    // The outputs depend on the kind: a box zone fills two corners, a sphere zone its centre in
    // out1 and its radius in out2->x alone. Answers 0 when filled, and 1 for another kind, with
    // both outputs untouched.
    const MATH_tdst_Matrix* m = M(owner);
    const bool scaled = !(zone->uc_Flags & COL_C_ZoneFlag_NoScale);
    if (zone->uc_Kind == COL_C_Kind_Box)
    {
        const COL_tdst_ZoneBox* b = static_cast<const COL_tdst_ZoneBox*>(zone->p_Shape);
        V c, h, wc, wh;
        MATH_AddVector(&c, &b->st_Max, &b->st_Min);
        MATH_ScaleEqualVector(&c, 0.5f);
        MATH_SubVector(&h, &b->st_Max, &b->st_Min);
        MATH_ScaleEqualVector(&h, 0.5f);
        if (scaled)
        {
            MATH_TransformPoint(&wc, m, &c);
            MATH_RotateVector(&wh, m, &h);
        }
        else
        {
            MATH_TransformPointNoScale(&wc, m, &c);
            MATH_RotateVectorNoScale(&wh, m, &h);
        }
        MATH_InitVector(&wh, std::fabs(wh.x), std::fabs(wh.y), std::fabs(wh.z));
        MATH_SubVector(out1, &wc, &wh);
        MATH_AddVector(out2, &wc, &wh);
        return 0;
    }
    if (zone->uc_Kind == COL_C_Kind_Sphere)
    {
        const COL_tdst_Sphere* s = static_cast<const COL_tdst_Sphere*>(zone->p_Shape);
        if (scaled) MATH_TransformPoint(out1, m, &s->st_Center);
        else MATH_TransformPointNoScale(out1, m, &s->st_Center);
        // A sphere has a single radius, so one factor must serve all axes: radius 2 with a largest
        // scale of 3 becomes 6.
        out2->x = scaled ? s->f_Radius * MATH_f_GetMaxScale(m) : s->f_Radius;
        return 0;
    }
    return 1;
}

int COL_ZoneIntersectsBV(OBJ_tdst_GameObject* a, uint32_t n, OBJ_tdst_GameObject* b, int which)
{
    if (!BothPresent(a, b)) return 0;
    OBJ_tdst_GameObject* owner = which ? b : a;
    OBJ_tdst_GameObject* other = which ? a : b;
    const COL_tdst_Zone* zone = QueryZone(owner, n);
    if (!zone) return 0;
    V w1, w2;
    // Zones that are neither box nor sphere leave here, so below this point a zone that is not a
    // sphere is a box.
    if (COL_Zone_GetWorldBounds(zone, owner, &w1, &w2)) return 0;
    const bool sphere = zone->uc_Kind == COL_C_Kind_Sphere;
    // Meaningful for box zones only; the sphere branches use w1 as the centre and w2.x as the
    // radius instead.
    const COL_tdst_ZoneBox* box = static_cast<const COL_tdst_ZoneBox*>(zone->p_Shape);
    const Placed v = Place(other);
    switch (v.type)
    {
    case OBJ_C_BV_AABBox:
        if (sphere) return COL_PointNearBox(&w1, w2.x, &v.min, &v.max);
        // The zone box goes in with its local corners and the owner's matrix, so its rotation is
        // kept rather than flattened into world bounds.
        return COL_BoxHitsPlacedBox(&v.min, &v.max, &box->st_Min, &box->st_Max, M(owner));
    case OBJ_C_BV_Sphere:
    {
        if (sphere) return COL_SpheresOverlap(&w1, w2.x, &v.min, v.radius);
        V c1, c2;
        MATH_TransformPoint(&c1, M(owner), &box->st_Min);
        MATH_TransformPoint(&c2, M(owner), &box->st_Max);
        return COL_SphereNearestOnBox(&v.min, v.radius, &c1, &c2, nullptr);
    }
    case OBJ_C_BV_Cylinder:
    {
        if (sphere) return COL_CylinderHitsSphere(&v.min, v.radius, v.height, &w1, w2.x);
        V min, max;
        // Against a box zone the cylinder is replaced by the upright box around it.
        MATH_InitVector(&min, v.min.x - v.radius, v.min.y - v.radius, v.min.z - v.height);
        MATH_InitVector(&max, v.min.x + v.radius, v.min.y + v.radius, v.min.z + v.height);
        return COL_BoxHitsPlacedBox(&min, &max, &box->st_Min, &box->st_Max, M(owner));
    }
    default: Fatal("Unknown BV type");
    }
}

namespace
{
/// Box zone of boxOwner against the sphere zone of sphereOwner.
int BoxAgainstSphere(const COL_tdst_Zone* box, OBJ_tdst_GameObject* boxOwner, const COL_tdst_Zone* sphere,
                     OBJ_tdst_GameObject* sphereOwner)
{
    V c, r;
    COL_Zone_GetWorldBounds(sphere, sphereOwner, &c, &r);
    const MATH_tdst_Matrix* m = M(boxOwner);
    const MATH_tdst_Matrix frame = NoScale(m);
    V local;
    // The frame has no scale, so distances survive the change of space and the world radius in r.x
    // can be used unchanged beside the local centre.
    MATH_InverseTransformPoint(&local, &frame, &c);
    const COL_tdst_ZoneBox* b = static_cast<const COL_tdst_ZoneBox*>(box->p_Shape);
    V min = b->st_Min, max = b->st_Max;
    // The scale left out of the frame is put on the corners instead, unless the zone ignores
    // scale: corners at x -1 and 1 with Sx 3 become -3 and 3.
    if (MATH_b_TestScaleType(m) && !(box->uc_Flags & COL_C_ZoneFlag_NoScale))
    {
        MATH_InitVector(&min, min.x * m->Sx, min.y * m->Sy, min.z * m->Sz);
        MATH_InitVector(&max, max.x * m->Sx, max.y * m->Sy, max.z * m->Sz);
    }
    return COL_SphereNearestOnBox(&local, r.x, &min, &max, nullptr);
}
}  // namespace

// Mind the argument order: na is a zone number of a, and nb one of b, although b comes last.
int COL_ZonesIntersect(OBJ_tdst_GameObject* a, uint32_t na, uint32_t nb, OBJ_tdst_GameObject* b)
{
    if (!BothPresent(a, b)) return 0;
    const COL_tdst_Zone* za = QueryZone(a, na);
    const COL_tdst_Zone* zb = QueryZone(b, nb);
    if (!za || !zb) return 0;
    const bool boxA = za->uc_Kind == COL_C_Kind_Box, boxB = zb->uc_Kind == COL_C_Kind_Box;
    const bool sphA = za->uc_Kind == COL_C_Kind_Sphere, sphB = zb->uc_Kind == COL_C_Kind_Sphere;
    if (boxA && boxB)
    {
        const COL_tdst_ZoneBox* ba = static_cast<const COL_tdst_ZoneBox*>(za->p_Shape);
        const COL_tdst_ZoneBox* bb = static_cast<const COL_tdst_ZoneBox*>(zb->p_Shape);
        // Expresses b's zone box in a's space, so a's stored corners can be used as they are.
        const MATH_tdst_Matrix rel = Relative(M(b), M(a));
        return COL_BoxHitsPlacedBox(&ba->st_Min, &ba->st_Max, &bb->st_Min, &bb->st_Max, &rel);
    }
    // Both mixed cases lead to one helper that takes the box first, so swapping the objects does
    // not change the answer.
    if (boxA && sphB) return BoxAgainstSphere(za, a, zb, b);
    if (sphA && boxB) return BoxAgainstSphere(zb, b, za, a);
    if (sphA && sphB)
    {
        V ca, ra, cb, rb;
        // The results can be ignored, as both zones are known to be spheres and the call fills its
        // outputs for that kind.
        COL_Zone_GetWorldBounds(za, a, &ca, &ra);
        COL_Zone_GetWorldBounds(zb, b, &cb, &rb);
        return COL_SpheresOverlap(&ca, ra.x, &cb, rb.x);
    }
    // A pair in which either zone is of another kind never intersects.
    return 0;
}
