// Batches drawn the renderer's way: one dynamic vertex buffer written batch
// after batch (discard at the start and after a wrap, no-overwrite between),
// new vertex constants per batch, a shared index buffer, draws from the
// batch's first vertex, and a draw from caller memory in between. Every
// batch must show its own vertices and its own constants.

#include "gpu_support.h"

#include <cstring>

#include "platform/gpu/GPUshader.h"

using namespace gputest;

namespace
{

const GPU_VertexElement c_PosDecl[] = {
    {0, 0, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0},
    GPU_DECL_END,
};

const char* const c_ConstColourText = "vs_1_1\ndcl_position v0\nmov oPos, v0\nmov oD0, c[5]\n";

// Pixel column of batch i's quad (8 pixels wide, rows 8..15).
float Column(int i)
{
    return (float)(i * 10);
}

} // namespace

TEST_F(DeviceTest, BatchesInOneDynamicBufferKeepTheirVerticesAndConstants)
{
    const int c_Batches = 6, c_Capacity = 12; // three quads fit: the fourth wraps and discards
    const uint32_t colours[c_Batches] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFF804020u};
    GPU_VertexDeclaration* decl = nullptr;
    GPU_VertexShader* vs = nullptr;
    GPU_VertexBuffer* vb = nullptr;
    GPU_IndexBuffer* ib = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(c_PosDecl, &decl), GPU_OK);
    std::vector<uint32_t> tokens;
    ASSERT_EQ(GPU_AssembleShader(c_ConstColourText, strlen(c_ConstColourText), &tokens, nullptr), GPU_OK);
    ASSERT_EQ(dev->CreateVertexShader(tokens.data(), &vs), GPU_OK);
    ASSERT_EQ(dev->CreateVertexBuffer(c_Capacity * 12, GPU_USAGE_WRITEONLY | GPU_USAGE_DYNAMIC, 0, GPU_POOL_DEFAULT, &vb),
              GPU_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(12, GPU_USAGE_WRITEONLY, GPU_FMT_INDEX16, GPU_POOL_DEFAULT, &ib), GPU_OK);
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    void* p = nullptr;
    ib->Lock(0, 12, &p, 0);
    memcpy(p, quad, 12);
    ib->Unlock();
    dev->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
    dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0, 1.0f, 0);

    uint32_t cursor = 0;
    for (int i = 0; i < c_Batches; i++)
    {
        if (cursor + 4 > (uint32_t)c_Capacity)
            cursor = 0;
        // Clip-space corners of pixels [x, x + 8) x [8, 16) of the 64 x 64 target.
        float x0 = Column(i) / 32.0f - 1.0f, x1 = (Column(i) + 8.0f) / 32.0f - 1.0f;
        float y0 = 1.0f - 8.0f / 32.0f, y1 = 1.0f - 16.0f / 32.0f;
        const float corners[4][3] = {{x0, y0, 0.5f}, {x1, y0, 0.5f}, {x1, y1, 0.5f}, {x0, y1, 0.5f}};
        uint32_t flags = cursor == 0 ? GPU_LOCK_DISCARD : GPU_LOCK_NOOVERWRITE;
        ASSERT_EQ(vb->Lock(cursor * 12, 48, &p, flags), GPU_OK);
        memcpy(p, corners, 48);
        vb->Unlock();
        float c[4] = {(float)((colours[i] >> 16) & 255) / 255.0f, (float)((colours[i] >> 8) & 255) / 255.0f,
                      (float)(colours[i] & 255) / 255.0f, 1.0f};
        dev->SetVertexShaderConstantF(5, c, 1);
        dev->SetVertexShader(vs);
        dev->SetVertexDeclaration(decl);
        dev->SetStreamSource(0, vb, 0, 12);
        dev->SetIndices(ib);
        ASSERT_EQ(dev->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, (int32_t)cursor, 0, 4, 0, 2), GPU_OK) << "batch " << i;
        cursor += 4;
        if (i == 2)
            DrawQuad(0, 40, 8, 48, 0xFF406080u); // from caller memory, between two batches
    }
    std::vector<uint32_t> target = ReadBack();
    for (int i = 0; i < c_Batches; i++)
    {
        uint32_t got = target[12 * W + (uint32_t)Column(i) + 4];
        EXPECT_TRUE(Near(got, colours[i], 1)) << "batch " << i << ": expected " << Hex(colours[i]) << ", got " << Hex(got);
    }
    EXPECT_TRUE(Near(target[44 * W + 4], 0xFF406080u, 1)) << Hex(target[44 * W + 4]);
    ib->Release();
    vb->Release();
    vs->Release();
    decl->Release();
}

