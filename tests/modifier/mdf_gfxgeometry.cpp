// Vertex modifiers over the graphics library's own geometries: the view a
// geometry gives, a sine wave on one element drawn through the geometry
// render, and the burst copy the modifiers make of a geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "contentkit/EffectModifierWriter.h"
#include "contentkit/GraphicWriter.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/MATmaterial.h"
#include "gfx/support/GfxContent.h"
#include "gfx/support/RecordingDriver.h"
#include "modifier/MDFburst.h"
#include "modifier/MDFgeometry.h"
#include "modifier/MDFstrands.h"
#include "modifier/MDFtrail.h"
#include "pc/TIMframe.h"
#include "support/ModifierFixture.h"

using namespace mdftest;

namespace
{


/// Two elements ordered by element: material 3 on points 0..3 (two
/// triangles), material 7 on points 4..7 (one triangle and a corner of
/// another), with colours.
contentkit::Geometry TwoElements()
{
    contentkit::Geometry g;
    for (int i = 0; i < 8; ++i) g.points.push_back({float(i), 0.0f, 1.0f});
    g.normals = g.points;
    g.hasNormals = true;
    g.hasColours = true;
    g.colourCount = 8;
    for (uint32_t i = 0; i < 8; ++i) g.colours.push_back(0xFF000000u | i);
    g.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    contentkit::GeoElement a, b;
    a.materialId = 3;
    a.triangles = {{{1, 0, 2}, {0, 1, 2}, 0}, {{1, 2, 3}, {1, 2, 3}, 0}};
    b.materialId = 7;
    b.triangles = {{{5, 6, 7}, {3, 2, 1}, 0}, {{4, 7, 6}, {0, 1, 2}, 0}};
    g.elements = {a, b};
    return g;
}

std::vector<MATH_tdst_Vector> g_Drawn;
int32_t RecordPoints(GEO_tdst_Element*, MATH_tdst_Vector* points, GEO_tdst_UV*, int32_t count)
{
    g_Drawn.assign(points, points + count);
    return 0;
}

class GfxGeometryModifiers : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        InstallGraphicTypes();
        GDI_gpst_CurrentDisplay = rd.display;
        rd.display->st_Driver.pfn_DrawElement = &RecordPoints;
        g_Drawn.clear();
        TIM_gf_FrameTime = 0.0f;
    }
    void TearDown() override
    {
        for (GFX_tdst_Object* o : held) GFX_Release(o);
        ModifierTest::TearDown();
        GFX_InitObjectTypes();
        TIM_gf_FrameTime = 0.0f;
    }
    GFX_tdst_Object* Load(const contentkit::Geometry& g)
    {
        GFX_tdst_Object* o = GFX_Retain(LoadGraphic(contentkit::WriteGeometry(g, 5)));
        EXPECT_NE(o, nullptr);
        held.push_back(o);
        return o;
    }
    OBJ_tdst_GameObject* Showing(GFX_tdst_Object* geometry)
    {
        OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Visu);
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        v->pst_GO = GFX_Retain(geometry);
        return o;
    }

    RecordedDisplay rd;
    std::vector<GFX_tdst_Object*> held;
};

} // namespace

TEST_F(GfxGeometryModifiers, GeometryGivesItsPointsColoursAndElements)
{
    GFX_tdst_Object* go = Load(TwoElements());
    auto* geo = reinterpret_cast<GEO_tdst_Geometry*>(go);
    MDF_tdst_GeometryView v{};
    ASSERT_TRUE(MDF_gpfn_GetGeometry(go, &v));
    EXPECT_EQ(v.pst_Points, geo->dst_Point);
    EXPECT_EQ(v.l_PointCount, 8);
    EXPECT_EQ(v.pst_Normals, geo->dst_PointNormal);
    ASSERT_EQ(v.l_ColourCount, 8);
    EXPECT_EQ(v.pul_Colours[5], 0xFF000005u);
    ASSERT_EQ(v.l_ElementCount, 2);
    EXPECT_EQ(v.pl_ElementMaterials[0], 3);
    EXPECT_EQ(v.pl_ElementMaterials[1], 7);
    EXPECT_EQ(v.pl_ElementFirstVertex[0], 0);
    EXPECT_EQ(v.pl_ElementFirstVertex[1], 4) << "the smallest point the element draws";
    EXPECT_EQ(v.pl_TriangleCounts[1], 2);
    // Triangle 1 of element 1, corner 2, through the stride.
    EXPECT_EQ(v.ppuw_Triangles[1][1 * v.ul_TriangleStride + 2], 6);

    contentkit::LayeredMaterial m;
    GFX_tdst_Object* material = LoadGraphic(contentkit::WriteLayeredMaterial(m, 6));
    held.push_back(GFX_Retain(material));
    EXPECT_FALSE(MDF_gpfn_GetGeometry(material, &v)) << "a material is no geometry";
    EXPECT_FALSE(MDF_gpfn_GetGeometry(nullptr, &v));
}

