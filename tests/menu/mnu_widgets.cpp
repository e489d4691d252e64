/*
 * Checks how buttons, radio buttons, check boxes, texts and hosted areas turn their state into
 * what is shown. Tests build a package, link areas by tag where one shows another, set the time to
 * 0 and draw; the recording font then holds the lines in drawing order with text, colour and
 * position. Changes to a keyframe take effect only when the time is set after them. Text
 * rectangles count y downwards from the top, while recorded baselines count upwards from the
 * bottom of a page 480 high.
 */
#include "menu/MNU_DisplayStack.h"
#include "support/MenuTest.h"

namespace
{
using menutest::MenuTest;
using menutest::RecordingFont;

int32_t Solve(MNU_CPackage& package)
{
    MNU_CLinkSolverVisitor solver({});
    package.Accept(solver);
    return solver.GetUnresolvedCount();
}

class WidgetTest : public MenuTest
{
protected:
    /// A text element in area whose rectangle and height the caller sets.
    MNU_CText* AddText(MNU_CArea& area, const char16_t* text, int16_t left, int16_t top, int16_t right,
                       int16_t bottom, float height = 10, uint32_t color = 0xFFFFFFFF)
    {
        MNU_CElement* element = AddElement(area, MNU_E_TEXT, "T");
        auto* state = static_cast<MNU_CTextState*>(element->GetKeyframes()[0]->GetState());
        state->left = left;
        state->top = top;
        state->right = right;
        state->bottom = bottom;
        state->f_Height = height;
        state->ul_Color = color;
        auto* widget = static_cast<MNU_CText*>(element->GetWidget());
        widget->m_pFont = &font;
        widget->m_Text = text;
        // Applies the keyframe edited above; a caller that changes the keyframe later has to set
        // the time again.
        area.SetTime(0, false);
        return widget;
    }
    std::vector<std::u16string> DrawnTexts() const
    {
        std::vector<std::u16string> texts;
        for (const auto& line : font.drawn) texts.push_back(line.text);
        return texts;
    }

    // A character is 1 wide with this font, so the widths in these tests are counts of characters.
    RecordingFont font;
};

// Both instances show the same button area, so one drawing of the page has to move that area to
// the frame of each instance's state in turn. Whatever frame the area was left at by the state
// changes before must not show.
TEST_F(WidgetTest, ButtonAreaShowsTheFrameOfEachButtonsState)
{
    MNU_CPackage package("P");
    MNU_CButton* button = AddArea<MNU_CButton>(package, MNU_E_BUTTON, "Btn");
    MNU_CElement* look = AddElement(*button, MNU_E_TEXT, "Label");
    const uint32_t colors[5] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4};
    static_cast<MNU_CTextState*>(look->GetKeyframes()[0]->GetState())->ul_Color = colors[0];
    for (int i = 1; i < 5; ++i)
    {
        // State i gets frame 10 * i and its own colour, so the colour drawn tells which state was
        // used.
        std::unique_ptr<MNU_CKeyframe> k = Factory().CreateKeyframe(MNU_E_TEXT);
        k->SetFrameIdx(10 * i);
        static_cast<MNU_CTextState*>(k->GetState())->ul_Color = colors[i];
        look->AddKeyframe(std::move(k));
    }
    static_cast<MNU_CText*>(look->GetWidget())->m_pFont = &font;
    static_cast<MNU_CText*>(look->GetWidget())->m_Text = u"Own";

    MNU_CPage* page = AddArea<MNU_CPage>(package, MNU_E_PAGE, "Page");
    auto* first = AddElement<MNU_CFocusable>(*page, MNU_E_BUTTONINST, "First");
    auto* second = AddElement<MNU_CFocusable>(*page, MNU_E_BUTTONINST, "Second");
    for (MNU_CFocusable* b : {first, second})
        static_cast<MNU_CButtonInstance*>(b->GetWidget())->GetLink().SetTags("Btn", "P");
    ASSERT_EQ(Solve(package), 0);
    static_cast<MNU_CButtonInstance*>(first->GetWidget())->m_Label = u"Go";

    // Disabled: frame 20 of frames of 100 ms; over: frame 40.
    second->SetEnabled(0);
    EXPECT_FLOAT_EQ(button->m_fTime, 2.0f);
    first->SetActive(1);
    EXPECT_FLOAT_EQ(button->m_fTime, 4.0f);
    first->SetActive(0);
    first->Focus();

    page->SetTime(0, false);
    page->Draw();
    ASSERT_EQ(font.drawn.size(), 2u);
    EXPECT_EQ(font.drawn[0].color, colors[MNU_E_SELECTED]);
    EXPECT_EQ(font.drawn[0].text, u"Go");  // the label replaces the area's text
    EXPECT_EQ(font.drawn[1].color, colors[MNU_E_DISABLED]);
    EXPECT_EQ(font.drawn[1].text, u"Own");  // no label: the area's own
    EXPECT_EQ(MNU_CDisplayStack::GetCount(), 0);
    EXPECT_EQ(MNU_CDrawContext::pTextOverride, nullptr);
}

