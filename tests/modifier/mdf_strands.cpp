// Strand fields: generation, the queue and its time, the loader.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/memory/Allocator.h"
#include "contentkit/EffectModifierWriter.h"
#include "gfx/LIGHTcolour.h"
#include "modifier/MDFgeometry.h"
#include "modifier/MDFstrands.h"
#include "pc/TIMframe.h"
#include "support/ModifierFixture.h"

using namespace mdftest;

namespace
{

// The volume: base corners 0, 1, 2 and top corners 4, 5, 6.
std::vector<MATH_tdst_Vector> g_Volume = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {9, 9, 9},
                                          {0, 0, 1}, {2, 0, 1}, {0, 2, 1}, {9, 9, 9}};
// Stands in for the engine's mesh lookup. It ignores the object, so each owner here gets the same
// eight points. The view points into g_Volume without owning it, so the vector must not be resized
// while a field is being built.
bool Geometry(GFX_tdst_Object*, MDF_tdst_GeometryView* v)
{
    *v = MDF_tdst_GeometryView{};
    v->pst_Points = g_Volume.data();
    v->l_PointCount = int32_t(g_Volume.size());
    return true;
}
int g_Drawn = 0;

// Swaps the mesh lookup and the draw call for test hooks and starts each test from an empty queue
// at time 0. In these tests MDF_UnapplyAll builds and queues a field, then MDF_Strands_DrawQueued
// draws the queue and moves the time on.
class Strands : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        m_SavedGeometry = MDF_gpfn_GetGeometry;
        MDF_gpfn_GetGeometry = Geometry;
        // The hook is a plain function pointer, so the lambda can capture nothing and has to count
        // in a global.
        MDF_gpfn_StrandsDrawOne = [](MDF_tdst_Strands*, OBJ_tdst_GameObject*, const MATH_tdst_Matrix*) { ++g_Drawn; };
        g_Drawn = 0;
        MDF_gf_StrandTime = 0;
        MDF_gul_StrandQueueCount = 0;
        TIM_gf_FrameTime = 0.5f;
    }
    void TearDown() override
    {
        MDF_gul_StrandQueueCount = 0;
        ModifierTest::TearDown();
        MDF_gpfn_GetGeometry = m_SavedGeometry;
        TIM_gf_FrameTime = 0;
    }
    // Returns the modifier's own data, or null when the load fails. The pointer is good only as
    // long as the modifier lives.
    MDF_tdst_Strands* Load(OBJ_tdst_GameObject* o, const contentkit::StrandFields& f)
    {
        MDF_tdst_Modifier* m = LoadOne(o, 23, contentkit::StrandsBlock(f, kLE));
        return m ? static_cast<MDF_tdst_Strands*>(m->p_Data) : nullptr;
    }
    bool (*m_SavedGeometry)(GFX_tdst_Object*, MDF_tdst_GeometryView*) = nullptr;
};

// The base spans 0 to 2 in x and y, so a single strand lands at (1, 1). It points along z because
// the top corners lie one unit above the base. Drawing the queued field moves the time from 0 by
// one frame, to 0.5.
TEST_F(Strands, OneByOneGridGivesOneStrandInTheMiddle)
{
    OBJ_tdst_GameObject* o = NewObject();
    MDF_tdst_Strands* d = Load(o, {});
    MDF_UnapplyAll(o);
    ASSERT_EQ(d->ul_PointCount, 1u);
    EXPECT_FLOAT_EQ(d->pst_Points[0].st_Position.x, 1.0f);
    EXPECT_FLOAT_EQ(d->pst_Points[0].st_Position.y, 1.0f);
    EXPECT_FLOAT_EQ(d->pst_Points[0].st_Direction.z, 1.0f);
    EXPECT_FLOAT_EQ(d->pst_Points[0].f_Length, 1.0f);
    EXPECT_EQ(MDF_gul_StrandQueueCount, 1u);
    MDF_Strands_DrawQueued();
    EXPECT_EQ(g_Drawn, 1);
    EXPECT_FLOAT_EQ(MDF_gf_StrandTime, 0.5f);
}

