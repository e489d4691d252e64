// The controls page: the game's input actions in a table of six rows that
// scrolls over eighteen actions, two key cells per row. Binding a cell
// captures the next control pressed through the input manager, which keeps
// the bindings and their backup; the axis directions belong to the settings
// manager. The page follows the option-page pattern of the sound page.

#include "menu/MNU_Util.h"
#include "pc/GameSettingsMgr.h"
#include "pc/InputManagerPC.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCmain.h"
#include "pc/frontend/PCMenuBridge.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/frontend/PCMenuPages.h"

#include <cstdio>
#include <string>

namespace pcfrontend
{
namespace
{
// Runs the controls page as a small state machine around g_Controls. Return or a double click on a
// cell starts a capture, OnUpdate polls it each frame, and Captured then clears the binding,
// applies the new one or asks about a control that another action holds. A question is never
// answered on the spot: the page sets iState, opens the box, and TakeAnswer reads the answer when
// OnShow runs again, so iState must be set before a box opens. Edits go straight to the input and
// settings managers, and the backups OnShow takes are what the Back question can return to.
enum : int32_t
{
    CONTROLS_NONE = 0,
    CONTROLS_DEFAULTS = 1,
    CONTROLS_CAPTURING = 2,
    CONTROLS_BACK = 3,
    CONTROLS_REPLACE = 4,
    CONTROLS_SAVE_FAILED = 5,
};
// The action ids in display order. They are not sorted, so a row finds its action by position,
// never by id.
constexpr uint32_t kActions[18] = {39, 37, 40, 38, 45, 0, 7, 2, 3, 1, 6, 5, 4, 10, 43, 44, 41, 42};
// The largest offset is the 18 actions less the 6 rows: at offset 12 row 6 reads index 6 - 1 + 12
// = 17, the last entry. If the table or the row count changes, kMaxOffset has to follow, or
// Refresh and StartCapture index past the end.
constexpr int32_t kRows = 6, kMaxOffset = 12;
constexpr float kFirstRepeat = 0.4f, kNextRepeat = 0.15f;

struct ControlsState
{
    int32_t iOffset = 0;
    uint8_t bKeyboardView = 1;
    int32_t iState = CONTROLS_NONE;
    // The target of the capture, fixed by StartCapture. It has to stay unchanged until a replace
    // question is answered, because ApplyBinding reads it then.
    uint32_t ulAction = 0, ulSlot = 0;
    std::string cell;
    // The captured control, parked here while the replace question is open.
    uint8_t ucPendingDevice = 0, ucPendingCode = 0;
    float fBlink = 0;
    uint8_t bScrolling = 0, bRepeating = 0, bUp = 0;
    float fScrollTimer = 0;
} g_Controls;

InputManagerPC& Input()
{
    return PC_gst_InputManager;
}

std::string CellName(int32_t row, int32_t column)
{
    char name[24];
    std::snprintf(name, sizeof name, "Key_%d_%d", row, column);
    return name;
}

std::u16string ActionText(uint32_t action)
{
    char key[24];
    std::snprintf(key, sizeof key, "Action_%u", action);
    return LocalTextW("Actions", key);
}

// The message box arguments are narrow text, so characters below 256 keep their value in one byte
// and the others become '?': U+00E9 stays byte E9, U+20AC turns into '?'.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out.push_back(c < 256 ? char(c) : '?');
    return out;
}

/// The key name bound to (action, slot), a blank when the slot is empty.
std::u16string BindingText(uint32_t action, uint32_t slot)
{
    uint8_t device = 0, code = 0;
    if (!Input().GetBinding(action, slot, &device, &code) || !PC_gpst_LocalSettings) return u" ";
    return PC_gpst_LocalSettings->GetKeyNameW(device, code, false);
}

// Rewrites the whole page from g_Controls and the two managers, so callers change the state first
// and call this last. It also puts back the label that PollCapture blinks over.
void Refresh()
{
    const ControlsState& c = g_Controls;
    for (int32_t r = 1; r <= kRows; ++r)
    {
        const uint32_t action = kActions[r - 1 + c.iOffset];
        PC_SetItemText(("Action_" + std::to_string(r)).c_str(), ActionText(action).c_str());
        // Slots 0 and 1 are the two keyboard view columns and slot 2 is the single gamepad one.
        // StartCapture uses the same mapping; the two must agree, or a capture would change a
        // binding other than the one shown.
        PC_SetItemLabel(CellName(r, 1).c_str(), BindingText(action, c.bKeyboardView ? 0 : 2).c_str());
        if (c.bKeyboardView) PC_SetItemLabel(CellName(r, 2).c_str(), BindingText(action, 1).c_str());
        PC_SetItemVisible(CellName(r, 2).c_str(), c.bKeyboardView);
    }
    PC_SetItemEnabled("ActionUp", c.iOffset > 0);
    PC_SetItemEnabled("ActionDown", c.iOffset < kMaxOffset);
    PC_SetItemText("Title", LocalTextW("P_ControlsMenu", c.bKeyboardView ? "TitleKeyboard" : "TitleGamepad").c_str());
    // The button of the current view is disabled, so just the other view can be chosen.
    PC_SetItemEnabled("Keyboard", !c.bKeyboardView);
    PC_SetItemEnabled("Gamepad", c.bKeyboardView);
    PC_SetItemVisible("BlackRectangle3", c.bKeyboardView);
    const int32_t v = int32_t(Input().GetSensitivity() * 100.0f);
    PC_SetSliderValue("MouseSlider", v);
    PC_SetItemText("MouseVal", Percent(v).c_str());
    const GameSettingsMgr& s = *PC_gpst_GameSettingsMgr;
    PC_SetItemChecked("FLNormal", s.IsAxisNormal(0));
    PC_SetItemChecked("FLInverted", !s.IsAxisNormal(0));
    PC_SetItemChecked("NavNormal", s.IsAxisNormal(1));
    PC_SetItemChecked("NavInverted", !s.IsAxisNormal(1));
}

void Scroll(bool up)
{
    // At either end nothing happens, not even the sound, so holding a scroll button there stays
    // silent.
    if (up ? g_Controls.iOffset <= 0 : g_Controls.iOffset >= kMaxOffset) return;
    PC_PlayMenuSound(PC_SOUND_OVER);
    g_Controls.iOffset += up ? -1 : 1;
    Refresh();
}

/// The key cell's row and column, or false for other items.
bool IsCell(const MNU_CFocusable* item, int32_t* row, int32_t* column)
{
    int32_t r = 0, c = 0, end = 0;
    const char* name = item->GetName();
    // %n stores how many characters were read and is not counted in the result, hence the 2. It
    // rejects trailing text: "Key_1_2" ends at 7, on the terminator, while "Key_1_2x" does not.
    // "Key_1_20" gets past this test and fails the range check below.
    if (std::sscanf(name, "Key_%d_%d%n", &r, &c, &end) != 2 || name[end] != '\0') return false;
    if (r < 1 || r > kRows || c < 1 || c > 2) return false;
    *row = r, *column = c;
    return true;
}

void MarkCell(const std::string& cell)
{
    // The marked cell stays put while its capture runs.
    if (g_Controls.iState == CONTROLS_CAPTURING) return;
    for (int32_t r = 1; r <= kRows; ++r)
        for (int32_t c = 1; c <= 2; ++c) PC_SetItemChecked(CellName(r, c).c_str(), CellName(r, c) == cell);
}

void StartCapture(int32_t row, int32_t column)
{
    ControlsState& c = g_Controls;
    PC_PlayMenuSound(PC_SOUND_ACTIVATE);
    c.ulAction = kActions[row - 1 + c.iOffset];
    c.ulSlot = c.bKeyboardView ? uint32_t(column - 1) : 2;
    c.iState = CONTROLS_CAPTURING;
    c.fBlink = 0;
    c.cell = CellName(row, column);
    Input().StartCapture();
    Menus().TakeCursor();
}

void ApplyBinding(uint8_t device, uint8_t code)
{
    const ControlsState& c = g_Controls;
    // The walk action takes keyboard controls only; another device leaves its binding as it was.
    if (c.ulAction == PC_INPUT_WALK_ACTION && device != PC_INPUT_KEYBOARD) return;
    if (!Input().SetBinding(c.ulSlot, c.ulAction, device, code)) return;
    uint32_t partner = 0;
    uint8_t opposite = 0;
    // Some actions come in pairs. When the action has a partner and the control has an opposite,
    // the partner gets that opposite in the same slot, so binding one direction sets both.
    if (InputManagerPC::GetOppositeAction(c.ulAction, &partner) && Input().GetOppositeControl(device, code, &opposite))
        Input().SetBinding(c.ulSlot, partner, device, opposite);
}

void Captured(uint32_t result, uint8_t device, uint8_t code)
{
    ControlsState& c = g_Controls;
    // The state is reset before the result is looked at, so a result that is neither cleared nor
    // done ends the capture with the bindings untouched.
    c.iState = CONTROLS_NONE;
    Menus().SetCursor(0);
    uint32_t holder = 0, slot = 0;
    // A control already held by the same action raises no question and goes on to ApplyBinding.
    if (result == PC_CAPTURE_CLEARED) Input().ClearBinding(c.ulSlot, c.ulAction);
    else if (result == PC_CAPTURE_DONE && Input().FindBinding(device, code, &holder, &slot) && holder != c.ulAction)
    {
        c.ucPendingDevice = device, c.ucPendingCode = code;
        c.iState = CONTROLS_REPLACE;
        const std::u16string key = PC_gpst_LocalSettings ? PC_gpst_LocalSettings->GetKeyNameW(device, code, false) : u"";
        Menus().SetMessageArg(0, Narrow(key).c_str());
        Menus().SetMessageArg(1, Narrow(ActionText(holder)).c_str());
        Menus().SetMessageArg(2, Narrow(ActionText(c.ulAction)).c_str());
        Menus().ShowMessageBox(PC_BOX_YES_NO, "BindReplaceConfirm", PC_BOX_DEFAULT_NO);
    }
    else if (result == PC_CAPTURE_DONE) ApplyBinding(device, code);
    Refresh();
}

void PollCapture(float frameTime)
{
    ControlsState& c = g_Controls;
    uint8_t device = 0, code = 0;
    const uint32_t result = Input().GetCapture(&device, &code);
    if (result != PC_CAPTURE_WAITING) return Captured(result, device, code);
    // The cell shows an underscore for the first half of each second and a blank for the second
    // half. The wrap keeps the remainder: 0.98 plus a frame of 0.05 gives 1.03, which becomes
    // 0.03.
    PC_SetItemLabel(c.cell.c_str(), c.fBlink < 0.5f ? u"_" : u" ");
    c.fBlink += frameTime;
    while (c.fBlink >= 1.0f) c.fBlink -= 1.0f;
}

bool SettingsChanged()
{
    return PC_gpst_GameSettingsMgr->IsGameSettingsChanged() || Input().AreBindingsChanged();
}

/// Acts on a closed box; false when OnShow stops there.
bool TakeAnswer()
{
    GameSettingsMgr& s = *PC_gpst_GameSettingsMgr;
    ControlsState& c = g_Controls;
    // A copy, because the calls below can change iState while the tests still need the state the
    // box was opened in.
    const int32_t state = c.iState;
    // Every box this page opened is answered here, the failed save's too.
    const bool asked = state == CONTROLS_DEFAULTS || state == CONTROLS_BACK || state == CONTROLS_REPLACE ||
                       state == CONTROLS_SAVE_FAILED;
    const int32_t answer = asked ? Menus().TakeMessageBoxAnswer() : PC_ANSWER_NONE;
    if (state == CONTROLS_DEFAULTS && answer == PC_ANSWER_YES)
    {
        s.SetDefaultGameSettings();
        Input().SetDefaultBindings();
        s.RestoreGameSettings();
        Input().RestoreBindings();
        // On false OnShow stops before it resets iState, so a state set through the pointer lasts
        // until the next OnShow.
        return SaveCurrentProfile(&c.iState, CONTROLS_SAVE_FAILED);
    }
    if (state == CONTROLS_BACK && answer == PC_ANSWER_YES)
    {
        if (SaveCurrentProfile(&c.iState, CONTROLS_SAVE_FAILED)) c.iState = CONTROLS_NONE, Menus().CloseTop(0);
        return false;
    }
    if (state == CONTROLS_BACK && answer == PC_ANSWER_NO)
    {
        s.RestoreGameSettings();
        Input().RestoreBindings();
        // Cleared before closing, so the next opening counts as a fresh one and takes new backups.
        c.iState = CONTROLS_NONE;
        Menus().CloseTop(0);
        return false;
    }
    if (state == CONTROLS_REPLACE && answer == PC_ANSWER_YES) ApplyBinding(c.ucPendingDevice, c.ucPendingCode);
    // Cancel at the Back question ends here too: the edits stay, and so do the old backups they
    // are compared with.
    return true;
}
}  // namespace

