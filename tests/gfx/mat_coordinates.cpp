// Generated texture coordinates of reference-texture layers: brightness and
// rim, planar projection in object, world, camera and bone space, depth and
// height; the projection matrix handed to modifiers; the table-driven
// reciprocal square root.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "contentkit/GraphicWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/GFXtexparams.h"
#include "gfx/MATmaterial.h"
#include "gfx/MATrender.h"
#include "gfx/TEXlist.h"
#include "gfx/support/GfxContent.h"
#include "gfx/support/RecordingDriver.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{

// Treats I, J and K as the images of the x, y and z axes and adds T last, so it computes the
// expected positions independently of the engine's own maths. With identity axes and T = (3, 0,
// -1), the point (0.5, 1, 2) goes to (3.5, 1, 1).
MATH_tdst_Vector Through(const MATH_tdst_Matrix& m, const MATH_tdst_Vector& p)
{
    return {p.x * m.I.x + p.y * m.J.x + p.z * m.K.x + m.T.x, p.x * m.I.y + p.y * m.J.y + p.z * m.K.y + m.T.y,
            p.x * m.I.z + p.y * m.J.z + p.z * m.K.z + m.T.z};
}

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// A rotation of tilt about x, then of angle about z, with a translation.
MATH_tdst_Matrix Rigid(float angle, float tilt, const MATH_tdst_Vector& t)
{
    // The axes of the tilt about x are written out by hand and each is then turned about z, which
    // gives the product of the two rotations without a matrix multiply. Both steps keep lengths
    // and right angles, and the eye position in BrightnessAndRim relies on that.
    const float cz = std::cos(angle), sz = std::sin(angle), cx = std::cos(tilt), sx = std::sin(tilt);
    const auto aboutZ = [&](const MATH_tdst_Vector& v) {
        return MATH_tdst_Vector{cz * v.x - sz * v.y, sz * v.x + cz * v.y, v.z};
    };
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    m.I = aboutZ({1.0f, 0.0f, 0.0f});
    m.J = aboutZ({0.0f, cx, sx});
    m.K = aboutZ({0.0f, -sx, cx});
    m.T = t;
    // The axes and translation were written straight into the fields after the identity was set,
    // so the type is updated last, from the final values.
    MATH_UpdateMatrixType(&m);
    return m;
}

class CoordinateTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    void SetUp() override
    {
        InstallGraphicTypes();
        GDI_gpst_CurrentDisplay = rd.display;
        TEX_List_Init();
        // The layer under test refers to this slot by index. Its parameter block is a fixture
        // member, so the list only borrows the pointer.
        reference = TEX_List_AddTexture(0x200, 0, 1);
        TEX_gst_GlobalTexList.dst_Texture[reference].uw_Flags |= TEX_Cuw_Params;
        TEX_gst_GlobalTexList.dp_Params[reference] = &params;

        contentkit::Geometry g;
        g.points = {{0.5f, 1.0f, 2.0f}, {1.0f, -1.0f, 0.25f}, {-2.0f, 3.0f, 1.0f}, {2.0f, 2.0f, -1.0f}};
        for (const auto& p : g.points)
        {
            // Normals are the normalised positions. No point lies at the origin, so the length is
            // never zero; the first one is sqrt(0.25 + 1 + 4), about 2.29.
            const float l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            g.normals.push_back({p[0] / l, p[1] / l, p[2] / l});
        }
        g.hasNormals = true;
        g.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        contentkit::GeoElement e;
        // The only triangle uses points 0 to 2. Point 3 belongs to no face, yet the tests still
        // expect a coordinate pair for it.
        e.triangles.push_back({{0, 1, 2}, {0, 1, 2}, 0});
        g.elements = {e};
        contentkit::GeoBone b;
        b.index = 1;
        // The bone's reference is a pure translation of (3, 0, -1), so the expected bone matrix
        // differs from the plain one in T alone.
        b.reference.t[0] = 3.0f;
        b.reference.t[2] = -1.0f;
        b.weights = {{0, 1.0f}};
        g.bones = {b};
        geometry = reinterpret_cast<GEO_tdst_Geometry*>(GFX_Retain(LoadGraphic(contentkit::WriteGeometry(g, 5))));
        ASSERT_NE(geometry, nullptr);

        object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu |
                                       OBJ_C_IdentityFlag_AddMatrix);
        world = Rigid(0.6f, 0.3f, {4.0f, -2.0f, 1.5f});
        OBJ_SetGlobalMatrix(object, &world);
        // Entry 0 is the identity and entry 1 is clearly different, so picking the wrong bone
        // shows up in the projected values.
        bones[0] = Rigid(0.0f, 0.0f, {0.0f, 0.0f, 0.0f});
        bones[1] = Rigid(-0.4f, 0.8f, {1.0f, 5.0f, -3.0f});
        auto* add = object->pst_Base->pst_AddMatrices;
        add->l_Count = 2;
        add->p_Entries = OBJ_p_Alloc(2 * sizeof(MATH_tdst_Matrix));
        std::memcpy(add->p_Entries, bones, sizeof bones);

        GDI_tdst_DisplayData* d = rd.display;
        view = Rigid(1.1f, -0.5f, {-3.0f, 2.0f, 12.0f});
        *d->st_MatrixStack.pst_Top = view;
        // Camera space is expected to scale by x scale over centre: 2 / 320 = 0.00625.
        d->st_Camera.f_XScale = 2.0f;
        d->st_Camera.f_CenterX = 320.0f;
        d->pst_CurrentGameObject = object;
        d->pst_CurrentGraphicObject = &geometry->st_Header;
        d->pst_CurrentPoints = geometry->dst_Point;
        // One colour per point. The expected brightness is the sum of the three low bytes over
        // 768, so the top byte of the last entry must not count: 3 * 0x80 = 384 gives 0.5.
        const uint32_t lit[] = {0x00000000, 0x00FFFFFF, 0x00102030, 0xFF808080};
        std::memcpy(GEO_WorkArrays(d)->aul_LitColours, lit, sizeof lit);
    }
    void TearDown() override
    {
        OBJ_GameObject_Remove(object, false);
        GFX_Release(&geometry->st_Header);
        // The entry points into this fixture, so it is cleared before the list is closed.
        TEX_gst_GlobalTexList.dp_Params[reference] = nullptr;
        TEX_List_Close();
        GFX_InitObjectTypes();
        GDI_gpst_CurrentDisplay = nullptr;
    }
    /// The coordinates a reference-texture layer of flags generates.
    std::vector<GEO_tdst_UV> Generate(uint32_t flags)
    {
        MAT_tdst_Layer layer{};
        layer.w_TextureId = reference;
        layer.ul_Flags = flags;
        // The flag and the pointer are cleared first, so that a result left by an earlier call
        // cannot pass for this one.
        rd.display->ul_ObjectFlags = 0;
        GEO_Work(rd.display)->pst_UVs = nullptr;
        MAT_SetupLayerUVs(geometry, &geometry->dst_Element[0], &layer);
        // A non-fatal check, because the fatal macros need a function returning void. Callers
        // assert a size of four before they index the result.
        EXPECT_TRUE(rd.display->ul_ObjectFlags & GDI_Cul_OF_UVPerPoint) << "one pair per point";
        const GEO_tdst_UV* uvs = GEO_Work(rd.display)->pst_UVs;
        if (!uvs) return {};
        // Copied out, so the values no longer depend on the display's work area.
        return std::vector<GEO_tdst_UV>(uvs, uvs + 4);
    }

    RecordedDisplay rd;
    GFX_tdst_TextureParams params{};
    int16_t reference = -1;
    GEO_tdst_Geometry* geometry = nullptr;
    OBJ_tdst_GameObject* object = nullptr;
    MATH_tdst_Matrix world, view, bones[2];
};

uint32_t Mode(uint32_t m)
{
    return m << 20;
}
// Selects the pair of coordinates, 0 to 3, in bits 4 and 5. Space takes bits 6 and 7, and the bone
// index starts at bit 8, so bone 1 with Space(3) and Axis(3) gives 0x1F0.
uint32_t Axis(uint32_t a)
{
    return a << 4;
}
uint32_t Space(uint32_t s)
{
    return s << 6;
}

