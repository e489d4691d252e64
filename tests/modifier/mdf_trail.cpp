// Trail ribbons: the draw list, sampling and the strips.

#include <gtest/gtest.h>

#include <vector>

#include "base/memory/Allocator.h"
#include "contentkit/EffectModifierWriter.h"
#include "gfx/GEOobject.h"
#include "modifier/MDFtrail.h"
#include "pc/TIMframe.h"
#include "support/ModifierFixture.h"

using namespace mdftest;

namespace
{
const float kNoOffset[3] = {0, 0, 0};

// Holds a copy of the points of each strip drawn since the last clear, while g_Triangles keeps the
// count of the latest strip only.
std::vector<std::vector<MATH_tdst_Vector>> g_Strips;
int g_Triangles = 0;
// Takes the place of the real strip drawing. The points are copied out, so a test can read them
// after the call whatever then happens to the geometry.
void RecordStrip(GEO_tdst_Geometry* g, GFX_tdst_Object*)
{
    g_Strips.emplace_back(g->dst_Point, g->dst_Point + g->l_NbPoints);
    g_Triangles = g->dst_Element[0].l_NbTriangles;
}

// Tests drive a frame in two steps: Register applies the display pass, which puts the trail in the
// draw list, and MDF_Trail_DrawAll then samples and draws what is listed.
class Trail : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        m_SavedDraw = MDF_gpfn_TrailDrawStrip;
        MDF_gpfn_TrailDrawStrip = RecordStrip;
        g_Strips.clear();
        MDF_gul_TrailCount = 0;
        TIM_gf_FrameTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        // The base teardown must come first, since the check below expects destroyed trails to
        // have cleared their own list slots. Setting the count to 0 does not clear the slots.
        ModifierTest::TearDown();
        MDF_gul_TrailCount = 0;
        for (auto*& e : MDF_gapst_TrailList) EXPECT_EQ(e, nullptr) << "a trail outlived its modifier";
        TIM_gf_FrameTime = 0;
        MDF_gpfn_TrailDrawStrip = m_SavedDraw;
    }
    void (*m_SavedDraw)(GEO_tdst_Geometry*, GFX_tdst_Object*) = nullptr;
    // Builds a version 4 block and returns the loaded data without a null check, so the block has
    // to be one the loader accepts. At least one point is needed because p[0] is written.
    MDF_tdst_Trail* NewTrail(OBJ_tdst_GameObject* o, uint32_t flags = 0, float period = 0.0f, uint32_t points = 2)
    {
        std::vector<contentkit::TrailPointRecord> p(points);
        p[0].width = 0.5f;
        MDF_tdst_Modifier* m = LoadOne(o, 9, contentkit::TrailBlock(4, flags, p, 0xFFFFFFFFu, 0, period, 0, kNoOffset, kLE));
        return static_cast<MDF_tdst_Trail*>(m->p_Data);
    }
    void Register(OBJ_tdst_GameObject* o) { MDF_ApplyFlagged(o, MDF_Cul_DisplayPass); }
};

// Later versions add fields one at a time: width mode at 1, period at 2, the stored value at 3,
// the offset at 4. A field that the version lacks must read as 0. Both byte orders are tried for
// each version.
TEST_F(Trail, LoadReadsEveryVersion)
{
    for (uint32_t version = 0; version <= 4; ++version)
        for (bool big : {false, true})
        {
            contentkit::ModifierForm form;
            form.bigEndian = big;
            // The loader's byte order has to match the block's form during the load. It is put
            // back right after, before the first assertion that could leave the test early.
            BIG_gb_BigEndian = big;
            OBJ_tdst_GameObject* o = NewObject();
            const float offset[3] = {1, 2, 3};
            std::vector<contentkit::TrailPointRecord> p = {{3, 0.25f}, {5, 0.75f}};
            std::string block = contentkit::TrailBlock(version, 0x18, p, 0x77, 2, 0.5f, 9, offset, form);
            MDF_tdst_Modifier* m = LoadOne(o, 9, block);
            BIG_gb_BigEndian = 0;
            ASSERT_NE(m, nullptr) << version;
            auto* d = static_cast<MDF_tdst_Trail*>(m->p_Data);
            EXPECT_EQ(d->ul_Count, 2u);
            EXPECT_EQ(d->pst_Points[1].ul_Bone, 5u);
            EXPECT_FLOAT_EQ(d->pst_Points[0].f_Width, 0.25f);
            EXPECT_EQ(d->ul_WidthMode, version >= 1 ? 2u : 0u);
            EXPECT_FLOAT_EQ(d->f_Period, version >= 2 ? 0.5f : 0.0f);
            EXPECT_EQ(d->ul_Stored, version >= 3 ? 9u : 0u);
            EXPECT_FLOAT_EQ(d->st_Offset.z, version >= 4 ? 3.0f : 0.0f);
            EXPECT_EQ(d->ul_Flags, 0x18u);
            EXPECT_EQ(m->ul_Flags, MDF_Cul_DisplayPass);
        }
}