TEST_F(Strands, ShortStrandsAreNeitherGeneratedNorDrawnAndAnEmptyFrameResetsTime)
{
    OBJ_tdst_GameObject* o = NewObject();
    contentkit::StrandFields f;
    // params[0] is the strand length. At 0.0001 the build leaves no points and the field is not
    // queued.
    f.params[0] = 0.0001f;
    MDF_tdst_Strands* d = Load(o, f);
    MDF_gf_StrandTime = 7.0f;
    MDF_UnapplyAll(o);
    EXPECT_EQ(d->ul_PointCount, 0u);
    EXPECT_EQ(MDF_gul_StrandQueueCount, 0u);
    // With nothing queued the call sets the time back to 0 instead of adding a frame, hence the 7
    // put there beforehand.
    MDF_Strands_DrawQueued();
    EXPECT_EQ(g_Drawn, 0);
    EXPECT_EQ(MDF_gf_StrandTime, 0.0f);
}

// Kind 0 fills the grid, 3 x 2 = 6. The kind 5 cases keep half of it rounded up: 9 gives 5, 8
// gives 4, 1 gives 1. Kind 1 gives 4 for 9 x 4, the v count. Kind 2 at 5 x 5 keeps the points
// within two steps of the middle: 1 + 4 + 4 + 4 = 13.
TEST_F(Strands, LatticeCountsPerKind)
{
    struct Case
    {
        uint32_t kind, u, v, expected;
    };
    const Case cases[] = {
        {0, 3, 2, 6}, {5, 3, 3, 5}, {5, 1, 1, 1}, {5, 4, 2, 4}, {1, 9, 4, 4},
        {2, 5, 5, 13},  // a disc inside the 5 x 5 grid
        {2, 1, 1, 1},   // a single column and row: the middle, no division by zero
        {2, 1, 4, 4},
    };
    for (const Case& c : cases)
    {
        OBJ_tdst_GameObject* o = NewObject();
        contentkit::StrandFields f;
        f.kind = c.kind;
        f.u = c.u;
        f.v = c.v;
        MDF_tdst_Strands* d = Load(o, f);
        MDF_UnapplyAll(o);
        EXPECT_EQ(d->ul_PointCount, c.expected) << c.kind << " " << c.u << "x" << c.v;
        // Catches the NaN or infinity that a division by u - 1 would put into the position when u
        // is 1.
        for (uint32_t i = 0; i < d->ul_PointCount; ++i) ASSERT_TRUE(std::isfinite(d->pst_Points[i].st_Position.x));
    }
    MDF_gul_StrandQueueCount = 0;
}

TEST_F(Strands, ExplicitPointsTakeTheStrandLength)
{
    OBJ_tdst_GameObject* o = NewObject();
    contentkit::StrandFields f;
    f.kind = 3;
    // Six numbers make a point, position first and then direction, so these twelve make two
    // points. The length is not among them and comes from params[0].
    f.explicitPoints = {1, 2, 3, 0, 0, 1, 4, 5, 6, 1, 0, 0};
    f.params[0] = 2.5f;
    MDF_tdst_Strands* d = Load(o, f);
    MDF_UnapplyAll(o);
    ASSERT_EQ(d->ul_PointCount, 2u);
    EXPECT_FLOAT_EQ(d->pst_Points[1].st_Position.z, 6.0f);
    EXPECT_FLOAT_EQ(d->pst_Points[1].f_Length, 2.5f);
}

TEST_F(Strands, VersionThreeColoursAreHalvedAndInstanceIdsFound)
{
    // Versions 1 and 3 must come out halved and 4 unchanged. The instance number 42 is found in
    // versions 3 and 4 but not in version 1.
    for (uint32_t version : {1u, 3u, 4u})
    {
        OBJ_tdst_GameObject* o = NewObject();
        contentkit::StrandFields f;
        f.version = version;
        f.colours[0] = 0xFFFFFFFFu;
        f.instance = 42;
        MDF_tdst_Strands* d = Load(o, f);
        if (version <= 3)
        {
            // Blended half-way to black by the engine's colour blend (its 1/256 steps give 0x78).
            EXPECT_EQ(d->aul_Colours[0], MATH_BlendColor(0xFFFFFFFFu, 0, 0.5f)) << version;
            // The check above gets its expected value from the engine's own blend, so these bounds
            // pin the low byte separately, to 0x71 up to 0x7F.
            EXPECT_LT(d->aul_Colours[0] & 0xFF, 0x80u);
            EXPECT_GT(d->aul_Colours[0] & 0xFF, 0x70u);
        }
        else
            EXPECT_EQ(d->aul_Colours[0], 0xFFFFFFFFu);
        EXPECT_EQ(MDF_FindModifier(o, 23, false, 42) != nullptr, version > 1) << version;
    }
}

