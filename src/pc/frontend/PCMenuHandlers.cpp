// The handler registry of the front end's pages, the handlers many pages
// share and the helpers of the page handlers.

#include "menu/MNU_List.h"
#include "menu/MNU_Util.h"
#include "pc/InputManagerPC.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCmain.h"
#include "pc/frontend/PCMenuBridge.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/frontend/PCMenuPages.h"
#include "pc/menu/MNU_Manager.h"
#include "sdk/ERRors/ERRlog.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace pcfrontend
{
// Gives the page handlers their common tools and binds handler classes to pages. The text helpers
// read the local settings and fall back to a blank, and the integer formatter checks a text before
// it is used as a format. Small shared handlers add the Escape key and the hover and activation
// sounds to whichever pages list them. The table near the end pairs a page and a handler kind with
// a factory, and RegisterAllHandlers feeds it to the manager in order, which matters because that
// order decides who is asked first. Menus needs PC_gpst_MenuManager to be set, since it
// dereferences it unchecked.
PCMenuManager& Menus()
{
    return *PC_gpst_MenuManager;
}

std::string LocalText(const char* section, const char* key)
{
    // Without local settings the text is one space, not an empty string.
    return PC_gpst_LocalSettings ? PC_gpst_LocalSettings->GetValue(section, key) : " ";
}

std::u16string LocalTextW(const char* section, const char* key)
{
    return PC_gpst_LocalSettings ? PC_gpst_LocalSettings->GetValueW(section, key) : u" ";
}

std::u16string Latin1(const std::string& text)
{
    std::u16string out;
    // The cast to uint8_t comes first because char may be signed: byte E9 would otherwise widen to
    // FFE9 instead of 00E9.
    for (char c : text) out.push_back(char16_t(uint8_t(c)));
    return out;
}

namespace
{
/// Whether format holds exactly count conversions, all of them integer ones
/// ("%%" aside).
bool IsIntegerFormat(const std::string& format, size_t count)
{
    // Each conversion may have flags and a width, then must end in d, i or u. "%d / %02d" passes
    // for a count of 2 and "50%% of %d" for 1. A precision, a length modifier, '*' or "%s" fails,
    // and so does a lone '%' at the end.
    size_t conversions = 0;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%')
        {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ 0#", format[j])) ++j;
        while (j < format.size() && std::isdigit(uint8_t(format[j]))) ++j;
        if (j >= format.size() || !std::strchr("diu", format[j])) return false;
        ++conversions;
        // The scan goes on behind the conversion letter, as the loop adds one.
        i = j;
    }
    return conversions == count;
}
}  // namespace

std::string FormatLocalIntegers(const char* section, const char* key, std::initializer_list<int32_t> values,
                                size_t limit)
{
    std::string format = LocalText(section, key);
    // The cut comes before the check, so a conversion split by it is noticed. With a limit of 7,
    // "Time %d" is cut to "Time %", fails the check and is shown that way. The limit must be at
    // least 1, since limit - 1 would wrap at 0.
    if (format.size() >= limit) format.resize(limit - 1);
    // The text comes from the local settings and becomes a printf format, where a conversion that
    // doesn't match its argument is undefined behaviour. The size test also guarantees that v[0]
    // exists below.
    if (values.size() == 0 || values.size() > 2 || !IsIntegerFormat(format, values.size()))
    {
        ERR_LogPrintf("[Warning] Local text [%s] %s is not a format of %zu integer(s); shown as written\n", section,
                      key, values.size());
        return format;
    }
    char out[512];
    const int32_t* v = values.begin();
    // With one value the 0 is a spare argument, which printf functions ignore. Output longer than
    // 511 characters is cut.
    std::snprintf(out, sizeof out, format.c_str(), v[0], values.size() > 1 ? v[1] : 0);
    return out;
}

std::string FormatLocalInteger(const char* section, const char* key, int32_t value)
{
    return FormatLocalIntegers(section, key, {value});
}

bool IsNamed(const MNU_CFocusable* item, const char* name)
{
    // The comparison ignores case, and a null item matches no name.
    return item && strcasecmp(item->GetName(), name) == 0;
}

// Begins a hold by pointer or by key, never both, and restarts the delay. The item is kept as a
// plain pointer that Update uses on later frames, so it must outlive the hold.
void ListAutoScroll::Start(MNU_CFocusable* item, bool pointer, bool up)
{
    bPointerHeld = pointer;
    bKeyHeld = !pointer;
    bRepeating = 0;
    bUp = up;
    fTimer = 0;
    pInstance = item;
}

// Call once per frame, also when nothing is held, because the selection sound at the end depends
// on it. lastSelection belongs to the caller and has to start at the current selection, or the
// first call plays a sound.
void ListAutoScroll::Update(MNU_CList* list, float frameTime, int32_t* lastSelection)
{
    static constexpr float kFirstRepeat = 0.4f, kNextRepeat = 0.15f;
    if ((bPointerHeld || bKeyHeld) && list && pInstance)
    {
        fTimer += frameTime;
        if (fTimer >= (bRepeating ? kNextRepeat : kFirstRepeat))
        {
            MNU_tdst_KeyEvent key;
            key.l_Key = bUp ? MNU_KEY_UP : MNU_KEY_DOWN;
            // Scrolling is done by sending the list a made-up key press and release. bGuard is 1
            // only during these two calls, which sets them apart from real keys.
            bGuard = 1;
            list->OnKeyDown(pInstance, key);
            list->OnKeyUp(pInstance, key);
            bGuard = 0;
            bRepeating = 1;
            fTimer = 0;
        }
    }
    // Comparing selections catches a change from any source, not just the repeat above, and a step
    // that leaves the selection where it was stays silent.
    if (list && list->m_iSelection != *lastSelection)
    {
        *lastSelection = list->m_iSelection;
        PC_PlayMenuSound(PC_SOUND_OVER);
    }
}

bool BackKeyHandler::OnKeyUp(MNU_CFocusable*, const MNU_tdst_KeyEvent& key)
{
    // Escape while a binding is captured belongs to the capture.
    if (key.l_Key != 27 || PC_gst_InputManager.IsCapturing()) return false;
    MNU_CPage* top = MNU_gpst_Manager ? MNU_gpst_Manager->m_PageStack.GetTopPage(0) : nullptr;
    // The item that has the focus doesn't matter; the button is looked up on the top page, with
    // "Continue" as the fallback for a page that has no "Back".
    MNU_CElement* target = top ? MNU_CUtil::FindInstance(top, "Back") : nullptr;
    if (!target && top) target = MNU_CUtil::FindInstance(top, "Continue");
    // FindInstance returns a plain element, so the type is checked before the cast. Activating the
    // button makes Escape follow the same path as choosing it; on the controls page that includes
    // the question about unsaved changes.
    if (target && MNU_CUtil::IsFocusableType(target)) static_cast<MNU_CFocusable*>(target)->Activate();
    // Escape counts as handled even when the page has neither button.
    return true;
}

bool HoverSoundHandler::OnPointerEnter(MNU_CFocusable* item)
{
    const char* name = item->GetName();
    // Unlike IsNamed, strstr respects case. Decorations such as "BlackRectangle3" on the controls
    // page make no sound when the pointer enters them.
    if (item->m_bVisible && !std::strstr(name, "Shmue") && !std::strstr(name, "Rectangle"))
        PC_PlayMenuSound(PC_SOUND_OVER);
    return false;
}

// The controls page has no row for this handler, because its item handler plays the activation
// sound itself; registering both could play it twice.
bool ActivateSoundHandler::OnActivate(MNU_CFocusable* item)
{
    if (item->m_bVisible) PC_PlayMenuSound(PC_SOUND_ACTIVATE);
    return false;
}

// Plays no sound of its own, as the options page also lists ActivateSoundHandler. Items that are
// neither in the table nor "Back" are left alone.
bool OptionsItemHandler::OnActivate(MNU_CFocusable* item)
{
    static constexpr struct
    {
        const char* item;
        int32_t page;
    } kPages[] = {{"Video", PC_PAGE_VIDEO}, {"Sounds", PC_PAGE_SOUNDS}, {"Controls", PC_PAGE_CONTROLS},
                  {"Game", PC_PAGE_GAME_OPTIONS}};
    for (const auto& p : kPages)
        if (IsNamed(item, p.item)) return Menus().ShowPage(p.page, 0, 1), true;
    if (!IsNamed(item, "Back")) return false;
    Menus().CloseTop(0);
    return true;
}
}  // namespace pcfrontend

namespace
{
using namespace pcfrontend;

// Page, Item and Element return the address of a factory function, so filling the table creates no
// handler. They differ in the handler base class they pass.
template <class T>
PC_tdpfn_HandlerFactory Page()
{
    return &PC_MakeHandler<T, MNU_CPageHandler>;
}
template <class T>
PC_tdpfn_HandlerFactory Item()
{
    return &PC_MakeHandler<T, MNU_CFocusableHandler>;
}
template <class T>
PC_tdpfn_HandlerFactory Element()
{
    return &PC_MakeHandler<T, MNU_CElementHandler>;
}

struct Row
{
    int32_t page;
    // Must fit the helper that made the factory: PC_HANDLER_PAGE with Page, PC_HANDLER_FOCUSABLE
    // with Item, PC_HANDLER_ELEMENT with Element. The three helpers return the same type, so the
    // compiler doesn't notice a mismatch.
    int32_t kind;
    PC_tdpfn_HandlerFactory factory;
};

/// The registrations, page by page, each page's in the order they are asked last to first.
const Row kRows[] = {
    {PC_PAGE_PROFILE_MENU, PC_HANDLER_FOCUSABLE, Item<ProfileMenuItemHandler>()},
    {PC_PAGE_PROFILE_MENU, PC_HANDLER_PAGE, Page<ProfileMenuPageHandler>()},
    {PC_PAGE_CREATE_PROFILE, PC_HANDLER_FOCUSABLE, Item<CreateProfileItemHandler>()},
    {PC_PAGE_CREATE_PROFILE, PC_HANDLER_PAGE, Page<CreateProfilePageHandler>()},
    {PC_PAGE_MAIN_MENU, PC_HANDLER_FOCUSABLE, Item<MainMenuItemHandler>()},
    {PC_PAGE_MAIN_MENU, PC_HANDLER_PAGE, Page<MainMenuPageHandler>()},
    {PC_PAGE_MAIN_MENU, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_MAIN_MENU, PC_HANDLER_FOCUSABLE, Item<ActivateSoundHandler>()},
    {PC_PAGE_OPTIONS, PC_HANDLER_FOCUSABLE, Item<OptionsItemHandler>()},
    {PC_PAGE_OPTIONS, PC_HANDLER_FOCUSABLE, Item<BackKeyHandler>()},
    {PC_PAGE_OPTIONS, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_OPTIONS, PC_HANDLER_FOCUSABLE, Item<ActivateSoundHandler>()},
    {PC_PAGE_INGAME_MENU, PC_HANDLER_FOCUSABLE, Item<InGameMenuItemHandler>()},
    {PC_PAGE_INGAME_MENU, PC_HANDLER_PAGE, Page<InGameMenuPageHandler>()},
    {PC_PAGE_INGAME_MENU, PC_HANDLER_FOCUSABLE, Item<BackKeyHandler>()},
    {PC_PAGE_INGAME_MENU, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_INGAME_MENU, PC_HANDLER_FOCUSABLE, Item<ActivateSoundHandler>()},
    {PC_PAGE_SPECIAL_LOAD, PC_HANDLER_FOCUSABLE, Item<SpecialLoadItemHandler>()},
    {PC_PAGE_SPECIAL_LOAD, PC_HANDLER_PAGE, Page<SpecialLoadPageHandler>()},
    {PC_PAGE_SPECIAL_LOAD, PC_HANDLER_FOCUSABLE, Item<BackKeyHandler>()},
    {PC_PAGE_SPECIAL_LOAD, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_SPECIAL_LOAD, PC_HANDLER_FOCUSABLE, Item<ActivateSoundHandler>()},
    {PC_PAGE_PREINGAME_MENU, PC_HANDLER_PAGE, Page<PreInGameMenuPageHandler>()},
    {PC_PAGE_GAME_OVER, PC_HANDLER_FOCUSABLE, Item<GameOverItemHandler>()},
    {PC_PAGE_GAME_OVER, PC_HANDLER_PAGE, Page<GameOverPageHandler>()},
    {PC_PAGE_GAME_OVER, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_GAME_OVER, PC_HANDLER_FOCUSABLE, Item<ActivateSoundHandler>()},
    {PC_PAGE_BOX_OK, PC_HANDLER_FOCUSABLE, Item<MessageBoxButtonHandler>()},
    {PC_PAGE_BOX_OK, PC_HANDLER_PAGE, Page<MessageBoxPageHandler>()},
    {PC_PAGE_BOX_OK, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_BOX_OK, PC_HANDLER_FOCUSABLE, Item<ActivateSoundHandler>()},
    {PC_PAGE_BOX_YN, PC_HANDLER_FOCUSABLE, Item<MessageBoxButtonHandler>()},
    {PC_PAGE_BOX_YN, PC_HANDLER_PAGE, Page<MessageBoxPageHandler>()},
    {PC_PAGE_BOX_YN, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_BOX_YN, PC_HANDLER_FOCUSABLE, Item<ActivateSoundHandler>()},
    {PC_PAGE_BOX_YNC, PC_HANDLER_FOCUSABLE, Item<MessageBoxButtonHandler>()},
    {PC_PAGE_BOX_YNC, PC_HANDLER_PAGE, Page<MessageBoxPageHandler>()},
    {PC_PAGE_BOX_YNC, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_BOX_YNC, PC_HANDLER_FOCUSABLE, Item<ActivateSoundHandler>()},
    {PC_PAGE_BOX_YN_TIMED, PC_HANDLER_FOCUSABLE, Item<MessageBoxButtonHandler>()},
    {PC_PAGE_BOX_YN_TIMED, PC_HANDLER_PAGE, Page<TimedMessageBoxPageHandler>()},
    {PC_PAGE_BOX_YN_TIMED, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_BOX_YN_TIMED, PC_HANDLER_FOCUSABLE, Item<ActivateSoundHandler>()},
    {PC_PAGE_BOX_INFO, PC_HANDLER_PAGE, Page<InfoMessageBoxPageHandler>()},
    {PC_PAGE_SOUNDS, PC_HANDLER_FOCUSABLE, Item<SoundsItemHandler>()},
    {PC_PAGE_SOUNDS, PC_HANDLER_PAGE, Page<SoundsPageHandler>()},
    {PC_PAGE_SOUNDS, PC_HANDLER_FOCUSABLE, Item<BackKeyHandler>()},
    {PC_PAGE_SOUNDS, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_GAME_OPTIONS, PC_HANDLER_FOCUSABLE, Item<GameOptionsItemHandler>()},
    {PC_PAGE_GAME_OPTIONS, PC_HANDLER_PAGE, Page<GameOptionsPageHandler>()},
    {PC_PAGE_GAME_OPTIONS, PC_HANDLER_FOCUSABLE, Item<BackKeyHandler>()},
    {PC_PAGE_GAME_OPTIONS, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_VIDEO, PC_HANDLER_FOCUSABLE, Item<VideoItemHandler>()},
    {PC_PAGE_VIDEO, PC_HANDLER_PAGE, Page<VideoPageHandler>()},
    {PC_PAGE_VIDEO, PC_HANDLER_FOCUSABLE, Item<BackKeyHandler>()},
    {PC_PAGE_VIDEO, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_VIDEO_ADVANCED, PC_HANDLER_FOCUSABLE, Item<VideoAdvancedItemHandler>()},
    {PC_PAGE_VIDEO_ADVANCED, PC_HANDLER_PAGE, Page<VideoAdvancedPageHandler>()},
    {PC_PAGE_VIDEO_ADVANCED, PC_HANDLER_FOCUSABLE, Item<BackKeyHandler>()},
    {PC_PAGE_VIDEO_ADVANCED, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_VIDEO_ADVANCED, PC_HANDLER_FOCUSABLE, Item<ActivateSoundHandler>()},
    {PC_PAGE_CONTROLS, PC_HANDLER_FOCUSABLE, Item<ControlsItemHandler>()},
    {PC_PAGE_CONTROLS, PC_HANDLER_PAGE, Page<ControlsPageHandler>()},
    {PC_PAGE_CONTROLS, PC_HANDLER_FOCUSABLE, Item<BackKeyHandler>()},
    {PC_PAGE_CONTROLS, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_LOAD_GAME, PC_HANDLER_FOCUSABLE, Item<LoadGameItemHandler>()},
    {PC_PAGE_LOAD_GAME, PC_HANDLER_PAGE, Page<LoadGamePageHandler>()},
    {PC_PAGE_LOAD_GAME, PC_HANDLER_ELEMENT, Element<LoadGameElementHandler>()},
    {PC_PAGE_LOAD_GAME, PC_HANDLER_FOCUSABLE, Item<BackKeyHandler>()},
    {PC_PAGE_SAVE_GAME, PC_HANDLER_FOCUSABLE, Item<SaveGameItemHandler>()},
    {PC_PAGE_SAVE_GAME, PC_HANDLER_PAGE, Page<SaveGamePageHandler>()},
    {PC_PAGE_SAVE_GAME, PC_HANDLER_ELEMENT, Element<SaveGameElementHandler>()},
    {PC_PAGE_SAVE_CONFIRMATION, PC_HANDLER_FOCUSABLE, Item<SaveConfirmItemHandler>()},
    {PC_PAGE_SAVE_CONFIRMATION, PC_HANDLER_PAGE, Page<SaveConfirmPageHandler>()},
    {PC_PAGE_SAVE_CONFIRMATION, PC_HANDLER_FOCUSABLE, Item<HoverSoundHandler>()},
    {PC_PAGE_SAVE_CONFIRMATION, PC_HANDLER_FOCUSABLE, Item<ActivateSoundHandler>()},
};
}  // namespace

void PCMenuManager::RegisterAllHandlers()
{
    ResetPageState();
    // Rows are registered from top to bottom and asked in reverse. On the options page
    // ActivateSoundHandler is thus asked before OptionsItemHandler, so the sound is requested
    // before the page changes; a new row's position within its page is part of its behaviour.
    for (const Row& row : kRows) RegisterHandler(row.factory, row.kind, row.page);
}