TEST_F(GfxGeometryModifiers, SineOnOneElementMovesOnlyItsPointsInTheDraw)
{
    GFX_tdst_Object* go = Load(TwoElements());
    auto* geo = reinterpret_cast<GEO_tdst_Geometry*>(go);
    OBJ_tdst_GameObject* o = Showing(go);
    LoadOne(o, 1, contentkit::SineBlock(28, 0x1, 1.0f, 1.0f, 1.0f, 0.0f, 7, kLE));
    rd.display->ul_CurrentDrawMask = GDI_Cul_InitialDrawMask;
    rd.display->pst_CurrentGameObject = o;
    GEO_Render(o);
    ASSERT_EQ(g_Drawn.size(), 8u) << "the elements were drawn";
    for (int i = 0; i < 8; ++i)
    {
        const bool moved = std::fabs(g_Drawn[size_t(i)].y) > 0.01f;
        EXPECT_EQ(moved, i >= 4) << i;
        EXPECT_EQ(geo->dst_Point[i].y, 0.0f) << "the geometry's own points stay";
    }
}

TEST_F(GfxGeometryModifiers, BurstCopyIsAGeometryOfThreePointsATriangle)
{
    GFX_tdst_Object* go = Load(TwoElements());
    OBJ_tdst_GameObject* o = Showing(go);
    MDF_tdst_Modifier* m = LoadOne(o, 2, contentkit::SkipWordBlock(kLE));
    auto* d = static_cast<MDF_tdst_Burst*>(m->p_Data);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->pst_Burst, nullptr);
    ASSERT_EQ(GFX_ul_Type(d->pst_Burst), GFX_C_Type_Geometry);
    auto* burst = reinterpret_cast<GEO_tdst_Geometry*>(d->pst_Burst);
    auto* own = reinterpret_cast<GEO_tdst_Geometry*>(go);
    EXPECT_EQ(burst->l_NbPoints, 12);
    ASSERT_EQ(burst->l_NbElements, 2);
    EXPECT_EQ(burst->dst_Element[1].l_MaterialId, 7);
    EXPECT_EQ(burst->l_NbUVs, 4);
    for (int e = 0; e < 2; ++e)
        for (int t = 0; t < 2; ++t)
            for (int k = 0; k < 3; ++k)
            {
                const GEO_tdst_Triangle& bt = burst->dst_Element[e].dst_Triangle[t];
                const GEO_tdst_Triangle& ot = own->dst_Element[e].dst_Triangle[t];
                EXPECT_EQ(bt.auw_Index[k], 6 * e + 3 * t + k) << "corners renumbered";
                EXPECT_EQ(bt.auw_UV[k], ot.auw_UV[k]) << "UV indexes kept";
                const MATH_tdst_Vector& p = burst->dst_Point[bt.auw_Index[k]];
                EXPECT_EQ(p.x, own->dst_Point[ot.auw_Index[k]].x);
            }
    EXPECT_EQ(burst->dst_Element[1].dst_Triangle[2].ul_Flags, 0xFFFFFFFFu) << "terminator";
    // The copy is drawn in place of the geometry.
    MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    rd.display->ul_CurrentDrawMask = GDI_Cul_InitialDrawMask;
    rd.display->pst_CurrentGameObject = o;
    GEO_Render(o);
    EXPECT_EQ(g_Drawn.size(), 12u);
    MDF_UnapplyDisplayPass(o);
}

