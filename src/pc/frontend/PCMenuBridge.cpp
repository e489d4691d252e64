// The bridge between the PC front end and the game's scripts (see
// PCMenuBridge.h).

#include "pc/frontend/PCMenuBridge.h"

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFmessage.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/ENGine/pending/ENGpendingGameFlow.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Text/TEXT.h"
#include "menu/MNU_Button.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_Page.h"
#include "menu/MNU_Slider.h"
#include "menu/MNU_Text.h"
#include "menu/MNU_Util.h"
#include "pc/PCProfile.h"
#include "pc/PCShellHooks.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/menu/MNU_Manager.h"

#include <algorithm>
#include <cstring>

namespace
{
// Carries requests and answers between the menu front end and the game's scripts. The PC_Send
// functions pack a code and an argument into an AI message, normally for the owner of the in-game
// menu engine's current page. The PC_OnScript functions recognise script pages and boxes by
// comparing their names with bank texts, and the scripts poll for results. The item functions look
// up a name on the top menu page and leave the page alone when it is not found. PC_ResetMenuBridge
// clears the state kept between calls.
constexpr uint32_t kNewGameKey = 0x0B0044C9;
constexpr uint32_t kQuitToMenuKey = 0x0E00016C;
constexpr uint32_t kInGameBank = 0x0B00411F;
constexpr uint32_t kMainMenuBank = 0x0B0041D2;

/// The owner of the in-game menu engine's current page, kept across pages
/// as a handle: it reads null once that object is gone.
uint32_t g_ulOwner = 0;
// Index of the script page opened last, -1 before the first one.
int32_t g_iLastOpenedPage = -1;
// Instance of the last category 1 menu sound, -1 for none.
int32_t g_iTrackedSound = -1;
// Counts the polls of a kind 3 box in PC_GetScriptMessageBoxResult.
int32_t g_iPulse = 0;
/// The save or load result box the bridge opened and has not yet taken the
/// answer of: only that box's answer is a result.
bool g_bResultBoxOpened = false;

PCMenuManager* Menus()
{
    return PC_gpst_MenuManager;
}

// The handle is renewed only while the engine has a current page with an owner. Otherwise the last
// known owner answers, so a message can still reach it after its page has closed. The result may
// be null.
OBJ_tdst_GameObject* RefreshOwner()
{
    const ScriptMenuMgr* engine = ScriptMenu_gpst_Manager;
    if (engine && engine->GetCurrentPage() != 0)
        if (OBJ_tdst_GameObject* owner = engine->GetPageOwner(engine->GetCurrentPage()))
            g_ulOwner = AI_ObjectToValue(owner);
    return AI_ValueToObject(g_ulOwner);
}

AI_tdst_Message Message(int32_t code, int32_t argument)
{
    AI_tdst_Message m{};
    m.l_Int1 = code;
    m.l_Int2 = argument;
    // Marks the message as coming from the front end; the code and argument travel in the two
    // integers.
    m.l_Id = PC_FRONTEND_MESSAGE;
    return m;
}

void Send(int32_t code, int32_t argument)
{
    OBJ_tdst_GameObject* owner = RefreshOwner();
    AI_tdst_Message m = Message(code, argument);
    m.ul_Object2 = AI_ObjectToValue(owner);
    // Without an owner the message is dropped and the sender is not told.
    if (owner) AI_EvalFunc_MSGSend_C(owner, &m);
}

/// Text index of a bank, or null when the bank is not loaded.
const char* BankText(uint32_t bank, uint32_t index)
{
    TEXT_tdst_Ref ref;
    TEXT_MakeRef(bank, index, &ref);
    return ref.ul_Key == 0xFFFFFFFFu ? nullptr : TEXT_GetString(&ref);
}

// A null name or a bank that is not loaded counts as no match, so names can be recognised only
// while their bank is loaded.
bool IsBankText(const char* name, uint32_t bank, uint32_t index)
{
    const char* text = BankText(bank, index);
    return name && text && std::strcmp(name, text) == 0;
}

bool SoundOn()
{
    // An empty slot counts as sound off.
    return PC_gst_ShellHooks.pfn_IsSoundOn && PC_gst_ShellHooks.pfn_IsSoundOn();
}

/// The front-end page of a script page kind that the stack is empty for.
int32_t FrontEndPageOf(int32_t kind)
{
    PCMenuManager* menus = Menus();
    switch (kind)
    {
    case PC_SCRIPT_PAGE_MAIN:
        // The main and pre-game pages start from an empty stack; the game-over and save pages
        // leave it alone.
        menus->CloseAll();
        if (menus->m_bProfileChosen) return PC_PAGE_MAIN_MENU;
        // Until a profile is chosen the profile list comes before the main menu, or the creation
        // page when there is no profile to list.
        return PCHD_GetProfileCount() > 0 ? PC_PAGE_PROFILE_MENU : PC_PAGE_CREATE_PROFILE;
    case PC_SCRIPT_PAGE_PREINGAME: menus->CloseAll(); return PC_PAGE_PREINGAME_MENU;
    case PC_SCRIPT_PAGE_GAME_OVER: return PC_PAGE_GAME_OVER;
    case PC_SCRIPT_PAGE_SAVE: return PC_PAGE_SAVE_GAME;
    default: return -1;
    }
}

MNU_CElement* TopInstance(const char* name)
{
    // A null manager, page or name gives null, which lets the item functions be called with no
    // menu open.
    MNU_CPage* top = MNU_gpst_Manager ? MNU_gpst_Manager->m_PageStack.GetTopPage(0) : nullptr;
    return top && name ? MNU_CUtil::FindInstance(top, name) : nullptr;
}

MNU_CFocusable* TopFocusable(const char* name)
{
    MNU_CElement* element = TopInstance(name);
    // The type check has to come first, since static_cast does not verify that the element is
    // focusable.
    return element && MNU_CUtil::IsFocusableType(element) ? static_cast<MNU_CFocusable*>(element) : nullptr;
}

MNU_CSlider* TopSlider(const char* name)
{
    MNU_CElement* element = TopInstance(name);
    return element ? dynamic_cast<MNU_CSlider*>(element->GetWidget()) : nullptr;
}
}  // namespace

