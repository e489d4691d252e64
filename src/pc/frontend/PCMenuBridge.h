#pragma once

// The bridge between the PC front end and the game's scripts.
//
// Front end to scripts: every sender puts AI message 50 into the message box
// of the object that owns the in-game menu engine's current page, with the
// front-end code in value 3 (l_Int1) and its argument in value 4 (l_Int2).
// That owner is remembered, so a message still reaches the last owner when
// the engine has no current page.
//
// Scripts to front end: the AI functions tell the bridge when a script
// creates or opens an in-game page (the front end then shows its own page for
// the page's kind), opens a message box, and poll the results of a save or a
// load. The bridge also plays the menu sounds and gives the pages small
// operations on the items of the top page by name. Main thread only.

#include <cstdint>

/// Front-end codes (value 3 of message 50).
enum : int32_t
{
    PC_CODE_QUIT_TO_MENU = 0,
    PC_CODE_RETRY = 6,
    PC_CODE_CLOSE_SAVE = 7,
    PC_CODE_SAVE_GAME = 20,
    PC_CODE_LOAD_GAME = 21,
    PC_CODE_NEW_GAME = 999,
    PC_CODE_LOAD_LEVEL = 1001,
    PC_CODE_FREELOOK_INVERTED = 2000,
    PC_CODE_NAVIGATION_INVERTED = 2001,
    PC_CODE_TUTORIAL_FREQUENCY = 2002,
    PC_CODE_TUTORIALS = 2006,
    PC_CODE_CREDITS = 2007,
};

/// The AI message id of front-end messages.
constexpr int32_t PC_FRONTEND_MESSAGE = 50;

/// Kinds of in-game pages a script creates.
enum : int32_t
{
    PC_SCRIPT_PAGE_MAIN = 0,
    PC_SCRIPT_PAGE_PREINGAME = 1,
    PC_SCRIPT_PAGE_GAME_OVER = 2,
    PC_SCRIPT_PAGE_SAVE = 3,
    PC_SCRIPT_PAGE_OTHER = 4,
};

/// Menu sound types of PC_PlayMenuSound.
enum : int32_t
{
    PC_SOUND_OVER = 0,
    PC_SOUND_ACTIVATE = 1,
    PC_SOUND_LEAVE = 2,
    PC_SOUND_QUIT_QUESTION = 3,
    PC_SOUND_SAVED = 4,
};

// Senders.
void PC_SendNewGame();
void PC_SendLoadLevel(int32_t level);
void PC_SendCredits();
/// broadcast: to every AI object that takes messages instead of the owner.
void PC_SendQuitToMenu(uint8_t broadcast);
void PC_SendRetry();
void PC_SendFreeLookInverted(uint8_t inverted);
void PC_SendNavigationInverted(uint8_t inverted);
void PC_SendTutorialFrequency(int32_t frequency);
void PC_SendTutorials(uint8_t on);
void PC_SendLoadGame(int32_t index);
/// index: -1 for a new save, else the saved game to overwrite.
void PC_SendSaveGame(int32_t index);
/// Sends the last in-game page a script opened.
void PC_SendCloseSave();
/// Any front-end code with its argument (the settings module's codes).
void PC_SendCode(int32_t code, int32_t argument);

// Operations the AI functions and the in-game menu engine call.
/// Records the kind of a page a script created from its name text.
void PC_OnScriptPageCreated(const char* pageName, int32_t pageIndex);
/// Remembers the page and, when no front-end page shows, shows the front
/// end's page of its kind.
void PC_OnScriptPageOpened(int32_t pageIndex);
/// A script opened a message box titled title in mode.
void PC_OnScriptMessageBox(const char* title, int32_t mode);
int32_t PC_GetScriptMessageBoxResult();
void PC_SetScriptMessageBoxAnswer(int32_t answer);
/// Replaces the tracked category-1 sound.
void PC_SetTrackedSound(int32_t instance);
/// The tracked category-1 sound's instance (-1: none).
int32_t PC_GetTrackedSound();
/// 1 once the load's outcome was shown and acknowledged, else 0.
int32_t PC_GetLoadResult();
/// 1 once the save's outcome was shown and acknowledged, else 0.
int32_t PC_GetSaveResult(uint8_t success);
/// The last in-game page index a script opened (-1 before the first).
int32_t PC_GetLastOpenedScriptPage();

/// Forgets the remembered owner, the last opened page, the tracked sound
/// and the pulse count (a new manager starts from them).
void PC_ResetMenuBridge();

/// Plays a menu sound; the instance id, 0 when nothing was played.
int32_t PC_PlayMenuSound(int32_t type);

// Item operations on the top page, by instance name; a missing instance
// does nothing (and reads 0).
void PC_SetItemChecked(const char* name, uint8_t checked);
void PC_SetItemEnabled(const char* name, uint8_t enabled);
void PC_SetItemVisible(const char* name, uint8_t visible);
int32_t PC_GetSliderValue(const char* name);
void PC_SetSliderValue(const char* name, int32_t value);
/// Sets the slider's range (min below max) and keeps its value inside.
void PC_SetSliderRange(const char* name, int32_t min, int32_t max);
void PC_SetItemText(const char* name, const char16_t* text);
void PC_SetItemLabel(const char* name, const char16_t* text);
/// Makes the instance the only default focusable of the top page.
void PC_SetDefaultItem(const char* name);