// Skinned strands move with the geometry's skin: each skin bone's reference
// then its current bone matrix, as the geometry's own points move. A strand
// bound at z 5 to a bone raised from 5 to 7 stands at z 7; skin bone
// numbers beyond the skin add nothing.
TEST_F(GfxGeometryModifiers, SkinnedStrandsFollowTheGeometrysSkinMatrices)
{
    contentkit::Geometry g = TwoElements();
    contentkit::GeoBone root, raised;
    root.index = 0;
    root.weights = {{0, 1.0f}};
    raised.index = 1;
    raised.reference.t[2] = -5.0f;  // bound at z 5
    raised.reference.type = 2;
    raised.weights = {{1, 1.0f}};
    g.bones = {root, raised};
    OBJ_tdst_GameObject* o = Showing(Load(g));
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_AddMatrix, o->ul_IdentityFlags);
    OBJ_SetAddMatrixCount(o, 2, false);
    auto* bones = static_cast<MATH_tdst_Matrix*>(o->pst_Base->pst_AddMatrices->p_Entries);
    MATH_SetIdentityMatrix(&bones[0]);
    MATH_SetIdentityMatrix(&bones[1]);
    bones[1].T = MATH_tdst_Vector{0, 0, 7};
    bones[1].lType |= MATH_Cul_TypeTranslation;

    contentkit::StrandFields f;
    f.version = 7;
    f.kind = 4;
    f.v = 1;  // root at the stored bone
    f.bone = 0;
    f.skinCount = 2;
    f.skin.assign(40, 0);
    auto record = [&](int r, MATH_tdst_Vector vertex, uint8_t b0, uint8_t w0, uint8_t b1, uint8_t w1) {
        std::memcpy(&f.skin[size_t(20 * r)], &vertex, 12);
        f.skin[size_t(20 * r + 12)] = b0;
        f.skin[size_t(20 * r + 13)] = b1;
        f.skin[size_t(20 * r + 16)] = w0;
        f.skin[size_t(20 * r + 17)] = w1;
    };
    record(0, {1, 0, 5}, 1, 255, 0, 0);      // on the raised bone
    record(1, {2, 0, 0}, 0, 255, 200, 255);  // bone 200 is beyond the skin
    MDF_tdst_Modifier* m = LoadOne(o, 23, contentkit::StrandsBlock(f, kLE));
    ASSERT_NE(m, nullptr);
    auto* d = static_cast<MDF_tdst_Strands*>(m->p_Data);
    ASSERT_EQ(MDF_Strands_GeneratePoints(m), 2u);
    EXPECT_NEAR(d->pst_Points[0].st_Position.z, 7.0f, 1e-5f);
    EXPECT_NEAR(d->pst_Points[0].st_Position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(d->pst_Points[0].st_Direction.z, 7.0f / std::sqrt(50.0f), 1e-5f) << "from the root bone at 0";
    EXPECT_NEAR(d->pst_Points[1].st_Position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(d->pst_Points[1].st_Position.z, 0.0f, 1e-5f);

    // A geometry without skin gives no strand.
    OBJ_tdst_GameObject* plain = Showing(Load(TwoElements()));
    MDF_tdst_Modifier* pm = LoadOne(plain, 23, contentkit::StrandsBlock(f, kLE));
    EXPECT_EQ(MDF_Strands_GeneratePoints(pm), 0u);
}


TEST_F(GfxGeometryModifiers, ATrailStripLeavesTheDisplaysGeometryAndUVsAsItFoundThem)
{
    contentkit::LayeredMaterial lm;
    lm.layers.push_back(contentkit::MatLayer{0, 0, 0, 0, 0, 0xFFFFFFFF});
    GFX_tdst_Object* material = LoadGraphic(contentkit::WriteLayeredMaterial(lm, 6));
    ASSERT_NE(material, nullptr);
    held.push_back(GFX_Retain(material));
    OBJ_tdst_GameObject* o = NewObject();
    const float noOffset[3] = {0, 0, 0};
    MDF_tdst_Modifier* m =
        LoadOne(o, 9, contentkit::TrailBlock(4, 0, {{0, 0.5f}, {0, 0.5f}}, 0xFFFFFFFFu, 0, 0.0f, 0, noOffset, {}));
    ASSERT_NE(m, nullptr);
    static_cast<MDF_tdst_Trail*>(m->p_Data)->pst_Material = material;
    // What the display held before: the next draw's UVs and geometry.
    GEO_tdst_UV before[4] = {};
    GEO_Work(rd.display)->pst_UVs = before;
    GFX_tdst_Object* current = material;
    rd.display->pst_CurrentGraphicObject = current;
    MDF_gul_TrailCount = 0;
    for (float x : {0.0f, 1.0f})
    {
        o->pst_Matrices->T.x = x;
        MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
        g_Drawn.clear();
        MDF_Trail_DrawAll();
        EXPECT_EQ(g_Drawn.size(), 16u) << "the strip reached the driver";
        EXPECT_EQ(GEO_Work(rd.display)->pst_UVs, before);
        EXPECT_EQ(rd.display->pst_CurrentGraphicObject, current);
    }
}

namespace
{
/// The colours the work area hands the driver, one per point of the draw: a
/// point beyond the drawn geometry's own colours takes the constant colour,
/// as the renderer draws it; colours of another array are recorded as
/// 0xDEADBEEF.
std::vector<uint32_t> g_DrawnColours;
int32_t RecordColours(GEO_tdst_Element*, MATH_tdst_Vector*, GEO_tdst_UV*, int32_t count)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    const GEO_tdst_WorkWords* w = GEO_Work(d);
    auto* g = reinterpret_cast<GEO_tdst_Geometry*>(d->pst_CurrentGraphicObject);
    const uint32_t* own = g ? GEO_pul_Colours(g) : nullptr;
    const uint32_t* lit = GEO_WorkArrays(d)->aul_LitColours;
    g_DrawnColours.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t c = w->ul_ConstantColour;
        if (w->pul_Colours == lit)
            c = lit[i];
        else if (w->pul_Colours && w->pul_Colours == own)
            c = uint32_t(i) < GEO_ul_ColourCount(g) ? own[i] : w->ul_ConstantColour;
        else if (w->pul_Colours)
            c = 0xDEADBEEFu;
        g_DrawnColours.push_back(c);
    }
    return 0;
}
}  // namespace

