#pragma once
// The loading screen of the PC shell, which the spine calls; not built yet.

class PCLoadingScreen
{
public:
    static PCLoadingScreen* Get();
    static void Destroy();
    void PreloadMovies();
    /// True while the loading-screen thread runs.
    bool IsRunning() const;
};

/// True while the loading-screen thread runs (false when none exists).
bool PC_LoadingScreenRunning();
