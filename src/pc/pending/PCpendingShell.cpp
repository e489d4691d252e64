// The loading screen; placeholders until it lands.

#include "pc/pending/PCpendingShell.h"

// not built yet
PCLoadingScreen* PCLoadingScreen::Get()
{
    static PCLoadingScreen s_Instance;
    return &s_Instance;
}
void PCLoadingScreen::Destroy() {}        // not built yet
void PCLoadingScreen::PreloadMovies() {}  // not built yet
// not built yet
bool PCLoadingScreen::IsRunning() const
{
    return false;
}

// not built yet
bool PC_LoadingScreenRunning()
{
    return false;
}