// The strip is drawn in its own neutral grey (the texture as it is) whatever
// colour source its material's layer names, never in the colours another
// object's draw left in the work area (a coloured geometry drawn just before
// leaves the lit colours of its points, black without a lamp).
TEST_F(GfxGeometryModifiers, ATrailStripIsDrawnInItsOwnColoursNotThoseTheDrawBeforeLeft)
{
    OBJ_tdst_GameObject* before = Showing(Load(TwoElements()));
    auto* beforeVisual = static_cast<OBJ_tdst_Visual*>(before->pst_Base->p_VisualOrAnim);
    beforeVisual->ul_DrawMask &= ~0x40u;  // lit by the lamps (there are none)
    OBJ_tdst_GameObject* o = NewObject();
    const float noOffset[3] = {0, 0, 0};
    MDF_tdst_Modifier* m =
        LoadOne(o, 9, contentkit::TrailBlock(4, 0, {{0, 0.5f}, {0, 0.5f}}, 0xFFFFFFFFu, 0, 0.0f, 0, noOffset, {}));
    ASSERT_NE(m, nullptr);
    rd.display->st_Driver.pfn_DrawElement = &RecordColours;
    // Colour sources 0 (lit colours) and 3 (the object's vertex colours).
    for (uint32_t source : {0u, 3u})
    {
        contentkit::LayeredMaterial lm;
        lm.layers.push_back(contentkit::MatLayer{0, source << 13, 0, 0, 0, 0xFFFFFFFF});
        GFX_tdst_Object* material = LoadGraphic(contentkit::WriteLayeredMaterial(lm, 6));
        ASSERT_NE(material, nullptr);
        held.push_back(GFX_Retain(material));
        static_cast<MDF_tdst_Trail*>(m->p_Data)->pst_Material = material;
        rd.display->ul_CurrentDrawMask = GDI_Cul_InitialDrawMask & (beforeVisual->ul_DrawMask | 0xF2DDAA00u);
        rd.display->pst_CurrentGameObject = before;
        GEO_Render(before);
        ASSERT_EQ(g_DrawnColours.size(), 8u) << "the geometry before was drawn";
        MDF_gul_TrailCount = 0;
        MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
        MDF_Trail_DrawAll();
        ASSERT_EQ(g_DrawnColours.size(), 16u) << "colour source " << source;
        for (uint32_t c : g_DrawnColours) EXPECT_EQ(c, 0xFF808080u) << "colour source " << source;
    }
}
