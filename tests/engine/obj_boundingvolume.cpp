/*
 * Checks how an object's bounding volume is built, converted, merged, grown and computed. One
 * structure holds a box, a sphere or a cylinder, so small helpers fill it in the layout of each
 * kind and copy it into a game object. The early tests work on bare volumes or set them directly;
 * the later ones attach lights, geometry or collision triangles to an object, give it a matrix and
 * let OBJ_ComputeBV choose the source. Graphic and collision data live on the test's stack, so the
 * pointers to them are taken out again before the object is removed. Fatal paths are run as death
 * tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>

#include "collision/COLstruct.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/LODsmall.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/EngineFixture.h"

namespace
{

struct Vec { float x, y, z; };

void Set(MATH_tdst_Vector* v, Vec a) { MATH_InitVector(v, a.x, a.y, a.z); }

void ExpectVec(const MATH_tdst_Vector& v, Vec e, const char* what)
{
    EXPECT_FLOAT_EQ(v.x, e.x) << what;
    EXPECT_FLOAT_EQ(v.y, e.y) << what;
    EXPECT_FLOAT_EQ(v.z, e.z) << what;
}

// A round volume reuses the box fields: the centre goes into the global minimum and the radius
// into the x of the global maximum. The type word is what tells it apart from a box.
OBJ_tdst_BV Sphere(Vec c, float r)
{
    OBJ_tdst_BV bv{};
    Set(&bv.st_GMin, c);
    bv.st_GMax.x = r;
    OBJ_BV_SetTypeWord(&bv, OBJ_Cul_BVSphereWord);
    return bv;
}

// Starts from a sphere, adds the half height in the y of the global maximum, and replaces the type
// word. The cylinder stands along z, so h = 3 reaches from z = -3 to z = 3.
OBJ_tdst_BV Cylinder(Vec c, float r, float h)
{
    OBJ_tdst_BV bv = Sphere(c, r);
    bv.st_GMax.y = h;
    OBJ_BV_SetTypeWord(&bv, OBJ_Cul_BVCylinderWord);
    return bv;
}

// Sets no type word, since a volume without one counts as a box. The reference box starts out
// equal to the global box; tests that need them to differ change one afterwards.
OBJ_tdst_BV Box(Vec mn, Vec mx)
{
    OBJ_tdst_BV bv{};
    Set(&bv.st_GMin, mn);
    Set(&bv.st_GMax, mx);
    bv.st_RefMin = bv.st_GMin;
    bv.st_RefMax = bv.st_GMax;
    return bv;
}

/// Copies the volume's 12 or 18 floats, as the object's size allows.
void SetBV(OBJ_tdst_GameObject* o, const OBJ_tdst_BV& bv)
{
    // Twelve floats are the global and reference boxes, eighteen include the second box. Copying
    // sizeof bv instead would write past the volume of an object without a second box.
    std::memcpy(o->pst_BV, &bv, OBJ_ul_BVSize(o->ul_IdentityFlags));
}

/// A computed volume: a box (global = reference) or a sphere's centre and (radius, 0, 0).
void ExpectComputed(const OBJ_tdst_BV* bv, bool sphere, Vec mn, Vec mx)
{
    EXPECT_EQ(OBJ_BV_IsSphere(bv), sphere);
    EXPECT_NEAR(bv->st_GMin.x, mn.x, 1e-5f);
    EXPECT_NEAR(bv->st_GMin.y, mn.y, 1e-5f);
    EXPECT_NEAR(bv->st_GMin.z, mn.z, 1e-5f);
    EXPECT_NEAR(bv->st_GMax.x, mx.x, 1e-5f);
    // For a sphere the rest of the maximum and the reference box carry no bounds, so there is
    // nothing more to compare.
    if (sphere) return;
    EXPECT_NEAR(bv->st_GMax.y, mx.y, 1e-5f);
    EXPECT_NEAR(bv->st_GMax.z, mx.z, 1e-5f);
    // Compares bytes, not values with a tolerance: the reference box must be an exact copy, and
    // even 0 against -0 would fail.
    EXPECT_EQ(std::memcmp(&bv->st_RefMin, &bv->st_GMin, sizeof bv->st_GMin), 0) << "reference box = global box";
    EXPECT_EQ(std::memcmp(&bv->st_RefMax, &bv->st_GMax, sizeof bv->st_GMax), 0);
}

// Suite set-up runs once before the first of these tests. The graphic type table used by the
// geometry tests belongs to what GFX_Init prepares, so a new test that needs it should use this
// fixture too.
class ObjBV : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        MATH_Init();
        GFX_Init();
    }
};

// A sphere gives centre plus and minus radius on each axis, so (1,2,3) with radius 2 becomes -1 to
// 3, 0 to 4 and 1 to 5. A cylinder uses its radius on x and y and its half height on z. Both the
// global and the reference box must be written.
TEST_F(ObjBV, RoundVolumesConvertToBoxes)
{
    struct Row { const char* name; OBJ_tdst_BV bv; Vec mn, mx; } rows[] = {
        {"sphere r2 at (1,2,3)", Sphere({1, 2, 3}, 2), {-1, 0, 1}, {3, 4, 5}},
        {"cylinder r1 h3 at origin", Cylinder({0, 0, 0}, 1, 3), {-1, -1, -3}, {1, 1, 3}},
    };
    for (Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        OBJ_BV_ConvertType(&r.bv, OBJ_C_BV_AABBox);
        EXPECT_EQ(OBJ_BV_GetType(&r.bv), OBJ_C_BV_AABBox);
        ExpectVec(r.bv.st_GMin, r.mn, "global min");
        ExpectVec(r.bv.st_GMax, r.mx, "global max");
        ExpectVec(r.bv.st_RefMin, r.mn, "reference min");
        ExpectVec(r.bv.st_RefMax, r.mx, "reference max");
    }
}

TEST_F(ObjBV, BoxAndCylinderConvertToRoundVolumes)
{
    OBJ_tdst_BV cyl = Cylinder({0, 0, 0}, 3, 4);
    OBJ_BV_ConvertType(&cyl, OBJ_C_BV_Sphere);
    EXPECT_TRUE(OBJ_BV_IsSphere(&cyl));
    // The sphere must reach the cylinder's rim: sqrt(3 * 3 + 4 * 4) = 5.
    EXPECT_NEAR(cyl.st_GMax.x, 5.0f, 0.01f);

    // Box to sphere uses the reference box and leaves min + max in its minimum.
    OBJ_tdst_BV box = Box({0, 0, 0}, {2, 4, 4});
    box.st_GMax.y = 9;  // the global box differs from the reference box
    OBJ_BV_ConvertType(&box, OBJ_C_BV_Sphere);
    // With the reference box (0,0,0) to (2,4,4) the centre is (1,2,2) and the radius half the
    // diagonal, sqrt(4 + 16 + 16) / 2 = 3. Had the global box been used, the centre's y would be
    // 4.5.
    ExpectVec(box.st_GMin, {1, 2, 2}, "centre");
    EXPECT_FLOAT_EQ(box.st_GMax.x, 3.0f);
    ExpectVec(box.st_RefMin, {2, 4, 4}, "reference min keeps min + max");

    OBJ_tdst_BV box2 = Box({0, 0, 0}, {2, 4, 4});
    OBJ_BV_ConvertType(&box2, OBJ_C_BV_Cylinder);
    EXPECT_EQ(OBJ_BV_GetType(&box2), OBJ_C_BV_Cylinder);
    EXPECT_FLOAT_EQ(box2.st_GMax.y, 4.0f) << "half height keeps the box's maximum y";

    OBJ_tdst_BV s = Sphere({0, 0, 0}, 2);
    OBJ_BV_ConvertType(&s, OBJ_C_BV_Cylinder);
    EXPECT_EQ(OBJ_BV_GetType(&s), OBJ_C_BV_Cylinder);
    // The sphere's radius also becomes the half height, so the cylinder encloses the sphere.
    EXPECT_FLOAT_EQ(s.st_GMax.y, 2.0f);
    // Keep is a request for no change, which sets it apart from asking for the volume's own kind;
    // that ends in the fatal report tested next.
    OBJ_BV_ConvertType(&s, OBJ_C_BV_Keep);
    EXPECT_EQ(OBJ_BV_GetType(&s), OBJ_C_BV_Cylinder);
}

TEST_F(ObjBV, ConvertingAKindToItselfEndsInTheFatalReport)
{
    struct Row { const char* name; OBJ_tdst_BV bv; int32_t kind; const char* text; } rows[] = {
        {"box", Box({0, 0, 0}, {1, 1, 1}), OBJ_C_BV_AABBox, "Cannot convert AABBox BV to that type."},
        {"sphere", Sphere({0, 0, 0}, 1), OBJ_C_BV_Sphere, "Cannot convert spherical BV to that type."},
        {"cylinder", Cylinder({0, 0, 0}, 1, 1), OBJ_C_BV_Cylinder, "Cannot convert cylinder BV to that type."},
        {"unknown kind", Box({0, 0, 0}, {1, 1, 1}), 7, "Unknown BV type"},
    };
    for (Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // The statement runs in a child process, so its exit does not end the loop and the row is
        // unchanged in this process. The text is matched as a pattern against the child's error
        // output.
        EXPECT_EXIT(OBJ_BV_ConvertType(&r.bv, r.kind), testing::ExitedWithCode(255), r.text);
    }
}

TEST_F(ObjBV, MergeGrowsBoxByTheOtherBoxInWorldPlace)
{
    OBJ_tdst_GameObject* a = OBJ_GameObject_Create(0);
    OBJ_tdst_GameObject* b = OBJ_GameObject_Create(0);
    SetBV(a, Box({-1, -1, -1}, {1, 1, 1}));
    SetBV(b, Box({-1, -1, -1}, {1, 1, 1}));
    MATH_tdst_Matrix m = Translation(10, 0, 0);
    OBJ_SetGlobalMatrix(b, &m);
    // The other box is moved by its object's matrix first: -1 to 1 on x becomes 9 to 11, so the
    // merged box runs from -1 to 11 on x and keeps y and z.
    EXPECT_EQ(OBJ_MergeBVs(a, b), 1);
    ExpectVec(a->pst_BV->st_GMin, {-1, -1, -1}, "min");
    ExpectVec(a->pst_BV->st_GMax, {11, 1, 1}, "max");

    // A sphere as the second volume is refused quietly with a return value of 0, even though this
    // one is far larger than the box. A cylinder there, or a sphere as the first volume, is fatal
    // instead.
    SetBV(b, Sphere({0, 0, 0}, 50));
    EXPECT_EQ(OBJ_MergeBVs(a, b), 0);
    ExpectVec(a->pst_BV->st_GMax, {11, 1, 1}, "unchanged by a sphere");

    SetBV(b, Cylinder({0, 0, 0}, 1, 1));
    // The parentheses are escaped because the expected text is a regular expression; unescaped
    // they would form a group and not match the printed characters.
    EXPECT_EXIT(OBJ_MergeBVs(a, b), testing::ExitedWithCode(255), "Operation not supported \\(Modify OBJ_MergeBVs\\)");
    SetBV(a, Sphere({0, 0, 0}, 1));
    SetBV(b, Box({0, 0, 0}, {1, 1, 1}));
    EXPECT_EXIT(OBJ_MergeBVs(a, b), testing::ExitedWithCode(255), "Operation not supported");
    OBJ_GameObject_Remove(a, false);
    OBJ_GameObject_Remove(b, false);
}

TEST_F(ObjBV, SphereGrowsOnlyForPointsOutside)
{
    OBJ_tdst_BV bv{};
    MATH_tdst_Vector c, p;
    MATH_InitVector(&c, 0, 0, 0);
    OBJ_BV_InitSphere(&bv, &c, 0x3f800000u, nullptr);  // radius 1.0
    MATH_InitVector(&p, 0.5f, 0, 0);
    // The point is 0.5 from the centre and the radius is 1, so it lies inside and nothing may
    // change.
    OBJ_BV_GrowSphere(&bv, &p, nullptr);
    EXPECT_FLOAT_EQ(bv.st_GMax.x, 1.0f);
    MATH_InitVector(&p, 3, 0, 0);
    // The point is 3 away and the radius is 1, an overshoot of 2. Half of it goes to the radius,
    // giving 2, and half moves the centre to x = 1, so the far side stays at x = -1 and the near
    // side touches the point.
    OBJ_BV_GrowSphere(&bv, &p, nullptr);
    EXPECT_FLOAT_EQ(bv.st_GMax.x, 2.0f);
    ExpectVec(bv.st_GMin, {1, 0, 0}, "centre moves half the overshoot");
}

TEST_F(ObjBV, EmptinessAndGlobalCentreDependOnTheKind)
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0);
    EXPECT_TRUE(OBJ_BV_IsEmpty(o));
    SetBV(o, Box({-1, -1, -1}, {0, 0, 0}));
    EXPECT_TRUE(OBJ_BV_IsEmpty(o)) << "a box with its maximum at the origin counts as empty";
    SetBV(o, Box({0, 0, 0}, {2, 2, 2}));
    MATH_tdst_Matrix m = Translation(5, 0, 0);
    // The quarter turn is added to a matrix that already holds the translation. It is there to
    // tell the two kinds apart: the box centre (1,1,1) ignores it and becomes (6,1,1), while the
    // sphere centre (1,0,0) turns to (0,1,0) and then moves to (5,1,0).
    MATH_MakeRotationZ(&m, 1.5707964f, false);
    OBJ_SetGlobalMatrix(o, &m);
    MATH_tdst_Vector out;
    OBJ_BV_GetGlobalCenter(o, &out);
    ExpectVec(out, {6, 1, 1}, "box centre is only translated");
    SetBV(o, Sphere({1, 0, 0}, 1));
    OBJ_BV_GetGlobalCenter(o, &out);
    // The angle is a rounded quarter turn whose cosine is not exactly 0, hence the tolerance here
    // and exact-style checks for the box.
    EXPECT_NEAR(out.x, 5.0f, 1e-5f);
    EXPECT_NEAR(out.y, 1.0f, 1e-5f);
    OBJ_GameObject_Remove(o, false);
}

// A non-empty volume of another kind takes a shortcut: it is converted and no source is looked at.
// The sphere of radius 2 gives a box reaching 2, where the unit volume requested by the identity
// flag would reach 1.
TEST_F(ObjBV, ComputeConvertsANonEmptyVolumeOfAnotherKindAndStops)
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_UnitBV);
    SetBV(o, Sphere({0, 0, 0}, 2));
    OBJ_ComputeBV(o, 1, OBJ_C_BV_AABBox);
    EXPECT_EQ(OBJ_BV_GetType(o->pst_BV), OBJ_C_BV_AABBox);
    ExpectVec(o->pst_BV->st_GMax, {2, 2, 2}, "converted, not replaced by the unit volume");
    // Same kind: the unit volume is computed unless the volume is frozen.
    o->ul_ControlFlags |= OBJ_C_ControlFlag_BVFrozen;
    OBJ_ComputeBV(o, 0, OBJ_C_BV_Keep);
    ExpectVec(o->pst_BV->st_GMax, {2, 2, 2}, "frozen");
    // The freeze has to be lifted again, and the same call then replaces the converted box with
    // the unit box; the flag alone made the difference.
    o->ul_ControlFlags &= ~OBJ_C_ControlFlag_BVFrozen;
    OBJ_ComputeBV(o, 0, OBJ_C_BV_Keep);
    ExpectVec(o->pst_BV->st_GMax, {1, 1, 1}, "unit box");
    OBJ_GameObject_Remove(o, false);
}

TEST_F(ObjBV, SecondBoxGivesRotatedBoundsAndSizeFollowsIdentity)
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0);
    uint32_t r = OBJ_ChangeIdentityFlags(o, OBJ_C_IdentityFlag_OBBox, 0xFFFFFFFFu);
    (void)r;
    // The second box exists only after the identity change above, because the volume's size
    // follows the flags. Writing these fields on an object without the flag would go past its
    // volume.
    Set(&o->pst_BV->st_BoxMin, {-1, -2, -3});
    Set(&o->pst_BV->st_BoxMax, {1, 2, 3});
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    MATH_MakeRotationZ(&m, 1.5707964f, false);
    OBJ_SetGlobalMatrix(o, &m);
    // A quarter turn about z swaps the extents 1 and 2, so the bounds reach 2 on x and 1 on y
    // while z keeps 3. The result goes into the global box and the reference box.
    OBJ_BV_BoxFromSecondBox(o);
    EXPECT_NEAR(o->pst_BV->st_GMax.x, 2.0f, 1e-5f);
    EXPECT_NEAR(o->pst_BV->st_GMax.y, 1.0f, 1e-5f);
    EXPECT_NEAR(o->pst_BV->st_GMin.z, -3.0f, 1e-5f);
    EXPECT_NEAR(o->pst_BV->st_RefMax.x, 2.0f, 1e-5f);
    // With a second box present the unit volume is written there and the global box is left alone,
    // so it still shows the bounds derived before the call.
    OBJ_BV_SetUnit(o, false);
    ExpectVec(o->pst_BV->st_BoxMax, {1, 1, 1}, "unit second box");
    EXPECT_NEAR(o->pst_BV->st_GMax.x, 2.0f, 1e-5f) << "the rest is untouched";
    OBJ_GameObject_Remove(o, false);
}

}  // namespace

namespace
{

// The light's flags decide the result: the sphere takes f_Far as its radius for 0x0, has radius 0
// for 0x2 and 0x13, and no sphere is made for 0x4.
TEST_F(ObjBV, LightsGiveSpheresByTheirKind)
{
    struct Row { uint32_t flags; float radius; bool sphere; float expected; } rows[] = {
        {0x0, 7.5f, true, 7.5f}, {0x2, 7.5f, true, 0.0f}, {0x13, 7.5f, true, 0.0f}, {0x4, 7.5f, false, 0.0f}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << "light flags 0x" << std::hex << r.flags);
        // The unit flag is set on purpose. A unit volume would leave 1 in the field checked below,
        // and none of the expected values is 1.
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_UnitBV);
        OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Lights, 0xFFFFFFFFu);
        auto* light = static_cast<LIGHT_tdst_Light*>(o->pst_Extended->pst_Light);
        light->ul_Flags = r.flags;
        light->f_Far = r.radius;
        OBJ_ComputeBV(o, 0, OBJ_C_BV_Keep);
        EXPECT_EQ(OBJ_BV_IsSphere(o->pst_BV), r.sphere);
        // An exact comparison is right here, since the radius is carried over from the light or is
        // 0, with no arithmetic on it.
        EXPECT_EQ(o->pst_BV->st_GMax.x, r.expected) << "the unit volume is not applied after a light";
        OBJ_GameObject_Remove(o, false);
    }
}

TEST_F(ObjBV, ShownGeometriesGiveTheirPointsBounds)
{
    // Points symmetric about the origin: a quarter turn about z swaps the x
    // and y extents whichever way it turns.
    MATH_tdst_Vector cross[8];
    // The three low bits of i choose the signs of x, y and z, which yields the eight corners of a
    // box with half extents 1, 2 and 3.
    for (int i = 0; i < 8; ++i) MATH_InitVector(&cross[i], (i & 1) ? 1.0f : -1.0f, (i & 2) ? 2.0f : -2.0f, (i & 4) ? 3.0f : -3.0f);
    MATH_tdst_Vector flat[2];
    // Both points have z = 0, so the box would have no depth. The expected minimum of -0.01 shows
    // that a flat axis is opened downwards while its maximum stays.
    MATH_InitVector(&flat[0], 1.0f, 1.0f, 0.0f);
    MATH_InitVector(&flat[1], -1.0f, 0.0f, 0.0f);
    MATH_tdst_Vector line[2];
    // The points at x = -1 and x = 3 give a sphere with centre 1 and radius 2.
    MATH_InitVector(&line[0], -1.0f, 0.0f, 0.0f);
    MATH_InitVector(&line[1], 3.0f, 0.0f, 0.0f);
    GEO_tdst_Geometry crossGeo{}, flatGeo{}, lineGeo{};
    for (auto [g, points, n] : {std::tuple{&crossGeo, cross, 8}, std::tuple{&flatGeo, flat, 2}, std::tuple{&lineGeo, line, 2}})
    {
        // The type pointer in the header is what marks these bare structures as geometry. Their
        // points are borrowed from the local arrays, not allocated.
        g->st_Header.pst_Type = &GFX_gast_ObjectTypes[GFX_C_Type_Geometry];
        g->l_NbPoints = n;
        g->dst_Point = points;
    }
    LOD_tdst_LevelOfDetail lod{};
    lod.st_Header.pst_Type = &GFX_gast_ObjectTypes[GFX_C_Type_LOD];
    lod.uc_Count = 1;
    lod.apst_Levels[0] = &crossGeo.st_Header;
    GFX_tdst_Object halfUnit{};
    halfUnit.pst_Type = &GFX_gast_ObjectTypes[6];

    enum Matrix { Turned, Scaled, Plain };
    struct Row
    {
        const char* name;
        GFX_tdst_Object* shown;
        uint32_t identity;
        Matrix matrix;
        int32_t kind;
        bool sphere;
        // The expected values are in the object's turned or scaled frame without its translation,
        // so the (10,20,30) given to every object must not appear in them.
        Vec mn, mx;  ///< global box, or centre and (radius, 0, 0)
    } rows[] = {
        {"turned box, translation left out", &crossGeo.st_Header, 0, Turned, OBJ_C_BV_Keep, false, {-2, -1, -3}, {2, 1, 3}},
        {"scaled points, flat axis opened", &flatGeo.st_Header, 0, Scaled, OBJ_C_BV_Keep, false, {-2, 0, -0.01f}, {2, 3, 0}},
        {"sphere grown point by point", &lineGeo.st_Header, 0, Plain, OBJ_C_BV_Sphere, true, {1, 0, 0}, {2, 0, 0}},
        {"level of detail: its first level", &lod.st_Header, 0, Turned, OBJ_C_BV_Keep, false, {-2, -1, -3}, {2, 1, 3}},
        {"type 6: half a unit", &halfUnit, 0, Turned, OBJ_C_BV_Keep, false, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"unit volume on top", &crossGeo.st_Header, OBJ_C_IdentityFlag_UnitBV, Turned, OBJ_C_BV_Keep, false, {-1, -1, -1}, {1, 1, 1}},
        {"second box, then its turned bounds", &crossGeo.st_Header, OBJ_C_IdentityFlag_OBBox, Turned, OBJ_C_BV_Keep, false,
         {-2, -1, -3}, {2, 1, 3}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        OBJ_tdst_GameObject* o =
            OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu | (r.identity & OBJ_C_IdentityFlag_UnitBV));
        // The second box is switched on through the identity change instead of at creation, as in
        // the other tests that use it.
        if (r.identity & OBJ_C_IdentityFlag_OBBox) OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_OBBox, 0xFFFFFFFFu);
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        v->pst_GO = r.shown;
        MATH_tdst_Matrix m = Translation(10, 20, 30);
        if (r.matrix == Turned) MATH_MakeRotationZ(&m, 1.5707964f, false);
        if (r.matrix == Scaled)
        {
            m.Sx = 2, m.Sy = 3, m.Sz = 4;
            // The scale factors go with a bit in the matrix type that marks the matrix as scaled;
            // the two are set together.
            m.lType |= MATH_Cul_TypeScale;
        }
        OBJ_SetGlobalMatrix(o, &m);
        OBJ_ComputeBV(o, 0, r.kind);
        const OBJ_tdst_BV* bv = o->pst_BV;
        ExpectComputed(bv, r.sphere, r.mn, r.mx);
        if (r.identity & OBJ_C_IdentityFlag_OBBox)
        {
            // The second box holds the points before the turn, 1 by 2 by 3, while the global box
            // checked above holds its turned bounds, 2 by 1 by 3.
            ExpectVec(bv->st_BoxMin, {-1, -2, -3}, "second box");
            ExpectVec(bv->st_BoxMax, {1, 2, 3}, "second box");
        }
        // The geometry is on the test's stack, so the visual must let go of it before the object
        // and its visual are removed.
        v->pst_GO = nullptr;
        OBJ_GameObject_Remove(o, false);
    }
}

TEST_F(ObjBV, CollisionTrianglesGiveBoundsAndWidenTheShownGeometry)
{
    // A flat triangle set (every z 0.5); the third point lies inside the
    // sphere of the first two. A volume object of the set is not a source.
    MATH_tdst_Vector points[3];
    MATH_InitVector(&points[0], -1.0f, -2.0f, 0.5f);
    MATH_InitVector(&points[1], 4.0f, 1.0f, 0.5f);
    MATH_InitVector(&points[2], 1.0f, 0.0f, 0.5f);
    COL_tdst_Triangles triangles{};
    triangles.ul_PointCount = 3;
    triangles.pst_Points = points;
    COL_tdst_Cob mesh{}, volume{};
    mesh.uc_Kind = COL_C_Kind_Triangles;
    mesh.p_KindData = &triangles;
    volume.uc_Kind = COL_C_Kind_Sphere;
    // The set mixes a sphere, a null slot and the triangles, with the triangles last, so the walk
    // has to pass over the first two entries and go on.
    COL_tdst_Cob* cobs[3] = {&volume, nullptr, &mesh};
    COL_tdst_CobSet set{};
    set.uc_Count = 3;
    set.ppst_Cobs = cobs;

    MATH_tdst_Vector cross[8];
    for (int i = 0; i < 8; ++i) MATH_InitVector(&cross[i], (i & 1) ? 1.0f : -1.0f, (i & 2) ? 2.0f : -2.0f, (i & 4) ? 3.0f : -3.0f);
    GEO_tdst_Geometry crossGeo{};
    crossGeo.st_Header.pst_Type = &GFX_gast_ObjectTypes[GFX_C_Type_Geometry];
    crossGeo.l_NbPoints = 8;
    crossGeo.dst_Point = cross;

    // The first two points, scaled by (2,3,4), are 10 apart on x and 9 on y, so the radius is
    // sqrt(181) / 2, about 6.73, around (3,-1.5,2). The third point scales to (2,0,2), about 1.8
    // from that centre, and does not make the sphere grow.
    const float pairRadius = std::sqrt(10.0f * 10.0f + 9.0f * 9.0f) / 2;  // scaled (-2, -6) to (8, 3)
    // The second box has its flat z opened from 2 down to 1.99, so its diagonal gains 0.01 on z
    // and its centre lies at z = 1.995.
    const float boxRadius = std::sqrt(10.0f * 10.0f + 9.0f * 9.0f + 0.01f * 0.01f) / 2;
    enum Visual { None, NoGraphic, Shown };
    struct Row
    {
        const char* name;
        Visual visual;
        uint32_t identity;  ///< UnitBV and OBBox
        int32_t kind;
        bool sphere;
        // Without a shown geometry, the box comes from unscaled points and the sphere and second
        // box from scaled ones. With one, the scaled geometry gives 2, 6 and 12 on the axes and
        // the unscaled collision points widen it; just x = 4 lies outside, so the maximum x is 4.
        Vec mn, mx;  ///< global box, or centre and (radius, 0, 0)
        Vec secondMin{}, secondMax{};
    } rows[] = {
        {"box: points turned without scale, flat axis opened", None, 0, OBJ_C_BV_Keep, false, {-1, -2, 0.49f}, {4, 1, 0.5f}},
        {"sphere grown by the scaled points", None, 0, OBJ_C_BV_Sphere, true, {3, -1.5f, 2}, {pairRadius, 0, 0}},
        {"second box of the scaled points; box from the points", None, OBJ_C_IdentityFlag_OBBox, OBJ_C_BV_Keep, false,
         {-1, -2, 0.49f}, {4, 1, 0.5f}, {-2, -6, 1.99f}, {8, 3, 2}},
        {"sphere from the second box", None, OBJ_C_IdentityFlag_OBBox, OBJ_C_BV_Sphere, true, {3, -1.5f, 1.995f},
         {boxRadius, 0, 0}, {-2, -6, 1.99f}, {8, 3, 2}},
        {"unit volume on top of the collision set", None, OBJ_C_IdentityFlag_UnitBV, OBJ_C_BV_Keep, false, {-1, -1, -1}, {1, 1, 1}},
        {"visual without graphic object: the set, no unit volume", NoGraphic, OBJ_C_IdentityFlag_UnitBV, OBJ_C_BV_Keep, false,
         {-1, -2, 0.49f}, {4, 1, 0.5f}},
        {"geometry scaled, collision points not", Shown, 0, OBJ_C_BV_Keep, false, {-2, -6, -12}, {4, 6, 12}},
        {"second box: geometry scaled, collision points as they are", Shown, OBJ_C_IdentityFlag_OBBox, OBJ_C_BV_Keep, false,
         {-2, -6, -12}, {4, 6, 12}, {-2, -6, -12}, {4, 6, 12}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        uint32_t identity = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_ColMap |
                            (r.identity & OBJ_C_IdentityFlag_UnitBV);
        if (r.visual != None) identity |= OBJ_C_IdentityFlag_Visu;
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
        ASSERT_TRUE(o->pst_Extended && o->pst_Extended->pst_Collision);
        COL_tdst_ObjectCollision* col = o->pst_Extended->pst_Collision;
        // The object's own set is kept so that it can be put back before removal. Otherwise the
        // removal would find the set on the test's stack, and the original would be lost.
        COL_tdst_CobSet* ownSet = col->pst_CollisionSet;
        col->pst_CollisionSet = &set;
        if (r.identity & OBJ_C_IdentityFlag_OBBox) OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_OBBox, 0xFFFFFFFFu);
        // The identity change must leave the collision record in place; a new record would not
        // carry the test's set, and col would no longer be the one in use.
        ASSERT_EQ(o->pst_Extended->pst_Collision, col);
        auto* v = r.visual == None ? nullptr : static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        if (r.visual == Shown) v->pst_GO = &crossGeo.st_Header;
        MATH_tdst_Matrix m = Translation(10, 20, 30);
        m.Sx = 2, m.Sy = 3, m.Sz = 4;
        m.lType |= MATH_Cul_TypeScale;
        OBJ_SetGlobalMatrix(o, &m);
        SetBV(o, OBJ_tdst_BV{});  // empty, so that a sphere is computed rather than converted to
        OBJ_ComputeBV(o, 0, r.kind);
        const OBJ_tdst_BV* bv = o->pst_BV;
        ExpectComputed(bv, r.sphere, r.mn, r.mx);
        if (r.identity & OBJ_C_IdentityFlag_OBBox)
        {
            ExpectVec(bv->st_BoxMin, r.secondMin, "second box");
            ExpectVec(bv->st_BoxMax, r.secondMax, "second box");
        }
        // Both borrowed pointers are undone before the removal: the visual's geometry here and the
        // collision set on the next line.
        if (v) v->pst_GO = nullptr;
        col->pst_CollisionSet = ownSet;
        OBJ_GameObject_Remove(o, false);
    }

    // A set with no triangle points leaves the volume as it was.
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_ColMap);
    // The single entry is a sphere, so the set holds no triangle points at all.
    COL_tdst_Cob* volumes[1] = {&volume};
    COL_tdst_CobSet noTriangles{};
    noTriangles.uc_Count = 1;
    noTriangles.ppst_Cobs = volumes;
    COL_tdst_CobSet* ownSet = o->pst_Extended->pst_Collision->pst_CollisionSet;
    o->pst_Extended->pst_Collision->pst_CollisionSet = &noTriangles;
    // The starting box is neither empty nor a unit box, and the kind is kept below, so neither a
    // conversion nor a default volume could pass for the untouched values.
    SetBV(o, Box({1, 2, 3}, {4, 5, 6}));
    OBJ_ComputeBV(o, 0, OBJ_C_BV_Keep);
    ExpectVec(o->pst_BV->st_GMin, {1, 2, 3}, "untouched");
    ExpectVec(o->pst_BV->st_GMax, {4, 5, 6}, "untouched");
    o->pst_Extended->pst_Collision->pst_CollisionSet = ownSet;
    OBJ_GameObject_Remove(o, false);
}

}  // namespace