TEST_F(Strands, TheQueueDropsFieldsPast128)
{
    std::vector<OBJ_tdst_GameObject*> objects;
    for (int i = 0; i < 130; ++i)
    {
        objects.push_back(NewObject());
        Load(objects.back(), {});
    }
    // The 130 fields are queued with no draw in between, so the count stops at 128 and two fields
    // go undrawn.
    for (OBJ_tdst_GameObject* o : objects) MDF_UnapplyAll(o);
    EXPECT_EQ(MDF_gul_StrandQueueCount, 128u);
    MDF_Strands_DrawQueued();
    EXPECT_EQ(g_Drawn, 128);
}

TEST_F(Strands, CountsBeyondTheBytesRefuseTheFile)
{
    struct Case
    {
        const char* name;
        contentkit::StrandFields f;
        size_t countOffset;
    };
    contentkit::StrandFields explicitPoints;
    explicitPoints.kind = 3;
    explicitPoints.explicitPoints = {0, 0, 0, 0, 0, 1};
    contentkit::StrandFields skinned;
    skinned.version = 7;
    skinned.kind = 4;
    skinned.skinCount = 1;
    skinned.skin.assign(20, 0);
    const Case cases[] = {{"explicit", explicitPoints, 16}, {"skin", skinned, 28}};
    for (const Case& c : cases)
    {
        std::string block = contentkit::StrandsBlock(c.f, kLE);
        // This is the top byte of the little-endian count, so 1 becomes 0x40000001. That tests the
        // size arithmetic too: at 24 bytes a point, the product cut to 32 bits is 24 again, which
        // would pass for a block of the right size.
        block[c.countOffset + 3] = char(0x40);
        OBJ_tdst_GameObject* o = NewObject();
        EXPECT_EQ(LoadList(o, contentkit::ModifierList({{23, 0, block}}, kLE)), -1) << c.name;
        // A refused block leaves the object with no modifier at all, not with a half-read one.
        EXPECT_EQ(First(o), nullptr) << c.name;
    }
    // An unknown kind too.
    contentkit::StrandFields bad;
    bad.kind = 9;
    OBJ_tdst_GameObject* o = NewObject();
    EXPECT_EQ(LoadList(o, contentkit::ModifierList({{23, 0, contentkit::StrandsBlock(bad, kLE)}}, kLE)), -1);
}

TEST_F(Strands, CopiesOwnTheirArrays)
{
    OBJ_tdst_GameObject* o = NewObject();
    contentkit::StrandFields f;
    f.kind = 3;
    f.explicitPoints = {1, 2, 3, 0, 0, 1};
    Load(o, f);
    OBJ_tdst_GameObject* copy = NewObject();
    MDF_CopyList(copy, First(o));
    auto* c = static_cast<MDF_tdst_Strands*>(First(copy)->p_Data);
    EXPECT_NE(c->pst_Points, static_cast<MDF_tdst_Strands*>(First(o)->p_Data)->pst_Points);
    // Source first: the copy still draws.
    MDF_DestroyList(First(o));
    // MDF_DestroyList is handed the first modifier by value and cannot clear the object's own
    // pointer. Without this line a later walk over the list of o would reach freed modifiers.
    o->pst_Extended->pst_Modifiers = nullptr;
    MDF_UnapplyAll(copy);
    EXPECT_EQ(c->ul_PointCount, 1u);
    MDF_gul_StrandQueueCount = 0;
}

}  // namespace

