#pragma once
// The loading screen: while a world list loads, a movie plays on a thread of
// its own (the logo and its outro the first time, the looping "loading.int"
// every later time), driven through the full-screen video player.

#include <atomic>
#include <cstdint>
#include <thread>

struct MOV_Movie;

class PCLoadingScreen
{
public:
    /// The singleton; the first call creates it.
    static PCLoadingScreen* Get();
    /// Stops and frees the singleton when it exists.
    static void Destroy();

    /// Opens the logo and its outro with preloading.
    void PreloadMovies();
    /// "Video\" + name opened with sound, preloaded when asked; null on failure.
    static MOV_Movie* OpenMovie(const char* name, bool preload);
    /// Chooses the movie played after the load (kind 0 vision, 2 interstitial,
    /// any other cinematic).
    void SetNextMovie(int kind, int number);
    void OpenNextMovie();
    /// The opened next movie, given up by the screen.
    MOV_Movie* TakeNextMovie();
    void Start();
    void Stop();

    /// True from a start until its stop or the end of the logo run.
    bool IsRunning() const { return m_b_Active.load(); }
    bool IsLogoPlaying() const { return m_b_LogoPlaying.load(); }
    bool IsLooping() const { return m_b_LoopingMode.load(); }
    /// Set by SetNextMovie until the video player's close ends the wait.
    bool IsNextMovieChosen() const { return m_b_NextMovieChosen.load(); }
    void EndNextMovieWait() { m_b_NextMovieChosen = false; }
    const char* GetNextMoviePath() const { return m_sz_NextMovie; }

private:
    PCLoadingScreen() = default;
    ~PCLoadingScreen();
    void ThreadBody();
    void StepWhileActive();
    /// Switches the loader on again when a next movie was chosen but none was opened.
    void ReleaseLoader();

    std::thread m_Thread;
    bool m_b_HaveThread = false;
    std::atomic<bool> m_b_StopRequest{false};
    std::atomic<bool> m_b_FirstStart{true};
    std::atomic<bool> m_b_LoopingMode{false};
    std::atomic<bool> m_b_Active{false};
    std::atomic<bool> m_b_LogoPlaying{false};
    std::atomic<bool> m_b_NextMovieChosen{false};
    char m_sz_NextMovie[34] = "";
    MOV_Movie* m_pst_Logo = nullptr;
    MOV_Movie* m_pst_LogoOutro = nullptr;
    MOV_Movie* m_pst_NextMovie = nullptr;
};

extern PCLoadingScreen* PC_gpst_LoadingScreen;

/// True while the loading screen is active (false when none exists).
bool PC_LoadingScreenRunning();