// A radio button's group is found through neighbour links, not by page. Activating the third
// clears the first, two links away, while the fourth, linked to none, keeps its mark.
TEST_F(WidgetTest, RadioButtonsUncheckTheirGroupAndCheckBoxesToggle)
{
    MNU_CPackage package("P");
    MNU_CPage* page = AddArea<MNU_CPage>(package, MNU_E_PAGE, "Page");
    MNU_CRadioButton* radios[4];
    for (auto& r : radios) r = AddElement<MNU_CRadioButton>(*page, MNU_E_RADIOBUTTONINST, "R");
    radios[0]->m_Neighbors[MNU_E_DOWN] = radios[1];
    radios[1]->m_Neighbors[MNU_E_UP] = radios[0];
    radios[1]->m_Neighbors[MNU_E_DOWN] = radios[2];
    radios[2]->m_Neighbors[MNU_E_UP] = radios[1];
    radios[0]->SetChecked(1);
    radios[3]->SetChecked(1);  // reachable from none of them

    struct Counter : MNU_CFocusableHandler
    {
        bool OnActivate(MNU_CFocusable*) override { return ++count, false; }
        int count = 0;
    } counter;
    radios[2]->AddHandler(&counter);
    radios[2]->Activate();
    EXPECT_FALSE(radios[0]->IsChecked());
    EXPECT_FALSE(radios[1]->IsChecked());
    EXPECT_TRUE(radios[2]->IsChecked());
    EXPECT_TRUE(radios[3]->IsChecked());
    EXPECT_EQ(counter.count, 1);
    radios[2]->Activate();  // already checked: nothing
    EXPECT_TRUE(radios[2]->IsChecked());
    EXPECT_EQ(counter.count, 1);

    // The state of a check box combines mark and focus: taking the mark off while it is focused
    // leaves the plain selected state.
    auto* box = AddElement<MNU_CCheckable>(*page, MNU_E_CHECKBOXINST, "C");
    box->Activate();
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(box->GetState(), MNU_E_CHKENABLED);
    box->Focus();
    EXPECT_EQ(box->GetState(), MNU_E_CHKSELECTED);
    box->Activate();
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(box->GetState(), MNU_E_SELECTED);
}

TEST_F(WidgetTest, WrappedTextBreaksAtTheSpace)
{
    MNU_CPackage package("P");
    MNU_CArea* area = AddArea(package, MNU_E_AREA, "A");
    MNU_CText* text = AddText(*area, u"abc def", 0, 0, 5, 100);
    text->m_ucStyle = MNU_CText::STYLE_WRAP;
    area->Draw();
    EXPECT_EQ(DrawnTexts(), (std::vector<std::u16string>{u"abc", u"def"}));

    // A line breaks at the last space that lets it fit: "ab cd" is exactly 5 wide, so the second
    // space turns into the line break. A word without a space is cut at the width, and a line
    // break already in the text starts the count again. Even width 0 puts one character on each
    // line.
    struct Case
    {
        const char16_t* text;
        int16_t width;
        const char16_t* wrapped;
        int32_t lines;
    } cases[] = {
        {u"abcdefgh", 5, u"abcde\nfgh", 2}, {u"ab cd ef", 5, u"ab cd\nef", 2}, {u"a\nbcdefg", 3, u"a\nbcd\nefg", 3},
        {u"abc", 0, u"a\nb\nc", 3},
    };
    for (const Case& c : cases)
    {
        // Changes the widget's current state and not its keyframe, so no SetTime follows. With
        // left at 0, the right edge is the width.
        static_cast<MNU_CTextState*>(text->GetState())->right = c.width;
        std::u16string s = c.text;
        EXPECT_EQ(text->WrapLines(s), c.lines);
        EXPECT_EQ(s, c.wrapped);
    }
    std::u16string cut = u"abcdefgh\nmore";
    static_cast<MNU_CTextState*>(text->GetState())->right = 6;
    // Of the 6 characters that fit, the dots take 3, which leaves abc. The text after the line
    // break is dropped too, hence one line.
    EXPECT_EQ(text->Ellipsize(cut), 1);
    EXPECT_EQ(cut, u"abc...");
}

