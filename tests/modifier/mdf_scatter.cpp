// Sprite scatter: subdivision, colours, flushing, fade and the ground line.

#include <gtest/gtest.h>

#include <cstring>

#include <vector>

#include "base/memory/Allocator.h"
#include "contentkit/EffectModifierWriter.h"
#include "gfx/CAMcamera.h"
#include "gfx/GDIdepthlist.h"
#include "modifier/MDFgeometry.h"
#include "modifier/MDFscatter.h"
#include "support/ModifierFixture.h"

using namespace mdftest;

namespace
{

// Copy of one flush. Points and colours are copied because the hook gets bare pointers into a
// buffer that later points fill again. Tests emit or draw first, then read g_Flushes in order.
struct Flushed
{
    int32_t count;
    std::vector<uint32_t> layerCounts;
    std::vector<bool> drawn;
    std::vector<MATH_tdst_Vector> points;
    std::vector<uint32_t> colours;
    float size0 = 0;  ///< layer 0's sprite size
};
std::vector<Flushed> g_Flushes;
void RecordFlush(const MATH_tdst_Vector* p, const uint32_t* c, int32_t n, GEO_tdst_SpriteElement* layers,
                 const bool* draw)
{
    Flushed f{n, {}, {}, std::vector<MATH_tdst_Vector>(p, p + n), std::vector<uint32_t>(c, c + n)};
    for (int l = 0; l < 4; ++l)
    {
        f.layerCounts.push_back(layers[l].ul_VertexCount);
        f.drawn.push_back(draw[l]);
    }
    // ul_Size is an integer field carrying the bits of a float, so the bytes are copied; an
    // assignment would convert the integer's value instead.
    std::memcpy(&f.size0, &layers[0].ul_Size, 4);
    g_Flushes.push_back(f);
}

// Read by the fade hook when a draw asks for it. 64 is full strength: (64 x 4 / 256)^2 = 1.
uint8_t g_Fade = 64;
std::vector<MATH_tdst_Vector> g_Points;
std::vector<uint16_t> g_Triangles;
int32_t g_Material = 0, g_TriangleCount = 0, g_First = 0;
uint16_t* g_TriangleArray = nullptr;
// Presents the global mesh as a single element. A triangle takes four words, three corner indices
// and one more, so SetUp's four words make one triangle. The view holds addresses, hence the
// globals, and the array pointer is fetched again at each call because new contents can move the
// vector's storage.
bool Geometry(GFX_tdst_Object*, MDF_tdst_GeometryView* v)
{
    *v = MDF_tdst_GeometryView{};
    v->pst_Points = g_Points.data();
    v->l_PointCount = int32_t(g_Points.size());
    v->pl_ElementMaterials = &g_Material;
    v->pl_ElementFirstVertex = &g_First;
    v->l_ElementCount = 1;
    g_TriangleCount = int32_t(g_Triangles.size() / 4);
    g_TriangleArray = g_Triangles.data();
    v->pl_TriangleCounts = &g_TriangleCount;
    v->ppuw_Triangles = &g_TriangleArray;
    v->ul_TriangleStride = 4;
    return true;
}

// Swaps the geometry, flush and fade hooks for the functions above, so a draw needs no real mesh
// or renderer and leaves its result in g_Flushes. The base SetUp runs first, and the geometry and
// fade hooks found then are put back after the base TearDown.
class Scatter : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        m_SavedGeometry = MDF_gpfn_GetGeometry;
        m_SavedFade = MDF_gpfn_FadeLevel;
        MDF_gpfn_GetGeometry = Geometry;
        MDF_gpfn_ScatterFlush = RecordFlush;
        MDF_gpfn_FadeLevel = [](OBJ_tdst_GameObject*) { return g_Fade; };
        g_Flushes.clear();
        g_Fade = 64;
        g_Points = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
        // Tests that draw this triangle expect six points: three inside and three on the single
        // edge it owns.
        g_Triangles = {1, 2, 0, 0};
        // A matrix stack whose top the depth-sorted lists read.
        m_Display.st_MatrixStack.uw_Capacity = GDI_Cuw_MatrixStackCapacity;
        GDI_ResetMatrixStack(&m_Display.st_MatrixStack, nullptr);
        m_Display.st_MatrixStack.pst_Top = &m_Display.st_MatrixStack.ast_Matrices[0];
        m_Display.st_MatrixStack.pst_Top->T.z = 5.0f;  // one owned edge: 0 < 2 (bit 1)
    }
    void TearDown() override
    {
        ModifierTest::TearDown();
        MDF_gpfn_GetGeometry = m_SavedGeometry;
        MDF_gpfn_FadeLevel = m_SavedFade;
    }
    // Writes the fields as a type 11 block and loads it onto the object, so the data passes
    // through the real reader. The modifier stays on the object; the result is a view of its data
    // that many callers ignore.
    MDF_tdst_SpriteScatter* NewScatter(OBJ_tdst_GameObject* o, contentkit::ScatterFields f = {})
    {
        MDF_tdst_Modifier* m = LoadOne(o, 11, contentkit::ScatterBlock(f, kLE));
        return static_cast<MDF_tdst_SpriteScatter*>(m->p_Data);
    }
    uint64_t Points() const
    {
        uint64_t n = 0;
        for (const Flushed& f : g_Flushes) n += uint64_t(f.count);
        return n;
    }
    bool (*m_SavedGeometry)(GFX_tdst_Object*, MDF_tdst_GeometryView*) = nullptr;
    uint8_t (*m_SavedFade)(OBJ_tdst_GameObject*) = nullptr;
};