// ---------------------------------------------------------------- senders

void PC_SendCode(int32_t code, int32_t argument)
{
    Send(code, argument);
}

void PC_SendNewGame() { Send(PC_CODE_NEW_GAME, int32_t(kNewGameKey)); }
void PC_SendLoadLevel(int32_t level) { Send(PC_CODE_LOAD_LEVEL, level); }
void PC_SendCredits() { Send(PC_CODE_CREDITS, 0); }
void PC_SendRetry() { Send(PC_CODE_RETRY, 0); }
void PC_SendFreeLookInverted(uint8_t inverted) { Send(PC_CODE_FREELOOK_INVERTED, inverted ? 1 : 0); }
void PC_SendNavigationInverted(uint8_t inverted) { Send(PC_CODE_NAVIGATION_INVERTED, inverted ? 1 : 0); }
void PC_SendTutorialFrequency(int32_t frequency) { Send(PC_CODE_TUTORIAL_FREQUENCY, frequency); }
void PC_SendTutorials(uint8_t on) { Send(PC_CODE_TUTORIALS, on ? 1 : 0); }
void PC_SendLoadGame(int32_t index) { Send(PC_CODE_LOAD_GAME, index); }
void PC_SendSaveGame(int32_t index) { Send(PC_CODE_SAVE_GAME, index); }
// Names the script page to close by its index, -1 if none was opened.
void PC_SendCloseSave() { Send(PC_CODE_CLOSE_SAVE, g_iLastOpenedPage); }

