#pragma once

// Folder-private: the handler classes of the front end's pages and the small
// helpers they share. The manager's registry makes one object of each class
// per page build (PCMenuHandlers.cpp lists them page by page); a focusable
// handler object serves every focusable instance of its page.

#include "menu/MNU_Element.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_Page.h"

#include <string>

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
/// Whether the focusable's name is name (case ignored).
bool IsNamed(const MNU_CFocusable* item, const char* name);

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

/// Resets the pages' process state (quit questions, timers, confirmation
/// states): a new manager starts with idle pages.
void ResetPageState();
void ResetProfilePageState();
}  // namespace pcfrontend