TEST_F(Trail, PointCountBeyondTheBytesRefusesTheFile)
{
    OBJ_tdst_GameObject* o = NewObject();
    std::string block = contentkit::TrailBlock(4, 0, {{0, 1}}, 0, 0, 0, 0, kNoOffset, kLE);
    // The low two bytes are set, so the count claims 65535 points where the block holds one.
    block[12] = char(0xFF);  // the point count
    block[13] = char(0xFF);
    EXPECT_EQ(LoadList(o, contentkit::ModifierList({{9, 0, block}}, kLE)), -1);
    EXPECT_EQ(First(o), nullptr);
}

TEST_F(Trail, RegisteredTwiceIsDrawnOnceAndThe33rdReplacesSlot0)
{
    OBJ_tdst_GameObject* o = NewObject();
    MDF_tdst_Trail* d = NewTrail(o);
    Register(o);
    Register(o);
    // Registering does not look for duplicates, so the trail takes two slots. The draw handles it
    // once, stamps it with the current frame number and empties the list.
    EXPECT_EQ(MDF_gul_TrailCount, 2u);
    MDF_Trail_DrawAll();
    EXPECT_EQ(g_Strips.size(), 1u);
    EXPECT_EQ(MDF_gul_TrailCount, 0u);
    EXPECT_EQ(d->ul_LastFrame, MDF_gul_TrailFrame);

    std::vector<MDF_tdst_Trail*> trails;
    std::vector<OBJ_tdst_GameObject*> owners;
    for (int i = 0; i < 33; ++i)
    {
        owners.push_back(NewObject());
        trails.push_back(NewTrail(owners.back()));
    }
    // The list has 32 slots. The 33rd trail goes into slot 0, so trails[0] is lost, slot 1 keeps
    // trails[1] and the count stays at 32.
    for (OBJ_tdst_GameObject* owner : owners) Register(owner);
    EXPECT_EQ(MDF_gul_TrailCount, 32u);
    EXPECT_EQ(MDF_gapst_TrailList[0], trails[32]);
    EXPECT_EQ(MDF_gapst_TrailList[1], trails[1]);
    g_Strips.clear();
    MDF_Trail_DrawAll();
    EXPECT_EQ(g_Strips.size(), 32u);
}

// A frame in which the trail is not registered breaks its history. On its return the eight samples
// are all set to the present place; otherwise the ribbon would stretch from the old path near x 4
// to x 50.
TEST_F(Trail, AfterAHiddenFrameItRestartsCollapsed)
{
    OBJ_tdst_GameObject* o = NewObject();
    MDF_tdst_Trail* d = NewTrail(o);
    for (int f = 0; f < 5; ++f)
    {
        o->pst_Matrices->T.x = float(f);
        Register(o);
        MDF_Trail_DrawAll();
    }
    // The samples spread over the path.
    EXPECT_NE(MDF_Trail_Edge(d, 0, 0, 0)->x, MDF_Trail_Edge(d, 0, 3, 0)->x);
    MDF_Trail_DrawAll();  // hidden frame: not registered
    o->pst_Matrices->T = MATH_tdst_Vector{50, 1, 2};
    Register(o);
    g_Strips.clear();
    MDF_Trail_DrawAll();
    for (uint32_t p = 0; p < 2; ++p)
        for (uint32_t s = 0; s < 8; ++s)
        {
            EXPECT_FLOAT_EQ(MDF_Trail_Edge(d, p, s, 0)->x, 50.0f);
            EXPECT_FLOAT_EQ(MDF_Trail_Edge(d, p, s, 0)->y, 1.0f);
        }
    ASSERT_EQ(g_Strips.size(), 1u);
    for (const MATH_tdst_Vector& v : g_Strips[0]) EXPECT_FLOAT_EQ(v.x, 50.0f);
}

