// The PC front end's menu manager (see PCMenuManager.h).

#include "pc/frontend/PCMenuManager.h"

#include "menu/MNU_Focusable.h"
#include "menu/MNU_Package.h"
#include "menu/MNU_Page.h"
#include "menu/MNU_Util.h"
#include "menu/MNU_Widget.h"
#include "pc/PCProfile.h"
#include "pc/PCmain.h"
#include "pc/frontend/PCMenuBridge.h"
#include "pc/menu/MNU_Manager.h"
#include "sdk/ERRors/ERRlog.h"

#include <strings.h>

PCMenuManager* PC_gpst_MenuManager = nullptr;

namespace
{
constexpr const char* kPackageFiles[PC_MENU_PACKAGE_COUNT] = {"KOO4Common.MGM", "KOO4MainMenu.MGM",
                                                              "KOO4InGameMenu.MGM"};
// The position in this table is the PC_PAGE_ index, so both must change together. The null at 11
// fills the unused index, and the name lookups treat it as no page.
constexpr const char* kPageNames[PC_PAGE_COUNT] = {
    "P_SoundsMenu",   "P_VideoMenu",      "P_ControlsMenu",  "P_Options",       "P_MessageBoxOK",
    "P_MessageBoxYN", "P_MessageBoxYNTimed", "P_VideoAdvanced", "P_GameOptions", "P_MessageBoxYNC",
    "P_MessageBoxInfo", nullptr,          "P_MainMenu",      "P_CreateProfile", "P_ProfileMenu",
    "P_SpecialLoad",  "P_LoadSavedGame",  "P_InGameMenu",    "P_SaveGame",      "P_PreInGameMenu",
    "P_GameOver",     "P_SaveConfirmation"};
constexpr const char* kCursorName = "C_Default";
constexpr uint32_t kErrorMenu = 302;

// The package follows from the numeric order of the page indexes: up to 10 is common, up to 16
// main, the rest in-game. Page 15 is thus looked up in the main package. A new page must get a
// number within the range of its package.
int32_t PackageOfPage(int32_t index)
{
    if (index <= PC_PAGE_BOX_INFO) return PC_MENU_PACKAGE_COMMON;
    return index <= PC_PAGE_LOAD_GAME ? PC_MENU_PACKAGE_MAIN : PC_MENU_PACKAGE_INGAME;
}

MNU_CPageStack* Stack()
{
    return MNU_gpst_Manager ? &MNU_gpst_Manager->m_PageStack : nullptr;
}
}  // namespace

const char* PC_GetPageName(int32_t index)
{
    return index >= 0 && index < PC_PAGE_COUNT ? kPageNames[index] : nullptr;
}

// A null name never enters the loop and gives -1, like an unknown one.
int32_t PC_GetPageIndex(const char* name)
{
    for (int32_t i = 0; name && i < PC_PAGE_COUNT; ++i)
        if (kPageNames[i] && strcasecmp(kPageNames[i], name) == 0) return i;
    return -1;
}

PCMenuManager::PCMenuManager()
{
    PC_ResetMenuBridge();
}

PCMenuManager::~PCMenuManager()
{
    Clear();
}

// The handlers are registered first because AttachHandlers consults the registry for a page just
// built; a later registration would not reach the pages of packages already loaded. The in-game
// package is not loaded here but when GetPage first needs one of its pages.
void PCMenuManager::Init()
{
    RegisterAllHandlers();
    GetPackage(PC_MENU_PACKAGE_COMMON);
    GetPackage(PC_MENU_PACKAGE_MAIN);
    PCHD_LoadProfileList();
}

// A registration for an index without a name, or with a null factory, is silently dropped.
void PCMenuManager::RegisterHandler(PC_tdpfn_HandlerFactory factory, int32_t kind, int32_t pageIndex)
{
    const char* name = PC_GetPageName(pageIndex);
    if (name && factory) m_Registry[name].push_back({factory, kind});
}

// The page gets plain pointers, while m_Handlers holds the owning references under the page's
// address until UnloadPackage or Clear drops them. The registry lookup is case-sensitive, unlike
// PC_GetPageIndex, so a page name in a package must match kPageNames exactly.
void PCMenuManager::AttachHandlers(MNU_CPage* page)
{
    const auto found = m_Registry.find(page->GetName());
    if (found == m_Registry.end()) return;
    std::list<std::shared_ptr<void>>& owned = m_Handlers[page];
    for (const Registration& r : found->second)
    {
        // The factory returns an untyped pointer, so the casts below are right only if the
        // registered kind matches the base class the factory was made with; nothing can check this
        // at run time.
        std::shared_ptr<void> handler = r.pfnFactory();
        switch (r.iKind)
        {
        case PC_HANDLER_PAGE: page->AddHandler(static_cast<MNU_CPageHandler*>(handler.get())); break;
        case PC_HANDLER_FOCUSABLE:
            page->AddFocusableHandler(static_cast<MNU_CFocusableHandler*>(handler.get()));
            break;
        case PC_HANDLER_ELEMENT: page->AddElementHandler(static_cast<MNU_CElementHandler*>(handler.get())); break;
        // This continues the loop, not the switch: a handler of unknown kind is not stored and is
        // freed at the end of this pass.
        default: continue;
        }
        owned.push_back(std::move(handler));
    }
}