namespace
{
TEST_F(Strands, FramesAllocateNothingOnceBuilt)
{
    OBJ_tdst_GameObject* o = NewObject();
    contentkit::StrandFields f;
    f.u = 4;
    f.v = 3;
    f.flags = 0x1 | 0x40;
    f.params[1] = 0.3f;
    Load(o, f);
    // The first frame stays outside the measurement because it may allocate the arrays. The ten
    // after it must leave the count of live blocks unchanged, and eleven draws in total show that
    // they did real work.
    MDF_UnapplyAll(o);
    MDF_Strands_DrawQueued();
    auto* a = MEM_GetDefaultAllocator();
    const uint32_t live = a->GetLiveCount();
    for (int i = 0; i < 10; ++i)
    {
        MDF_UnapplyAll(o);
        MDF_Strands_DrawQueued();
    }
    EXPECT_EQ(a->GetLiveCount(), live);
    EXPECT_EQ(g_Drawn, 11);
}
}  // namespace

namespace
{
TEST_F(Strands, TheAIReachesParametersAndColoursByInstance)
{
    OBJ_tdst_GameObject* o = NewObject();
    contentkit::StrandFields a, b;
    a.instance = 5;
    b.instance = 6;
    std::string list = contentkit::ModifierList({{23, 0, contentkit::StrandsBlock(a, kLE)},
                                                 {23, 0, contentkit::StrandsBlock(b, kLE)}},
                                                kLE);
    ASSERT_GT(LoadList(o, list), 0);
    // Both fields have the same type and owner, so the instance number alone tells them apart.
    // Parameters 0 to 12 exist; a write at 13 is dropped and a read there gives 0. The last check
    // shows that the write did not reach instance 5.
    MDF_tdst_Modifier* m = MDF_FindModifier(o, 23, false, 6);
    ASSERT_NE(m, nullptr);
    MDF_Strands_SetParam(m, 12, 4.5f);
    MDF_Strands_SetParam(m, 13, 9.0f);  // past the thirteen: nothing
    MDF_Strands_SetColour(m, 2, 0x11223344u);
    EXPECT_FLOAT_EQ(MDF_Strands_GetParam(m, 12), 4.5f);
    EXPECT_FLOAT_EQ(MDF_Strands_GetParam(m, 13), 0.0f);
    EXPECT_EQ(MDF_Strands_GetColour(m, 2), 0x11223344u);
    EXPECT_EQ(MDF_Strands_GetColour(m, 3), 0u);
    EXPECT_FLOAT_EQ(MDF_Strands_GetParam(MDF_FindModifier(o, 23, false, 5), 12), 0.0f);
}
}  // namespace

namespace
{
// The matrix a field is drawn with takes its space to view space: the
// owner's, or with flag 0x4000 that of the object the display draws.
TEST_F(Strands, Flag4000BuildsInTheSpaceOfTheObjectTheDisplayDraws)
{
    static MATH_tdst_Matrix s_Drawn;
    MDF_gpfn_StrandsDrawOne = [](MDF_tdst_Strands*, OBJ_tdst_GameObject*, const MATH_tdst_Matrix* m) { s_Drawn = *m; };
    MATH_SetIdentityMatrix(&m_Display.st_Camera.st_InverseMatrix);
    m_Display.st_Camera.st_InverseMatrix.T = {0, 0, 10};  // the view sits 10 units behind the world's origin
    // T was written by hand, so the matrix's type word has to be brought up to date for the
    // translation to count.
    MATH_UpdateMatrixType(&m_Display.st_Camera.st_InverseMatrix);
    // The owner stands at x 1 and the drawn object at x 5, so x shows which space was used. In
    // both cases z is 10, which the view matrix adds.
    OBJ_tdst_GameObject* drawn = NewObject(0, 5, 0, 0);
    for (uint32_t flags : {0u, 0x4000u})
    {
        OBJ_tdst_GameObject* o = NewObject(0, 1, 0, 0);
        contentkit::StrandFields f;
        f.flags = flags;
        Load(o, f);
        m_Display.pst_CurrentGameObject = drawn;
        MDF_UnapplyAll(o);
        MDF_Strands_DrawQueued();
        EXPECT_FLOAT_EQ(s_Drawn.T.x, flags ? 5.0f : 1.0f) << std::hex << flags;
        EXPECT_FLOAT_EQ(s_Drawn.T.z, 10.0f) << "followed by the view matrix";
    }
    m_Display.pst_CurrentGameObject = nullptr;
}
}  // namespace