// Drives the emitter by hand: BeginEmission, triangles, then FlushRest for what is still buffered.
// Level 2 cuts an edge into 4 parts, giving 3 x 2 / 2 = 3 interior points and 3 on each edge; mask
// 7 owns all three edges, so 3 + 3 x 3 = 12.
TEST_F(Scatter, LevelTwoTriangleOwningAllEdgesGivesTwelvePoints)
{
    MDF_tdst_SpriteScatter d;
    MDF_SpriteScatter_SetDefaults(&d);
    MDF_SpriteScatter_BeginEmission(&d, 3, 1.0f, nullptr, nullptr);
    const MATH_tdst_Vector a{0, 0, 0}, b{4, 0, 0}, c{0, 4, 0};
    MDF_SpriteScatter_EmitTriangle(&d, &a, &b, &c, 0xFF000000u, 0xFF0000FFu, 0xFFFF0000u, 7, 2);
    MDF_SpriteScatter_FlushRest(false);
    ASSERT_EQ(g_Flushes.size(), 1u);
    EXPECT_EQ(g_Flushes[0].count, 12);
    // 12 points over four layers: three each.
    EXPECT_EQ(g_Flushes[0].layerCounts, (std::vector<uint32_t>{3, 3, 3, 3}));
    // Interior point r = 1, q = 1: A + E1/4 + E2/4 = (1, 1, 0); red a quarter of 255, blue a quarter.
    const Flushed& f = g_Flushes[0];
    EXPECT_FLOAT_EQ(f.points[0].x, 1.0f);
    EXPECT_FLOAT_EQ(f.points[0].y, 1.0f);
    // A quarter of 255 is 63.75, cut to 63 = 0x3F and not rounded up; alpha is FF at all three
    // corners and stays so.
    EXPECT_EQ(f.colours[0], 0xFF3F003Fu);
    // Without owned edges only the three interior points.
    g_Flushes.clear();
    // No new BeginEmission is needed: a flush leaves the emission open for further triangles.
    MDF_SpriteScatter_EmitTriangle(&d, &a, &b, &c, 0, 0, 0, 0, 2);
    MDF_SpriteScatter_FlushRest(false);
    EXPECT_EQ(g_Flushes[0].count, 3);
    EXPECT_EQ(g_Flushes[0].layerCounts, (std::vector<uint32_t>{1, 1, 1, 0}));
}