MNU_CPackage* PCMenuManager::GetPackage(int32_t index)
{
    if (index < 0 || index >= PC_MENU_PACKAGE_COUNT) return nullptr;
    if (m_apPackages[index]) return m_apPackages[index];
    // A failed load leaves the slot null, so the next request tries again.
    MNU_CPackage* package = MNU_gpst_Manager ? MNU_gpst_Manager->LoadPackage("Menu", kPackageFiles[index]) : nullptr;
    if (!package)
    {
        PC_SetErrorCode(kErrorMenu);
        ERR_LogPrintf("[Error] PCMenuManager::GetPackage() - Unable to load package '%s'\n", kPackageFiles[index]);
        return nullptr;
    }
    m_apPackages[index] = package;
    return package;
}

MNU_CPage* PCMenuManager::GetPage(int32_t index)
{
    const char* name = PC_GetPageName(index);
    MNU_CPackage* package = name ? GetPackage(PackageOfPage(index)) : nullptr;
    if (!package)
    {
        PC_SetErrorCode(kErrorMenu);
        return nullptr;
    }
    MNU_CArea* area = package->FindPage(name);
    // FindPage also finds other areas, such as the cursor in SetCursor, so the kind is checked
    // before the cast.
    if (!area || area->GetKind() != MNU_E_PAGE)
    {
        PC_SetErrorCode(kErrorMenu);
        ERR_LogPrintf("[Error] PCMenuManager::GetPage() - Unable to find page '%s'\n", name);
        return nullptr;
    }
    return static_cast<MNU_CPage*>(area);
}

void PCMenuManager::ShowPage(int32_t index, uint8_t removeTop, uint8_t covering)
{
    MNU_CPageStack* stack = Stack();
    if (!stack) return;
    if (removeTop) stack->RemoveTop(0);
    MNU_CPage* page = GetPage(index);
    if (!page) return;  // error 302 ends the main loop
    stack->Push(page, covering);
    // The main menu's own handler chooses its focus.
    const bool placeFocus = index != PC_PAGE_MAIN_MENU;
    // The item left focused from before is deactivated first, so that it does not stay active if
    // InitPageFocus settles on another. The focus is then read again, and the pointer is moved
    // onto it before it becomes active.
    if (placeFocus && page->m_pFocused) page->m_pFocused->SetActive(0);
    MNU_CUtil::InitPageFocus(page);
    if (placeFocus && page->m_pFocused)
    {
        MNU_tdst_Point point;
        page->m_pFocused->GetWidget()->GetCursorPosition(&point);
        stack->SetPointerPosition(point);
        page->m_pFocused->SetActive(1);
    }
    SetCursor(0);
    ERR_LogPrintf("Menu page shown: %s, focus %s\n", page->GetName(),
                  page->m_pFocused ? page->m_pFocused->GetName() : "none");
}

// The index is ignored; the cursor is always C_Default of the common package. The last cursor is
// taken off first, so showing a page repeatedly does not pile cursors up. The package slot is read
// directly, so this never triggers a load.
void PCMenuManager::SetCursor(int32_t)
{
    MNU_CPageStack* stack = Stack();
    if (!stack || stack->GetCount() == 0) return;
    MNU_CPage* top = stack->GetTopPage(0);
    top->TakeLastCursor();
    MNU_CPackage* common = m_apPackages[PC_MENU_PACKAGE_COMMON];
    MNU_CArea* cursor = common ? common->FindPage(kCursorName) : nullptr;
    if (cursor && cursor->GetKind() == MNU_E_CURSOR) top->PushCursor(static_cast<MNU_CCursor*>(cursor), 1);
}

void PCMenuManager::TakeCursor()
{
    MNU_CPageStack* stack = Stack();
    if (stack && stack->GetCount() != 0) stack->GetTopPage(0)->TakeLastCursor();
}

void PCMenuManager::CloseTop(uint8_t through)
{
    if (MNU_CPageStack* stack = Stack()) stack->RemoveTop(through);
}

// The count is read again on each pass, so a page that a handler pushes during the closing is
// removed as well. Flags that an OnHide tests, such as m_bResumeGame, must be set before the call.
void PCMenuManager::CloseAll()
{
    MNU_CPageStack* stack = Stack();
    while (stack && stack->GetCount() != 0) stack->RemoveTop(1);
}

void PCMenuManager::TearDownPages()
{
    if (MNU_CPageStack* stack = Stack()) stack->RemoveAll();
    m_bMessageBoxOpen = 0;
}

bool PCMenuManager::IsStackEmpty() const
{
    const MNU_CPageStack* stack = Stack();
    return !stack || stack->GetCount() == 0;
}