void PC_SendQuitToMenu(uint8_t broadcast)
{
    // Without broadcast the message goes to the page owner only and is lost when there is none.
    // The broadcast below needs no owner.
    if (!broadcast) return Send(PC_CODE_QUIT_TO_MENU, int32_t(kQuitToMenuKey));
    AI_tdst_Message m = Message(PC_CODE_QUIT_TO_MENU, int32_t(kQuitToMenuKey));
    AI_EvalFunc_MSGSendAll_C(&m);
}

// ---------------------------------------------------- scripts to front end

void PC_OnScriptPageCreated(const char* pageName, int32_t pageIndex)
{
    if (!Menus()) return;
    // A name that matches none of the texts stays PC_SCRIPT_PAGE_OTHER, for which FrontEndPageOf
    // answers -1 and no page opens.
    int32_t kind = PC_SCRIPT_PAGE_OTHER;
    if (IsBankText(pageName, kInGameBank, 10)) kind = PC_SCRIPT_PAGE_SAVE;
    else if (IsBankText(pageName, kInGameBank, 4)) kind = PC_SCRIPT_PAGE_GAME_OVER;
    else if (IsBankText(pageName, kMainMenuBank, 0)) kind = PC_SCRIPT_PAGE_MAIN;
    else if (IsBankText(pageName, kInGameBank, 0)) kind = PC_SCRIPT_PAGE_PREINGAME;
    // PC_OnScriptPageOpened reads this kind by the same index, so the page has to be reported as
    // created before it is opened.
    Menus()->SetPageKind(pageIndex, kind);
}

void PC_OnScriptPageOpened(int32_t pageIndex)
{
    // Recorded even when no front-end page follows, because PC_SendCloseSave needs the index.
    g_iLastOpenedPage = pageIndex;
    PCMenuManager* menus = Menus();
    // Pages already on the stack are not covered or replaced by a script page.
    if (!menus || !menus->IsStackEmpty()) return;
    const int32_t page = FrontEndPageOf(menus->GetPageKind(pageIndex));
    if (page >= 0) menus->ShowPage(page, 1, 1);
}

void PC_ResetMenuBridge()
{
    // Drops the old handle, so messages find no owner until a page with one is current again.
    g_ulOwner = 0;
    g_iLastOpenedPage = -1;
    g_iTrackedSound = -1;
    g_iPulse = 0;
    g_bResultBoxOpened = false;
}

int32_t PC_GetLastOpenedScriptPage()
{
    return g_iLastOpenedPage;
}

void PC_OnScriptMessageBox(const char* title, int32_t mode)
{
    PCMenuManager* menus = Menus();
    if (!menus) return;
    // Clears the previous box's answer first, so a poll cannot take it for this box's.
    menus->SetBoxHookAnswer(0);
    if (IsBankText(title, kInGameBank, 8))
    {
        menus->SetBoxHookKind(1);
        // Mode 3 asks for the confirmation with a time limit.
        menus->m_bTimedSaveConfirm = mode == 3;
        menus->ShowPage(PC_PAGE_SAVE_CONFIRMATION, 1, 1);
    }
    else if (IsBankText(title, kInGameBank, 19))
    {
        menus->SetBoxHookKind(2);
        // This box shows no front-end page; its answer is ready at once, so the next poll gets 1.
        menus->SetBoxHookAnswer(1);
    }
    else menus->SetBoxHookKind(IsBankText(title, kInGameBank, 17) ? 3 : 0);
}

// Polled by the scripts. Kinds 1 and 2 give the stored answer, 0 while there is none; kind 3
// answers by itself; a box that was not recognised stays at 0.
int32_t PC_GetScriptMessageBoxResult()
{
    const PCMenuManager* menus = Menus();
    if (!menus) return 0;
    switch (menus->GetBoxHookKind())
    {
    case 1:
    case 2: return menus->GetBoxHookAnswer();
    case 3:
        // Every second poll succeeds: the answers run 0, 1, 0, 1.
        if (++g_iPulse <= 1) return 0;
        g_iPulse = 0;
        return 1;
    default: return 0;
    }
}