// Flag 0x4 divides the sprite sizes by the camera's focal value when the
// camera asks for it (its flag 0x100) and the value is not 0.
TEST_F(Scatter, SizesDividedByTheFocalValueOnlyWhenBothAsk)
{
    struct Case
    {
        // Row 1 has both flags and gives 2 / 0.5 = 4. Rows 2 and 3 each lack one flag and row 4
        // has a focal value of 0, so the size stays 2.
        uint32_t scatterFlags, cameraFlags;
        float focal, size;
    } cases[] = {{0x4, 0x100, 0.5f, 4.0f}, {0x4, 0, 0.5f, 2.0f}, {0, 0x100, 0.5f, 2.0f}, {0x4, 0x100, 0.0f, 2.0f}};
    for (const Case& c : cases)
    {
        MDF_tdst_SpriteScatter d;
        MDF_SpriteScatter_SetDefaults(&d);
        d.ul_Flags = c.scatterFlags;
        d.f_BaseSize = 2.0f;
        d.ast_Layers[0].f_SizeScale = 1.0f;
        m_Display.st_Camera.ul_Flags = c.cameraFlags;
        m_Display.st_Camera.f_FieldOfVision = c.focal;
        g_Flushes.clear();
        MDF_SpriteScatter_BeginEmission(&d, 3, 1.0f, nullptr, nullptr);
        const MATH_tdst_Vector a{0, 0, 0}, b{4, 0, 0}, e{0, 4, 0};
        MDF_SpriteScatter_EmitTriangle(&d, &a, &b, &e, 0xFF000000u, 0xFF0000FFu, 0xFFFF0000u, 7, 2);
        MDF_SpriteScatter_FlushRest(false);
        ASSERT_EQ(g_Flushes.size(), 1u);
        EXPECT_FLOAT_EQ(g_Flushes[0].size0, c.size) << c.scatterFlags << " " << c.cameraFlags << " " << c.focal;
    }
}

// The shorter edge has length 1, and two halvings (0.5, 0.25) bring it under 0.4, hence level 2.
// The longer edge of 3 would need three (1.5, 0.75, 0.375).
TEST_F(Scatter, ThresholdPicksTheLevelFromTheShorterEdge)
{
    MDF_tdst_SpriteScatter d;
    MDF_SpriteScatter_SetDefaults(&d);
    d.f_Threshold = 0.4f;
    const MATH_tdst_Vector e1{1, 0, 0}, e2{0, 3, 0};
    EXPECT_EQ(MDF_SpriteScatter_Level(&d, &e1, &e2, 8), 2);
    // The last argument caps the level; with a threshold of 0, as below, the cap itself comes
    // back.
    EXPECT_EQ(MDF_SpriteScatter_Level(&d, &e1, &e2, 1), 1);
    d.f_Threshold = 0.0f;
    EXPECT_EQ(MDF_SpriteScatter_Level(&d, &e1, &e2, 5), 5);
    d.f_Threshold = 2.0f;
    EXPECT_EQ(MDF_SpriteScatter_Level(&d, &e1, &e2, 8), 0);
}

TEST_F(Scatter, The257thPointFlushesTheFirst256)
{
    MDF_tdst_SpriteScatter d;
    MDF_SpriteScatter_SetDefaults(&d);
    MDF_SpriteScatter_BeginEmission(&d, 3, 1.0f, nullptr, nullptr);
    const MATH_tdst_Vector a{0, 0, 0}, b{4, 0, 0}, c{0, 4, 0};
    // Level 5: 465 interior points, 31 on each owned edge.
    MDF_SpriteScatter_EmitTriangle(&d, &a, &b, &c, 0, 0, 0, 0, 5);
    // The full buffer goes out during the emission; the other 209 of the 465 points wait for
    // FlushRest. Mask 0 adds no edge points.
    ASSERT_EQ(g_Flushes.size(), 1u);
    EXPECT_EQ(g_Flushes[0].count, 256);
    EXPECT_EQ(g_Flushes[0].layerCounts, (std::vector<uint32_t>{64, 64, 64, 64}));
    MDF_SpriteScatter_FlushRest(false);
    ASSERT_EQ(g_Flushes.size(), 2u);
    EXPECT_EQ(g_Flushes[1].count, 465 - 256);
}

TEST_F(Scatter, FadeBelowHalfDrawsNothingAndTheDrawUsesTheGeometry)
{
    contentkit::ScatterFields f;
    f.flags = 0;  // not through the depth-sorted lists
    for (uint8_t fade : {uint8_t(45), uint8_t(46), uint8_t(64)})
    {
        OBJ_tdst_GameObject* o = NewObject();
        NewScatter(o, f);
        g_Fade = fade;
        g_Flushes.clear();
        // The drawing happens in the unapply, so the fade is set and the record cleared before
        // this call.
        MDF_UnapplyAll(o);
        // 45: (45 x 4 / 256)^2 = 0.494; 46: 0.516.
        EXPECT_EQ(Points(), fade == 45 ? 0u : 3u + 3u) << int(fade);
    }
}

