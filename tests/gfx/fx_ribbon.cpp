// The ribbon trail: allocation once the three counts are set, gaps, merging
// of a still source, counts and entries that cannot reach past the arrays,
// and the colours its strips are drawn in.

#include <vector>

#include "gfx/FXribbon.h"
#include "gfx/GEOworkarea.h"
#include "gfx/support/EffectFixture.h"

namespace
{

class RibbonTest : public EffectFixture
{
protected:
    int32_t MakeRibbon(int32_t sections, float breakDistance)
    {
        const int32_t id = Make(12);
        FX_SetEffectInt(list, id, 12100, 2);
        FX_SetEffectInt(list, id, 12101, 1);
        FX_SetEffectInt(list, id, 12102, sections);
        FX_SetEffectInt(list, id, 12105, 0);
        FX_SetEffectInt(list, id, 12106, 0);
        FX_SetEffectInt(list, id, 12107, 1);
        FX_SetEffectFloat(list, id, 12004, breakDistance);
        const MATH_tdst_Vector axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int k = 0; k < 3; ++k) FX_SetEffectVector(list, id, 12203 + k, &axes[k]);
        const MATH_tdst_Vector offsets[2] = {{0, 0, -0.5f}, {0, 0, 0.5f}};
        for (int k = 0; k < 2; ++k)
        {
            FX_SetEffectInt(list, id, 12104, k);
            FX_SetEffectVector(list, id, 12200, &offsets[k]);
            FX_SetEffectInt(list, id, 12109, int32_t(0xFF00FF00));
        }
        return id;
    }
    /// One frame with the source moved to x.
    void Move(int32_t id, float x)
    {
        const MATH_tdst_Vector at = {x, 0, 0};
        FX_SetEffectVector(list, id, 12206, &at);
        Frame();
    }
    int32_t Active(int32_t id)
    {
        auto* r = Data<FX_tdst_Ribbon>(id);
        int32_t n = 0;
        for (int32_t s = 0; s < r->l_SectionCount; ++s) n += r->dl_SectionFlags[s] != 0;
        return n;
    }
};

TEST_F(RibbonTest, WithoutAllThreeCountsNothingIsDrawnAndTheEffectLives)
{
    const int32_t id = Make(12);
    FX_SetEffectInt(list, id, 12100, 2);
    FX_SetEffectInt(list, id, 12102, 4);
    EXPECT_EQ(Frame(), 0u);
    EXPECT_EQ(Data<FX_tdst_Ribbon>(id)->l_Allocated, 0);
    EXPECT_FALSE(Node(id)->uw_Flags & FX_Cuw_Finished);
    FX_SetEffectInt(list, id, 12101, 1);
    EXPECT_EQ(Data<FX_tdst_Ribbon>(id)->l_Allocated, 1);
    EXPECT_EQ(Data<FX_tdst_Ribbon>(id)->l_TextureRows, 4);
}

TEST_F(RibbonTest, AMovingSourceBuildsStripsBetweenConsecutiveSections)
{
    const int32_t id = MakeRibbon(8, 0.01f);
    FX_SetEffectInt(list, id, 12103, 1);
    for (int f = 1; f <= 4; ++f) Move(id, float(f));
    auto* r = Data<FX_tdst_Ribbon>(id);
    const int32_t active = Active(id);
    EXPECT_EQ(active, 5) << "the opened section and one new section per frame";
    EXPECT_EQ(r->l_Vertices, 2 * active);
    EXPECT_EQ(r->l_Elements, 2 * (active - 1)) << "one strip between each pair of neighbours";
    EXPECT_EQ(r->l_UVs, 2 * (4 + 1));
    EXPECT_EQ(Work()->dst_Element[0].l_NbTriangles, r->l_Elements);
    // New points lose the alpha bits 0x1F000000.
    EXPECT_EQ(FX_gst_Work.pul_Colors[1 + r->l_Vertices - 1] >> 24, 0xE0u);
}

/// The colours the work area hands the driver for each DrawElement, one per
/// point of the draw.
std::vector<std::vector<uint32_t>> g_DrawnColours;
GDI_tdpfn_DrawElement g_Recorder = nullptr;

int32_t WatchColours(GEO_tdst_Element* e, MATH_tdst_Vector* p, GEO_tdst_UV* uvs, int32_t n)
{
    const GEO_tdst_WorkWords* w = GEO_Work(GDI_gpst_CurrentDisplay);
    std::vector<uint32_t> drawn;
    for (int32_t i = 0; i < n; ++i) drawn.push_back(w->pul_Colours ? w->pul_Colours[i] : w->ul_ConstantColour);
    g_DrawnColours.push_back(drawn);
    return g_Recorder(e, p, uvs, n);
}

