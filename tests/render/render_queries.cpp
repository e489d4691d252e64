// Occlusion queries: ratios from real pixel counts, the first frames of a new
// key, keys dropped when not registered, and queries that could not be made.

#include <cstring>
#include <vector>

#include "support/RenderFixture.h"
#include "render/PCBufferMgr.h"
#include "render/PCOcclusionQueryMgr.h"
#include "render/PCStream.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"

using namespace rendertest;

namespace
{

struct Draw
{
    PCOQ_tdst_Key* key;
    float ratio;
    float size;
};
std::vector<Draw> g_Draws;

struct ScreenVertex
{
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

/// A screen-space square (the shape does not write depth, as a sprite does not) of side 2 x half centred on the target, at depth z.
void DrawSquare(float cx, float cy, float half, float z, uint32_t colour, bool writeDepth)
{
    ScreenVertex q[4] = {{cx - half, cy - half, z, 1, colour, 0, 0},
                         {cx + half, cy - half, z, 1, colour, 1, 0},
                         {cx + half, cy + half, z, 1, colour, 1, 1},
                         {cx - half, cy + half, z, 1, colour, 0, 1}};
    GPU_Device* device = g_PCRender.GetDevice();
    g_PCTextureStageState.SetBlend(0, 0, -1);
    g_PCTextureStageState.Commit(0x800);
    device->SetRenderState(GPU_RS_ZENABLE, 1);
    device->SetRenderState(GPU_RS_ZWRITEENABLE, writeDepth);
    PCDynVertexBuffer* vb = g_PCBufferMgr.GetSharedDynamicBuffer(4, sizeof(ScreenVertex), 0x144);
    memcpy(vb->Reserve(4), q, sizeof(q));
    g_PCVertexShaderState.Set2DMode();
    g_PCStream.Bind(9, vb, nullptr);
    g_PCVertexShaderState.Commit();
    PCIndexBuffer* quads = g_PCBufferMgr.GetQuadIndexBuffer(1);
    quads->Upload();
    device->SetIndices(quads->m_pst_Buffer);
    device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, (int32_t)vb->m_ul_BatchStart, 0, 4, 0, 2);
    g_PCTextureStageState.Invalidate();
}

/// The key's shape: a square of the key's current size at depth 0.5.
void DrawKey(PCOQ_tdst_Key* key, float ratio)
{
    g_Draws.push_back({key, ratio, key->f_CurrentSize});
    DrawSquare(32, 32, key->f_CurrentSize, 0.5f, 0xFFFFFFFFu, false);
}

class QueryTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        g_Draws.clear();
        PCOcclusionQueryMgr::SetDrawFunction(&DrawKey);
    }
    void TearDown() override
    {
        PCOcclusionQueryMgr::SetDrawFunction(nullptr);
        RenderTest::TearDown();
    }

    /// One frame: clear, optionally a wall in front of the key, the queries.
    void Frame(PCOQ_tdst_Key* key, bool wall)
    {
        PCDRV_l_Clear(3, 0xFF000000u);
        if (wall) DrawSquare(32, 32, 32, 0.1f, 0xFF808080u, true);
        if (key) g_PCOcclusionQueryMgr.Register(key);
        g_PCOcclusionQueryMgr.RunFrame();
        PCDRV_v_Flip();
    }

    /// The ratio of the visible draw of the last frame.
    float LastRatio() const { return g_Draws.back().ratio; }
};

} // namespace

TEST_F(QueryTest, RatioFollowsWhatHidesTheShape)
{
    Open();
    for (bool wall : {false, true})
    {
        SCOPED_TRACE(wall ? "behind a wall" : "in the open");
        PCOQ_tdst_Key key = {16.0f, 8.0f, 0.0f, 0.0f};
        g_Draws.clear();
        Frame(&key, wall);
        // Query draw twice at the query size, then the visible draw with ratio 0.
        ASSERT_EQ(g_Draws.size(), 3u);
        EXPECT_EQ(g_Draws[0].size, 8.0f);
        EXPECT_EQ(g_Draws[1].size, 8.0f);
        EXPECT_EQ(g_Draws[2].size, 4.0f);
        const PCOcclusionQuery* q = g_PCOcclusionQueryMgr.Find(&key, false);
        ASSERT_NE(q, nullptr);
        if (q->ul_ReadIndex == 0) { EXPECT_EQ(g_Draws[2].ratio, 0.0f) << "no result read yet"; }
        // Frames until the first pair is read; the bound only stops a hang.
        for (int frame = 0; frame < 200; frame++)
        {
            if (q->ul_ReadIndex != 0) break;
            Frame(&key, wall);
            q = g_PCOcclusionQueryMgr.Find(&key, false);
            ASSERT_NE(q, nullptr);
            if (q->ul_ReadIndex != 0) break;
            ASSERT_EQ(LastRatio(), 0.0f) << "no result read yet";
        }
        ASSERT_NE(q->ul_ReadIndex, 0u) << "no query result became ready";
        EXPECT_EQ(LastRatio(), wall ? 0.0f : 1.0f);
        EXPECT_LE(q->ul_Pending, 3u);
        Frame(nullptr, false); // dropped
        Frame(nullptr, false);
    }
}