void PCMenuManager::ShowMessageBox(int32_t type, const char* textName, int32_t value)
{
    // Indexed by box type, whose order differs from that of the pages: type 2 (Yes/No/Cancel) is
    // page 9, type 3 (timed) is page 6.
    static constexpr int32_t kBoxPages[] = {PC_PAGE_BOX_OK, PC_PAGE_BOX_YN, PC_PAGE_BOX_YNC, PC_PAGE_BOX_YN_TIMED,
                                            PC_PAGE_BOX_INFO};
    // The box state is written before ShowPage, so handlers that run during the push find the new
    // text name and value, and no answer left from an earlier box.
    m_iMessageBoxValue = value;
    m_bMessageBoxOpen = 1;
    m_iMessageBoxAnswer = PC_ANSWER_NONE;
    m_MessageBoxTextName = textName ? textName : "";
    if (type >= 0 && type < int32_t(std::size(kBoxPages))) ShowPage(kBoxPages[type], 0, 1);
}

// The open flag and the answer are set before CloseTop, because the OnShow of the page below takes
// the answer there and may open the next box. Clearing the flag afterwards would mark that new box
// as closed.
void PCMenuManager::CloseMessageBox(int32_t answer)
{
    m_bMessageBoxOpen = 0;
    m_iMessageBoxAnswer = answer;
    // Logged before the page below hears of it: its OnShow may open the
    // next box, whose name would replace this one's.
    ERR_LogPrintf("Menu box %s answered %d\n", m_MessageBoxTextName.c_str(), answer);
    CloseTop(0);
}

// Clearing on reading lets an answer count once; a later OnShow without a new box gets
// PC_ANSWER_NONE.
int32_t PCMenuManager::TakeMessageBoxAnswer()
{
    const int32_t answer = m_iMessageBoxAnswer;
    m_iMessageBoxAnswer = PC_ANSWER_NONE;
    return answer;
}

void PCMenuManager::SetMessageArg(uint32_t index, const char* text)
{
    if (index < 3) m_MessageArgs[index] = text ? text : "";
}

void PCMenuManager::FormatMessageText(const char* source, char* destination, size_t capacity) const
{
    if (capacity == 0) return;
    size_t out = 0;
    const auto put = [&](char c) {
        // One byte is kept back for the terminator, so a capacity of 1 gives an empty string.
        if (out + 1 < capacity) destination[out++] = c;
    };
    const size_t length = strlen(source);
    for (size_t i = 0; i < length; ++i)
    {
        // With arguments "a", "3" and "8", "Slot {1} of {2}" becomes "Slot 3 of 8". "{x}"
        // vanishes, while "{10}" is copied as it stands because its third character is no closing
        // brace. Braces inside an argument are not expanded again.
        if (source[i] == '{' && length - i >= 3 && source[i + 2] == '}')
        {
            const char c = source[i + 1];
            if (c >= '0' && c <= '2')
                for (char a : m_MessageArgs[c - '0']) put(a);
            // Together with the loop's own step this skips all three characters.
            i += 2;
            continue;
        }
        put(source[i]);
    }
    destination[out] = '\0';
}

void PCMenuManager::Update()
{
    // Unloading waits for this step because the pages' own handlers ask for it, and UnloadPackage
    // frees those handler objects.
    if (m_bUnloadMainMenu)
    {
        UnloadPackage(PC_MENU_PACKAGE_MAIN);
        m_bUnloadMainMenu = 0;
    }
    if (m_bUnloadInGameMenu)
    {
        UnloadPackage(PC_MENU_PACKAGE_INGAME);
        m_bUnloadInGameMenu = 0;
    }
}

int32_t PCMenuManager::GetPageKind(int32_t pageIndex) const
{
    const auto found = m_PageKinds.find(pageIndex);
    return found == m_PageKinds.end() ? 4 : found->second;
}

void PCMenuManager::UnloadPackage(int32_t index)
{
    // A reference to the slot, so that the null stored below makes GetPackage load the package
    // again on the next request.
    MNU_CPackage*& package = m_apPackages[index];
    if (!package) return;
    // This must come while the package's areas still exist, since their addresses are the keys. An
    // entry left behind could be taken up by a new page built at the same address.
    for (const auto& area : package->GetAreas())
        if (area->GetKind() == MNU_E_PAGE) m_Handlers.erase(static_cast<const MNU_CPage*>(area.get()));
    if (MNU_gpst_Manager) MNU_gpst_Manager->UnloadPackage(package);
    package = nullptr;
    ERR_LogPrintf("Menu package %s unloaded\n", kPackageFiles[index]);
}

void PCMenuManager::Clear()
{
    m_Registry.clear();
    // The stack is emptied before the packages go, so that it does not refer to pages being
    // unloaded. Slots that were never loaded are skipped by UnloadPackage.
    TearDownPages();
    for (int32_t i = 0; i < PC_MENU_PACKAGE_COUNT; ++i) UnloadPackage(i);
    m_Handlers.clear();
}
