// Vertex modifiers over a stand-in geometry: mirror, sine wave, snap, morph
// targets; and passes that allocate nothing once the modifiers exist.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "base/memory/Allocator.h"
#include "modifier/MDFburst.h"
#include "modifier/MDFdeform.h"
#include "modifier/MDFmorph.h"
#include "modifier/MDFnoise.h"
#include "pc/TIMframe.h"
#include "support/ModifierFixture.h"

using namespace mdftest;

namespace
{

// Runs vertex and display-pass modifiers on geometries kept in plain vectors, without the graphics
// library's own geometry type. A map leads from a graphics object to its vectors; one hook gives
// the modifiers a view of them and another makes the new geometry a burst needs. The fixture
// installs both hooks and a work area, and its Draw runs one geometry pass and returns the points
// that pass would show. Tests load modifier blocks onto an object, draw, and compare the points
// with values worked out by hand, often also checking that unapplying or reinitialising restores
// the start.
struct TestGeometry
{
    std::vector<MATH_tdst_Vector> points, normals;
    std::vector<uint32_t> colours;
    std::vector<int32_t> materials, firsts;
    std::vector<int32_t> triangleCounts;
    std::vector<std::vector<uint16_t>> triangles;  ///< four words per triangle
    std::vector<uint16_t*> triangleArrays;
};
// The map owns nothing: a geometry lives on a test's stack or in g_Made, and an entry may be used
// only while that geometry exists.
std::map<GFX_tdst_Object*, TestGeometry*> g_Geometries;

bool FakeGeometry(GFX_tdst_Object* object, MDF_tdst_GeometryView* v)
{
    auto it = g_Geometries.find(object);
    // An object that was never registered is reported as having no geometry, and the view is left
    // untouched.
    if (it == g_Geometries.end()) return false;
    TestGeometry* g = it->second;
    v->pst_Points = g->points.data();
    v->l_PointCount = int32_t(g->points.size());
    // Optional arrays are given as null when empty, so a modifier can tell an absent array from
    // one with entries.
    v->pst_Normals = g->normals.empty() ? nullptr : g->normals.data();
    v->pul_Colours = g->colours.empty() ? nullptr : g->colours.data();
    v->l_ColourCount = int32_t(g->colours.size());
    v->pl_ElementMaterials = g->materials.data();
    v->pl_ElementFirstVertex = g->firsts.data();
    v->l_ElementCount = int32_t(g->materials.size());
    // The list of triangle pointers is rebuilt on each call, because the view needs one pointer
    // per element and the inner vectors may have changed since the last call. The pointers hold
    // until the next call or a resize.
    g->triangleArrays.clear();
    for (auto& t : g->triangles) g->triangleArrays.push_back(t.data());
    v->pl_TriangleCounts = g->triangleCounts.empty() ? nullptr : g->triangleCounts.data();
    v->ppuw_Triangles = g->triangleArrays.empty() ? nullptr : g->triangleArrays.data();
    // Counted in 16-bit words, not bytes: corner 2 of triangle 1 is at word 1 * 4 + 2 = 6.
    v->ul_TriangleStride = 4;
    return true;
}

std::vector<std::unique_ptr<TestGeometry>> g_Made;
// Copies the model's element layout but zeroes points, normals and triangle words, which the
// caller has to fill in. Element counts of 2 and 1 give arrays of 8 and 4 words. The model must be
// in the map already, as at() throws otherwise.
GFX_tdst_Object* FakeCreate(GFX_tdst_Object* model, int32_t points)
{
    auto g = std::make_unique<TestGeometry>();
    const TestGeometry* m = g_Geometries.at(model);
    g->points.assign(size_t(points), MATH_tdst_Vector{0, 0, 0});
    g->normals.assign(size_t(points), MATH_tdst_Vector{0, 0, 0});
    g->materials = m->materials;
    g->firsts = m->firsts;
    g->triangleCounts = m->triangleCounts;
    for (int32_t n : m->triangleCounts) g->triangles.emplace_back(size_t(n) * 4, uint16_t(0));
    GFX_tdst_Object* go = GFX_Object_Create(1);
    // Registering the new object lets FakeGeometry serve it like the others. The raw pointer stays
    // good after the move below, since moving a unique_ptr does not move what it points to.
    g_Geometries[go] = g.get();
    g_Made.push_back(std::move(g));
    return go;
}

class VertexModifiers : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        MDF_gpfn_GetGeometry = FakeGeometry;
        MDF_gpfn_CreateGeometry = FakeCreate;
        m_Work.assign(GDI_Cul_WorkAreaSize, 0);
        m_Display.puc_WorkArea = m_Work.data();
        // The scratch area is a part of the same buffer, so m_Work must not be resized after this.
        m_Display.puc_WorkScratch = m_Work.data() + GDI_Cul_WorkScratchOffset;
        // With no frame time, phases and timers stand still unless a test sets one.
        TIM_gf_FrameTime = 0.0f;
    }
    void TearDown() override
    {
        ModifierTest::TearDown();
        // Cleared before g_Made, so the map does not outlast the geometries that g_Made frees.
        g_Geometries.clear();
        g_Made.clear();
        TIM_gf_FrameTime = 0.0f;
    }
    /// An object showing geometry g, at (x, y, z).
    OBJ_tdst_GameObject* Showing(TestGeometry* g, float x = 0, float y = 0, float z = 0)
    {
        OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Visu, x, y, z);
        GFX_tdst_Object* go = GFX_Object_Create(1);
        static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)->pst_GO = go;
        g_Geometries[go] = g;
        return o;
    }
    /// One geometry pass as the geometry render runs it: a fresh object, apply.
    const MATH_tdst_Vector* Draw(OBJ_tdst_GameObject* o, const TestGeometry& g)
    {
        // The flags and current points of the last pass are dropped first, so that each pass
        // starts from the object's own points and not from points already moved.
        m_Display.ul_ObjectFlags = 0;
        m_Display.pst_CurrentPoints = nullptr;
        m_Display.pst_CurrentGameObject = o;
        MDF_ApplyAll(o);
        // Without the copy flag no modifier wrote to the work area, and the geometry's own points
        // are what is shown. A returned work-area pointer is overwritten by the next Draw.
        return (m_Display.ul_ObjectFlags & MDF_Cul_VertexCopyFlag) ? m_Display.pst_CurrentPoints : g.points.data();
    }
    std::vector<uint8_t> m_Work;
};