TEST_F(CoordinateTest, BrightnessAndRim)
{
    const std::vector<GEO_tdst_UV> uv = Generate(Mode(3));
    ASSERT_EQ(uv.size(), 4u);
    // The eye in object space: the view matrix is rigid, so its inverse
    // takes the origin to -T expressed on its axes.
    const MATH_tdst_Vector eye = {-Dot(view.T, view.I), -Dot(view.T, view.J), -Dot(view.T, view.K)};
    // Black and white brightness fall outside 0.1 .. 0.9, the other two not.
    const float brightness[] = {0.0f, 765.0f / 768.0f, float(0x10 + 0x20 + 0x30) / 768.0f, 384.0f / 768.0f};
    // Worked through for u: 0 rises to 0.1, 765 / 768 drops to 0.9, while 96 / 768 = 0.125 and 0.5
    // pass unchanged.
    const auto clamp = [](float x) { return std::min(0.9f, std::max(0.1f, x)); };
    int clampedU = 0, clampedV = 0;
    for (int i = 0; i < 4; ++i)
    {
        const MATH_tdst_Vector& p = geometry->dst_Point[i];
        const MATH_tdst_Vector D = {eye.x - p.x, eye.y - p.y, eye.z - p.z};
        // The normal has unit length, so dividing by the length of D leaves the cosine of the
        // angle to the eye. The value is 0 facing the eye, 1 edge-on and up to 2 facing away.
        const float raw = 1.0f - Dot(geometry->dst_PointNormal[i], D) / std::sqrt(Dot(D, D));
        if (clamp(raw) != raw) ++clampedV;
        if (clamp(brightness[i]) != brightness[i]) ++clampedU;
        EXPECT_NEAR(uv[i].fU, clamp(brightness[i]), 1e-6f) << i;
        EXPECT_NEAR(uv[i].fV, clamp(raw), 1e-5f) << i;
    }
    EXPECT_EQ(clampedU, 2) << "the fixture clamps u at both ends and keeps two values";
    EXPECT_LT(clampedV, 4) << "the fixture exercises the unclamped formula too";
}

