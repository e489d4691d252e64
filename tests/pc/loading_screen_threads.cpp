// The loading screen: the logo run plays to its end whatever the stop, later
// runs loop "loading.int" until stopped, the next movie's names.

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ENGine/ENGmain.h"
#include "engine/VIDeo/VIDEO.h"
#include "pc/PCLoadingScreen.h"
#include "pc/PCmain.h"
#include "platform/audio/AUDdevice.h"
#include "platform/movie/MOVplayer.h"
#include "platform/os/OSthread.h"
#include "support/MovieClips.h"
#include "support/MovieFolder.h"
#include "support/TestSupport.h"

namespace
{
std::mutex g_Lock;
std::vector<std::string> g_Drawn;  // file name of each picture drawn
uint32_t g_LastFrame = 0;

// Every update draws the picture; a picture counts once, when the movie has
// moved on to its next frame since the last draw.
void Record(const char* step)
{
    if (std::string(step) != "PCRender_DrawVideoQuad") return;
    std::lock_guard<std::mutex> guard(g_Lock);
    uint32_t frame = VIDEO_GetMovie() ? VIDEO_GetMovie()->FrameNum : 0;
    if (frame != g_LastFrame || g_Drawn.empty() || g_Drawn.back() != VIDEO_GetFileName())
        g_Drawn.push_back(VIDEO_GetFileName());
    g_LastFrame = frame;
}

size_t CountDrawn(const char* name)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    size_t n = 0;
    for (const std::string& s : g_Drawn) n += s == name;
    return n;
}

class LoadingScreen : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Dir = new kootest::TempDir;
        ASSERT_TRUE(kootest::MakeClip(*s_Dir / "clip.int", 3, 16, 16, 1));
    }
    static void TearDownTestSuite()
    {
        delete s_Dir;
    }
    void SetUp() override
    {
        m_Game = new kootest::TempDir(true);
        ASSERT_EQ(0, std::system("mkdir -p Video/Intersti"));
        m_Device = kootest::OpenMovieFolder(*m_Game, kootest::ReadFile(*s_Dir / "clip.int"),
                                            {"koologo.int", "koo_out.int", "loading.int", "Cine_002.int"});
        g_Drawn.clear();
        g_LastFrame = 0;
        ENG_gpfn_StepObserver = Record;
    }
    void TearDown() override
    {
        PCLoadingScreen::Destroy();
        VIDEO_Close();
        VIDEO_Update();
        ENG_gpfn_StepObserver = nullptr;
        kootest::CloseMovieFolder(m_Device);
        delete m_Game;
    }
    static kootest::TempDir* s_Dir;
    kootest::TempDir* m_Game = nullptr;
    AUD_Device* m_Device = nullptr;
};
kootest::TempDir* LoadingScreen::s_Dir = nullptr;

TEST_F(LoadingScreen, FirstStartPlaysLogoAndOutroToTheEndThenLaterStartsLoop)
{
    PCLoadingScreen* screen = PCLoadingScreen::Get();
    screen->PreloadMovies();
    screen->Start();
    EXPECT_TRUE(screen->IsRunning());
    EXPECT_TRUE(PC_LoadingScreenRunning());
    screen->Stop();  // at once: the logo run still plays to its end
    EXPECT_FALSE(screen->IsRunning());
    EXPECT_FALSE(screen->IsLogoPlaying());
    EXPECT_TRUE(screen->IsLooping());
    EXPECT_EQ(0, VIDEO_gb_Playing);
    EXPECT_EQ(3u, CountDrawn("koologo.int"));
    EXPECT_EQ(3u, CountDrawn("koo_out.int"));
    {
        std::lock_guard<std::mutex> guard(g_Lock);
        ASSERT_EQ(6u, g_Drawn.size());
        EXPECT_EQ("koologo.int", g_Drawn.front());
        EXPECT_EQ("koo_out.int", g_Drawn.back());
    }

    // A later start loops "loading.int" until it is stopped.
    screen->Start();
    EXPECT_TRUE(screen->IsRunning());
    for (int wait = 0; wait < 20000 && CountDrawn("loading.int") < 8; wait++) OS_Sleep(1);
    EXPECT_GE(CountDrawn("loading.int"), 8u);  // more pictures than the movie has: it loops
    EXPECT_EQ(1, VIDEO_gb_Playing);
    screen->Stop();
    EXPECT_FALSE(screen->IsRunning());
    EXPECT_EQ(0, VIDEO_gb_Playing);
    EXPECT_EQ(nullptr, VIDEO_GetMovie());
}

TEST_F(LoadingScreen, StopWithoutStartDoesNothing)
{
    PCLoadingScreen* screen = PCLoadingScreen::Get();
    screen->PreloadMovies();
    screen->Stop();
    EXPECT_FALSE(screen->IsRunning());
    EXPECT_FALSE(screen->IsLooping());
    EXPECT_EQ(0, VIDEO_gb_Playing);
    // The first start is still the logo run.
    screen->Start();
    EXPECT_TRUE(screen->IsLogoPlaying());
    screen->Stop();
    EXPECT_EQ(3u, CountDrawn("koologo.int"));
}

TEST_F(LoadingScreen, NextMovieNamesAndHandOver)
{
    PCLoadingScreen* screen = PCLoadingScreen::Get();
    struct Case
    {
        int kind, number;
        const char* path;
    } cases[] = {{0, 7, "Vis_007.int"}, {1, 2, "Cine_002.int"}, {2, 5, "Intersti\\Inter_05.int"},
                 {9, 12, "Cine_012.int"}, {-1, 3, "Cine_003.int"}};
    for (const Case& c : cases)
    {
        screen->SetNextMovie(c.kind, c.number);
        EXPECT_TRUE(screen->IsNextMovieChosen());
        EXPECT_STREQ(c.path, screen->GetNextMoviePath());
    }
    screen->SetNextMovie(1, 2);
    screen->OpenNextMovie();
    MOV_Movie* movie = screen->TakeNextMovie();
    ASSERT_NE(nullptr, movie);
    EXPECT_EQ(3u, movie->Frames);
    EXPECT_EQ(nullptr, screen->TakeNextMovie());
    // Handed to the player; its close ends the wait for the next movie.
    VIDEO_SetCurrentBink(movie);
    ASSERT_EQ(1, VIDEO_RequestByName("Cine_002.int", 1, 0));
    VIDEO_Update();
    EXPECT_EQ(movie, VIDEO_GetMovie());
    EXPECT_TRUE(screen->IsNextMovieChosen());
    VIDEO_Close();
    EXPECT_FALSE(screen->IsNextMovieChosen());
    screen->SetNextMovie(0, 1);  // no such file
    screen->OpenNextMovie();
    EXPECT_EQ(nullptr, screen->TakeNextMovie());
}

}  // namespace