// A mirrored coordinate is 2 * plane - in: plane 2.5 turns 1 into 4, and plane -1 turns 3 into -5.
// Points go to the work area, but normals are flipped in the geometry itself, which is why unapply
// has to put them back.
TEST_F(VertexModifiers, MirrorReflectsInThePlaneAndFlipsNormalsUntilUnapply)
{
    struct Case
    {
        uint32_t axis;
        // Bits 1, 2 and 4 select x, y and z. With 2 and 4 both set the mirror works on x, as the
        // last case shows: 2 * 1 - 0.5 = 1.5.
        float plane, in, out;
    } cases[] = {{1, 2.5f, 1.0f, 4.0f}, {0x2, 0.0f, 1.0f, -1.0f}, {0x4, -1.0f, 3.0f, -5.0f}, {0x6, 1.0f, 0.5f, 1.5f}};
    for (const Case& c : cases)
    {
        TestGeometry g;
        MATH_tdst_Vector p{c.in, c.in, c.in};
        g.points = {p, p};
        g.normals = {{0.6f, 0.0f, 0.8f}, {0.0f, 1.0f, 0.0f}};
        OBJ_tdst_GameObject* o = Showing(&g);
        LoadOne(o, 12, contentkit::MirrorBlock(c.axis, c.plane, kLE));
        const MATH_tdst_Vector* w = Draw(o, g);
        ASSERT_NE(w, g.points.data()) << "mirrored in the work area";
        float got = c.axis == 0x2 ? w[1].y : (c.axis == 0x4 ? w[1].z : w[1].x);
        EXPECT_FLOAT_EQ(got, c.out) << c.axis;
        EXPECT_EQ(g.points[1].x, c.in) << "own points untouched";
        // Picks a normal whose component on the mirrored axis is not zero, as a flipped zero would
        // not test as negative.
        float normal = c.axis == 0x2 ? g.normals[1].y : (c.axis == 0x4 ? g.normals[0].z : g.normals[0].x);
        EXPECT_LT(normal, 0.0f);
        MDF_UnapplyAll(o);
        EXPECT_EQ(g.normals[0].x, 0.6f);
        EXPECT_EQ(g.normals[0].z, 0.8f);
        EXPECT_EQ(g.normals[1].y, 1.0f);
    }
}

