// The saved-game pages: the load list of the main menu, the save list of a
// save point and the question a save point asks first. The front end never
// reads or writes a saved game itself: it sends the player's choice to the
// scripts (codes 20 and 21), which call the profile module and poll the
// outcome through the bridge. Save lists are shown newest first; a row's
// value is the save's index in the profile module's list, -1 for the save
// page's new slot.

#include "engine/ENGine/ENGmain.h"
#include "engine/Text/TEXT.h"
#include "menu/MNU_Element.h"
#include "menu/MNU_List.h"
#include "menu/MNU_Util.h"
#include "pc/PCProfile.h"
#include "pc/TIMframe.h"
#include "pc/frontend/PCMenuBridge.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/frontend/PCMenuPages.h"
#include "pc/menu/MNU_MaterialQuil.h"
#include "pc/menu/MNU_Quil.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace pcfrontend
{
namespace
{
// Names the question a page has open. The value is set just before the message box is shown, so
// that the page's next OnShow knows whose answer to take, and OnHide can tell a page covered by
// its own question from one that is closing.
enum : int32_t
{
    SAVES_NONE = 0,
    SAVES_DELETE = 1,
    SAVES_OVERWRITE = 2,
    SAVES_ABORT = 3,
};
constexpr uint32_t kCaptionBank = 0x0B004F7D;
constexpr const char* kThumbnailFolder = "Menu\\Texture\\SavePoints\\";
/// Completion percentage of each save point display index.
constexpr uint8_t kPercentages[42] = {0,  2,  5,  7,  10, 12, 14, 17, 19, 21, 24, 28, 28, 33,
                                      33, 33, 33, 40, 43, 46, 46, 50, 52, 55, 57, 60, 62, 65,
                                      65, 69, 71, 75, 75, 79, 81, 83, 83, 90, 90, 93, 95, 98};

// One readable entry of the profile module's list. The index is its position there and survives
// sorting, value is the save point that Caption and PercentOf take, and playTime is in seconds.
struct SaveRecord
{
    uint32_t index, value, playTime;
    PCHD_tdst_SaveTime time;
};

/// One list page's state, from its OnShow to its OnHide.
struct SaveListPage
{
    const char* section;
    const char* listName;
    int32_t package;
    // Null until Attach finds the widget and again after ResetSavePageState; the functions here
    // test it before use.
    MNU_CList* pList = nullptr;
    int32_t aiColumns[3] = {-1, -1, -1};
    int32_t iState = SAVES_NONE;
    // Handed to scroll.Update by address on each update; the save page compares it before and
    // after to notice a new selection.
    int32_t iLastSelection = 0;
    ListAutoScroll scroll;
};

SaveListPage g_Load{"P_LoadSavedGame", "SaveLoadList", PC_MENU_PACKAGE_MAIN, nullptr, {-1, -1, -1}, 0, 0, {}};
SaveListPage g_Save{"P_SaveGame", "SaveList", PC_MENU_PACKAGE_INGAME, nullptr, {-1, -1, -1}, 0, 0, {}};
int32_t g_iConfirmState = SAVES_NONE;
std::unique_ptr<MNU_CMaterialQuil> g_pThumbnail;
// Display index g_pThumbnail was made for, -1 when there is none. It changes together with the
// pointer, through ReleaseThumbnail and AfterDraw.
int32_t g_iThumbnailIndex = -1;

/// The display index of a save value, -1 past the save point table.
int32_t DisplayIndex(uint32_t value)
{
    // Values 1 and 2 share display index 1, and each later value sits one lower: 10 gives 9. The
    // last value with an index is 42, which gives 41; 43 gives 42, past the table, and so -1.
    const uint32_t n = value <= 1 ? value : value - 1;
    return n < std::size(kPercentages) ? int32_t(n) : -1;
}

// Value 10 has display index 9 and so shows 21 percent. A value past the table counts as 0, never
// as an index into it.
uint32_t PercentOf(uint32_t value)
{
    const int32_t n = DisplayIndex(value);
    return n < 0 ? 0 : kPercentages[n];
}

/// The caption of a save value: its text of the caption bank; blank past the
/// table or without the bank.
std::u16string Caption(uint32_t value)
{
    // The display index only checks the range. The text is looked up by the value itself, so
    // values 1 and 2 have their own captions although they share a percentage.
    if (DisplayIndex(value) < 0) return u" ";
    TEXT_tdst_Ref ref;
    TEXT_MakeRef(kCaptionBank, value, &ref);
    // A key of all ones marks a reference that did not resolve, and it must not reach
    // TEXT_GetString.
    const char* text = ref.ul_Key == 0xFFFFFFFFu ? nullptr : TEXT_GetString(&ref);
    return text && *text ? Latin1(text) : u" ";
}

std::u16string PlayTime(const SaveListPage& page, uint32_t seconds)
{
    // Hours and minutes only, the seconds are cut off: 3725 seconds give 1 and 2. Hours are not
    // wrapped at 24.
    return Latin1(FormatLocalIntegers(page.section, "SaveTime", {int32_t(seconds / 3600), int32_t(seconds / 60 % 60)}, 33));
}

/// Newest first: year, month, day, hour, minute, second, milliseconds (the
/// day of the week is not compared).
bool Newer(const SaveRecord& a, const SaveRecord& b)
{
    // The first field that differs decides, so the order must run from the year down. Field 2 is
    // the weekday and is skipped.
    for (int field : {0, 1, 3, 4, 5, 6, 7})
        if (a.time.auw_Fields[field] != b.time.auw_Fields[field])
            return a.time.auw_Fields[field] > b.time.auw_Fields[field];
    // Equal times must give false, because the sort needs a strict order.
    return false;
}

// Copies the list instead of reordering it, so each record's index stays valid for the profile
// module's calls.
std::vector<SaveRecord> SortedSaves()
{
    std::vector<SaveRecord> saves;
    for (uint32_t i = 0; i < PCHD_GetSaveCount(); ++i)
    {
        SaveRecord r{i, 0, 0, {}};
        // An entry whose details can't be read gets no row. Rows and list positions can therefore
        // differ even before sorting, which is why the index travels with the record.
        if (PCHD_GetSaveInfo(i, &r.value, &r.playTime, &r.time)) saves.push_back(r);
    }
    // Saves with identical times keep the order of the profile module's list.
    std::stable_sort(saves.begin(), saves.end(), Newer);
    return saves;
}

// Appends a row and fills its three cells. Attach must have found the list and its columns first;
// value is what SelectedValue later returns for the row.
void AddRow(SaveListPage& page, const std::u16string& caption, int32_t value, uint32_t seconds, uint32_t percent)
{
    MNU_CList* list = page.pList;
    const int32_t row = list->AddItem(caption, value);
    list->SetCellText(row, page.aiColumns[0], caption.c_str());
    list->SetCellText(row, page.aiColumns[1], PlayTime(page, seconds).c_str());
    list->SetCellText(row, page.aiColumns[2], Percent(int32_t(percent)).c_str());
}

/// Fills the list; the save page's list starts with the new slot.
void FillList(SaveListPage& page)
{
    if (!page.pList) return;
    page.pList->Clear();
    if (&page == &g_Save)
    {
        const uint32_t point = PCHD_GetCurrentSavePoint();
        // The new slot shows what a save made now would hold: the play time so far and the
        // percentage of the current save point. It must stay row 0, since AskSave and EnableDelete
        // take a selection above 0 for an existing save.
        AddRow(page, LocalTextW("P_SaveGame", "EmptySlot"), -1, TIM_GetPlayTimeSeconds(), PercentOf(point));
    }
    for (const SaveRecord& r : SortedSaves()) AddRow(page, Caption(r.value), int32_t(r.index), r.playTime, PercentOf(r.value));
    // Starts on the top row. Only the load list can be empty here, and then the selection is -1.
    page.pList->m_iSelection = page.pList->GetItems().empty() ? -1 : 0;
    page.pList->m_ucFlags |= MNU_CList::FLAG_HIGHLIGHT_SELECTED | MNU_CList::FLAG_HIGHLIGHT_UNFOCUSED;
    page.pList->ComputeMetrics();
    // Row 0, the new slot, has just been selected, so the description names the current save
    // point. OnUpdate changes it when the selection moves.
    if (&page == &g_Save) PC_SetItemText("SaveGameDesc", Caption(PCHD_GetCurrentSavePoint()).c_str());
}

/// Remembers the page's list and names its columns.
void Attach(SaveListPage& page, MNU_CPage* menuPage)
{
    // A missing element or a widget that is no list leaves pList null. The page then still opens,
    // but FillList and the selection code do nothing with it.
    MNU_CElement* element = MNU_CUtil::FindInstance(menuPage, page.listName);
    page.pList = element ? dynamic_cast<MNU_CList*>(element->GetWidget()) : nullptr;
    if (!page.pList) return;
    static constexpr const char* kColumns[3] = {"Caption", "Time", "Pct"};
    for (int i = 0; i < 3; ++i) page.aiColumns[i] = page.pList->GetColumnIndex(kColumns[i]);
}

// Returns the selected row's save index. -1 stands both for no valid selection and for the new
// slot, so a caller must check for a negative value before using it as an index.
int32_t SelectedValue(const SaveListPage& page)
{
    const MNU_CList* list = page.pList;
    if (!list || list->m_iSelection < 0 || size_t(list->m_iSelection) >= list->GetItems().size()) return -1;
    return list->GetItems()[size_t(list->m_iSelection)].m_iValue;
}

// Resetting the index with the pointer makes the next AfterDraw load its picture again.
void ReleaseThumbnail()
{
    g_pThumbnail.reset();
    g_iThumbnailIndex = -1;
}

// Both list pages share the key and pointer handlers of LoadGameItemHandler; the item's name tells
// which page's state they work on. Items other than the two lists give null.
SaveListPage* PageOf(MNU_CFocusable* item)
{
    if (IsNamed(item, g_Load.listName)) return &g_Load;
    return IsNamed(item, g_Save.listName) ? &g_Save : nullptr;
}

// Needs button 1 and a hit of 0 or more, so that a double click on the list's header or footer
// does not load or save.
bool IsOverRow(const SaveListPage& page, const MNU_tdst_PointerEvent& pointer)
{
    return pointer.l_Button == 1 && page.pList && page.pList->HitTest({pointer.x, pointer.y}) >= 0;
}

void LoadSelectedRow()
{
    PC_PlayMenuSound(PC_SOUND_ACTIVATE);
    // Must be set before CloseAll: the page's OnHide frees the save list unless a load is pending,
    // and the index sent below refers to that list.
    Menus().m_bLoadPending = 1;
    PC_SendLoadGame(SelectedValue(g_Load));
    Menus().CloseAll();
    Menus().m_bUnloadMainMenu = 1;
}

// Sends the save request and closes the menus. The value is a save's index, or -1 for a new save.
void SaveIntoRow(int32_t value)
{
    // Set before closing, so that OnHide leaves the save list in place for the index being sent.
    Menus().m_bSavePending = 1;
    ENG_gb_Pause = 0;
    PC_SendSaveGame(value);
    Menus().CloseAll();
}

// Saves at once into the new slot, also when nothing is selected, but asks before replacing a
// save. After a Yes the save page's OnShow finishes the job.
void AskSave()
{
    if (g_Save.pList && g_Save.pList->m_iSelection > 0)
    {
        g_Save.iState = SAVES_OVERWRITE;
        Menus().ShowMessageBox(PC_BOX_YES_NO, "SaveOverwriteConfirm", PC_BOX_DEFAULT_NO);
    }
    else SaveIntoRow(-1);
}

void EnableDelete()
{
    // Row 0 is the new slot and has nothing to delete.
    PC_SetItemEnabled("Delete", g_Save.pList && g_Save.pList->m_iSelection > 0);
}

void AskDelete(SaveListPage& page)
{
    // Set before the box opens: with this state OnHide keeps the list and its selection, which
    // OnShow needs to know which save to delete.
    page.iState = SAVES_DELETE;
    Menus().ShowMessageBox(PC_BOX_YES_NO, "SaveDeleteConfirm", PC_BOX_DEFAULT_NO);
}
}  // namespace

// Drops the list pointers, open questions and thumbnail of all pages here. The column indexes may
// stay, as Attach sets them anew whenever it finds a list.
void ResetSavePageState()
{
    for (SaveListPage* page : {&g_Load, &g_Save})
    {
        page->pList = nullptr;
        page->iState = SAVES_NONE;
        page->iLastSelection = 0;
        page->scroll = {};
    }
    g_iConfirmState = SAVES_NONE;
    ReleaseThumbnail();
}

// ------------------------------------------------------- both list pages

bool LoadGameItemHandler::OnKeyDown(MNU_CFocusable* item, const MNU_tdst_KeyEvent& key)
{
    SaveListPage* page = PageOf(item);
    if (!page || page->scroll.bGuard) return false;
    // The second argument tells a pointer scroll from a key scroll, the third asks for upwards.
    if (key.l_Key == MNU_KEY_UP || key.l_Key == MNU_KEY_DOWN) page->scroll.Start(item, false, key.l_Key == MNU_KEY_UP);
    return false;
}

bool LoadGameItemHandler::OnKeyUp(MNU_CFocusable*, const MNU_tdst_KeyEvent&)
{
    // Clears both pages whichever item got the key. A page whose scroll is guarded keeps its held
    // flag.
    for (SaveListPage* page : {&g_Load, &g_Save})
        if (!page->scroll.bGuard) page->scroll.bKeyHeld = 0;
    return false;
}

bool LoadGameItemHandler::OnPointerDown(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer)
{
    SaveListPage* page = PageOf(item);
    if (!page || pointer.l_Button != 1 || !page->pList) return false;
    const int32_t part = page->pList->HitTest({pointer.x, pointer.y});
    // Holding the header scrolls up and holding the footer scrolls down.
    if (part == MNU_CList::PART_HEADER || part == MNU_CList::PART_FOOTER)
        page->scroll.Start(item, true, part == MNU_CList::PART_HEADER);
    return false;
}

bool LoadGameItemHandler::OnPointerUp(MNU_CFocusable*, const MNU_tdst_PointerEvent& pointer)
{
    if (pointer.l_Button == 1)
        for (SaveListPage* page : {&g_Load, &g_Save}) page->scroll.bPointerHeld = page->scroll.bKeyHeld = 0;
    return false;
}

bool LoadGameItemHandler::OnPointerEnter(MNU_CFocusable* item)
{
    // The two lists stay silent; the other items make the sound when the pointer enters.
    if (!PageOf(item)) PC_PlayMenuSound(PC_SOUND_OVER);
    return false;
}

bool LoadGameItemHandler::OnPointerLeave(MNU_CFocusable*)
{
    g_Load.scroll.bPointerHeld = g_Save.scroll.bPointerHeld = 0;
    return false;
}

// --------------------------------------------------------------- load page

bool LoadGameItemHandler::OnActivate(MNU_CFocusable* item)
{
    // Activating the list counts as handled but loads nothing; that takes the Load button or a
    // double click on a row.
    if (IsNamed(item, "SaveLoadList")) return true;
    if (IsNamed(item, "Back")) PC_PlayMenuSound(PC_SOUND_ACTIVATE), Menus().CloseTop(0);
    else if (IsNamed(item, "Delete")) PC_PlayMenuSound(PC_SOUND_ACTIVATE), AskDelete(g_Load);
    else if (IsNamed(item, "Load")) PC_PlayMenuSound(PC_SOUND_ACTIVATE), LoadSelectedRow();
    else return false;
    return true;
}

bool LoadGameItemHandler::OnDoubleClick(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer)
{
    // A double click next to the rows is left unhandled.
    if (!IsNamed(item, "SaveLoadList") || !IsOverRow(g_Load, pointer)) return false;
    LoadSelectedRow();
    return true;
}

bool LoadGameItemHandler::OnPointerMove(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer)
{
    if (!IsNamed(item, "SaveLoadList") || pointer.l_Button != 1 || !g_Load.pList) return false;
    const int32_t part = g_Load.pList->HitTest({pointer.x, pointer.y});
    // Pointer scrolling lasts only while the pointer stays on the header or footer.
    if (part != MNU_CList::PART_HEADER && part != MNU_CList::PART_FOOTER) g_Load.scroll.bPointerHeld = 0;
    return false;
}

// Runs both when the page is opened and when it returns from the delete question. Only a fresh
// opening loads the save list and looks up the widget; on return both are still there, because
// OnHide kept them.
bool LoadGamePageHandler::OnShow(MNU_CPage* page)
{
    if (g_Load.iState == SAVES_DELETE)
    {
        g_Load.iState = SAVES_NONE;
        // The sign is checked first, because -1 cast to unsigned would be a huge index.
        if (Menus().TakeMessageBoxAnswer() == PC_ANSWER_YES && SelectedValue(g_Load) >= 0)
            PCHD_DeleteSave(uint32_t(SelectedValue(g_Load)));
        // With the last save gone there is nothing to show, so the page closes before the list is
        // refilled.
        if (PCHD_GetSaveCount() == 0) return Menus().CloseTop(0), false;
    }
    else
    {
        g_Load.iLastSelection = 0;
        PCHD_ClearSaveStatus();
        PCHD_LoadSaveList();
        Attach(g_Load, page);
    }
    FillList(g_Load);
    MNU_CUtil::InitPageFocus(page);
    return false;
}

bool LoadGamePageHandler::OnHide(MNU_CPage*)
{
    // The page is only covered by its delete question and needs its list and selection again.
    if (g_Load.iState == SAVES_DELETE) return false;
    // With a load under way the list is kept, since the index sent to the scripts refers to it.
    if (!Menus().m_bLoadPending) PCHD_FreeSaveList();
    ReleaseThumbnail();
    g_Load.scroll = {};
    return false;
}

bool LoadGamePageHandler::OnUpdate(MNU_CPage*, float frameTime)
{
    g_Load.scroll.Update(g_Load.pList, frameTime, &g_Load.iLastSelection);
    return false;
}

// --------------------------------------------------------------- save page

bool SaveGameItemHandler::OnActivate(MNU_CFocusable* item)
{
    // Activating a row only updates the Delete button; saving takes the Save button or a double
    // click.
    if (IsNamed(item, "SaveList")) return EnableDelete(), true;
    if (IsNamed(item, "Back"))
    {
        PC_PlayMenuSound(PC_SOUND_ACTIVATE);
        ENG_gb_Pause = 0;
        // Tells the scripts that the player left without saving.
        PC_SendCloseSave();
        Menus().CloseAll();
    }
    else if (IsNamed(item, "Delete")) PC_PlayMenuSound(PC_SOUND_ACTIVATE), AskDelete(g_Save);
    else if (IsNamed(item, "Save")) PC_PlayMenuSound(PC_SOUND_ACTIVATE), AskSave();
    else return false;
    return true;
}

bool SaveGameItemHandler::OnDoubleClick(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer)
{
    // The new slot counts as a row here, so a double click on it saves at once.
    if (!IsNamed(item, "SaveList") || !IsOverRow(g_Save, pointer)) return false;
    PC_PlayMenuSound(PC_SOUND_ACTIVATE);
    AskSave();
    return true;
}

bool SaveGameItemHandler::OnPointerMove(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer)
{
    // A pointer scroll in progress is left alone; otherwise moving with button 1 outside the
    // list's box ends key scrolling.
    if (pointer.l_Button != 1 || g_Save.scroll.bPointerHeld || !g_Save.pList) return false;
    MNU_tdst_Rect box;
    item->GetWidget()->GetBox(&box);
    const bool inside = IsNamed(item, "SaveList") && pointer.x >= box.left && pointer.x < box.right &&
                        pointer.y >= box.top && pointer.y < box.bottom;
    if (!inside) g_Save.scroll.bKeyHeld = 0;
    return false;
}

bool SaveGamePageHandler::OnShow(MNU_CPage* page)
{
    Menus().m_bHoldPause = 1;
    g_Save.scroll = {};
    const int32_t state = g_Save.iState;
    // Cleared before the answer is acted on. SaveIntoRow closes the menus, and OnHide would skip
    // its cleanup if a question still seemed open.
    g_Save.iState = SAVES_NONE;
    if (state == SAVES_DELETE)
    {
        if (Menus().TakeMessageBoxAnswer() == PC_ANSWER_YES && SelectedValue(g_Save) >= 0)
            PCHD_DeleteSave(uint32_t(SelectedValue(g_Save)));
    }
    else if (state == SAVES_OVERWRITE)
    {
        // Without a Yes the page goes on with the list, selection and Delete button it had before
        // the question.
        if (Menus().TakeMessageBoxAnswer() != PC_ANSWER_YES) return false;
        PC_PlayMenuSound(PC_SOUND_ACTIVATE);
        SaveIntoRow(SelectedValue(g_Save));
        return false;
    }
    else
    {
        g_Save.iLastSelection = 0;
        PCHD_ClearSaveStatus();
        PCHD_LoadSaveList();
        Attach(g_Save, page);
    }
    FillList(g_Save);
    EnableDelete();
    MNU_CUtil::InitPageFocus(page);
    return false;
}

bool SaveGamePageHandler::OnHide(MNU_CPage*)
{
    // Hidden only by its own delete or overwrite question: the game stays paused and the list
    // loaded.
    if (g_Save.iState != SAVES_NONE) return false;
    ENG_gb_Pause = 0;
    if (!Menus().m_bSavePending) PCHD_FreeSaveList();
    ReleaseThumbnail();
    return false;
}

bool SaveGamePageHandler::OnUpdate(MNU_CPage*, float frameTime)
{
    // Scrolling can move the selection without activating the list, so the button is set on every
    // update.
    EnableDelete();
    const int32_t before = g_Save.iLastSelection;
    g_Save.scroll.Update(g_Save.pList, frameTime, &g_Save.iLastSelection);
    // Only the new slot is described, by the current save point's caption; for an existing save
    // the line is blanked.
    if (g_Save.iLastSelection != before)
        PC_SetItemText("SaveGameDesc", g_Save.iLastSelection == 0 ? Caption(PCHD_GetCurrentSavePoint()).c_str() : u" ");
    return false;
}

// --------------------------------------------------------------- thumbnail

bool SaveGameElementHandler::AfterDraw(MNU_CElement* element)
{
    if (std::string(element->GetName()) != "SPImage") return false;
    const SaveListPage& page = m_bSavePage ? g_Save : g_Load;
    if (!page.pList) return true;
    // Without a save's row, as on the new slot, the picture is that of the current save point.
    const int32_t row = SelectedValue(page);
    uint32_t value = PCHD_GetCurrentSavePoint();
    // If the save's details can't be read nothing is drawn, and the old thumbnail is kept for
    // later.
    if (row >= 0 && !PCHD_GetSaveInfo(uint32_t(row), &value, nullptr, nullptr)) return true;
    const int32_t n = DisplayIndex(value);
    // Loads a texture only when the display index changes, not on each draw. The index is stored
    // before loading, so a file that fails to load is not tried again until the selection needs
    // another picture.
    if (n != g_iThumbnailIndex)
    {
        ReleaseThumbnail();
        g_iThumbnailIndex = n;
        if (n >= 0)
        {
            char file[24];
            // Display index 7, which is save value 8, gives "sp_07.dds".
            std::snprintf(file, sizeof file, "sp_%02u.dds", unsigned(n));
            g_pThumbnail = std::make_unique<MNU_CMaterialQuil>();
            g_pThumbnail->LoadTexture(Menus().GetPackage(page.package), kThumbnailFolder, file);
        }
    }
    if (!g_pThumbnail || !g_pThumbnail->GetTexture()) return true;
    MNU_tdst_Rect box;
    element->GetWidget()->GetBox(&box);
    const float sx = MNU_ScaleX(), sy = MNU_ScaleY();
    MNU_gpfn_DrawQuad(float(box.left) * sx, float(box.top) * sy, float(box.right) * sx, float(box.bottom) * sy, 0.0f,
                      0.125f, 1.0f, 0.875f, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.0f,
                      g_pThumbnail->GetBlendMode(), g_pThumbnail->GetTexture());
    return true;
}

// ------------------------------------------------------- save confirmation

bool SaveConfirmPageHandler::OnShow(MNU_CPage*)
{
    Menus().m_bHoldPause = 1;
    // Back from the abort question. Yes gives the scripts answer 2 and closes everything; any
    // other answer falls through and shows this page again.
    if (g_iConfirmState == SAVES_ABORT)
    {
        g_iConfirmState = SAVES_NONE;
        if (Menus().TakeMessageBoxAnswer() == PC_ANSWER_YES)
        {
            ENG_gb_Pause = 0;
            PC_SetScriptMessageBoxAnswer(2);
            Menus().m_bHoldPause = 0;
            Menus().CloseAll();
            Menus().m_bUnloadInGameMenu = 1;
            return false;
        }
    }
    g_iConfirmState = SAVES_NONE;
    // Replaying is offered only for a timed confirmation.
    PC_SetItemEnabled("ReplayVision", Menus().m_bTimedSaveConfirm);
    return false;
}

bool SaveConfirmItemHandler::OnActivate(MNU_CFocusable* item)
{
    // The scripts get 1 for Yes, 2 for No and 3 for ReplayVision. In a timed confirmation No
    // answers at once; otherwise it first asks whether to abort, and OnShow sends the 2.
    const bool timed = Menus().m_bTimedSaveConfirm;
    if (IsNamed(item, "Yes")) ENG_gb_Pause = 0, PC_SetScriptMessageBoxAnswer(1), Menus().CloseAll();
    else if (IsNamed(item, "No") && !timed)
    {
        g_iConfirmState = SAVES_ABORT;
        Menus().ShowMessageBox(PC_BOX_YES_NO, "SaveAbortConfirm", PC_BOX_DEFAULT_NO);
    }
    else if (IsNamed(item, "No") || IsNamed(item, "ReplayVision"))
    {
        ENG_gb_Pause = 0;
        Menus().m_bHoldPause = 0;
        PC_SetScriptMessageBoxAnswer(IsNamed(item, "No") ? 2 : 3);
        Menus().CloseAll();
        // ReplayVision closes the menus too, but only No asks for the in-game menu to be unloaded.
        if (IsNamed(item, "No")) Menus().m_bUnloadInGameMenu = 1;
    }
    else return false;
    return true;
}
}  // namespace pcfrontend