// Without a replacement the fade level is the owner's level-of-detail byte,
// which the display pass lowers with distance.
TEST_F(Scatter, TheDefaultFadeIsTheOwnersLevelOfDetail)
{
    // Puts back the function found before SetUp installed its own, since that one is under test
    // here.
    MDF_gpfn_FadeLevel = m_SavedFade;
    contentkit::ScatterFields f;
    f.flags = 0;
    for (uint8_t lod : {uint8_t(0), uint8_t(45), uint8_t(46), uint8_t(255)})
    {
        OBJ_tdst_GameObject* o = NewObject();
        o->uc_LOD = lod;
        NewScatter(o, f);
        g_Flushes.clear();
        MDF_UnapplyAll(o);
        EXPECT_EQ(Points(), lod <= 45 ? 0u : 3u + 3u) << int(lod);
    }
}

TEST_F(Scatter, DepthSortedScatterWaitsForTheSortedPass)
{
    OBJ_tdst_GameObject* o = NewObject();
    contentkit::ScatterFields f;
    f.flags = 1;
    NewScatter(o, f);
    // The lists must be set up before a draw can queue into them.
    GDI_DepthLists_Init();
    MDF_UnapplyAll(o);  // queued for the lists, nothing drawn
    EXPECT_EQ(Points(), 0u);
    EXPECT_TRUE(m_Display.ul_ObjectFlags & GDI_Cul_OF_Queued);
    GDI_DepthLists_Reset();
    m_Display.ul_ObjectFlags = 0;
    // With this display flag the same scatter draws inside the unapply call instead of being
    // queued.
    m_Display.ul_ObjectFlags |= GDI_Cul_OF_TransparentAllAtOnce;
    MDF_UnapplyAll(o);
    EXPECT_EQ(Points(), 6u);
    m_Display.ul_ObjectFlags = 0;
}

TEST_F(Scatter, OneObjectGroundChainGivesCountZeroAndLeavesHeights)
{
    MDF_tdst_SpriteScatter d;
    MDF_SpriteScatter_SetDefaults(&d);
    OBJ_tdst_GameObject* root = NewObject(0, 1, 2, 3);
    // BuildGround is given only the address of this local type, so its layout matters: the root
    // object's pointer first, then a 32-bit word.
    struct
    {
        OBJ_tdst_GameObject* root;
        uint32_t value;
    } linkSet{root, 0};
    d.pst_LinkSet = &linkSet;
    MDF_SpriteScatter_BuildGround(&d);
    // A single object makes no line segment, so the count is 0, unlike the -1 that loading leaves.
    EXPECT_EQ(d.l_GroundCount, 0);
    MATH_tdst_Vector x{5, 5, 7};
    MDF_SpriteScatter_GroundHeight(&d, &x);
    EXPECT_FLOAT_EQ(x.z, 7.0f);
}

TEST_F(Scatter, GroundLineFollowsTheLinksAndGivesMeanHeights)
{
    MDF_tdst_SpriteScatter d;
    MDF_SpriteScatter_SetDefaults(&d);
    // The line runs (0, 0, 0), (10, 0, 2), (20, 0, 2). The first two objects carry the links flag
    // and lead on; the third has none and ends the chain.
    OBJ_tdst_GameObject* a = NewObject(OBJ_C_IdentityFlag_Links, 0, 0, 0);
    OBJ_tdst_GameObject* b = NewObject(OBJ_C_IdentityFlag_Links, 10, 0, 2);
    OBJ_tdst_GameObject* c = NewObject(0, 20, 0, 2);
    struct
    {
        OBJ_tdst_GameObject* root;
        uint32_t value;
    } linkSet{a, 0};
    OBJ_tdst_Link ab{}, bc{};
    ab.pst_Target = b;
    bc.pst_Target = c;
    OBJ_tdst_LinkList la{&linkSet, &ab, 1}, lb{&linkSet, &bc, 1};
    OBJ_tdst_LinkTable ta{&la, 1}, tb{&lb, 1};
    a->pst_Extended->pst_Links = &ta;
    b->pst_Extended->pst_Links = &tb;
    d.pst_LinkSet = &linkSet;
    MDF_SpriteScatter_BuildGround(&d);
    EXPECT_EQ(d.l_GroundCount, 3);
    // Padded to ((3 + 3) / 4) x 4 + 1 = 5 entries with the last point.
    EXPECT_FLOAT_EQ(d.ast_GroundPoints[4].x, 20.0f);
    // x = 5 is half-way between the points at 0 and 10, whose heights 0 and 2 give 1.
    MATH_tdst_Vector x{5, 3, 1};
    MDF_SpriteScatter_GroundHeight(&d, &x);
    EXPECT_NEAR(x.z, 1.0f, 1e-5f);
    // Before the start of the line the height is not extrapolated, which would give -10; the end
    // point's height is taken.
    MATH_tdst_Vector far{-50, 0, 9};
    MDF_SpriteScatter_GroundHeight(&d, &far);
    EXPECT_FLOAT_EQ(far.z, 0.0f);  // nearest point
    // The link tables are locals, while the objects live on until TearDown; without this they
    // would keep pointers into a dead stack frame.
    a->pst_Extended->pst_Links = nullptr;
    b->pst_Extended->pst_Links = nullptr;
}