// The order of the list decides the result. A point at y 1 waved by d stands at 1 + d and is
// mirrored to 5 - (1 + d) = 4 - d; mirroring first would give 4 + d.
TEST_F(VertexModifiers, MirrorAfterTheSineMirrorsTheWavedPoints)
{
    TestGeometry g;
    for (int i = 0; i < 8; ++i) g.points.push_back({float(i) * 0.3f, 1.0f, 0.5f});
    OBJ_tdst_GameObject* waved = Showing(&g);
    LoadOne(waved, 1, contentkit::SineBlock(28, 0x1, 0.7f, 0.5f, 2.0f, 0.0f, -1, kLE));
    // Both calls return the same work-area address and, with a rate of zero, the same points. They
    // are copied because the next Draw reuses the area.
    std::vector<MATH_tdst_Vector> wave(Draw(waved, g), Draw(waved, g) + 8);
    TestGeometry g2 = g;
    OBJ_tdst_GameObject* both = Showing(&g2);
    contentkit::ModifierForm f;
    LoadList(both, contentkit::ModifierList({{1, 0, contentkit::SineBlock(28, 0x1, 0.7f, 0.5f, 2.0f, 0.0f, -1, f)},
                                             {12, 0, contentkit::MirrorBlock(0x2, 2.5f, f)}},
                                            f));
    const MATH_tdst_Vector* w = Draw(both, g2);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(w[i].y, 5.0f - wave[size_t(i)].y) << i;
        EXPECT_FLOAT_EQ(w[i].z, wave[size_t(i)].z) << i;
    }
}

