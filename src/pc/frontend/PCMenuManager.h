#pragma once

// The PC front end's controller over the menu framework. It owns the three
// menu packages of the front end (loaded through the framework root, which
// keeps them), knows the front end's pages by a fixed index, keeps the
// registry of handler factories that the package builder attaches to every
// page it builds, shows pages on the root's page stack, runs the message
// boxes (one at a time, no queue) and keeps the flags through which the front
// end talks to the frame (pause, package unloading, pending load or save).
//
// Pages a box covers wait for it: the box's buttons call CloseMessageBox, the
// box page is removed, the page below is shown again and its OnShow takes
// the answer with TakeMessageBoxAnswer. Main thread only.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MNU_CPackage;
class MNU_CPage;

/// Package indexes.
enum : int32_t
{
    PC_MENU_PACKAGE_COMMON = 0,
    PC_MENU_PACKAGE_MAIN = 1,
    PC_MENU_PACKAGE_INGAME = 2,
    PC_MENU_PACKAGE_COUNT = 3,
};

/// Page indexes (11 is unused).
enum : int32_t
{
    PC_PAGE_SOUNDS = 0,
    PC_PAGE_VIDEO = 1,
    PC_PAGE_CONTROLS = 2,
    PC_PAGE_OPTIONS = 3,
    PC_PAGE_BOX_OK = 4,
    PC_PAGE_BOX_YN = 5,
    PC_PAGE_BOX_YN_TIMED = 6,
    PC_PAGE_VIDEO_ADVANCED = 7,
    PC_PAGE_GAME_OPTIONS = 8,
    PC_PAGE_BOX_YNC = 9,
    PC_PAGE_BOX_INFO = 10,
    PC_PAGE_MAIN_MENU = 12,
    PC_PAGE_CREATE_PROFILE = 13,
    PC_PAGE_PROFILE_MENU = 14,
    PC_PAGE_SPECIAL_LOAD = 15,
    PC_PAGE_LOAD_GAME = 16,
    PC_PAGE_INGAME_MENU = 17,
    PC_PAGE_SAVE_GAME = 18,
    PC_PAGE_PREINGAME_MENU = 19,
    PC_PAGE_GAME_OVER = 20,
    PC_PAGE_SAVE_CONFIRMATION = 21,
    PC_PAGE_COUNT = 22,
};

/// Message box types of ShowMessageBox.
enum : int32_t
{
    PC_BOX_OK = 0,
    PC_BOX_YES_NO = 1,
    PC_BOX_YES_NO_CANCEL = 2,
    PC_BOX_TIMED = 3,
    PC_BOX_INFO = 4,
};

/// Box values: the default button of a box.
enum : int32_t
{
    PC_BOX_DEFAULT_OK = 1,
    PC_BOX_DEFAULT_YES = 2,
    PC_BOX_DEFAULT_NO = 3,
    PC_BOX_DEFAULT_CANCEL = 4,
};

/// Message box answers.
enum : int32_t
{
    PC_ANSWER_NONE = 0,
    PC_ANSWER_YES = 1,
    PC_ANSWER_NO = 2,
    PC_ANSWER_OK = 3,
    PC_ANSWER_CANCEL = 4,
};

/// The kinds of handler a page registers.
enum : int32_t
{
    PC_HANDLER_PAGE = 0,
    PC_HANDLER_FOCUSABLE = 1,
    PC_HANDLER_ELEMENT = 2,
};

/// A handler factory: a new handler object, pointing at its base of the kind
/// it is registered with (MNU_CPageHandler, MNU_CFocusableHandler or
/// MNU_CElementHandler); the pointer frees the whole object.
using PC_tdpfn_HandlerFactory = std::shared_ptr<void> (*)();

/// The factory of handler class T seen through its base class Base.
template <class T, class Base>
std::shared_ptr<void> PC_MakeHandler()
{
    std::shared_ptr<Base> handler = std::make_shared<T>();
    return handler;
}

/// The page name of an index, or null for an index outside the table.
const char* PC_GetPageName(int32_t index);
/// The index of a page name (case ignored), or -1.
int32_t PC_GetPageIndex(const char* name);

class PCMenuManager
{
public:
    PCMenuManager();
    ~PCMenuManager();
    PCMenuManager(const PCMenuManager&) = delete;
    PCMenuManager& operator=(const PCMenuManager&) = delete;

    /// Fills the registry, loads packages 0 and 1 and reads the profile list.
    void Init();
    /// Appends {factory, kind} to the registrations of the page.
    void RegisterHandler(PC_tdpfn_HandlerFactory factory, int32_t kind, int32_t pageIndex);
    /// Gives a page just built from a package new handler objects of every
    /// registration of its name, in order (the later ones are asked first).
    void AttachHandlers(MNU_CPage* page);