TEST_F(Scatter, LoadReadsEveryVersionAndResetsTheMarkers)
{
    for (uint32_t version = 0; version <= 10; ++version)
        for (bool big : {false, true})
        {
            contentkit::ModifierForm form;
            form.bigEndian = big;
            BIG_gb_BigEndian = big;
            contentkit::ScatterFields f;
            f.version = version;
            f.levels = 5;
            f.jitter = 0.25f;
            f.layerMaterial[2] = 7;
            f.flags = 4;
            f.waveFrequency = 3;
            f.secondPhaseSpeed = 0.5f;
            OBJ_tdst_GameObject* o = NewObject();
            MDF_tdst_Modifier* m = LoadOne(o, 11, contentkit::ScatterBlock(f, form));
            // The reader's byte order must match the form during the load. It is reset ahead of
            // the ASSERT, because a failing ASSERT leaves the test at once.
            BIG_gb_BigEndian = 0;
            ASSERT_NE(m, nullptr);
            auto* d = static_cast<MDF_tdst_SpriteScatter*>(m->p_Data);
            EXPECT_FLOAT_EQ(d->f_BaseSize, 0.02f);
            // A field missing from an older file keeps its default: 2 levels in version 0, flags
            // of 1 below version 7.
            EXPECT_EQ(d->l_MaxLevels, version >= 1 ? 5 : 2);
            EXPECT_FLOAT_EQ(d->f_Jitter, version >= 3 ? 0.25f : 0.0f);
            EXPECT_EQ(d->ast_Layers[2].ul_Material, version >= 5 ? 7u : 0u);
            EXPECT_EQ(d->ul_Flags, version >= 7 ? 4u : 1u);
            EXPECT_FLOAT_EQ(d->f_WaveFrequency, version >= 9 ? 3.0f : 0.0f);
            EXPECT_FLOAT_EQ(d->f_SecondPhaseSpeed, version >= 10 ? 0.5f : 0.0f);
            EXPECT_EQ(d->l_GroundCount, -1);
            EXPECT_EQ(d->l_Spare, -1);
        }
}

}  // namespace

namespace
{
int g_FlushCount = 0;
TEST_F(Scatter, DrawsAllocateNothingPerFrame)
{
    // Counts without storing, since the recording hook fills vectors at each call.
    MDF_gpfn_ScatterFlush = [](const MATH_tdst_Vector*, const uint32_t*, int32_t, GEO_tdst_SpriteElement*,
                               const bool*) { ++g_FlushCount; };
    OBJ_tdst_GameObject* o = NewObject();
    contentkit::ScatterFields f;
    f.flags = 0;
    f.levels = 5;  // more than one buffer a frame
    NewScatter(o, f);
    // A first draw lets one-time allocations happen before the live count is taken.
    MDF_UnapplyAll(o);
    auto* a = MEM_GetDefaultAllocator();
    const uint32_t live = a->GetLiveCount();
    g_FlushCount = 0;
    for (int i = 0; i < 10; ++i) MDF_UnapplyAll(o);
    EXPECT_EQ(a->GetLiveCount(), live);
    // Level 5 gives 465 interior points and 31 on the owned edge, 496 in all: a full buffer of 256
    // and a rest of 240, so two flushes a draw and 20 in ten.
    EXPECT_EQ(g_FlushCount, 20);
}
}  // namespace