TEST_F(QueryTest, KeyMissingForAFrameLosesItsQueries)
{
    Open();
    PCOQ_tdst_Key a = {4, 4, 0, 0}, b = {4, 4, 0, 0};
    g_PCOcclusionQueryMgr.Register(&a);
    g_PCOcclusionQueryMgr.Register(&b);
    g_PCOcclusionQueryMgr.RunFrame(); // frame n: both
    ASSERT_NE(g_PCOcclusionQueryMgr.Find(&a, false), nullptr);
    g_PCOcclusionQueryMgr.Register(&b);
    g_PCOcclusionQueryMgr.RunFrame(); // frame n + 1: only b
    EXPECT_EQ(g_PCOcclusionQueryMgr.Find(&a, false), nullptr);
    EXPECT_EQ(g_PCOcclusionQueryMgr.Find(&a, true), nullptr);
    EXPECT_NE(g_PCOcclusionQueryMgr.Find(&b, false), nullptr);
    // Frame n + 2 starts a over: its pair is the first again.
    g_PCOcclusionQueryMgr.Register(&a);
    const PCOcclusionQuery* q = g_PCOcclusionQueryMgr.Find(&a, true);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->ul_IssueIndex, 0u);
    EXPECT_EQ(q->ul_Pending, 0u);
    g_PCOcclusionQueryMgr.RunFrame();

    // A frame that registers nothing still drops what the frame before held.
    g_PCOcclusionQueryMgr.RunFrame();
    g_PCOcclusionQueryMgr.RunFrame();
    EXPECT_EQ(g_PCOcclusionQueryMgr.Find(&b, false), nullptr);
    EXPECT_EQ(g_PCOcclusionQueryMgr.Find(&b, true), nullptr);

    // Registering twice in a frame keeps one entry: one pair, one visible draw.
    g_PCOcclusionQueryMgr.RunFrame();
    g_Draws.clear();
    g_PCOcclusionQueryMgr.Register(&a);
    g_PCOcclusionQueryMgr.Register(&a);
    g_PCOcclusionQueryMgr.RunFrame();
    EXPECT_EQ(g_Draws.size(), 3u);
}

TEST_F(QueryTest, QueriesThatCouldNotBeMadeAreNotIssued)
{
    Open();
    rec->failQueries = true;
    PCOQ_tdst_Key key = {4, 4, 0, 0};
    for (int frame = 0; frame < 3; frame++)
    {
        g_Draws.clear();
        g_PCOcclusionQueryMgr.Register(&key);
        g_PCOcclusionQueryMgr.RunFrame();
        // Only the visible draw, with the ratio it had (none yet: 0).
        ASSERT_EQ(g_Draws.size(), 1u);
        EXPECT_EQ(g_Draws[0].ratio, 0.0f);
        const PCOcclusionQuery* q = g_PCOcclusionQueryMgr.Find(&key, false);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->ul_Pending, 0u);
    }
}

TEST_F(QueryTest, ReleaseAllEmptiesBothMaps)
{
    Open();
    PCOQ_tdst_Key a = {4, 4, 0, 0}, b = {4, 4, 0, 0};
    g_PCOcclusionQueryMgr.Register(&a);
    g_PCOcclusionQueryMgr.RunFrame();
    g_PCOcclusionQueryMgr.Register(&b);
    g_PCOcclusionQueryMgr.ReleaseAll();
    EXPECT_EQ(g_PCOcclusionQueryMgr.Find(&a, false), nullptr);
    EXPECT_EQ(g_PCOcclusionQueryMgr.Find(&b, true), nullptr);
    g_Draws.clear();
    g_PCOcclusionQueryMgr.RunFrame();
    EXPECT_TRUE(g_Draws.empty());
}
