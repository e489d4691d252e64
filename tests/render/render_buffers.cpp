// Vertex and index buffers: lock patterns of dynamic batches, the shared quad
// indices, reference counting, creation failures.

#include "support/RenderFixture.h"

#include "pc/PCmain.h"
#include "render/PCBufferMgr.h"

using namespace rendertest;

namespace
{
/// The lock flags of the recorded vertex-buffer locks, in order.
std::vector<std::string> Locks(const RecordingDevice& rec)
{
    std::vector<std::string> out;
    for (const std::string& c : rec.calls)
        if (c.rfind("LockVB", 0) == 0) out.push_back(c);
    return out;
}
} // namespace

TEST_F(RenderTest, DynamicBatchesDiscardThenAppendThenDiscardAfterAWrap)
{
    Open();
    PCDynVertexBuffer* vb = g_PCBufferMgr.GetDynamicVertexBuffer(10, 20, 0x42);
    vb->Reserve(4);
    vb->Upload();
    vb->Reserve(4);
    vb->Upload();
    vb->Reserve(4); // 8 + 4 > 10: back to 0
    vb->Upload();
    EXPECT_EQ(Locks(*rec), (std::vector<std::string>{"LockVB 0 80 2800", "LockVB 80 80 1800", "LockVB 0 80 2800"}));

    // The first batch of the next frame discards.
    rec->calls.clear();
    vb->Reserve(2);
    vb->Upload();
    vb->Reserve(2);
    vb->Upload();
    g_PCBufferMgr.EndFrame();
    vb->Reserve(2);
    vb->Upload();
    EXPECT_EQ(Locks(*rec), (std::vector<std::string>{"LockVB 80 40 1800", "LockVB 120 40 1800", "LockVB 0 40 2800"}));

    // More than the capacity: the buffer grows to exactly that many.
    vb->Reserve(25);
    EXPECT_EQ(vb->m_ul_Count, 25u);
    EXPECT_EQ(vb->m_ul_BatchStart, 0u);

    // One buffer per format, whatever the stride asked for.
    PCDynVertexBuffer* same = g_PCBufferMgr.GetDynamicVertexBuffer(99, 36, 0x42);
    EXPECT_EQ(same, vb);
    EXPECT_EQ(same->m_ul_Stride, 20u);
    same->Release();
    vb->Release();
}

TEST_F(RenderTest, QuadIndicesGrowButNeverShrink)
{
    Open();
    PCIndexBuffer* q = g_PCBufferMgr.GetQuadIndexBuffer(20);
    ASSERT_EQ(q->m_ul_Count, 120u);
    EXPECT_EQ(g_PCBufferMgr.GetQuadIndexBuffer(10), q);
    EXPECT_EQ(q->m_ul_Count, 120u);
    const uint16_t quad3[6] = {12, 13, 14, 12, 14, 15};
    for (int i = 0; i < 6; i++) EXPECT_EQ(q->m_pw_Data[18 + i], quad3[i]);
    g_PCBufferMgr.GetQuadIndexBuffer(30);
    EXPECT_EQ(q->m_ul_Count, 180u);
    EXPECT_EQ(q->m_pw_Data[179], 119);
}

TEST_F(RenderTest, ReleasedBuffersWaitForTheEndOfTheFrame)
{
    Open();
    size_t live = g_PCBufferMgr.GetLiveVertexBufferCount();
    PCVertexBuffer* vb = g_PCBufferMgr.CreateVertexBuffer(3, 32, 0x112);
    vb->m_ul_RefCount++; // a second owner
    vb->Release();
    EXPECT_EQ(g_PCBufferMgr.GetLiveVertexBufferCount(), live + 1);
    vb->Release();
    EXPECT_EQ(g_PCBufferMgr.GetLiveVertexBufferCount(), live);
    EXPECT_EQ(g_PCBufferMgr.GetReleasedVertexBufferCount(), 1u);
    g_PCBufferMgr.EndFrame();
    EXPECT_EQ(g_PCBufferMgr.GetReleasedVertexBufferCount(), 0u);
}

TEST_F(RenderTest, FailedBufferCreationStoresTheErrorCodeAndLogs)
{
    Open();
    rec->failVertexBuffers = true;
    PCVertexBuffer* vb = g_PCBufferMgr.CreateVertexBuffer(3, 32, 0x112);
    EXPECT_EQ(vb->m_pst_Buffer, nullptr);
    std::string code = kootest::ReadFile(dir / "KOOError.DAT");
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ((uint8_t)code[0] | (uint8_t)code[1] << 8, 1002);
    EXPECT_NE(Log().find("[D3DError] PCVertexBuffer::Init() - Call to IDirect3DDevice9::CreateVertexBuffer() failed ["),
              std::string::npos);
    // The memory copy still takes writes, and a restore tries again.
    vb->m_pc_Data[0] = 7;
    rec->failVertexBuffers = false;
    g_PCBufferMgr.RestoreDevice();
    EXPECT_NE(vb->m_pst_Buffer, nullptr);
    vb->Release();
    PC_gul_ErrorCode = 0;
}