void ResetControlsPageState()
{
    g_Controls = {};
}

bool ControlsItemHandler::OnActivate(MNU_CFocusable* item)
{
    int32_t row = 0, column = 0;
    if (IsCell(item, &row, &column)) return MarkCell(item->GetName()), false;
    if (IsNamed(item, "ActionUp") || IsNamed(item, "ActionDown")) return Scroll(IsNamed(item, "ActionUp")), true;
    if (IsNamed(item, "MouseSlider"))
    {
        Input().SetSensitivity(SliderLevel(PC_GetSliderValue("MouseSlider")));
        return Refresh(), true;
    }
    static constexpr struct
    {
        const char* name;
        uint32_t axis, normal;
    } kAxes[] = {{"FLNormal", 0, 1}, {"FLInverted", 0, 0}, {"NavNormal", 1, 1}, {"NavInverted", 1, 0}};
    const bool view = IsNamed(item, "Keyboard") || IsNamed(item, "Gamepad");
    bool axis = false;
    for (const auto& a : kAxes) axis = axis || IsNamed(item, a.name);
    if (!view && !axis && !IsNamed(item, "Back") && !IsNamed(item, "DefaultSettings")) return false;
    PC_PlayMenuSound(PC_SOUND_ACTIVATE);
    if (IsNamed(item, "Back"))
    {
        // Without changes the page closes at once; otherwise the box decides, and TakeAnswer does
        // the closing.
        if (!SettingsChanged()) return g_Controls.iState = CONTROLS_NONE, Menus().CloseTop(0), true;
        g_Controls.iState = CONTROLS_BACK;
        return Menus().ShowMessageBox(PC_BOX_YES_NO_CANCEL, "ControlsBackConfrim", PC_BOX_DEFAULT_CANCEL), true;
    }
    if (IsNamed(item, "DefaultSettings"))
    {
        g_Controls.iState = CONTROLS_DEFAULTS;
        return Menus().ShowMessageBox(PC_BOX_YES_NO, "GameSettingsDefaultConfirm", PC_BOX_DEFAULT_NO), true;
    }
    if (view) g_Controls.bKeyboardView = IsNamed(item, "Keyboard");
    for (const auto& a : kAxes)
        if (IsNamed(item, a.name)) PC_gpst_GameSettingsMgr->SetAxisNormal(a.axis, a.normal);
    Refresh();
    return true;
}