// Bits 1, 2 and 4 name an axis. Alone, the bit's axis drives the wave and the other two axes move,
// one by the sine and one by the cosine: flag 0x1 takes 1 + 2 * 0.2 = 1.4 from x. With bit 8 the
// roles turn round, and the named axis moves by the sum of two waves driven by the other two.
TEST_F(VertexModifiers, SineFormulasByAxisAndMode)
{
    struct Case
    {
        uint32_t flags;
        MATH_tdst_Vector delta;  // for the vertex (x, y, z) = (0.2, 0.4, 0.6), A 0.5, f 2, phase 1
    } cases[] = {
        {0x1, {0, 0.5f * std::sin(1.4f), 0.5f * std::cos(1.4f)}},
        {0x2, {0.5f * std::sin(1.8f), 0, 0.5f * std::cos(1.8f)}},
        {0x4, {0.5f * std::sin(2.2f), 0.5f * std::cos(2.2f), 0}},
        {0x9, {0.5f * std::sin(1.8f) + 0.5f * std::sin(2.2f), 0, 0}},
        {0xA, {0, 0.5f * std::sin(1.4f) + 0.5f * std::sin(2.2f), 0}},
        {0xC, {0, 0, 2 * 0.5f * std::sin(1.0f) * (std::sin(0.4f) + std::sin(0.8f))}},
        {0x0, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        TestGeometry g;
        g.points = {{0.2f, 0.4f, 0.6f}};
        OBJ_tdst_GameObject* o = Showing(&g);
        LoadOne(o, 1, contentkit::SineBlock(24, c.flags, 1.0f, 0.5f, 2.0f, 0.0f, 5, kLE));
        const MATH_tdst_Vector* w = Draw(o, g);
        // The table sine is within about 0.006 of the exact one.
        EXPECT_NEAR(w[0].x - 0.2f, c.delta.x, 0.01f) << std::hex << c.flags;
        EXPECT_NEAR(w[0].y - 0.4f, c.delta.y, 0.01f) << std::hex << c.flags;
        EXPECT_NEAR(w[0].z - 0.6f, c.delta.z, 0.01f) << std::hex << c.flags;
    }
}

// For flags 0xC the offset is 2 * A * sin(phase) * (sin(f * x) + sin(f * y)), so a phase of zero
// cancels it at any x and y. The comparison can therefore be exact.
TEST_F(VertexModifiers, FoldedZIsStillWheneverTheSineOfThePhaseIsZero)
{
    TestGeometry g;
    for (int i = 0; i < 16; ++i) g.points.push_back({float(i) * 0.37f, float(i) * -0.21f, 1.0f});
    OBJ_tdst_GameObject* o = Showing(&g);
    MDF_tdst_Modifier* m = LoadOne(o, 1, contentkit::SineBlock(28, 0xC, 0.0f, 2.0f, 1.5f, 0.0f, -1, kLE));
    const MATH_tdst_Vector* w = Draw(o, g);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(w[i].z, 1.0f) << i;
    static_cast<MDF_tdst_Sine*>(m->p_Data)->f_Phase = 1.0f;
    w = Draw(o, g);
    int moved = 0;
    for (int i = 0; i < 16; ++i) moved += w[i].z != 1.0f;
    // Not all 16 can be expected to move: point 0 has x and y at zero, so its sum of sines is zero
    // at any phase.
    EXPECT_GT(moved, 8);
}

// An element reaches from its first vertex to the next element's first, the last one to the end of
// the points: material 7 covers points 2 and 3, material 9 points 4 and 5. Flag 0x10 scales the
// wave by the colour's alpha, and 0x20 inverts that weight.
TEST_F(VertexModifiers, ElementRangesAndColourWeights)
{
    TestGeometry g;
    for (int i = 0; i < 6; ++i) g.points.push_back({0.5f, 0.0f, 0.0f});
    g.materials = {3, 7, 9};
    g.firsts = {0, 2, 4};
    g.colours = {0xFF000000u, 0x00FFFFFFu, 0x80000000u, 0xFF000000u, 0, 0};
    struct Case
    {
        int32_t element;
        uint32_t flags;
        std::vector<bool> moves;
    } cases[] = {
        {-1, 0x1, {1, 1, 1, 1, 1, 1}},
        {42, 0x1, {1, 1, 1, 1, 1, 1}},  // no element carries it: the whole geometry waves
        {7, 0x1, {0, 0, 1, 1, 0, 0}},
        {9, 0x1, {0, 0, 0, 0, 1, 1}},
        {-1, 0x11, {1, 0, 1, 1, 0, 0}},   // alpha weights
        {-1, 0x31, {0, 1, 1, 0, 1, 1}},   // inverted
    };
    for (const Case& c : cases)
    {
        OBJ_tdst_GameObject* o = Showing(&g);
        LoadOne(o, 1, contentkit::SineBlock(28, c.flags, 1.0f, 1.0f, 1.0f, 0.0f, c.element, kLE));
        // At x 0.5 and phase 1 the full offset is sin(1.5), about 1. Alpha 0x80 gives about half
        // of it either way round, so point 2 moves in both weighted cases.
        const MATH_tdst_Vector* w = Draw(o, g);
        // A weight of 1/256 (alpha 255 inverted) barely moves.
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(std::fabs(w[i].y) > 0.01f, c.moves[i]) << c.element << " " << i;
        // The cases share one geometry, so each object goes before the next is made. It is also
        // taken off the fixture's list, which would otherwise still name a removed object.
        OBJ_GameObject_Remove(o, false);
        m_Objects.pop_back();
    }
}

// The rate counts per thirtieth of a second: 0.01 * 30 over one second adds 0.3 to the phase of
// 6.0, and 6.3 wraps by one full turn to about 0.0168.
TEST_F(VertexModifiers, SinePhaseRunsWithTheFrameTimeAndWraps)
{
    TestGeometry g;
    g.points = {{0, 0, 0}};
    OBJ_tdst_GameObject* o = Showing(&g);
    MDF_tdst_Modifier* m = LoadOne(o, 1, contentkit::SineBlock(28, 0x1, 6.0f, 1.0f, 1.0f, 0.01f, -1, kLE));
    TIM_gf_FrameTime = 1.0f;
    Draw(o, g);
    EXPECT_NEAR(static_cast<MDF_tdst_Sine*>(m->p_Data)->f_Phase, 6.3f - 6.2831853f, 1e-5f);
}

// A pair holds an own index and an index in the other geometry. The other point is taken to the
// world and back into the own object's space: (1, 2, 3) with the other at y 5 is (1, 7, 3), which
// is (0, 7, 3) for an object at x 1.
TEST_F(VertexModifiers, SnapWeldsOntoTheOtherGeometryAndUnapplyRestores)
{
    TestGeometry own, other;
    own.points = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    other.points = {{9, 9, 9}, {1, 2, 3}};
    OBJ_tdst_GameObject* o = Showing(&own, 1, 0, 0);
    OBJ_tdst_GameObject* t = Showing(&other, 0, 5, 0);
    MDF_tdst_Modifier* m =
        LoadOne(o, 0, contentkit::SnapBlock(0xFFFFFFFFu, {{2, 1}, {0, 7}, {9, 0}, {1, 0}}, kLE));
    auto* d = static_cast<MDF_tdst_Snap*>(m->p_Data);
    EXPECT_EQ(d->ul_Count, 4u);
    // The other object is set by hand, as the block's key gives none here.
    d->pst_Other = t;
    Draw(o, own);
    EXPECT_EQ(m_Display.ul_ObjectFlags & MDF_Cul_VertexCopyFlag, 0u) << "snap works on the own points";
    EXPECT_FLOAT_EQ(own.points[2].x, 0.0f);
    EXPECT_FLOAT_EQ(own.points[2].y, 7.0f);
    EXPECT_FLOAT_EQ(own.points[2].z, 3.0f);
    EXPECT_FLOAT_EQ(own.points[1].x, 8.0f);
    EXPECT_EQ(own.points[0].x, 0.0f) << "an index beyond the other geometry is skipped";
    // Since snap writes into the geometry itself, unapply must bring back the old points or the
    // weld would become part of the model.
    MDF_UnapplyAll(o);
    EXPECT_EQ(own.points[2].x, 2.0f);
    EXPECT_EQ(own.points[1].y, 1.0f);
    // A copy welds the same pairs.
    OBJ_tdst_GameObject* c = NewObject();
    MDF_CopyList(c, m);
    auto* cd = static_cast<MDF_tdst_Snap*>(First(c)->p_Data);
    ASSERT_EQ(cd->ul_Count, 4u);
    EXPECT_EQ(cd->pst_Pairs[0].ul_Own, 2u);
    EXPECT_EQ(cd->pst_Pairs[3].ul_Other, 0u);
    // The copy has an array of its own, so changing one modifier's pairs leaves the other's alone.
    EXPECT_NE(cd->pst_Pairs, d->pst_Pairs);
}

// A key with no file behind it must not leave a pending reference, while a key the fixture accepts
// queues exactly one.
TEST_F(VertexModifiers, SnapKeyOfAMissingFileLeavesNoOther)
{
    OBJ_tdst_GameObject* o = NewObject();
    MDF_tdst_Modifier* m = LoadOne(o, 0, contentkit::SnapBlock(0x0BADu, {{0, 0}}, kLE));
    EXPECT_EQ(static_cast<MDF_tdst_Snap*>(m->p_Data)->pst_Other, nullptr);
    EXPECT_TRUE(m_Refs.empty());
    OBJ_tdst_GameObject* p = NewObject();
    LoadOne(p, 0, contentkit::SnapBlock(0x00C0FFEEu, {{0, 0}}, kLE));
    EXPECT_EQ(m_Refs.size(), 1u);
    // Nothing in this test resolves the queued reference, so it is dropped by hand.
    m_Refs.clear();
}

// Target 0 moves point 0 by 1 along x and target 1 moves it by 1 along y. Target 1 also names
// point 99, which the geometries drawn with it do not have; its offset of 5 must not be applied
// anywhere.
std::string MorphFile(const std::vector<contentkit::MorphChannel>& channels, uint32_t mode = 0, float cycle = 0)
{
    contentkit::MorphTarget a, b, beyond;
    a.indices = {0};
    a.offsets = {1, 0, 0};
    b.indices = {0, 99};
    b.offsets = {0, 1, 0, 5, 5, 5};
    float wave[2] = {cycle, 1.0f}, rate[4] = {0, 0, 0, 0};
    return contentkit::MorphBlock(mode, 3, 1000, {a, b}, channels, wave, rate, kLE);
}

// Position 0 is the unmorphed shape and position n is key n - 1 in full, with linear blends
// between. At 0.5 half of key 0 applies; at 1.5 half of key 0 and half of key 1 give (0.5, 0.5,
// 0).
TEST_F(VertexModifiers, MorphPositionsBlendNeighbouringKeys)
{
    struct Case
    {
        float position;
        MATH_tdst_Vector delta;
    } cases[] = {{1.0f, {1, 0, 0}}, {0.5f, {0.5f, 0, 0}}, {1.5f, {0.5f, 0.5f, 0}}, {2.0f, {0, 1, 0}},
                 {0.0f, {0, 0, 0}}};
    for (const Case& c : cases)
    {
        TestGeometry g;
        g.points = {{0, 0, 0}, {0, 0, 0}};
        OBJ_tdst_GameObject* o = Showing(&g);
        contentkit::MorphChannel ch;
        ch.keys = {0, 1};
        ch.weight = 1.0f;
        ch.position = c.position;
        LoadOne(o, 4, MorphFile({ch}));
        const MATH_tdst_Vector* w = Draw(o, g);
        EXPECT_FLOAT_EQ(w[0].x, c.delta.x) << c.position;
        EXPECT_FLOAT_EQ(w[0].y, c.delta.y) << c.position;
        EXPECT_EQ(w[1].x, 0.0f);
        EXPECT_EQ(g.points[0].x, 0.0f) << "offsets go to the work area";
    }
}

TEST_F(VertexModifiers, MorphChannelWithoutUsableKeysAddsNothing)
{
    TestGeometry g;
    g.points = {{0, 0, 0}};
    OBJ_tdst_GameObject* o = Showing(&g);
    contentkit::MorphChannel ch;
    // The file has only targets 0 and 1. Position 1.5 would blend both of these keys, so both have
    // to be skipped.
    ch.keys = {5, 9};
    ch.weight = 1.0f;
    ch.position = 1.5f;
    LoadOne(o, 4, MorphFile({ch}));
    const MATH_tdst_Vector* w = Draw(o, g);
    EXPECT_EQ(w[0].x, 0.0f);
    EXPECT_EQ(w[0].y, 0.0f);
}

// The limit applies to the step of one frame, not to the timer: a frame of 0.05 adds only 0.033,
// and the next of 0.02 is added whole, giving 0.053.
TEST_F(VertexModifiers, MorphWaveStepIsLimited)
{
    TestGeometry g;
    g.points = {{0, 0, 0}};
    OBJ_tdst_GameObject* o = Showing(&g);
    contentkit::MorphChannel ch;
    ch.keys = {0};
    ch.weight = 1.0f;
    MDF_tdst_Modifier* m = LoadOne(o, 4, MorphFile({ch, ch}, 2, 10.0f));
    auto* d = static_cast<MDF_tdst_Morph*>(m->p_Data);
    EXPECT_EQ(d->f_Cycle, 10.0f);
    TIM_gf_FrameTime = 0.05f;
    Draw(o, g);
    EXPECT_FLOAT_EQ(d->f_Timer, 0.033f);
    TIM_gf_FrameTime = 0.02f;
    Draw(o, g);
    EXPECT_FLOAT_EQ(d->f_Timer, 0.053f);
    // The lookup returns the modifier's data, not the list entry that holds it.
    EXPECT_EQ(MDF_FindType4(o), d);
}

// Each case changes one byte of a good block so that a count claims more than the block holds. The
// load must fail as a whole, with -1 and no modifier left on the object.
TEST_F(VertexModifiers, MorphLoadRefusesCountsBeyondTheBytes)
{
    contentkit::MorphChannel ch;
    ch.keys = {0, 1};
    std::string block = MorphFile({ch});
    struct Case
    {
        size_t at;
        uint8_t value;
    } cases[] = {{12, 0xFF}, {16, 0x7F}, {21, 0x70}};
    for (const Case& c : cases)
    {
        std::string bad = block;
        bad[c.at] = char(c.value);
        OBJ_tdst_GameObject* o = NewObject();
        std::string list = contentkit::ModifierList({{4, 0, bad}}, kLE);
        EXPECT_EQ(LoadList(o, list), -1) << c.at;
        EXPECT_EQ(First(o), nullptr);
    }
}

// The burst gives each triangle three vertices of its own, so 3 triangles make 9. After time t a
// vertex stands at its start plus t times its direction, less 0.5 * t * t in z; the frames add up
// to 0.8, a fall of 0.32. The directions are kept as the new geometry's normals.
TEST_F(VertexModifiers, BurstPiecesFlyAlongTheirDirectionsAndFall)
{
    TestGeometry g;
    g.points = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 0}};
    g.materials = {3, 4};
    g.firsts = {0, 4};
    g.triangleCounts = {2, 1};
    g.triangles = {{0, 1, 2, 0, 1, 2, 3, 0}, {4, 5, 6, 0}};
    OBJ_tdst_GameObject* o = Showing(&g);
    // Taken before the load, to check later that unapply puts this same object back.
    GFX_tdst_Object* own = static_cast<GFX_tdst_Object*>(OBJ_GetGraphicObject(o));
    MDF_tdst_Modifier* m = LoadOne(o, 2, contentkit::SkipWordBlock(kLE));
    EXPECT_EQ(m->ul_Flags, MDF_Cul_DisplayPass);
    auto* d = static_cast<MDF_tdst_Burst*>(m->p_Data);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->l_TriangleCount, 3);
    EXPECT_EQ(d->l_VertexCount, 9);
    TestGeometry* b = g_Geometries.at(d->pst_Burst);
    // Shared corners are split and numbered in order across elements: the first element gets 0 to
    // 5, and the second goes on with 6 to 8.
    EXPECT_EQ(b->triangles[0], (std::vector<uint16_t>{0, 1, 2, 0, 3, 4, 5, 0}));
    EXPECT_EQ(b->triangles[1][2], 8);
    // A copy is needed, as the passes move the burst's points in place.
    std::vector<MATH_tdst_Vector> start = b->points;
    float t = 0;
    for (float dt : {0.1f, 0.25f, 0.05f, 0.0f, 0.4f})
    {
        TIM_gf_FrameTime = dt;
        MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
        EXPECT_EQ(OBJ_GetGraphicObject(o), d->pst_Burst) << "the burst is drawn";
        MDF_UnapplyDisplayPass(o);
        EXPECT_EQ(OBJ_GetGraphicObject(o), own);
        t += dt;
    }
    for (size_t i = 0; i < 9; ++i)
    {
        const MATH_tdst_Vector& n = b->normals[i];
        EXPECT_NEAR(b->points[i].x, start[i].x + t * n.x, 1e-4f) << i;
        EXPECT_NEAR(b->points[i].y, start[i].y + t * n.y, 1e-4f) << i;
        EXPECT_NEAR(b->points[i].z, start[i].z + t * n.z - 0.5f * t * t, 1e-4f) << i;
    }
    EXPECT_EQ(b->normals[6].x, 0.0f) << "corners summing to nothing only fall";
    // The direction is the normalised sum of the triangle's corners: (1, 0, 0), (0, 1, 0) and (1,
    // 1, 0) add up to (2, 2, 0), so x is the root of one half. The last triangle's corners cancel
    // out and leave a zero direction.
    EXPECT_NEAR(b->normals[0].x, std::sqrt(0.5f), 1e-6f);
    // Reinitialising sets the points back at once, without another pass, and the comparison is
    // exact.
    MDF_ReinitAll(o);
    EXPECT_EQ(d->f_Time, 0.0f);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(b->points[i].z, start[i].z) << i;
}