TEST_F(CoordinateTest, PlanarProjectionBySpaceAndAxis)
{
    // All four vectors are scaled, translation included, so the whole projected point shrinks: the
    // view's z offset of 12 becomes 0.075.
    MATH_tdst_Matrix camera = view;
    const float k = 2.0f / 320.0f;
    for (MATH_tdst_Vector* v : {&camera.I, &camera.J, &camera.K, &camera.T}) *v = {v->x * k, v->y * k, v->z * k};
    MATH_tdst_Matrix boneWithReference = bones[1];
    // Reference translation (3, 0, -1) first, then the bone.
    boneWithReference.T = Through(bones[1], {3.0f, 0.0f, -1.0f});
    MATH_tdst_Matrix identity;
    MATH_SetIdentityMatrix(&identity);
    struct Case
    {
        const char* name;
        uint32_t flags;
        const MATH_tdst_Matrix* matrix;
    };
    const Case cases[] = {
        {"object space, (y, z)", Space(0) | Axis(0), &identity},
        {"world space, (x, z)", Space(1) | Axis(1), &world},
        {"camera space scaled by x scale over centre, (x, y)", Space(2) | Axis(2), &camera},
        {"bone 1 with its skin reference, isometric", Space(3) | Axis(3) | (1u << 8), &boneWithReference},
        {"bone beyond the skeleton: the object's matrix", Space(3) | Axis(2) | (5u << 8), &world},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<GEO_tdst_UV> uv = Generate(Mode(6) | c.flags);
        ASSERT_EQ(uv.size(), 4u);
        for (int i = 0; i < 4; ++i)
        {
            const MATH_tdst_Vector p = Through(*c.matrix, geometry->dst_Point[i]);
            GEO_tdst_UV want{};
            switch ((c.flags >> 4) & 3)
            {
                case 0: want = {p.y, p.z}; break;
                case 1: want = {p.x, p.z}; break;
                case 2: want = {p.x, p.y}; break;
                // The factors are 1 / sqrt(2) and 1 / sqrt(3). A projected point (1, -1, 0.25)
                // gives u = 1.414 and v = 0.144.
                default: want = {0.70710677f * (p.x - p.y), 0.57735026f * (p.z - p.x - p.y)}; break;
            }
            EXPECT_NEAR(uv[i].fU, want.fU, 1e-4f) << i;
            EXPECT_NEAR(uv[i].fV, want.fV, 1e-4f) << i;
        }
        // The modifiers' matrix is the same one with its 3 x 3 part transposed.
        MATH_tdst_Matrix m;
        MAT_ComputeProjectionMatrix(rd.display, object, c.flags, &m);
        const MATH_tdst_Vector* rows[3] = {&m.I, &m.J, &m.K};
        const float want[3][3] = {{c.matrix->I.x, c.matrix->J.x, c.matrix->K.x},
                                  {c.matrix->I.y, c.matrix->J.y, c.matrix->K.y},
                                  {c.matrix->I.z, c.matrix->J.z, c.matrix->K.z}};
        for (int r = 0; r < 3; ++r)
        {
            EXPECT_NEAR(rows[r]->x, want[r][0], 1e-5f) << r;
            EXPECT_NEAR(rows[r]->y, want[r][1], 1e-5f) << r;
            EXPECT_NEAR(rows[r]->z, want[r][2], 1e-5f) << r;
        }
        EXPECT_NEAR(m.T.x, c.matrix->T.x, 1e-5f);
        EXPECT_NEAR(m.T.z, c.matrix->T.z, 1e-5f);
    }

    // Bone space needs a skeleton owner: other objects project unmoved.
    object->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_AddMatrix;
    const std::vector<GEO_tdst_UV> plain = Generate(Mode(6) | Space(3) | Axis(2) | (1u << 8));
    ASSERT_EQ(plain.size(), 4u);
    // Compared exactly, since an unmoved point must come through without rounding: (-2, 3).
    EXPECT_EQ(plain[2].fU, geometry->dst_Point[2].x);
    EXPECT_EQ(plain[2].fV, geometry->dst_Point[2].y);
    object->ul_IdentityFlags |= OBJ_C_IdentityFlag_AddMatrix;
}

TEST_F(CoordinateTest, DepthAlongTheViewAndWorldHeight)
{
    const std::vector<GEO_tdst_UV> uv = Generate(Mode(8));
    ASSERT_EQ(uv.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(uv[i].fU, Through(view, geometry->dst_Point[i]).z, 1e-4f) << i;
        EXPECT_NEAR(uv[i].fV, Through(world, geometry->dst_Point[i]).z, 1e-4f) << i;
    }
}

TEST(FastMath, InverseSquareRootWithinTheTableBound)
{
    // This test does not use the fixture, so it sets up the maths tables itself.
    MATH_Init();
    // Ten mantissa bits: the table entry is exact at the start of its step
    // and off by at most one step (2^-10, halved by the root) at its end.
    float worst = 0.0f;
    // Geometric steps cover thirteen decades in roughly 2200 samples, and a factor that is no
    // power of two keeps moving the mantissa across the table.
    for (float x = 1e-6f; x < 1e7f; x *= 1.0137f)
    {
        const float got = MATH_f_FastInvSqrt(x);
        // The reference is computed in double, so its own rounding does not blur the measured
        // error.
        const double want = 1.0 / std::sqrt(double(x));
        const float error = float(std::fabs(got / want - 1.0));
        worst = std::max(worst, error);
        ASSERT_LT(error, 0.00051f) << x;
    }
    EXPECT_GT(worst, 0.0001f) << "the table's resolution shows";
    const struct
    {
        // Except for the rounded root of 2, these are exact powers of two. Their mantissa bits are
        // all zero, so each sits at the start of a table step, and both even and odd exponents are
        // covered.
        float x, want;
    } exact[] = {{1.0f, 1.0f}, {4.0f, 0.5f}, {0.25f, 2.0f}, {16384.0f, 1.0f / 128.0f}, {2.0f, 0.70710677f}};
    for (const auto& c : exact) EXPECT_NEAR(MATH_f_FastInvSqrt(c.x), c.want, c.want * 1e-6f) << c.x;
}

}  // namespace
