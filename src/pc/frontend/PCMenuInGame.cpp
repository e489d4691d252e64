// The pages around play: the pre-in-game page through which the scripts
// hand the pause menu to the front end, the in-game (pause) menu, the
// game-over page and the level select page.

#include "engine/ENGine/ENGmain.h"
#include "menu/MNU_Util.h"
#include "pc/frontend/PCMenuBridge.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/frontend/PCMenuPages.h"
#include "sdk/INOut/INOjoystick.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace pcfrontend
{
namespace
{
// The buttons "000" to "014" are named after their place in the window, not after a level: the
// level is that place plus g_iFirstLevel. The last window starts at 111 and so ends at level 125.
constexpr int32_t kLevelsShown = 15;
constexpr int32_t kLastFirstLevel = 111;

// In-game menu: a quit question is pending; the close timer (-1 idle).
uint8_t g_bInGameQuitPending = 0;
// Exactly -1.0f means that no close is running: OnActivate ignores the buttons at any other value,
// and OnUpdate counts down from any value above it. A reset to 0 would therefore make the next
// update quit to the menu.
float g_fInGameCloseTimer = -1.0f;
// Game over: a quit question is pending.
uint8_t g_bGameOverQuitPending = 0;
// Level select: the first level shown.
int32_t g_iFirstLevel = 0;
// Pre-in-game page: time shown and whether the pause menu opened.
float g_fPreInGameTimer = 0;
uint8_t g_bPreInGameDone = 0;

// The unload is only flagged here. The calls come from a handler of the in-game menu page, and
// unloading the package frees its handler objects, so the work is left to PCMenuManager::Update.
void QuitToMenu()
{
    Menus().CloseAll();
    g_bInGameQuitPending = 0;
    PC_SendQuitToMenu(0);
    Menus().m_bUnloadInGameMenu = 1;
}

void RefreshLevels()
{
    for (int32_t i = 0; i < kLevelsShown; ++i)
    {
        char button[8], key[16];
        std::snprintf(button, sizeof button, "%03d", i);
        std::snprintf(key, sizeof key, "SL_%03d", g_iFirstLevel + i);
        PC_SetItemLabel(button, LocalTextW("MapNames", key).c_str());
    }
    PC_SetItemEnabled("Prev15", g_iFirstLevel > 0);
    PC_SetItemEnabled("Next15", g_iFirstLevel < kLastFirstLevel);
}

/// The level of a button named by three digits, or -1.
int32_t LevelButton(const MNU_CFocusable* item)
{
    const char* name = item->GetName();
    if (std::strlen(name) != 3) return -1;
    for (int i = 0; i < 3; ++i)
        if (!std::isdigit(uint8_t(name[i]))) return -1;
    // Leading zeros do not mean octal to atoi: "010" gives 10.
    return std::atoi(name);
}
}  // namespace

// These values live outside the page objects, so they outlast a closed page or an unloaded package
// and have to be reset by hand.
void ResetPageState()
{
    g_bInGameQuitPending = 0;
    g_fInGameCloseTimer = -1.0f;
    g_bGameOverQuitPending = 0;
    g_iFirstLevel = 0;
    g_fPreInGameTimer = 0;
    g_bPreInGameDone = 0;
    ResetProfilePageState();
    ResetOptionPageState();
    ResetSavePageState();
}

// -------------------------------------------------------------- pre-in-game

bool PreInGameMenuPageHandler::OnShow(MNU_CPage*)
{
    Menus().m_bHoldPause = 1;
    return false;
}

bool PreInGameMenuPageHandler::OnUpdate(MNU_CPage*, float frameTime)
{
    g_fPreInGameTimer += frameTime;
    // With frames of 0.25 s the sum is 1.0 at the fourth update, which is not yet enough, and the
    // menu opens at the fifth. The done flag keeps later updates from pushing it again.
    if (g_bPreInGameDone || g_fPreInGameTimer <= 1.0f) return false;
    ENG_gb_Pause = 1;
    // Cleared before the push, so that OnHide, should it run as the pause menu covers this page,
    // does not take that for a resume.
    Menus().m_bResumeGame = 0;
    Menus().ShowPage(PC_PAGE_INGAME_MENU, 0, 1);
    g_bPreInGameDone = 1;
    return false;
}

bool PreInGameMenuPageHandler::OnHide(MNU_CPage*)
{
    if (!Menus().m_bResumeGame) return false;
    Menus().m_bHoldPause = 0;
    g_fPreInGameTimer = 0;
    g_bPreInGameDone = 0;
    ENG_gb_Pause = 0;
    INO_ForceActionPress();
    return false;
}

// ----------------------------------------------------------------- in-game

bool InGameMenuItemHandler::OnActivate(MNU_CFocusable* item)
{
    if (g_fInGameCloseTimer != -1.0f) return true;
    if (IsNamed(item, "Options")) Menus().ShowPage(PC_PAGE_OPTIONS, 0, 1);
    else if (IsNamed(item, "MainMenu"))
    {
        PC_PlayMenuSound(PC_SOUND_QUIT_QUESTION);
        g_bInGameQuitPending = 1;
        Menus().ShowMessageBox(PC_BOX_YES_NO, "ConfirmInGameQuit", PC_BOX_DEFAULT_NO);
    }
    else if (IsNamed(item, "Continue") || IsNamed(item, "Back"))
    {
        // Must precede CloseAll: the pre-in-game page's OnHide tests it and lifts the pause only
        // when it is set.
        Menus().m_bResumeGame = 1;
        Menus().CloseAll();
        Menus().m_bUnloadInGameMenu = 1;
    }
    return false;
}

bool InGameMenuPageHandler::OnShow(MNU_CPage*)
{
    // Without a pending question the page is not returning from the quit box, and no answer is
    // taken.
    if (!g_bInGameQuitPending) return false;
    if (Menus().TakeMessageBoxAnswer() != PC_ANSWER_YES)
    {
        g_bInGameQuitPending = 0;
        return false;
    }
    // While the pause is held, Yes only starts the countdown that OnUpdate finishes; otherwise the
    // quit happens at once.
    if (Menus().m_bHoldPause)
    {
        PC_PlayMenuSound(PC_SOUND_LEAVE);
        Menus().TakeCursor();
        g_fInGameCloseTimer = 1.0f;
    }
    else QuitToMenu();
    return false;
}

bool InGameMenuPageHandler::OnUpdate(MNU_CPage*, float frameTime)
{
    if (g_fInGameCloseTimer <= -1.0f) return false;
    g_fInGameCloseTimer -= frameTime;
    // At 0.25 s a frame the timer runs 0.75, 0.5, 0.25, 0, and the quit comes at the fourth
    // update.
    if (g_fInGameCloseTimer > 0) return false;
    g_fInGameCloseTimer = -1.0f;
    if (Menus().m_bHoldPause) Menus().m_bResumeGame = 1;
    QuitToMenu();
    return true;
}

// --------------------------------------------------------------- game over

bool GameOverItemHandler::OnActivate(MNU_CFocusable* item)
{
    if (IsNamed(item, "Retry"))
    {
        ENG_gb_Pause = 0;
        Menus().CloseAll();
        PC_SendRetry();
    }
    else if (IsNamed(item, "Quit"))
    {
        PC_PlayMenuSound(PC_SOUND_QUIT_QUESTION);
        g_bGameOverQuitPending = 1;
        Menus().ShowMessageBox(PC_BOX_YES_NO, "ConfirmGameOverQuit", PC_BOX_DEFAULT_NO);
    }
    return false;
}

bool GameOverPageHandler::OnShow(MNU_CPage*)
{
    if (!g_bGameOverQuitPending) return false;
    g_bGameOverQuitPending = 0;
    if (Menus().TakeMessageBoxAnswer() != PC_ANSWER_YES) return false;
    ENG_gb_Pause = 0;
    PC_PlayMenuSound(PC_SOUND_LEAVE);
    Menus().CloseAll();
    PC_SendQuitToMenu(0);
    return false;
}

// ------------------------------------------------------------ level select

bool SpecialLoadPageHandler::OnShow(MNU_CPage*)
{
    g_iFirstLevel = 0;
    RefreshLevels();
    return false;
}

bool SpecialLoadItemHandler::OnActivate(MNU_CFocusable* item)
{
    if (IsNamed(item, "Back")) Menus().CloseTop(0);
    else if (IsNamed(item, "Next15"))
    {
        // Going forward the window starts at 0, 15 and so on to 105, then at 111 instead of 120.
        // Going back from 111 gives 96, 81 and so on to 6, then 0.
        g_iFirstLevel = std::min(g_iFirstLevel + kLevelsShown, kLastFirstLevel);
        RefreshLevels();
    }
    else if (IsNamed(item, "Prev15"))
    {
        g_iFirstLevel = std::max(g_iFirstLevel - kLevelsShown, 0);
        RefreshLevels();
    }
    else if (const int32_t level = LevelButton(item); level >= 0)
    {
        // Saved because the reset below comes before the sum: with the window at 30, button "007"
        // loads level 37.
        const int32_t first = g_iFirstLevel;
        g_iFirstLevel = 0;
        PC_SendLoadLevel(first + level);
        Menus().CloseAll();
        Menus().m_bUnloadMainMenu = 1;
    }
    return false;
}
}  // namespace pcfrontend