    /// The package of an index, loaded from "Menu" when not yet; null (error
    /// 302, logged) when it cannot be loaded.
    MNU_CPackage* GetPackage(int32_t index);
    /// The page of an index; null (error 302) when its package or the page
    /// is missing.
    MNU_CPage* GetPage(int32_t index);
    /// Pushes the page (after removing the top one when removeTop is set),
    /// sets up its focus and gives it the cursor.
    void ShowPage(int32_t index, uint8_t removeTop, uint8_t covering);
    void SetCursor(int32_t cursorIndex);
    /// Takes the cursor off the top page (the pointer is then not drawn).
    void TakeCursor();
    void CloseTop(uint8_t through);
    void CloseAll();
    /// Empties the page stack without showing any page again (a page under
    /// a box or another page would read the settings in its OnShow) and
    /// forgets the open box. The shutdown does it before the settings go;
    /// the destructor does it too.
    void TearDownPages();
    bool IsStackEmpty() const;

    /// Shows the box page of a type (0 OK, 1 Yes/No, 2 Yes/No/Cancel, 3
    /// timed, 4 info; other types show nothing) over the current page.
    void ShowMessageBox(int32_t type, const char* textName, int32_t value);
    void CloseMessageBox(int32_t answer);
    /// The answer, cleared in the same step.
    int32_t TakeMessageBoxAnswer();
    /// Argument 0..2 of box texts; larger indexes are ignored.
    void SetMessageArg(uint32_t index, const char* text);
    /// Copies source into destination (capacity bytes, terminator
    /// included), replacing "{0}", "{1}", "{2}" with the arguments and
    /// dropping other three-character brace placeholders. The copy stops at
    /// the capacity.
    void FormatMessageText(const char* source, char* destination, size_t capacity) const;

    /// The frame step: unloads the packages whose unload was asked.
    void Update();

    void SetPageKind(int32_t pageIndex, int32_t kind) { m_PageKinds[pageIndex] = kind; }
    /// The recorded kind of an in-game page, 4 when never recorded.
    int32_t GetPageKind(int32_t pageIndex) const;
    void SetBoxHookKind(int32_t kind) { m_iBoxHookKind = kind; }
    void SetBoxHookAnswer(int32_t answer) { m_iBoxHookAnswer = answer; }
    int32_t GetBoxHookKind() const { return m_iBoxHookKind; }
    int32_t GetBoxHookAnswer() const { return m_iBoxHookAnswer; }

    const std::string& GetMessageBoxTextName() const { return m_MessageBoxTextName; }
    int32_t GetMessageBoxValue() const { return m_iMessageBoxValue; }

    /// Set by pages that leave the main-menu context; Update unloads package 1.
    uint8_t m_bUnloadMainMenu = 0;
    /// The same for the in-game package 2.
    uint8_t m_bUnloadInGameMenu = 0;
    /// The front end keeps the game paused: the input poll clears game
    /// actions and window activation does not lift the pause (except under
    /// the "SaveSucceded" box).
    uint8_t m_bHoldPause = 0;
    /// Closing the pre-in-game page resumes the game.
    uint8_t m_bResumeGame = 0;
    /// A profile was selected or created in this run.
    uint8_t m_bProfileChosen = 0;
    /// The load (save) page started reading (writing) a saved game; the
    /// profile module clears it once it opened the file.
    uint8_t m_bLoadPending = 0;
    uint8_t m_bSavePending = 0;
    /// A message box of the manager is showing.
    uint8_t m_bMessageBoxOpen = 0;
    /// Seconds the info box stays.
    float m_fInfoBoxTime = 0;
    /// The save confirmation was opened in its timed mode.
    uint8_t m_bTimedSaveConfirm = 0;

private:
    struct Registration
    {
        PC_tdpfn_HandlerFactory pfnFactory;
        int32_t iKind;
    };
    void RegisterAllHandlers();
    void Clear();
    void UnloadPackage(int32_t index);

    std::map<std::string, std::list<Registration>> m_Registry;
    MNU_CPackage* m_apPackages[PC_MENU_PACKAGE_COUNT] = {};
    /// The handler objects made for each built page; the page refers to
    /// them, so they go when its package is unloaded.
    std::map<const MNU_CPage*, std::list<std::shared_ptr<void>>> m_Handlers;
    int32_t m_iMessageBoxAnswer = 0;
    int32_t m_iMessageBoxValue = 0;
    std::string m_MessageBoxTextName;
    std::string m_MessageArgs[3];
    std::map<int32_t, int32_t> m_PageKinds;
    int32_t m_iBoxHookKind = 0;
    int32_t m_iBoxHookAnswer = 0;
};

/// The menu manager, created by ENG_Init; null before and after.
extern PCMenuManager* PC_gpst_MenuManager;