TEST_F(Trail, ANewTrailStartsCollapsedWhateverTheFrameCounter)
{
    // Counter values where a new trail's last frame (0) would pass for the
    // frame before, and where the counter wraps.
    for (uint32_t counter : {0u, 5u, 0xFFFFFFFFu})
    {
        MDF_gul_TrailFrame = counter;
        OBJ_tdst_GameObject* o = NewObject();
        MDF_tdst_Trail* d = NewTrail(o);
        o->pst_Matrices->T = MATH_tdst_Vector{7, 3, 1};
        Register(o);
        g_Strips.clear();
        MDF_Trail_DrawAll();
        // The counter must not rest at 0 after wrapping, because 0 is also the last-frame value of
        // a trail that has not been drawn yet.
        EXPECT_NE(MDF_gul_TrailFrame, 0u);
        ASSERT_EQ(g_Strips.size(), 1u) << counter;
        // The owner stands away from the origin, so a sample that was left unfilled would show up
        // as 0 instead of 7.
        for (const MATH_tdst_Vector& v : g_Strips[0]) EXPECT_FLOAT_EQ(v.x, 7.0f) << counter;
        for (uint32_t s = 0; s < 8; ++s) EXPECT_FLOAT_EQ(MDF_Trail_Edge(d, 1, s, 1)->y, 3.0f) << counter;
    }
}

// The first frame fills the eight samples with x 1. With period 0 each frame adds a sample: after
// four frames the history is 4, sample 3 holds 4 and sample 2 holds 3. With period 10 the later
// frames, about 0.05 s together, are too short for a new sample, so sample 0 is rewritten to 4 and
// sample 1 still holds the 1 from the start.
TEST_F(Trail, PeriodZeroSamplesEveryFrameALongPeriodOverwritesTheNewest)
{
    for (float period : {0.0f, 10.0f})
    {
        OBJ_tdst_GameObject* o = NewObject();
        MDF_tdst_Trail* d = NewTrail(o, 0, period);
        for (int f = 0; f < 4; ++f)
        {
            o->pst_Matrices->T.x = float(f + 1);
            Register(o);
            MDF_Trail_DrawAll();
        }
        if (period == 0.0f)
        {
            EXPECT_EQ(d->ul_History, 4u);
            EXPECT_FLOAT_EQ(MDF_Trail_Edge(d, 0, 3, 0)->x, 4.0f);
            EXPECT_FLOAT_EQ(MDF_Trail_Edge(d, 0, 2, 0)->x, 3.0f);
        }
        else
        {
            // The first frame took a sample at once; later ones overwrite it.
            EXPECT_EQ(d->ul_History, 1u);
            EXPECT_FLOAT_EQ(MDF_Trail_Edge(d, 0, 0, 0)->x, 4.0f);
            EXPECT_FLOAT_EQ(MDF_Trail_Edge(d, 0, 1, 0)->x, 1.0f);
        }
    }
}

TEST_F(Trail, StripsRunNewestToOldestAndSmoothingRefinesTwice)
{
    for (uint32_t flags : {0u, 1u})
    {
        OBJ_tdst_GameObject* o = NewObject();
        NewTrail(o, flags);
        for (int f = 0; f < 8; ++f)
        {
            o->pst_Matrices->T.x = float(f);
            Register(o);
            // Cleared each frame, so that just the eighth frame's strip is left to check.
            g_Strips.clear();
            MDF_Trail_DrawAll();
        }
        ASSERT_EQ(g_Strips.size(), 1u);
        const auto& v = g_Strips[0];
        // Eight samples with two vertices each give 16 vertices and 7 x 2 = 14 triangles.
        // Smoothing doubles the gaps twice, 7 to 14 to 28, so there are 29 pairs: 58 vertices and
        // 56 triangles.
        EXPECT_EQ(v.size(), flags ? 58u : 16u);
        EXPECT_EQ(g_Triangles, flags ? 56 : 14);
        EXPECT_FLOAT_EQ(v.front().x, 7.0f);  // the newest first
        EXPECT_FLOAT_EQ(v.back().x, 0.0f);
    }
}

}  // namespace

namespace
{
TEST_F(Trail, FramesAllocateNothingOnceTheTrailExists)
{
    OBJ_tdst_GameObject* o = NewObject();
    NewTrail(o, 0x1);
    // RecordStrip grows a vector with each strip, so an empty hook keeps the recording out of the
    // measurement.
    MDF_gpfn_TrailDrawStrip = [](GEO_tdst_Geometry*, GFX_tdst_Object*) {};
    Register(o);
    // One full frame before the count is taken, so that whatever is allocated on first use is
    // already there.
    MDF_Trail_DrawAll();
    auto* a = MEM_GetDefaultAllocator();
    const uint32_t live = a->GetLiveCount();
    for (int f = 0; f < 20; ++f)
    {
        o->pst_Matrices->T.x = float(f);
        Register(o);
        MDF_Trail_DrawAll();
    }
    EXPECT_EQ(a->GetLiveCount(), live);
}
}  // namespace