// The visual has no graphics object, so there is nothing to split. The modifier still joins the
// display pass, and apply, unapply and reinit must all cope with its null data.
TEST_F(VertexModifiers, BurstWithoutGeometryHasNoData)
{
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Visu);
    MDF_tdst_Modifier* m = LoadOne(o, 2, contentkit::SkipWordBlock(kLE));
    EXPECT_EQ(m->p_Data, nullptr);
    EXPECT_EQ(m->ul_Flags, MDF_Cul_DisplayPass);
    MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    MDF_UnapplyDisplayPass(o);
    MDF_ReinitAll(o);
}

TEST_F(VertexModifiers, PassesAllocateNothingPerFrame)
{
    TestGeometry g;
    for (int i = 0; i < 32; ++i) g.points.push_back({float(i), 0.5f, 0.25f});
    g.normals.assign(32, {0, 0, 1});
    g.materials = {0};
    g.firsts = {0};
    g.triangleCounts = {2};
    g.triangles = {{0, 1, 2, 0, 2, 3, 4, 0}};
    TestGeometry other;
    other.points = g.points;
    OBJ_tdst_GameObject* o = Showing(&g);
    OBJ_tdst_GameObject* t = Showing(&other, 0, 1, 0);
    contentkit::MorphChannel ch;
    ch.keys = {0, 1};
    ch.weight = 1.0f;
    ch.position = 0.5f;
    float one[3] = {1, 1, 1}, two[3] = {2, 2, 2};
    LoadList(o, contentkit::ModifierList(
                    {{1, 0, contentkit::SineBlock(28, 0x4, 0, 1, 1, 0.1f, -1, kLE)},
                     {4, 0, MorphFile({ch}, 2, 3.0f)},
                     {12, 0, contentkit::MirrorBlock(1, 1.0f, kLE)},
                     {0, 0, contentkit::SnapBlock(0xFFFFFFFFu, {{1, 1}}, kLE)},
                     {26, 0, contentkit::NoiseScaleBlock(one, two, one, kLE)},
                     {5, 0, contentkit::SkipWordBlock(kLE)},
                     {3, 0, contentkit::IKBlock(0, 0, 5, 5, 0, 0, kLE)},
                     {2, 0, contentkit::SkipWordBlock(kLE)}},
                    kLE));
    // Snap is the fourth entry of the list above, three steps from the first; its place must stay
    // in step with that list.
    static_cast<MDF_tdst_Snap*>(First(o)->pst_Next->pst_Next->pst_Next->p_Data)->pst_Other = t;
    TIM_gf_FrameTime = 0.016f;
    // The display pass comes before the geometry pass, and the two are undone in the opposite
    // order.
    auto frame = [&] {
        MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
        Draw(o, g);
        MDF_UnapplyAll(o);
        MDF_UnapplyDisplayPass(o);
    };
    // One frame runs before the count is taken, so memory first needed by a pass is already
    // included.
    frame();
    uint32_t before = MEM_GetDefaultAllocator()->GetLiveCount();
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_EQ(MEM_GetDefaultAllocator()->GetLiveCount(), before);
}

}  // namespace
