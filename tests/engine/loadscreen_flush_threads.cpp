// The loading screen's movie while the dynamic loader reads three world
// lists one after the other: the movie keeps advancing on its own thread
// while the main thread hands the loader its slices, and when a movie is
// chosen to follow, the screen's thread brings the loader to the end of its
// load (and switches its requests off) before the thread ends; closing that
// movie switches them on again.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "engine/DynamicLoading/cLoader.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/VIDeo/VIDEO.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORportal.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "pc/PCLoadingScreen.h"
#include "pc/PCmain.h"
#include "platform/audio/AUDdevice.h"
#include "platform/movie/MOVplayer.h"
#include "platform/os/OSthread.h"
#include "support/MovieClips.h"
#include "support/MovieFolder.h"
#include "support/TestSupport.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;

namespace
{
constexpr uint32_t W1 = 0x00D01111u, W2 = 0x00D01112u, W3 = 0x00D01113u, W4 = 0x00D01114u;
constexpr uint32_t L1 = 0x00D01121u, L2 = 0x00D01122u, L3 = 0x00D01123u;
constexpr uint32_t O1 = 0x00D01131u, O2 = 0x00D01132u, O3 = 0x00D01133u, O4 = 0x00D01134u;
constexpr int kFrameCap = 100000;

// L1 = {W1, W2}, L2 = {W2, W3}, L3 = {W3, W4}, one object each.
std::string Container()
{
    contentkit::ContainerWriter w;
    std::vector<std::pair<uint32_t, contentkit::Gao>> objects;
    for (uint32_t k : {O1, O2, O3, O4}) objects.push_back({k, SimpleObject(float(k & 0xF))});
    for (auto& [k, g] : objects) w.AddFile(k, contentkit::WriteGao(g, false));
    AddWorld(w, {W1, {O1}, 0x00D01141u, "one"}, objects);
    AddWorld(w, {W2, {O2}, 0x00D01142u, "two"}, objects);
    AddWorld(w, {W3, {O3}, 0x00D01143u, "three"}, objects);
    AddWorld(w, {W4, {O4}, 0x00D01144u, "four"}, objects);
    for (auto [list, a, b] : {std::tuple{L1, W1, W2}, std::tuple{L2, W2, W3}, std::tuple{L3, W3, W4}})
        w.AddFile(list, contentkit::WriteWol({{a, false}, {b, false}}));
    w.AddFile(WOR_Cul_ListTableKey,
              contentkit::WriteWorldListTable({{L1, {W1, W2}}, {L2, {W2, W3}}, {L3, {W3, W4}}}));
    return w.Build();
}

// Slices end after three counter reads, so a list takes several frames.
uint64_t s_Ticks;
uint64_t Tick()
{
    return ++s_Ticks;
}

std::mutex g_Lock;
size_t g_Pictures = 0;  // pictures of the loading movie drawn
uint32_t g_LastFrame = 0;

void Record(const char* step)
{
    if (std::string(step) != "PCRender_DrawVideoQuad") return;
    std::lock_guard<std::mutex> guard(g_Lock);
    uint32_t frame = VIDEO_GetMovie() ? VIDEO_GetMovie()->FrameNum : 0;
    if (frame != g_LastFrame) g_Pictures++;
    g_LastFrame = frame;
}

size_t Pictures()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    return g_Pictures;
}

// Waits (at most 20 s) until the movie has shown a picture after `seen`.
bool WaitForPictureAfter(size_t seen)
{
    for (int wait = 0; wait < 20000; wait++)
    {
        if (Pictures() > seen) return true;
        OS_Sleep(1);
    }
    return false;
}

class LoadingScreenLoader : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Clips = new kootest::TempDir;
        ASSERT_TRUE(kootest::MakeClip(*s_Clips / "clip.int", 3, 16, 16, 1));
    }
    static void TearDownTestSuite()
    {
        delete s_Clips;
        s_Clips = nullptr;
    }
    void SetUp() override
    {
        m_Sound = kootest::OpenMovieFolder(m_Game, kootest::ReadFile(*s_Clips / "clip.int"),
                                           {"koologo.int", "koo_out.int", "loading.int", "Cine_002.int"});
        cLoader_SetCounter(Tick, 3000);
        ENG_gpfn_StepObserver = Record;
    }
    void TearDown() override
    {
        PCLoadingScreen::Destroy();
        VIDEO_Close();
        VIDEO_Update();
        ENG_gpfn_StepObserver = nullptr;
        WOR_AllWorlds_Close();
        WOR_AllWorlds_Init();
        cLoader_SetCounter(nullptr, 0);
        kootest::CloseMovieFolder(m_Sound);
    }

    // Requests the list and gives the loader one slice per frame until it
    // has it; with pace, each frame first waits for the movie's next picture.
    static int Load(uint32_t list, bool pace)
    {
        cLoader* loader = cLoader_gpst_Loader;
        WOR_gst_PortalServices.pfn_LoaderRequest(list, 1);
        int frames = 0;
        while (frames < kFrameCap && !(loader->IsIdle() && loader->ul_LoadedKey == list))
        {
            if (pace && !WaitForPictureAfter(Pictures())) return kFrameCap;
            WOR_gst_PortalServices.pfn_LoaderRunSlice();
            frames++;
        }
        return frames;
    }

    static kootest::TempDir* s_Clips;
    kootest::TempDir m_Game{true};
    OpenWorlds m_Open{Container(), true};
    AUD_Device* m_Sound = nullptr;
};
kootest::TempDir* LoadingScreenLoader::s_Clips = nullptr;

