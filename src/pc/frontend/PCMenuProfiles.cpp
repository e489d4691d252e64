// The first pages a player meets: the profile list, the profile creation
// page and the main menu. A profile is chosen or created before the main
// menu shows. Questions asked through message boxes are remembered in each
// page's confirmation state and answered in its OnShow, which runs again
// when the box closes.
//
// Profile names stay UTF-16 as the profile module keeps them; a narrow copy
// is made only for the boxes' message argument.

#include "engine/ENGine/ENGmain.h"
#include "menu/MNU_EditBox.h"
#include "menu/MNU_List.h"
#include "menu/MNU_Util.h"
#include "pc/InputManagerPC.h"
#include "pc/PCProfile.h"
#include "pc/PCmain.h"
#include "pc/frontend/PCMenuBridge.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/frontend/PCMenuPages.h"
#include "pc/menu/MNU_Manager.h"
#include "sdk/ERRors/ERRlog.h"

#include <string>

namespace pcfrontend
{
namespace
{
// What the creation page last asked or reported. Only CREATE_QUIT has an answer that OnShow acts
// on; the other non-zero values still matter, because they tell OnShow that the page returns from
// a box and must keep the typed name.
enum : int32_t
{
    CREATE_NONE = 0,
    CREATE_QUIT = 1,
    CREATE_EXISTS = 2,
    CREATE_INVALID = 3,
    CREATE_FAILED = 4,
    CREATE_EMPTY = 5,
};
// The profile list's counterpart. OnShow copies the state and sets it back to PROFILES_NONE before
// it acts, so an early return leaves no question pending.
enum : int32_t
{
    PROFILES_NONE = 0,
    PROFILES_DELETE = 1,
    PROFILES_QUIT = 2,
    PROFILES_LOAD_ERROR = 3,
};
// Set while the main menu's quit question is open. OnHide reads it to keep the save list, and
// OnShow reads it to skip loading that list again.
uint8_t g_bMainQuitPending = 0;

// Belongs to the page's element; it is set in OnShow and dropped in OnHide, so users must test for
// null.
MNU_CEditBox* g_pNameBox = nullptr;
int32_t g_iCreateState = CREATE_NONE;

MNU_CList* g_pProfileList = nullptr;
int32_t g_iProfilesState = PROFILES_NONE;
// The selection is remembered by name, not by row, so it survives a refill that changes the row
// numbers. Empty means no choice yet, and FillProfileList then takes the first profile.
std::u16string g_SelectedName;
int32_t g_iLastSelection = 0;

// Shared by the page handler, which advances it, and the item handler, whose key and pointer
// events start and stop it.
ListAutoScroll g_Scroll;

/// At most ten characters as bytes, for the boxes' argument 0.
std::string Narrow(const std::u16string& name)
{
    // Cuts by UTF-16 unit: "Christopher1" gives "Christophe", and a unit of 256 or more becomes
    // '?'. The result is for display and must not be used to look a profile up.
    std::string out;
    for (char16_t c : name.substr(0, 10)) out.push_back(c < 256 ? char(c) : '?');
    return out;
}

// Accepts ASCII letters and digits only, so "Anna1" passes and "Anna_1" fails at the underscore.
// An empty name passes too, which is why Create tests for that first.
bool IsAlphanumeric(const std::u16string& name)
{
    for (char16_t c : name)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return false;
    return true;
}

void OkBox(const char* name)
{
    Menus().ShowMessageBox(PC_BOX_OK, name, PC_BOX_DEFAULT_OK);
}

void QuitGame()
{
    Menus().CloseAll();
    ENG_gb_Quit = 1;
}

/// Clears the focus and highlight, sets the focus up again and puts the
/// pointer on the highlighted focus.
void PlaceFocus(MNU_CPage* page)
{
    // The old focus is released before InitPageFocus chooses again; otherwise the former item
    // could stay highlighted beside the new one.
    if (MNU_CFocusable* focused = page->m_pFocused)
    {
        focused->SetActive(0);
        focused->Unfocus();
    }
    MNU_CFocusable* chosen = MNU_CUtil::InitPageFocus(page);
    // Without a focusable item or a manager there is nowhere to put the pointer, and the page
    // stays without an active item.
    if (!chosen || !MNU_gpst_Manager) return;
    MNU_tdst_Point point;
    chosen->GetWidget()->GetCursorPosition(&point);
    MNU_gpst_Manager->m_PageStack.SetPointerPosition(point);
    chosen->SetActive(1);
}
}  // namespace

void ResetProfilePageState()
{
    g_bMainQuitPending = 0;
    g_pNameBox = nullptr;
    g_iCreateState = CREATE_NONE;
    g_pProfileList = nullptr;
    g_iProfilesState = PROFILES_NONE;
    g_SelectedName.clear();
    g_iLastSelection = 0;
    g_Scroll = {};
}

// ---------------------------------------------------------------- main menu

bool MainMenuPageHandler::OnShow(MNU_CPage* page)
{
    if (Menus().m_bLoadPending) return false;
    // On return from the quit box the save list is still loaded, as OnHide kept it; on any other
    // visit it is loaded here. An answer other than Yes clears the flag and refreshes the page as
    // usual.
    if (g_bMainQuitPending)
    {
        if (Menus().TakeMessageBoxAnswer() == PC_ANSWER_YES) return QuitGame(), false;
        g_bMainQuitPending = 0;
    }
    else PCHD_LoadSaveList();
    // With no saves, "LoadGame" is disabled and "NewGame" becomes the default item. This is
    // settled before PlaceFocus sets the focus up.
    const bool saves = PCHD_GetSaveCount() > 0;
    PC_SetItemEnabled("LoadGame", saves);
    PC_SetDefaultItem(saves ? "LoadGame" : "NewGame");
    PlaceFocus(page);
    PC_SetItemVisible("SpecialLoad", 0);
    return false;
}

bool MainMenuPageHandler::OnHide(MNU_CPage*)
{
    // The list is freed only on a real departure: a quit question comes back to this page, and a
    // pending load makes OnShow return before it would reload anything.
    if (!g_bMainQuitPending && !Menus().m_bLoadPending) PCHD_FreeSaveList();
    return false;
}

bool MainMenuItemHandler::OnActivate(MNU_CFocusable* item)
{
    if (IsNamed(item, "NewGame") || IsNamed(item, "Credits"))
    {
        if (IsNamed(item, "NewGame")) PC_SendNewGame();
        else PC_SendCredits();
        Menus().CloseAll();
        Menus().m_bUnloadMainMenu = 1;
    }
    else if (IsNamed(item, "LoadGame")) Menus().ShowPage(PC_PAGE_LOAD_GAME, 0, 1);
    else if (IsNamed(item, "Options")) Menus().ShowPage(PC_PAGE_OPTIONS, 0, 1);
    else if (IsNamed(item, "Quit"))
    {
        // Set before the box opens, so that an OnHide caused by the box already sees it and keeps
        // the save list.
        g_bMainQuitPending = 1;
        Menus().ShowMessageBox(PC_BOX_YES_NO, "ConfirmQuit", PC_BOX_DEFAULT_NO);
    }
    else if (IsNamed(item, "Back")) Menus().ShowPage(PC_PAGE_PROFILE_MENU, 1, 1);
    return false;
}

// ----------------------------------------------------------- create profile

bool CreateProfilePageHandler::OnShow(MNU_CPage* page)
{
    // Taken on every visit, whatever the state, so the answer of an OK box is used up here as well
    // and cannot be read as the reply to a later question.
    const int32_t answer = Menus().TakeMessageBoxAnswer();
    if (g_iCreateState == CREATE_QUIT && answer == PC_ANSWER_YES) return QuitGame(), false;
    PCHD_SetCurrentProfile(nullptr);
    Menus().m_bProfileChosen = 0;
    PC_gst_InputManager.SetTextEntry(true);
    // The label follows the same test as the item's action in OnActivate: with profiles it leads
    // back to the list, without any it asks to quit.
    PC_SetItemLabel("Back", LocalTextW("P_CreateProfile", PCHD_GetProfileCount() > 0 ? "Back" : "Quit").c_str());
    MNU_CElement* field = MNU_CUtil::FindInstance(page, "ProfileName");
    // The cast gives null when the element holds another kind of widget; Create then treats the
    // name as empty.
    g_pNameBox = field ? dynamic_cast<MNU_CEditBox*>(field->GetWidget()) : nullptr;
    // Only a fresh visit clears the box. After an error box the typed name stays for correction,
    // so this test must come before the state is reset.
    if (g_pNameBox && g_iCreateState == CREATE_NONE) g_pNameBox->SetText(u"");
    g_iCreateState = CREATE_NONE;
    MNU_CUtil::InitPageFocus(page);
    return false;
}

bool CreateProfilePageHandler::OnHide(MNU_CPage*)
{
    PC_gst_InputManager.SetTextEntry(false);
    g_pNameBox = nullptr;
    return false;
}

bool CreateProfileItemHandler::OnKeyUp(MNU_CFocusable* item, const MNU_tdst_KeyEvent& key)
{
    // Return in the name box acts as the "Create" button: that item is looked up and passed to
    // OnActivate, which goes by the item's name. The type check guards the static_cast.
    if (!IsNamed(item, "ProfileName") || key.l_Key != MNU_KEY_RETURN) return false;
    MNU_CPage* page = Menus().GetPage(PC_PAGE_CREATE_PROFILE);
    MNU_CElement* create = page ? MNU_CUtil::FindInstance(page, "Create") : nullptr;
    if (create && MNU_CUtil::IsFocusableType(create)) OnActivate(static_cast<MNU_CFocusable*>(create));
    return true;
}

bool CreateProfileItemHandler::OnPointerEnter(MNU_CFocusable* item)
{
    if (!IsNamed(item, "ProfileName")) PC_PlayMenuSound(PC_SOUND_OVER);
    return false;
}

void CreateProfileItemHandler::Create()
{
    // The checks run from empty to invalid to existing name before anything is created. Each
    // failure sets a state before its box, which makes OnShow keep the text.
    const std::u16string name = g_pNameBox ? g_pNameBox->GetText() : u"";
    PC_PlayMenuSound(PC_SOUND_ACTIVATE);
    if (name.empty()) return g_iCreateState = CREATE_EMPTY, OkBox("ProfileEmptyName");
    if (!IsAlphanumeric(name)) return g_iCreateState = CREATE_INVALID, OkBox("ProfileInvalidName");
    if (PCHD_ProfileExists(name.c_str()))
    {
        Menus().SetMessageArg(0, Narrow(name).c_str());
        return g_iCreateState = CREATE_EXISTS, OkBox("ProfileAlreadyExists");
    }
    // 0 is success, 4 brings up the reserved-name box, and any other value the general failure
    // box.
    const uint32_t result = PCHD_EnsureProfile(name.c_str());
    if (result == 4)
    {
        Menus().SetMessageArg(0, Narrow(name).c_str());
        return g_iCreateState = CREATE_INVALID, OkBox("ProfileReservedName");
    }
    if (result != 0) return g_iCreateState = CREATE_FAILED, OkBox("ProfileCreationFailed");
    PCHD_tdst_ProfileEntry* entry = PCHD_FindProfile(name.c_str());
    // Prefers the name as stored in the profile's entry and falls back to the typed one when no
    // entry is found.
    PCHD_SetCurrentProfile(entry ? entry->wc_Name : name.c_str());
    Menus().m_bProfileChosen = 1;
    Menus().ShowPage(PC_PAGE_MAIN_MENU, 1, 1);
}

bool CreateProfileItemHandler::OnActivate(MNU_CFocusable* item)
{
    if (IsNamed(item, "Create")) Create();
    else if (IsNamed(item, "Back"))
    {
        PC_PlayMenuSound(PC_SOUND_ACTIVATE);
        if (PCHD_GetProfileCount() > 0) Menus().ShowPage(PC_PAGE_PROFILE_MENU, 1, 1);
        else
        {
            g_iCreateState = CREATE_QUIT;
            Menus().ShowMessageBox(PC_BOX_YES_NO, "ConfirmQuit", PC_BOX_DEFAULT_NO);
        }
    }
    return false;
}

// ------------------------------------------------------------- profile list

namespace
{
/// The name of the list's selected row ("" when none).
std::u16string SelectedRowName()
{
    // The negative test must precede the cast, since -1 as size_t would be a huge index. A
    // selection past the last row also gives "".
    if (!g_pProfileList || g_pProfileList->m_iSelection < 0) return u"";
    const auto& items = g_pProfileList->GetItems();
    return size_t(g_pProfileList->m_iSelection) < items.size() ? items[size_t(g_pProfileList->m_iSelection)].m_Label
                                                                : u"";
}

void FillProfileList()
{
    // The caller makes sure that the list exists.
    g_pProfileList->Clear();
    int32_t selected = -1;
    for (uint32_t i = 0; i < PCHD_GetProfileCount(); ++i)
    {
        const std::u16string name = PCHD_GetProfile(i)->wc_Name;
        const int32_t row = g_pProfileList->AddItem(name, int32_t(i));
        if (selected < 0 && name == g_SelectedName) selected = row;
    }
    // No row matched, as on a first visit or after a deletion, so row 0 and its name are taken.
    // With no profiles the selection is still 0, but SelectedRowName returns "" because 0 is not
    // below the row count.
    if (selected < 0)
    {
        selected = 0;
        g_SelectedName = PCHD_GetProfileCount() > 0 ? PCHD_GetProfile(0)->wc_Name : u"";
    }
    g_pProfileList->m_iSelection = selected;
    g_pProfileList->m_ucFlags |= MNU_CList::FLAG_HIGHLIGHT_SELECTED | MNU_CList::FLAG_HIGHLIGHT_UNFOCUSED;
    g_pProfileList->ComputeMetrics();
}

void SelectProfile()
{
    PC_PlayMenuSound(PC_SOUND_ACTIVATE);
    const std::u16string name = SelectedRowName();
    // The profile becomes current only after its load succeeded; on failure none is chosen and the
    // player stays on the list.
    if (!name.empty() && PCHD_LoadProfile(name.c_str()))
    {
        PC_ClearSafeMode();
        PCHD_SetCurrentProfile(name.c_str());
        Menus().m_bProfileChosen = 1;
        Menus().ShowPage(PC_PAGE_MAIN_MENU, 1, 1);
        return;
    }
    ERR_LogPrintf("[Error] Profile load failed -> using default options\n");
    PCHD_SaveNamedProfile(name.c_str());
    // Makes the next OnShow collect this box's answer.
    g_iProfilesState = PROFILES_LOAD_ERROR;
    OkBox("ProfileLoadError");
}

}  // namespace

bool ProfileMenuPageHandler::OnShow(MNU_CPage* page)
{
    g_Scroll = {};
    PCHD_SetCurrentProfile(nullptr);
    Menus().m_bProfileChosen = 0;
    MNU_CElement* list = MNU_CUtil::FindInstance(page, "ProfileList");
    g_pProfileList = list ? dynamic_cast<MNU_CList*>(list->GetWidget()) : nullptr;
    const int32_t state = g_iProfilesState;
    g_iProfilesState = PROFILES_NONE;
    if (state == PROFILES_QUIT)
    {
        if (Menus().TakeMessageBoxAnswer() == PC_ANSWER_YES) return QuitGame(), false;
    }
    else if (state == PROFILES_DELETE)
    {
        if (Menus().TakeMessageBoxAnswer() == PC_ANSWER_YES && !g_SelectedName.empty())
        {
            PCHD_RemoveProfile(g_SelectedName.c_str());
            // The name no longer exists; clearing it lets FillProfileList select the first
            // remaining profile.
            g_SelectedName.clear();
            // With the last profile gone there is nothing to list, so the player goes straight to
            // the creation page.
            if (PCHD_GetProfileCount() == 0) return Menus().ShowPage(PC_PAGE_CREATE_PROFILE, 1, 1), false;
        }
    }
    else
    {
        // The failed load's box is answered here too: an answer left over
        // would pass for the next asker's.
        if (state == PROFILES_LOAD_ERROR) Menus().TakeMessageBoxAnswer();
        g_iLastSelection = 0;
    }
    if (g_pProfileList) FillProfileList();
    MNU_CUtil::InitPageFocus(page);
    return false;
}

bool ProfileMenuPageHandler::OnHide(MNU_CPage*)
{
    g_pProfileList = nullptr;
    g_Scroll = {};
    return false;
}

bool ProfileMenuPageHandler::OnUpdate(MNU_CPage*, float frameTime)
{
    g_Scroll.Update(g_pProfileList, frameTime, &g_iLastSelection);
    return false;
}

bool ProfileMenuItemHandler::OnActivate(MNU_CFocusable* item)
{
    if (IsNamed(item, "CreateNew"))
    {
        PC_PlayMenuSound(PC_SOUND_ACTIVATE);
        Menus().ShowPage(PC_PAGE_CREATE_PROFILE, 1, 1);
    }
    else if (IsNamed(item, "Select")) SelectProfile();
    else if (IsNamed(item, "Delete"))
    {
        PC_PlayMenuSound(PC_SOUND_ACTIVATE);
        g_iProfilesState = PROFILES_DELETE;
        g_SelectedName = SelectedRowName();  // the row shown selected is the one deleted
        // The box shows the shortened copy, while OnShow deletes by the full g_SelectedName.
        Menus().SetMessageArg(0, Narrow(g_SelectedName).c_str());
        Menus().ShowMessageBox(PC_BOX_YES_NO, "ConfirmProfileDelete", PC_BOX_DEFAULT_NO);
    }
    else if (IsNamed(item, "Quit"))
    {
        PC_PlayMenuSound(PC_SOUND_ACTIVATE);
        g_iProfilesState = PROFILES_QUIT;
        Menus().ShowMessageBox(PC_BOX_YES_NO, "ConfirmQuit", PC_BOX_DEFAULT_NO);
    }
    else if (IsNamed(item, "ProfileList")) g_SelectedName = SelectedRowName();
    return false;
}

bool ProfileMenuItemHandler::OnDoubleClick(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer)
{
    if (!IsNamed(item, "ProfileList") || pointer.l_Button != 1 || !g_pProfileList) return false;
    // A result of 0 or more is a row; double clicks elsewhere on the list load nothing but still
    // return true.
    if (g_pProfileList->HitTest({pointer.x, pointer.y}) >= 0) SelectProfile();
    return true;
}

bool ProfileMenuItemHandler::OnPointerDown(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer)
{
    if (!IsNamed(item, "ProfileList") || pointer.l_Button != 1 || !g_pProfileList) return false;
    const int32_t part = g_pProfileList->HitTest({pointer.x, pointer.y});
    // The header scrolls up and the footer down.
    if (part == MNU_CList::PART_HEADER || part == MNU_CList::PART_FOOTER)
        g_Scroll.Start(item, true, part == MNU_CList::PART_HEADER);
    return false;
}

bool ProfileMenuItemHandler::OnKeyDown(MNU_CFocusable* item, const MNU_tdst_KeyEvent& key)
{
    // While the guard is set the arrow keys are the scroll's own, and reacting to them would start
    // it over.
    if (g_Scroll.bGuard || !IsNamed(item, "ProfileList")) return false;
    if (key.l_Key == MNU_KEY_UP || key.l_Key == MNU_KEY_DOWN) g_Scroll.Start(item, false, key.l_Key == MNU_KEY_UP);
    return false;
}

bool ProfileMenuItemHandler::OnKeyUp(MNU_CFocusable*, const MNU_tdst_KeyEvent&)
{
    // A release under the guard is likewise not the player's, so the key still counts as held.
    if (!g_Scroll.bGuard) g_Scroll.bKeyHeld = 0;
    return false;
}

bool ProfileMenuItemHandler::OnPointerUp(MNU_CFocusable*, const MNU_tdst_PointerEvent& pointer)
{
    // Not tied to the list, so letting go over another item ends the scroll too.
    if (pointer.l_Button == 1) g_Scroll.bPointerHeld = g_Scroll.bKeyHeld = 0;
    return false;
}

bool ProfileMenuItemHandler::OnPointerEnter(MNU_CFocusable* item)
{
    if (!IsNamed(item, "ProfileList")) PC_PlayMenuSound(PC_SOUND_OVER);
    return false;
}

bool ProfileMenuItemHandler::OnPointerLeave(MNU_CFocusable*)
{
    // Leaving ends a pointer scroll only; one held by key goes on.
    g_Scroll.bPointerHeld = 0;
    return false;
}
}  // namespace pcfrontend
