// The message box pages: texts from the local settings section named after
// the box, a layout that fits the box around its text and buttons, the
// default button from the box value, and the timed and info boxes that
// answer by themselves when their time runs out.

#include "engine/ENGine/ENGmain.h"
#include "menu/MNU_State.h"
#include "menu/MNU_Util.h"
#include "menu/MNU_Widget.h"
#include "pc/frontend/PCMenuBridge.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/frontend/PCMenuPages.h"
#include "pc/menu/MNU_ImageQuil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace pcfrontend
{
namespace
{
// Fills, lays out and answers the message boxes. The shared OnShow takes the box's section name,
// sets labels and text, measures the page, places its items and picks the default button. The
// timed and info handlers build on it and count down in OnUpdate; a button press or an expired
// time ends in CloseMessageBox. The order of kButtons matters, since MessageBoxButtonHandler adds
// a button's index to PC_ANSWER_YES.
constexpr const char* kButtons[] = {"Yes", "No", "OK", "Cancel"};
/// The default button of each box value (1 OK, 2 Yes, 3 No, 4 Cancel).
constexpr const char* kDefaults[] = {nullptr, "OK", "Yes", "No", "Cancel"};
// Includes the terminator, so a text holds at most 511 characters.
constexpr size_t kTextBytes = 512;

bool Is(const MNU_CElement* element, const char* name)
{
    return strcasecmp(element->GetName(), name) == 0;
}

/// Moves every keyframe of the element to y, keeping x (x too when given).
void MoveKeyframes(MNU_CElement* element, int32_t y, const int32_t* x = nullptr)
{
    // All keyframes get the same y, so an animation between them cannot carry the element back to
    // its old height.
    for (const auto& keyframe : element->GetKeyframes())
    {
        MNU_CState* state = keyframe->GetState();
        const MNU_tdst_Point at = state->GetPosition();
        state->SetPosition(int16_t(x ? *x : at.x), int16_t(y));
    }
}

void SetLabels(const std::string& section)
{
    // PC_SetItemLabel works on the top page and skips names it does not find, so a box with fewer
    // buttons needs no special case.
    for (const char* button : kButtons) PC_SetItemLabel(button, LocalTextW(section.c_str(), button).c_str());
}

void SetText(MNU_CPage* page, const std::string& section)
{
    if (!MNU_CUtil::FindInstance(page, "Text")) return;
    std::string source = LocalText(section.c_str(), "Text").substr(0, kTextBytes - 1);
    char formatted[kTextBytes];
    Menus().FormatMessageText(source.c_str(), formatted, sizeof formatted);
    std::u16string text;
    // A '|' becomes a line break. The other bytes are widened as Latin-1; going through uint8_t
    // keeps 0xE9 as U+00E9 where a signed char would give 0xFFE9.
    for (const char* c = formatted; *c && text.size() < kTextBytes - 1; ++c)
        text.push_back(*c == '|' ? u'\n' : char16_t(uint8_t(*c)));
    PC_SetItemText("Text", text.c_str());
}

// What Measure finds on the page. minX starts at the right edge and maxX at the left, so the first
// Extent call replaces both; if nothing is measured the width is negative and LayOut falls back to
// its minimum.
struct Layout
{
    MNU_CImageQuil* background = nullptr;
    MNU_CElement* text = nullptr;
    MNU_CElement* line4 = nullptr;
    std::vector<MNU_CElement*> buttons;
    int32_t textHeight = 0, lineHeight = 0, buttonHeight = 0, buttonTop = 0;
    int32_t minX = 640, maxX = 0;

    void Extent(const MNU_tdst_Rect& box)
    {
        minX = std::min<int32_t>(minX, box.left);
        maxX = std::max<int32_t>(maxX, box.right);
    }
};

// Reads the boxes as they stand, so labels and text must be set before. With several buttons the
// height comes from the first and the top from the last.
Layout Measure(MNU_CPage* page)
{
    Layout l;
    for (const auto& owned : page->GetElements())
    {
        MNU_CElement* element = owned.get();
        MNU_tdst_Rect box{};
        element->GetWidget()->GetBox(&box);
        // The background is left out of the extent, so its old size does not influence the new
        // one.
        if (Is(element, "BlackRectangle")) l.background = dynamic_cast<MNU_CImageQuil*>(element->GetWidget());
        else if (Is(element, "Text"))
        {
            l.text = element;
            l.textHeight = box.bottom - box.top;
            l.Extent(box);
        }
        else if (Is(element, "Line4"))
        {
            if (!l.line4) l.lineHeight = box.bottom - box.top + 30;
            l.line4 = element;
            l.Extent(box);
        }
        else if (std::any_of(std::begin(kButtons), std::end(kButtons), [&](const char* b) { return Is(element, b); }))
        {
            // The added 30 is the gap above the button row. The height is counted once, since all
            // buttons are placed at one height.
            if (l.buttons.empty()) l.buttonHeight = box.bottom - box.top + 30;
            l.buttons.push_back(element);
            l.buttonTop = box.top;
            l.Extent(box);
        }
    }
    return l;
}

/// Fits the box around its text, count-down line and buttons (page units of a 640 x 480 page).
void LayOut(MNU_CPage* page)
{
    Layout l = Measure(page);
    if (l.buttonTop > 0 && l.text)
    {
        const int32_t x = 310;
        MNU_CState* first = l.text->GetKeyframes().empty() ? nullptr : l.text->GetKeyframes()[0]->GetState();
        // Puts the first keyframe at x 310; MoveKeyframes below keeps that x and sets the final y.
        if (first) first->SetPosition(int16_t(x), int16_t(l.buttonTop - l.lineHeight - 30 - l.textHeight));
    }
    float width = float(l.maxX - l.minX);
    float height = float(l.buttonHeight + l.lineHeight + l.textHeight);
    if (width < 200)
    {
        // 220 to 420 centres the minimum width on the 640-unit page.
        l.minX = 220;
        width = 200;
    }
    float textHeight = float(l.textHeight);
    if (height < 100)
    {
        // Half of the lacking height goes to the text area. Text of 40 with a button row of 50
        // makes 90, so the text area becomes 45 and the height 100.
        textHeight += (100 - height) / 2;
        height = 100;
    }
    // With buttons the box is centred on 240: a height of 100 puts the text at 190 and, with a
    // text area of 45 and no count-down line, the buttons at 265.
    const float top = l.buttons.empty() ? 240 - (textHeight - 29) / 2 : 240 - height / 2;
    if (l.text) MoveKeyframes(l.text, int32_t(top));
    if (l.line4) MoveKeyframes(l.line4, int32_t(top + textHeight + 30));
    for (MNU_CElement* button : l.buttons) MoveKeyframes(button, int32_t(top + textHeight + float(l.lineHeight) + 30));
    // Adds 17% of the width on each side and 25% of the height above and below. A 200 x 100 box
    // starting at x 220 gets a background from 186 to 454 and from 165 to 315.
    if (l.background)
        l.background->SetRect(float(l.minX) - 0.17f * width, (240 - height / 2) - 0.25f * height, 1.34f * width,
                              1.5f * height);
}
}  // namespace

bool MessageBoxPageHandler::OnShow(MNU_CPage* page)
{
    m_pPage = page;
    const std::string section = Menus().GetMessageBoxTextName();
    SetLabels(section);
    SetText(page, section);
    // Has to follow the labels and the text, because it measures the boxes they produce.
    LayOut(page);
    const int32_t value = Menus().GetMessageBoxValue();
    // Values outside 1 to 4 leave the page's own default button in place; 3 selects "No".
    if (value >= 1 && value <= 4) PC_SetDefaultItem(kDefaults[value]);
    return false;
}

bool TimedMessageBoxPageHandler::OnShow(MNU_CPage* page)
{
    MessageBoxPageHandler::OnShow(page);
    m_fRemaining = 15.0f;
    // The displayed second is never 0, so the first update is sure to write the line.
    m_iLastSecond = 0;
    return false;
}

bool TimedMessageBoxPageHandler::OnUpdate(MNU_CPage*, float frameTime)
{
    m_fRemaining -= frameTime;
    if (m_fRemaining <= 0)
    {
        // The box is gone: the page below must not get its text.
        Menus().CloseMessageBox(PC_ANSWER_NO);
        return false;
    }
    // Rounding up shows 15 for 14.98 s left and holds 1 until the time runs out. The text is
    // rebuilt only when this number changes.
    const int32_t second = int32_t(std::ceil(m_fRemaining));
    if (second == m_iLastSecond) return false;
    m_iLastSecond = second;
    const std::string section = Menus().GetMessageBoxTextName();
    // "Line4S" is the wording for a single second.
    const std::string line = FormatLocalInteger(section.c_str(), second == 1 ? "Line4S" : "Line4", second);
    PC_SetItemText("Line4", Latin1(line).c_str());
    return false;
}

bool InfoMessageBoxPageHandler::OnShow(MNU_CPage* page)
{
    MessageBoxPageHandler::OnShow(page);
    // Whoever opens the box sets this time beforehand, as PC_GetSaveResult does with 1 second.
    m_fRemaining = Menus().m_fInfoBoxTime;
    return false;
}

bool InfoMessageBoxPageHandler::OnUpdate(MNU_CPage*, float frameTime)
{
    // The save notice does not count down while the engine is paused, so it is still there when
    // the player returns to the window.
    if (Menus().GetMessageBoxTextName() == "SaveSucceded" && ENG_gb_Pause) return false;
    m_fRemaining -= frameTime;
    if (m_fRemaining <= 0) Menus().CloseMessageBox(PC_ANSWER_OK);
    return false;
}

// Turns the pressed button's name into an answer code, which requires the codes from PC_ANSWER_YES
// on to follow the order of kButtons. An item with another name is left unhandled.
bool MessageBoxButtonHandler::OnActivate(MNU_CFocusable* item)
{
    for (int32_t i = 0; i < 4; ++i)
        if (IsNamed(item, kButtons[i]))
        {
            Menus().CloseMessageBox(PC_ANSWER_YES + i);
            return true;
        }
    return false;
}
}  // namespace pcfrontend