// Autosizing ignores the right and bottom of the rectangle and takes its left edge as the anchor.
// The widest line is 4, so by alignment the box runs from 50 to 54, from 50 - 2 to 52 or from 50 -
// 4 to 50.
TEST_F(WidgetTest, AutosizedRightAlignedTextEndsAtItsLeftEdge)
{
    MNU_CPackage package("P");
    MNU_CArea* area = AddArea(package, MNU_E_AREA, "A");
    MNU_CText* text = AddText(*area, u"abcd\nab", 50, 10, 60, 20);
    text->m_ucStyle = MNU_CText::STYLE_AUTOSIZED;
    struct Case
    {
        int32_t alignment;
        int16_t left, right;
    } cases[] = {{MNU_CText::E_LEFT, 50, 54}, {MNU_CText::E_CENTER, 48, 52}, {MNU_CText::E_RIGHT, 46, 50}};
    for (const Case& c : cases)
    {
        text->m_eAlignment = c.alignment;
        MNU_tdst_Rect box;
        text->GetBox(&box);
        EXPECT_EQ(box.left, c.left) << c.alignment;
        EXPECT_EQ(box.right, c.right) << c.alignment;
        EXPECT_EQ(box.top, 10);
        EXPECT_EQ(box.bottom, 30);  // two lines of 10
    }
}

// Without the offset the first baseline would be 480 - 100 - 10 = 370. The offset of 0.5 lifts the
// block by half its height of 3 * 10, to 385, and each further line lies 10 lower.
TEST_F(WidgetTest, BaselinesCountFromTheBottomOfThePage)
{
    MNU_CPackage package("P");
    MNU_CArea* area = AddArea(package, MNU_E_AREA, "A");
    MNU_CText* text = AddText(*area, u"one\ntwo\nthree", 0, 100, 200, 200);
    static_cast<MNU_CTextState*>(area->GetElements()[0]->GetKeyframes()[0]->GetState())->f_VerticalOffset = 0.5f;
    area->SetTime(0, false);
    area->Draw();
    ASSERT_EQ(font.drawn.size(), 3u);
    EXPECT_FLOAT_EQ(font.drawn[0].y, 385.0f);
    EXPECT_FLOAT_EQ(font.drawn[2].y, 365.0f);
    EXPECT_TRUE(text->m_ucStyle & MNU_CText::STYLE_LAST_LINE_DRAWN);
}

// A line is drawn only if it ends above the bottom edge, not on it. The third line ends at 30, so
// it fits into a height of 35 but not of 30; at 60 all five lines, 50 high in total, fit.
TEST_F(WidgetTest, ClippingStopsAtTheBottomEdge)
{
    struct Case
    {
        int16_t height;
        size_t lines;
        bool overflow;
    } cases[] = {{35, 3, true}, {30, 2, true}, {60, 5, false}};
    for (const Case& c : cases)
    {
        font.drawn.clear();
        MNU_CPackage package("P");
        MNU_CArea* area = AddArea(package, MNU_E_AREA, "A");
        MNU_CText* text = AddText(*area, u"1\n2\n3\n4\n5", 0, 0, 100, c.height);
        text->m_ucStyle = MNU_CText::STYLE_CLIPPING;
        area->Draw();
        EXPECT_EQ(font.drawn.size(), c.lines) << c.height;
        EXPECT_EQ(text->HasOverflow(), c.overflow) << c.height;
        EXPECT_EQ(bool(text->m_ucStyle & MNU_CText::STYLE_LAST_LINE_DRAWN), !c.overflow) << c.height;
    }
}

// The host's position is added to the text's own: x is 100 + 5 and the top 40 + 10. The shadow, 2
// further right, comes first so that the text covers it.
TEST_F(WidgetTest, ATextIsDrawnAtItsHostsOffsetWithShadow)
{
    MNU_CPackage package("P");
    MNU_CArea* inner = AddArea(package, MNU_E_AREA, "Inner");
    AddText(*inner, u"x", 5, 10, 50, 30, 10, 0x11);
    static_cast<MNU_CTextState*>(inner->GetElements()[0]->GetKeyframes()[0]->GetState())->c_ShadowX = 2;
    MNU_CArea* outer = AddArea(package, MNU_E_AREA, "Outer");
    MNU_CElement* host = AddElement(*outer, MNU_E_AREAINST, "Host");
    host->GetKeyframes()[0]->GetState()->SetPosition(100, 40);
    static_cast<MNU_CAreaInstance*>(host->GetWidget())->GetLink().SetTags("Inner", "P");
    Solve(package);
    outer->SetTime(0, false);
    // Needed again, because the shadow was written to the keyframe after AddText had set the time.
    inner->SetTime(0, false);
    outer->Draw();
    ASSERT_EQ(font.drawn.size(), 2u);
    EXPECT_FLOAT_EQ(font.drawn[0].x, 107.0f);  // the shadow first
    EXPECT_FLOAT_EQ(font.drawn[1].x, 105.0f);
    EXPECT_FLOAT_EQ(font.drawn[1].y, 480.0f - 50.0f - 10.0f);
    MNU_tdst_Rect box;
    host->GetWidget()->GetBox(&box);
    // The box starts at the host's position, not at the text's left edge of 105, and reaches to
    // 100 + 50.
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.right, 150);
}
}  // namespace