// A ribbon without a material (the default one, which has no layers) is
// drawn untextured in its points' colours, fading from the oldest end.
TEST_F(RibbonTest, WithoutAMaterialTheStripsShowThePointsColours)
{
    const int32_t id = MakeRibbon(8, 0.01f);
    FX_SetEffectInt(list, id, 12103, 1);
    g_Recorder = rd.display->st_Driver.pfn_DrawElement;
    rd.display->st_Driver.pfn_DrawElement = &WatchColours;
    g_DrawnColours.clear();
    for (int f = 1; f <= 4; ++f) Move(id, float(f));
    rd.display->st_Driver.pfn_DrawElement = g_Recorder;
    ASSERT_FALSE(g_DrawnColours.empty());
    const std::vector<uint32_t>& last = g_DrawnColours.back();
    auto* r = Data<FX_tdst_Ribbon>(id);
    ASSERT_EQ(last.size(), size_t(r->l_Vertices));
    // The section opened before the first spawn holds no points (all 0).
    uint32_t green = 0, fading = 0;
    for (size_t i = 0; i < last.size(); ++i)
    {
        EXPECT_EQ(last[i], FX_gst_Work.pul_Colors[1 + i]) << "point " << i;
        if (last[i] == 0) continue;
        EXPECT_EQ(last[i] & 0x00FFFFFFu, 0x0000FF00u) << "point " << i;
        ++green;
        fading += last[i] >> 24 < 0xE0u;
    }
    EXPECT_GE(green, 8u) << "four spawned sections of two points";
    EXPECT_GT(fading, 0u) << "the older sections have lost alpha";
}

TEST_F(RibbonTest, WritingZeroLeavesAGapThatNoStripCrosses)
{
    const int32_t id = MakeRibbon(8, 0.01f);
    FX_SetEffectInt(list, id, 12103, 1);
    Move(id, 1);
    Move(id, 2);
    FX_SetEffectInt(list, id, 12103, 0);  // close: the ring moves on
    Move(id, 3);
    FX_SetEffectInt(list, id, 12103, 1);
    Move(id, 4);
    Move(id, 5);
    auto* r = Data<FX_tdst_Ribbon>(id);
    const int32_t active = Active(id);
    ASSERT_GE(active, 4);
    EXPECT_EQ(r->l_Elements, 2 * (active - 2)) << "two runs of sections, no strip across the gap";
}

TEST_F(RibbonTest, AStillSourceReplacesItsNewestSection)
{
    const int32_t id = MakeRibbon(8, 0.5f);
    FX_SetEffectInt(list, id, 12103, 1);
    for (int f = 0; f < 12; ++f) Move(id, 1.0f);
    EXPECT_LE(Active(id), 3) << "the ring of 8 is not filled";
    for (int f = 0; f < 12; ++f) Move(id, float(f) * 2.0f);
    EXPECT_EQ(Active(id), 7) << "a moving source fills the ring but for the end mark";
}

TEST_F(RibbonTest, CountsAndEntriesCannotReachPastTheArrays)
{
    const int32_t id = MakeRibbon(4, 0.01f);
    auto* r = Data<FX_tdst_Ribbon>(id);
    FX_SetEffectInt(list, id, 12100, 50);
    FX_SetEffectInt(list, id, 12101, 9);
    FX_SetEffectInt(list, id, 12102, 400);
    FX_SetEffectInt(list, id, 12102, -3);
    EXPECT_EQ(r->l_PointsPerSection, 2);
    EXPECT_EQ(r->l_StripCount, 1);
    EXPECT_EQ(r->l_SectionCount, 4);
    FX_SetEffectInt(list, id, 12104, 2);  // past the profile
    const MATH_tdst_Vector v = {1, 2, 3};
    FX_SetEffectVector(list, id, 12200, &v);
    FX_SetEffectInt(list, id, 12109, 5);
    FX_SetEffectInt(list, id, 12105, -1);  // before the strips
    FX_SetEffectFloat(list, id, 12001, 1.0f);
    FX_SetEffectInt(list, id, 12105, 0);
    FX_SetEffectInt(list, id, 12107, 40);  // a point past the section: drawn as point 0
    FX_SetEffectInt(list, id, 12103, 1);
    for (int f = 0; f < 6; ++f) Move(id, float(f));
    // Smaller counts are accepted.
    FX_SetEffectInt(list, id, 12102, 3);
    EXPECT_EQ(r->l_SectionCount, 3);
    for (int f = 0; f < 4; ++f) Move(id, float(f));
    EXPECT_LE(Active(id), 3);
}

}  // namespace