// Three frames of more batches than the two vertex-constant rings hold, each
// frame starting with a discard: a buffer whose frames have finished is
// written over in place and a full constant ring gives way to the other one,
// twice a frame. Every batch of every frame must show its own place and
// colour.
TEST_F(DeviceTest, FramesOfManyBatchesKeepTheirVerticesAndConstantsAcrossDiscards)
{
    const int c_Batches = 600; // more blocks of constants than two rings hold
    GPU_VertexDeclaration* decl = nullptr;
    GPU_VertexShader* vs = nullptr;
    GPU_VertexBuffer* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(c_PosDecl, &decl), GPU_OK);
    std::vector<uint32_t> tokens;
    ASSERT_EQ(GPU_AssembleShader(c_ConstColourText, strlen(c_ConstColourText), &tokens, nullptr), GPU_OK);
    ASSERT_EQ(dev->CreateVertexShader(tokens.data(), &vs), GPU_OK);
    ASSERT_EQ(dev->CreateVertexBuffer(c_Batches * 6 * 12, GPU_USAGE_WRITEONLY | GPU_USAGE_DYNAMIC, 0, GPU_POOL_DEFAULT, &vb),
              GPU_OK);
    dev->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    auto colour = [](int frame, int i) { return 0xFF000000u | uint32_t(i * 7 % 256) << 16 | uint32_t(frame * 80) << 8 | uint32_t(i % 256); };
    for (int frame = 0; frame < 3; frame++)
    {
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0, 1.0f, 0);
        for (int i = 0; i < c_Batches; i++)
        {
            // Pixel (i % 64, i / 64 + 12 * frame) as two triangles.
            const float x0 = float(i % 64) / 32.0f - 1.0f, x1 = x0 + 1.0f / 32.0f;
            const float y0 = 1.0f - float(i / 64 + 12 * frame) / 32.0f, y1 = y0 - 1.0f / 32.0f;
            const float corners[6][3] = {{x0, y0, 0.5f}, {x1, y0, 0.5f}, {x1, y1, 0.5f},
                                         {x0, y0, 0.5f}, {x1, y1, 0.5f}, {x0, y1, 0.5f}};
            void* p = nullptr;
            ASSERT_EQ(vb->Lock(uint32_t(i) * 72, 72, &p, i == 0 ? GPU_LOCK_DISCARD : GPU_LOCK_NOOVERWRITE), GPU_OK);
            memcpy(p, corners, 72);
            vb->Unlock();
            const uint32_t c = colour(frame, i);
            const float k[4] = {float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f, 1.0f};
            dev->SetVertexShaderConstantF(5, k, 1);
            dev->SetVertexShader(vs);
            dev->SetVertexDeclaration(decl);
            dev->SetStreamSource(0, vb, 0, 12);
            ASSERT_EQ(dev->DrawPrimitive(GPU_PT_TRIANGLELIST, uint32_t(i) * 6, 2), GPU_OK);
        }
        const std::vector<uint32_t> target = ReadBack();
        int wrong = 0;
        for (int i = 0; i < c_Batches; i++)
        {
            const uint32_t got = target[uint32_t(i / 64 + 12 * frame) * W + uint32_t(i % 64)];
            if (!Near(got, colour(frame, i), 1) && ++wrong <= 5)
                ADD_FAILURE() << "frame " << frame << " batch " << i << ": expected " << Hex(colour(frame, i)) << ", got " << Hex(got);
        }
        EXPECT_EQ(wrong, 0) << "frame " << frame;
        ASSERT_EQ(dev->Present(), GPU_OK);
    }
    vb->Release();
    vs->Release();
    decl->Release();
}