bool ControlsItemHandler::OnPointerDown(MNU_CFocusable* item, const MNU_tdst_PointerEvent&)
{
    int32_t row = 0, column = 0;
    if (IsCell(item, &row, &column)) MarkCell(item->GetName());
    else if (IsNamed(item, "ActionUp") || IsNamed(item, "ActionDown"))
    {
        ControlsState& c = g_Controls;
        // Starts the hold timer from zero. OnUpdate scrolls after 0.4 s and then every 0.15 s, so
        // a button held for 0.75 s scrolls about three times.
        c.bScrolling = 1, c.bUp = IsNamed(item, "ActionUp"), c.bRepeating = 0, c.fScrollTimer = 0;
        // The empty name matches no cell, so every mark is removed.
        MarkCell("");
    }
    return false;
}

bool ControlsItemHandler::OnPointerUp(MNU_CFocusable*, const MNU_tdst_PointerEvent& pointer)
{
    if (pointer.l_Button == 1) g_Controls.bScrolling = 0;
    return false;
}

bool ControlsItemHandler::OnPointerLeave(MNU_CFocusable*)
{
    g_Controls.bScrolling = 0;
    return false;
}

bool ControlsItemHandler::OnKeyUp(MNU_CFocusable* item, const MNU_tdst_KeyEvent& key)
{
    int32_t row = 0, column = 0;
    // Capturing starts on the release of Return, when the press that asked for it is already over.
    if (key.l_Key != MNU_KEY_RETURN || !IsCell(item, &row, &column)) return false;
    StartCapture(row, column);
    return true;
}