void PC_SetScriptMessageBoxAnswer(int32_t answer)
{
    // The answer is stored for the polling scripts and also given to the engine's own box when a
    // script page is current.
    if (Menus()) Menus()->SetBoxHookAnswer(answer);
    ScriptMenuMgr* engine = ScriptMenu_gpst_Manager;
    if (engine && engine->GetCurrentPage() != 0) engine->SetMessageBoxAnswer(answer);
}

void PC_SetTrackedSound(int32_t instance)
{
    g_iTrackedSound = instance;
}

int32_t PC_GetTrackedSound()
{
    return g_iTrackedSound;
}

namespace
{
/// The answer to the result box the bridge opened: none while it shows or
/// before it was opened (an answer to a box some page opened and left is
/// dropped, not taken for the result).
int32_t TakeResultAnswer(PCMenuManager* menus)
{
    // Taken before the flag is tested, so that an old answer is removed even when it is not used.
    const int32_t answer = menus->TakeMessageBoxAnswer();
    if (!g_bResultBoxOpened || answer == PC_ANSWER_NONE) return PC_ANSWER_NONE;
    // Cleared with the answer, so one box yields one result.
    g_bResultBoxOpened = false;
    return answer;
}

void ShowResultBox(PCMenuManager* menus, int32_t type, const char* textName)
{
    menus->ShowMessageBox(type, textName, PC_BOX_DEFAULT_OK);
    g_bResultBoxOpened = true;
}
}  // namespace

// Meant to be polled: the first call opens the result box, later calls answer 0 while it shows,
// and the call after it was answered gives 1 once. That 1 means the player has seen the outcome,
// after a failed save as well.
int32_t PC_GetSaveResult(uint8_t success)
{
    PCMenuManager* menus = Menus();
    if (!menus) return 0;
    const int32_t answer = TakeResultAnswer(menus);
    if (answer != PC_ANSWER_NONE)
    {
        // The pause and the menus' hold on it end together, whether or not the save succeeded.
        ENG_gb_Pause = 0;
        menus->m_bHoldPause = 0;
        if (success) menus->m_bUnloadInGameMenu = 1;
        return 1;
    }
    // Waits while any box is open, including one from another page; the result box opens on a
    // later poll.
    if (menus->m_bMessageBoxOpen) return 0;
    if (!success)
        ShowResultBox(menus, PC_BOX_OK, PCHD_GetLastError() == 2 ? "SaveFailed_ReadOnly" : "SaveFailed_WriteFailed");
    else
    {
        PC_PlayMenuSound(PC_SOUND_SAVED);
        // Set before the box opens, because InfoMessageBoxPageHandler::OnShow copies it.
        menus->m_fInfoBoxTime = 1.0f;
        ShowResultBox(menus, PC_BOX_INFO, "SaveSucceded");
    }
    return 0;
}

int32_t PC_GetLoadResult()
{
    PCMenuManager* menus = Menus();
    if (!menus) return 0;
    // Works like PC_GetSaveResult, but each box it opens reports a failure, so it is for loads
    // that did not succeed.
    if (TakeResultAnswer(menus) == PC_ANSWER_NONE)
    {
        if (!menus->m_bMessageBoxOpen)
            ShowResultBox(menus, PC_BOX_OK, PCHD_GetLastError() == 4 ? "LoadFailed_InvalidData" : "LoadFailed_ReadFailed");
        return 0;
    }
    // After the error is confirmed the main menu is shown first and the load page second, so the
    // load page is the one in front.
    menus->ShowPage(PC_PAGE_MAIN_MENU, 0, 1);
    menus->ShowPage(PC_PAGE_LOAD_GAME, 0, 1);
    return 1;
}

// ------------------------------------------------------------------ sounds

