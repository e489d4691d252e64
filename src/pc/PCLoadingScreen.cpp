// The loading screen and its movie thread. The flags the two threads share
// are atomics; the main thread waits for the thread to end before it touches
// the player's state again.

#include "pc/PCLoadingScreen.h"

#include <cstdio>

#include "engine/DynamicLoading/cLoader.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/VIDeo/VIDEO.h"
#include "pc/PCmain.h"
#include "platform/movie/MOVplayer.h"
#include "platform/os/OSfile.h"
#include "platform/os/OSthread.h"
#include "render/PCRenderLock.h"
#include "render/PCRenderVideo.h"

PCLoadingScreen* PC_gpst_LoadingScreen = nullptr;

PCLoadingScreen* PCLoadingScreen::Get()
{
    if (!PC_gpst_LoadingScreen) PC_gpst_LoadingScreen = new PCLoadingScreen;
    return PC_gpst_LoadingScreen;
}

void PCLoadingScreen::Destroy()
{
    if (!PC_gpst_LoadingScreen) return;
    PC_gpst_LoadingScreen->Stop();
    delete PC_gpst_LoadingScreen;
    PC_gpst_LoadingScreen = nullptr;
}

PCLoadingScreen::~PCLoadingScreen()
{
    if (m_Thread.joinable()) m_Thread.join();
    // Movies the player has not taken are ours to close.
    if (m_pst_Logo && m_pst_Logo != VIDEO_GetMovie()) MOV_Close(m_pst_Logo);
    if (m_pst_LogoOutro && m_pst_LogoOutro != VIDEO_GetMovie()) MOV_Close(m_pst_LogoOutro);
    if (m_pst_NextMovie) MOV_Close(m_pst_NextMovie);
}

MOV_Movie* PCLoadingScreen::OpenMovie(const char* name, bool preload)
{
    char path[260];
    std::snprintf(path, sizeof path, "Video\\%s", name);
    // Without the file no sound device is opened for it.
    if (!OS_FileExists(path)) return nullptr;
    VIDEO_SelectSoundSystem();
    return MOV_Open(path, uint32_t(MOV_C_SoundTrack) | (preload ? uint32_t(MOV_C_Preload) : 0u));
}

void PCLoadingScreen::PreloadMovies()
{
    if (!m_pst_Logo) m_pst_Logo = OpenMovie("koologo.int", true);
    if (!m_pst_LogoOutro) m_pst_LogoOutro = OpenMovie("koo_out.int", true);
}

void PCLoadingScreen::SetNextMovie(int kind, int number)
{
    m_b_NextMovieChosen = true;
    if (kind == 0)
        std::snprintf(m_sz_NextMovie, sizeof m_sz_NextMovie, "Vis_%03d.int", number);
    else if (kind == 2)
        std::snprintf(m_sz_NextMovie, sizeof m_sz_NextMovie, "Intersti\\Inter_%02d.int", number);
    else
        std::snprintf(m_sz_NextMovie, sizeof m_sz_NextMovie, "Cine_%03d.int", number);
}

void PCLoadingScreen::OpenNextMovie()
{
    if (!m_b_NextMovieChosen) return;
    if (m_pst_NextMovie) MOV_Close(m_pst_NextMovie);
    m_pst_NextMovie = OpenMovie(m_sz_NextMovie, false);
}

MOV_Movie* PCLoadingScreen::TakeNextMovie()
{
    MOV_Movie* movie = m_pst_NextMovie;
    m_pst_NextMovie = nullptr;
    return movie;
}

void PCLoadingScreen::StepWhileActive()
{
    if (m_b_Active) VIDEO_Update();
}

void PCLoadingScreen::Start()
{
    if (m_b_HaveThread) return;  // a run is already under way
    m_b_Active = true;
    if (m_b_FirstStart)
    {
        VIDEO_SetCurrentBink(m_pst_Logo);
        m_pst_Logo = nullptr;
        VIDEO_SkipNextClear();
        VIDEO_RequestByName("koologo.int", 0, 0);
        m_b_FirstStart = false;
        m_b_LogoPlaying = true;
    }
    else
    {
        m_b_LoopingMode = true;
        m_b_FirstStart = false;
        VIDEO_SetCurrentBink(OpenMovie("loading.int", true));
        VIDEO_RequestByName("loading.int", 1, 1);
        StepWhileActive();
        OpenNextMovie();
    }
    m_b_StopRequest = false;
    // The thread draws the movie: from now on the renderer is shared.
    PCRenderLock_SetSharedDrawing(true);
    PCRender_ReleaseDeviceThread();
    try
    {
        m_Thread = std::thread([this] {
            OS_SetThreadPriority(OS_THREAD_PRIORITY_NORMAL);
            ThreadBody();
        });
        m_b_HaveThread = true;
    }
    catch (const std::system_error&)
    {
        m_b_HaveThread = false;
        PCRenderLock_SetSharedDrawing(false);
    }
}

void PCLoadingScreen::ThreadBody()
{
    while (!m_b_StopRequest)
    {
        StepWhileActive();
        OS_Sleep(m_b_LoopingMode ? 20 : 1);
    }
    if (m_b_NextMovieChosen && cLoader_gpst_Loader)
    {
        cLoader_gpst_Loader->i_Enabled = 0;
        cLoader_gpst_Loader->Flush();
    }
    if (m_b_LoopingMode) return;
    VIDEO_SetLoop(0);
    while (VIDEO_gb_Playing && m_b_Active)
    {
        StepWhileActive();
        OS_Sleep(1);
    }
    m_b_LogoPlaying = false;
    VIDEO_SetCurrentBink(m_pst_LogoOutro);
    m_pst_LogoOutro = nullptr;
    VIDEO_SkipNextClear();
    VIDEO_RequestByName("koo_out.int", 0, 0);
    StepWhileActive();
    while (VIDEO_gb_Playing && m_b_Active)
    {
        StepWhileActive();
        OS_Sleep(1);
    }
    m_b_Active = false;
}

void PCLoadingScreen::ReleaseLoader()
{
    // The thread switched the loader off for the chosen movie; when that
    // movie could not be opened nothing will play and end the wait.
    if (!m_b_NextMovieChosen || m_pst_NextMovie) return;
    m_b_NextMovieChosen = false;
    if (ENG_gb_DynamicLoading && cLoader_gpst_Loader) cLoader_gpst_Loader->i_Enabled = 1;
}

void PCLoadingScreen::Stop()
{
    if (!m_b_Active)
    {
        // A logo run that played to its end by itself: its thread is over.
        if (m_b_HaveThread)
        {
            m_Thread.join();
            ReleaseLoader();
        }
        m_b_HaveThread = false;
        PCRenderLock_SetSharedDrawing(false);
        return;
    }
    m_b_StopRequest = true;
    PCRender_ReleaseDeviceThread();  // the thread may be drawing its last pictures
    if (m_b_LoopingMode)
    {
        if (m_b_HaveThread) m_Thread.join();
        m_b_HaveThread = false;
        PCRenderLock_SetSharedDrawing(false);
        ReleaseLoader();
        VIDEO_Close();
        StepWhileActive();
        m_b_Active = false;
        return;
    }
    if (m_b_HaveThread) m_Thread.join();
    m_b_HaveThread = false;
    PCRenderLock_SetSharedDrawing(false);
    ReleaseLoader();
    m_b_LoopingMode = true;
    m_b_Active = false;
}

bool PC_LoadingScreenRunning()
{
    return PC_gpst_LoadingScreen && PC_gpst_LoadingScreen->IsRunning();
}