bool ControlsItemHandler::OnDoubleClick(MNU_CFocusable* item, const MNU_tdst_PointerEvent& pointer)
{
    int32_t row = 0, column = 0;
    if (pointer.l_Button != 1 || !IsCell(item, &row, &column)) return false;
    StartCapture(row, column);
    return true;
}

bool ControlsPageHandler::OnShow(MNU_CPage* page)
{
    ControlsState& c = g_Controls;
    c.bScrolling = 0;
    if (!TakeAnswer()) return false;
    // CONTROLS_NONE means the page was opened afresh, not uncovered by a closing box. Backups are
    // taken only then; taking them after a box would make the unsaved edits the new restore point,
    // and Back could no longer undo them.
    if (c.iState == CONTROLS_NONE)
    {
        PC_gpst_GameSettingsMgr->BackupGameSettings();
        Input().BackupBindings();
        MNU_CUtil::InitPageFocus(page);
        MarkCell("Key_1_1");
    }
    c.iState = CONTROLS_NONE;
    Refresh();
    return false;
}

bool ControlsPageHandler::OnUpdate(MNU_CPage*, float frameTime)
{
    ControlsState& c = g_Controls;
    if (c.bScrolling)
    {
        c.fScrollTimer += frameTime;
        if (c.fScrollTimer >= (c.bRepeating ? kNextRepeat : kFirstRepeat))
        {
            Scroll(c.bUp);
            c.bRepeating = 1;
            // The timer restarts from zero rather than keeping the excess, so repeats fall on
            // whole frames: with frames of 0.1 s they come every 0.2 s.
            c.fScrollTimer = 0;
        }
    }
    if (c.iState == CONTROLS_CAPTURING) PollCapture(frameTime);
    return false;
}
}  // namespace pcfrontend