int32_t PC_PlayMenuSound(int32_t type)
{
    // Indexed by the sound type, so the rows must stay in the order of the type values. Category 1
    // sounds are tracked and do not overlap.
    static constexpr struct
    {
        uint32_t key;
        int32_t category;
    } kSounds[] = {{0xF00E0006, 2}, {0xF00E0005, 2}, {0xF00A0004, 1}, {0xF00A0003, 1}, {0xF00A0008, 1}, {0xF00A0006, 1}};
    if (!SoundOn()) return 0;
    const bool known = type >= 0 && type < int32_t(std::size(kSounds));
    // A type outside the table is not refused: it goes on with key 0 and category 2.
    const uint32_t event = AI_ResolveKey('/', known ? kSounds[type].key : 0);
    const int32_t category = known ? kSounds[type].category : 2;
    // A tracked sound that is still playing keeps a new category 1 sound from starting; category 2
    // sounds skip this test.
    if (category == 1 && g_iTrackedSound != -1 && SND_IsPlaying(g_iTrackedSound)) return 0;
    const int32_t instance = SND_PlayEventByEditorId(RefreshOwner(), category, event, 0);
    if (category == 1) g_iTrackedSound = instance;
    return instance;
}

// ---------------------------------------------------------- item operations

void PC_SetItemChecked(const char* name, uint8_t checked)
{
    // Here the element itself is the checkable, while sliders, texts and buttons are reached
    // through the element's widget.
    if (auto* checkable = dynamic_cast<MNU_CCheckable*>(TopInstance(name))) checkable->SetChecked(checked);
}

void PC_SetItemEnabled(const char* name, uint8_t enabled)
{
    if (MNU_CFocusable* focusable = TopFocusable(name)) focusable->SetEnabled(enabled);
}

void PC_SetItemVisible(const char* name, uint8_t visible)
{
    if (MNU_CElement* element = TopInstance(name)) element->m_bVisible = visible;
}

int32_t PC_GetSliderValue(const char* name)
{
    const MNU_CSlider* slider = TopSlider(name);
    return slider ? slider->GetWholeValue() : 0;
}

void PC_SetSliderValue(const char* name, int32_t value)
{
    MNU_CSlider* slider = TopSlider(name);
    // An equal whole value returns early, so the slider keeps any fraction and its layout is not
    // computed again.
    if (!slider || slider->GetWholeValue() == value) return;
    slider->m_fValue = float(value);
    slider->ComputeLayout();
}

void PC_SetSliderRange(const char* name, int32_t min, int32_t max)
{
    MNU_CSlider* slider = TopSlider(name);
    // An empty or reversed range is ignored; std::clamp below needs min not above max.
    if (!slider || min >= max) return;
    slider->SetRange(min, max);
    // Pulls the value into the new range: 80 becomes 50 when the range is set to 0 to 50.
    slider->m_fValue = std::clamp(slider->m_fValue, float(min), float(max));
    slider->ComputeLayout();
}

void PC_SetItemText(const char* name, const char16_t* text)
{
    MNU_CElement* element = TopInstance(name);
    // The cast gives null for an element whose widget is not a text, which is then left unchanged.
    if (auto* widget = element ? dynamic_cast<MNU_CText*>(element->GetWidget()) : nullptr) widget->m_Text = text;
}

void PC_SetItemLabel(const char* name, const char16_t* text)
{
    MNU_CElement* element = TopInstance(name);
    if (auto* button = element ? dynamic_cast<MNU_CButtonInstance*>(element->GetWidget()) : nullptr)
        button->m_Label = text;
}

void PC_SetDefaultItem(const char* name)
{
    MNU_CFocusable* chosen = TopFocusable(name);
    // An unknown name leaves the current default in place.
    if (!chosen) return;
    // The manager and top page need no test here, since chosen was found through them.
    for (const auto& element : MNU_gpst_Manager->m_PageStack.GetTopPage(0)->GetElements())
        if (MNU_CUtil::IsFocusableType(element.get()))
        {
            auto* focusable = static_cast<MNU_CFocusable*>(element.get());
            // Every focusable element is set, not just the chosen one, so the old default is
            // cleared and a single one remains.
            focusable->SetDefault(focusable == chosen);
        }
}