TEST_F(LoadingScreenLoader, MovieRunsThroughTheLoadsAndTheLoaderIsFlushedBeforeTheThreadEnds)
{
    PCLoadingScreen* screen = PCLoadingScreen::Get();
    screen->PreloadMovies();
    screen->Start();  // the logo run
    screen->Stop();
    ASSERT_TRUE(screen->IsLooping());

    WOR_gpst_SuperWorld = WOR_CreateSuperWorld();
    cLoader* loader = cLoader_gpst_Loader;
    ASSERT_NE(loader, nullptr);

    // The next movie is chosen: the looping run hands the loader over at its end.
    screen->SetNextMovie(1, 2);
    screen->Start();
    ASSERT_TRUE(screen->IsRunning());
    size_t before = Pictures();
    // The first list's slices alternate with the movie's pictures.
    int frames = Load(L1, true);
    ASSERT_LT(frames, kFrameCap) << "the movie did not advance during the load";
    EXPECT_GT(frames, 2) << "the load was not spread over slices";
    EXPECT_GE(Pictures() - before, size_t(frames));
    WOR_gst_PortalServices.pfn_LoaderSwitchToList(L1, 1);
    ASSERT_LT(Load(L2, false), kFrameCap);
    WOR_gst_PortalServices.pfn_LoaderSwitchToList(L2, 1);

    // The third list is under way when the screen stops.
    WOR_gst_PortalServices.pfn_LoaderRequest(L3, 1);
    for (int i = 0; i < kFrameCap && loader->IsIdle(); i++) WOR_gst_PortalServices.pfn_LoaderRunSlice();
    ASSERT_FALSE(loader->IsIdle()) << "the third load should still be under way";
    size_t running = Pictures();
    ASSERT_TRUE(WaitForPictureAfter(running)) << "the movie stopped while the loader waited";
    screen->Stop();
    EXPECT_FALSE(screen->IsRunning());
    EXPECT_TRUE(loader->IsIdle()) << "the thread ended before the loader was flushed";
    EXPECT_EQ(loader->ul_LoadedKey, L3);
    EXPECT_EQ(loader->StateOf(W3), 1);
    EXPECT_EQ(loader->StateOf(W4), 1);
    EXPECT_EQ(loader->i_Enabled, 0) << "list requests stay off until the next movie is over";

    // The chosen movie plays; its close switches the loader's requests on.
    MOV_Movie* next = screen->TakeNextMovie();
    ASSERT_NE(next, nullptr);
    VIDEO_SetCurrentBink(next);
    ASSERT_EQ(1, VIDEO_RequestByName("Cine_002.int", 1, 0));
    VIDEO_Update();
    EXPECT_EQ(loader->i_Enabled, 0);
    VIDEO_Close();
    EXPECT_EQ(loader->i_Enabled, 1);
    EXPECT_FALSE(screen->IsNextMovieChosen());
    WOR_StopLoader();
}

// A missing movie: "loading.int" (the loop plays nothing) or the chosen next
// movie (nothing follows the screen). Either way the loader the screen's
// thread switched off is switched on again, and a later list still loads.
class LoadingScreenMissingMovie : public LoadingScreenLoader, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        LoadingScreenLoader::SetUp();
        ASSERT_TRUE(std::filesystem::remove(std::filesystem::path(m_Game / "Video") / GetParam()));
    }
};

TEST_P(LoadingScreenMissingMovie, ALaterWorldListStillLoads)
{
    PCLoadingScreen* screen = PCLoadingScreen::Get();
    screen->PreloadMovies();
    screen->Start();  // the logo run
    screen->Stop();
    WOR_gpst_SuperWorld = WOR_CreateSuperWorld();
    cLoader* loader = cLoader_gpst_Loader;
    ASSERT_NE(loader, nullptr);

    screen->SetNextMovie(1, 2);
    screen->Start();
    ASSERT_LT(Load(L1, false), kFrameCap);
    WOR_gst_PortalServices.pfn_LoaderSwitchToList(L1, 1);
    screen->Stop();
    // What the synchronous list load does next: the opened movie, if any, plays.
    if (MOV_Movie* next = screen->TakeNextMovie())
    {
        VIDEO_SetCurrentBink(next);
        ASSERT_EQ(1, VIDEO_RequestByName("Cine_002.int", 1, 0));
        VIDEO_Update();
        VIDEO_Close();
        VIDEO_Update();
    }
    EXPECT_FALSE(screen->IsNextMovieChosen());
    EXPECT_EQ(loader->i_Enabled, 1);
    EXPECT_LT(Load(L2, false), kFrameCap) << "the loader stayed off";
    WOR_StopLoader();
}

INSTANTIATE_TEST_SUITE_P(Movies, LoadingScreenMissingMovie, ::testing::Values("loading.int", "Cine_002.int"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == 'l' ? "Loop" : "Next");
                         });

}  // namespace
