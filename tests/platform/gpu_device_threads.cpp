// The device used from a second thread, as the loading screen does: the
// worker draws and reads back while the main thread waits, and the context
// comes back to the main thread afterwards.

#include <future>
#include <thread>

#include "gpu_image_support.h"
#include "gpu_support.h"
#include "platform/gpu/GPUutil.h"

using namespace gputest;

namespace
{

void SelectDiffuse(GPU_Device* dev)
{
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
}

} // namespace

TEST_F(DeviceTest, SecondThreadDrawsWhileTheMainThreadWaits)
{
    dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    dev->ReleaseThread();
    std::vector<uint32_t> seen;
    std::thread worker([&] {
        // A texture made on this thread from a file, drawn over a cleared target.
        Bytes file = MakeTga(2, 2, 1, 32, 0x20, {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF});
        GPU_Texture* tex = nullptr;
        ASSERT_EQ(GPU_CreateTextureFromFileInMemory(dev, file.data(), file.size(), 1, 0, GPU_POOL_MANAGED, nullptr,
                                                    &tex),
                  GPU_OK);
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0);
        dev->SetTexture(0, tex);
        dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG1);
        dev->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
        dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
        dev->SetTextureStageState(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
        DrawQuad(4, 4, 6, 5, 0xFFFFFFFFu);
        dev->SetTexture(0, nullptr);
        tex->Release();
        seen = ReadBack();
        dev->Present();
        dev->ReleaseThread();
    });
    worker.join();
    ASSERT_EQ(seen.size(), (size_t)W * H);
    const struct
    {
        uint32_t x, y, colour;
    } expected[] = {{0, 0, 0xFF102030u}, {4, 4, 0xFF302010u}, {5, 4, 0xFF605040u}, {4, 5, 0xFF102030u}};
    for (const auto& e : expected)
        EXPECT_EQ(seen[e.y * W + e.x], e.colour) << "worker's read-back at " << e.x << ", " << e.y;
    // Back on the main thread: the worker's frame is still there.
    std::vector<uint32_t> after = ReadBack();
    for (const auto& e : expected)
        EXPECT_EQ(after[e.y * W + e.x], e.colour) << "main thread's read-back at " << e.x << ", " << e.y;
}

TEST_F(DeviceTest, CallsFromTheMainThreadWaitForTheWorkerToReleaseTheContext)
{
    dev->ReleaseThread();
    std::promise<void> holding, mainCalling;
    std::future<void> mainCallingSeen = mainCalling.get_future();
    uint32_t workerPixel = 0;
    std::thread worker([&] {
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);
        holding.set_value();
        mainCallingSeen.wait();
        // The main thread is on its way into Clear; it cannot run before the
        // release below, so this frame is still the worker's.
        SelectDiffuse(dev);
        DrawQuad(0, 0, 2, 2, 0xFF00FF00u);
        workerPixel = Pixel(1, 1);
        dev->ReleaseThread();
    });
    holding.get_future().wait();
    mainCalling.set_value();
    dev->Clear(GPU_CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    worker.join();
    EXPECT_EQ(workerPixel, 0xFF00FF00u);
    EXPECT_EQ(Pixel(1, 1), 0xFFFF0000u);
}

TEST_F(DeviceTest, ContextMovesBackAndForthFrameByFrame)
{
    // Loading-screen frames on the worker alternate with main-thread frames;
    // each side's read-back sees only its own clear.
    dev->ReleaseThread();
    for (uint32_t frame = 0; frame < 6; frame++)
    {
        uint32_t colour = 0xFF000000u | frame * 0x111111u, seen = 0;
        std::thread worker([&] {
            dev->Clear(GPU_CLEAR_TARGET, colour, 1.0f, 0);
            seen = Pixel(10, 10);
            dev->Present();
            dev->ReleaseThread();
        });
        worker.join();
        EXPECT_EQ(seen, colour) << "worker frame " << frame;
        dev->Clear(GPU_CLEAR_TARGET, ~colour | 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(Pixel(10, 10), ~colour | 0xFF000000u) << "main frame " << frame;
        dev->ReleaseThread();
    }
}

#ifdef KOO_ASAN
// The system's message-bus library, loaded by the video subsystem, keeps one
// allocation for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif
