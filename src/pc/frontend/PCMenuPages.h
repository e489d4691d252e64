#pragma once

// Folder-private: the handler classes of the front end's pages and the small
// helpers they share. The manager's registry makes one object of each class
// per page build (PCMenuHandlers.cpp lists them page by page); a focusable
// handler object serves every focusable instance of its page.

#include "menu/MNU_Element.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_Page.h"

#include <initializer_list>
#include <string>

class MNU_CList;
class PCMenuManager;

namespace pcfrontend
{
/// The manager (pages only run while it exists).
PCMenuManager& Menus();
/// The local text of section and key in UTF-16 (" " when missing).
std::u16string LocalTextW(const char* section, const char* key);
/// The local text of section and key as bytes (" " when missing).
std::string LocalText(const char* section, const char* key);
/// Bytes widened one to one onto the first 256 code points.
std::u16string Latin1(const std::string& text);
/// Prints value into the local format of section and key when the format
/// holds exactly one integer conversion; otherwise the text as written (and
/// a log line naming section and key).
std::string FormatLocalInteger(const char* section, const char* key, int32_t value);
/// The same for one or two values; the format is first cut to limit - 1
/// bytes.
std::string FormatLocalIntegers(const char* section, const char* key, std::initializer_list<int32_t> values,
                                size_t limit = 512);
/// Whether the focusable's name is name (case ignored).
bool IsNamed(const MNU_CFocusable* item, const char* name);
/// value formatted with "%d%%".
std::u16string Percent(int32_t value);
/// The level of a 0..100 slider value: (value + 0.5) / 100, at most 1,
/// exactly 0 for 0.
float SliderLevel(int32_t value);
/// Saves the current profile; on failure sets *state to failedState and
/// shows the OK box "ProfileSavingFailed".
bool SaveCurrentProfile(int32_t* state, int32_t failedState);

/// A list's auto-scroll while an arrow key or one of its scroll zones is
/// held: one row after 0.4 s, then one every 0.15 s, sent to the list as
/// synthetic arrow keys with the guard set (so the item handlers that start
/// the scroll ignore them).
struct ListAutoScroll
{
    uint8_t bPointerHeld = 0, bKeyHeld = 0, bRepeating = 0, bUp = 0, bGuard = 0;
    float fTimer = 0;
    MNU_CFocusable* pInstance = nullptr;

    void Start(MNU_CFocusable* item, bool pointer, bool up);
    /// Advances the scroll; a selection other than *lastSelection plays
    /// menu sound 0 and is remembered.
    void Update(MNU_CList* list, float frameTime, int32_t* lastSelection);
};

// Handlers shared by many pages.
class BackKeyHandler : public MNU_CFocusableHandler
{
public:
    bool OnKeyUp(MNU_CFocusable* item, const MNU_tdst_KeyEvent& key) override;
};

class HoverSoundHandler : public MNU_CFocusableHandler
{
public:
    bool OnPointerEnter(MNU_CFocusable* item) override;
};

class ActivateSoundHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
};

// Message boxes.
class MessageBoxPageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;

protected:
    MNU_CPage* m_pPage = nullptr;
};

class TimedMessageBoxPageHandler : public MessageBoxPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
    bool OnUpdate(MNU_CPage* page, float frameTime) override;

private:
    float m_fRemaining = 0;
    int32_t m_iLastSecond = 0;
};

class InfoMessageBoxPageHandler : public MessageBoxPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
    bool OnUpdate(MNU_CPage* page, float frameTime) override;

private:
    float m_fRemaining = 0;
};

class MessageBoxButtonHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
};

// The pages around play.
class PreInGameMenuPageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
    bool OnHide(MNU_CPage* page) override;
    bool OnUpdate(MNU_CPage* page, float frameTime) override;
};

class InGameMenuItemHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
};

class InGameMenuPageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
    bool OnUpdate(MNU_CPage* page, float frameTime) override;
};

class GameOverItemHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
};

class GameOverPageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
};

class SpecialLoadItemHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
};

class SpecialLoadPageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
};

// The options hub.
class OptionsItemHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
};

// The main menu and the profile pages.
class MainMenuItemHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
};

class MainMenuPageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
    bool OnHide(MNU_CPage* page) override;
};

class CreateProfileItemHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
    bool OnKeyUp(MNU_CFocusable* item, const MNU_tdst_KeyEvent& key) override;
    bool OnPointerEnter(MNU_CFocusable* item) override;

private:
    void Create();
};

class CreateProfilePageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
    bool OnHide(MNU_CPage* page) override;
};

class ProfileMenuItemHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
    bool OnKeyDown(MNU_CFocusable* item, const MNU_tdst_KeyEvent& key) override;
    bool OnKeyUp(MNU_CFocusable* item, const MNU_tdst_KeyEvent& key) override;
    bool OnPointerDown(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerUp(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer) override;
    bool OnDoubleClick(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerEnter(MNU_CFocusable* item) override;
    bool OnPointerLeave(MNU_CFocusable* item) override;
};

class ProfileMenuPageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
    bool OnHide(MNU_CPage* page) override;
    bool OnUpdate(MNU_CPage* page, float frameTime) override;
};

// The option pages.
class SoundsItemHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
};

class SoundsPageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
};

class GameOptionsItemHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
};

class GameOptionsPageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
};

class VideoItemHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
};

class VideoPageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
};

class VideoAdvancedItemHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
};

class VideoAdvancedPageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
};

class ControlsItemHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
    bool OnKeyUp(MNU_CFocusable* item, const MNU_tdst_KeyEvent& key) override;
    bool OnPointerDown(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerUp(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerLeave(MNU_CFocusable* item) override;
    bool OnDoubleClick(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer) override;
};

class ControlsPageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
    bool OnUpdate(MNU_CPage* page, float frameTime) override;
};

// The saved-game pages.
class LoadGameItemHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
    bool OnKeyDown(MNU_CFocusable* item, const MNU_tdst_KeyEvent& key) override;
    bool OnKeyUp(MNU_CFocusable* item, const MNU_tdst_KeyEvent& key) override;
    bool OnPointerDown(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerUp(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer) override;
    bool OnDoubleClick(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerMove(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerEnter(MNU_CFocusable* item) override;
    bool OnPointerLeave(MNU_CFocusable* item) override;
};

class LoadGamePageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
    bool OnHide(MNU_CPage* page) override;
    bool OnUpdate(MNU_CPage* page, float frameTime) override;
};

class SaveGameItemHandler : public LoadGameItemHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
    bool OnDoubleClick(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerMove(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer) override;
};

class SaveGamePageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
    bool OnHide(MNU_CPage* page) override;
    bool OnUpdate(MNU_CPage* page, float frameTime) override;
};

/// Draws the selected save's thumbnail into the element "SPImage".
class SaveGameElementHandler : public MNU_CElementHandler
{
public:
    bool AfterDraw(MNU_CElement* element) override;

protected:
    /// Whether the handler serves the save page (else the load page).
    bool m_bSavePage = true;
};

class LoadGameElementHandler : public SaveGameElementHandler
{
public:
    LoadGameElementHandler() { m_bSavePage = false; }
};

class SaveConfirmItemHandler : public MNU_CFocusableHandler
{
public:
    bool OnActivate(MNU_CFocusable* item) override;
};

class SaveConfirmPageHandler : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage* page) override;
};

/// Resets the pages' process state (quit questions, timers, confirmation
/// states): a new manager starts with idle pages.
void ResetPageState();
void ResetProfilePageState();
void ResetOptionPageState();
void ResetVideoPageState();
void ResetControlsPageState();
void ResetSavePageState();
}  // namespace pcfrontend
