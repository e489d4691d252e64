#pragma once
// The PC front-end menu manager; not built yet. The fields are those the
// shell and the frame read.

#include <string>

class MNU_CPage;

class PCMenuManager
{
public:
    void Init();
    void ReleasePendingPackages();
    /// Gives a page built from a package the front end's handlers.
    void AttachHandlers(MNU_CPage* page);

    bool m_bHoldsPause = false;        // the front-end menus hold the game paused
    bool m_bMessageBoxShown = false;   // a message box is shown
    std::string m_MessageBoxName;      // name of the message box shown
    bool m_bReleasePending[2] = {false, false};  // packages marked for release
};

/// The menu manager, created by ENG_Init; null before and after.
extern PCMenuManager* PC_gpst_MenuManager;
