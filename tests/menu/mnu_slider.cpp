/*
 * Drives a slider and an edit box with keys and pointer events, and checks value or text, layout,
 * caret, focus and the order of handler calls. A shared fixture builds a package with one page
 * that holds the widget and a neighbour, both tied to button areas by tag. Elements, parts and
 * link tags must be in place before the links are solved, and solving comes before the tests'
 * input. Handlers of both elements write into one log, so the order of events across them can be
 * compared.
 */
#include "menu/MNU_DisplayStack.h"
#include "menu/MNU_EditBox.h"
#include "menu/MNU_Slider.h"
#include "support/MenuTest.h"

#include <algorithm>

namespace
{
using menutest::MenuTest;
using menutest::RecordingFont;

/// Logs what the handlers of named instances are told, in order.
struct Log : MNU_CFocusableHandler
{
    Log(std::vector<std::string>* into, const char* name) : lines(into), who(name) {}
    bool OnFocus(MNU_CFocusable*) override { return add("focus"); }
    bool OnActivate(MNU_CFocusable*) override { return add("activate"); }
    bool OnCancel(MNU_CFocusable*) override { return add("cancel"); }
    bool add(const char* what)
    {
        lines->push_back(who + ":" + what);
        return false;
    }
    std::vector<std::string>* lines;
    std::string who;
};

// A page holding the widget under test and a button "Next" as its right and
// down neighbour; parts are BUTTON areas holding one text of the given size.
class FieldTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        package = std::make_unique<MNU_CPackage>("P");
        page = AddArea<MNU_CPage>(*package, MNU_E_PAGE, "Page");
    }
    void TearDown() override
    {
        package.reset();
        MenuTest::TearDown();
    }
    MNU_CButton* Part(const char* name, int16_t left, int16_t w, int16_t h, const char16_t* text = u"")
    {
        auto* area = AddArea<MNU_CButton>(*package, MNU_E_BUTTON, name);
        MNU_CElement* element = AddElement(*area, MNU_E_TEXT, "Text");
        auto* state = static_cast<MNU_CTextState*>(element->GetKeyframes()[0]->GetState());
        state->left = left, state->top = 0, state->right = int16_t(left + w), state->bottom = h;
        auto* widget = static_cast<MNU_CText*>(element->GetWidget());
        widget->m_pFont = &font;
        widget->m_Text = text;
        area->SetTime(0, false);
        return area;
    }
    /// Adds the widget's element and the neighbour.
    MNU_CFocusable* Place(int32_t kind, int16_t x, int16_t y)
    {
        MNU_CFocusable* element = AddElement<MNU_CFocusable>(*page, kind, "Field");
        element->GetKeyframes()[0]->GetState()->SetPosition(x, y);
        next = AddElement<MNU_CFocusable>(*page, MNU_E_BUTTONINST, "Next");
        // Together with its area, Next covers x 0 to 50 and y 200 to 220, so a click at (10, 210)
        // lands on it.
        next->GetKeyframes()[0]->GetState()->SetPosition(0, 200);
        static_cast<MNU_CButtonInstance*>(next->GetWidget())->GetLink().SetTags("B_Next", "P");
        Part("B_Next", 0, 50, 20);
        element->m_Neighbors[MNU_E_RIGHT] = element->m_Neighbors[MNU_E_DOWN] = next;
        element->AddHandler(&fieldLog);
        next->AddHandler(&nextLog);
        return element;
    }
    /// Resolves the links named and shows the page.
    void Solve()
    {
        MNU_CLinkSolverVisitor solver({});
        package->Accept(solver);
        EXPECT_EQ(solver.GetUnresolvedCount(), 0);
        page->SetTime(0, false);
    }

    size_t Count(const std::string& line) const { return size_t(std::count(log.begin(), log.end(), line)); }

    RecordingFont font{10};
    std::unique_ptr<MNU_CPackage> package;
    MNU_CPage* page = nullptr;
    MNU_CFocusable* next = nullptr;
    std::vector<std::string> log;
    // Members and not locals of Place, because the elements refer to them until TearDown has
    // destroyed the package.
    Log fieldLog{&log, "field"}, nextLog{&log, "next"};
};

// Decrease button 10 wide at x 0, track 100 wide from 10, thumb 10 wide,
// increase button from 110; all 10 high.
class SliderTest : public FieldTest
{
protected:
    // Without the buttons the track starts at x 0 instead of 10.
    void Build(bool buttons = true)
    {
        instance = Place(MNU_E_SLIDER, 0, 0);
        slider = static_cast<MNU_CSlider*>(instance->GetWidget());
        if (buttons)
        {
            less = Part("B_Less", 0, 10, 10);
            Part("B_More", 0, 10, 10);
            slider->GetDecreaseLink().SetTags("B_Less", "P");
            slider->GetIncreaseLink().SetTags("B_More", "P");
        }
        Part("B_Thumb", 0, 10, 10);
        Part("B_Track", 0, 100, 10);
        slider->GetThumbLink().SetTags("B_Thumb", "P");
        slider->GetTrackLink().SetTags("B_Track", "P");
        Solve();
        // Focusing is logged too, so the log is cleared only after it and each test starts with an
        // empty one.
        instance->Focus();
        log.clear();
    }
    // Goes straight to the slider and not through the page, so the slider still gets keys after
    // the focus has moved to Next.
    void Key(int32_t code) { slider->OnKeyDown(instance, {code, 0}); }
    void Click(int16_t x, int16_t y)
    {
        page->OnPointerDown({1, x, y});
        page->OnPointerUp({1, x, y});
    }
    int16_t ThumbLeft()
    {
        slider->ComputeLayout();
        return slider->GetPartRect(MNU_CSlider::PART_THUMB).left;
    }

    MNU_CFocusable* instance = nullptr;
    MNU_CSlider* slider = nullptr;
    MNU_CButton* less = nullptr;
};

// The range is 0 to 10 here. A key that changes the value logs an activation; at the maximum, End
// does nothing, while right passes the focus to the neighbour.
TEST_F(SliderTest, KeysStepTheValueOrMoveTheFocusAtTheEnds)
{
    Build();
    slider->m_fValue = 10;
    Key(MNU_KEY_END);
    EXPECT_EQ(log, std::vector<std::string>{});
    Key(MNU_KEY_RIGHT);
    EXPECT_TRUE(next->IsFocused());
    EXPECT_FLOAT_EQ(slider->m_fValue, 10);
    log.clear();
    Key(MNU_KEY_LEFT);
    EXPECT_FLOAT_EQ(slider->m_fValue, 9);
    EXPECT_EQ(log, std::vector<std::string>{"field:activate"});
    Key(MNU_KEY_HOME);
    EXPECT_FLOAT_EQ(slider->m_fValue, 0);
    // A horizontal slider leaves up and down to the focus.
    Key(MNU_KEY_DOWN);
    EXPECT_FLOAT_EQ(slider->m_fValue, 0);
    EXPECT_EQ(log.back(), "next:focus");
    // Steps from a fraction land on whole numbers.
    slider->m_fValue = 3.4f;
    Key(MNU_KEY_RIGHT);
    EXPECT_FLOAT_EQ(slider->m_fValue, 4);
}

// A click maps its place along the whole track to the range: 5 + 100 / 100 * 10 = 15 at the right
// edge, 5 at the left. The thumb takes 10 of the 100 units, so its left edge travels only from 0
// to 90.
TEST_F(SliderTest, TrackEdgesGiveTheRangeEnds)
{
    Build(false);
    slider->SetRange(5, 15);
    slider->m_fValue = 5;
    EXPECT_EQ(ThumbLeft(), 0);  // the start of its travel
    Click(100, 5);              // the track's right edge
    EXPECT_FLOAT_EQ(slider->m_fValue, 15);
    EXPECT_EQ(ThumbLeft(), 90);
    Click(0, 5);
    EXPECT_FLOAT_EQ(slider->m_fValue, 5);
    EXPECT_EQ(Count("field:activate"), 2);
    EXPECT_THROW(slider->SetRange(3, 3), menutest::AssertFailure);
}

// The value follows the pointer over the track's full 100 units, while thumb and activations
// follow the value rounded to a whole step. At x 44 the value is (44 - 10) / 100 * 10 = 3.4;
// rounded to 3, it puts the thumb at 10 + 90 * 3 / 10 = 37. At x 46, 3.6 rounds to 4, which gives
// 46 and a second activation; at 47 it is still 4, so none is added. Beyond the track the value is
// held at 10 or 0.
TEST_F(SliderTest, DraggingFollowsInFractionsAndMovesTheThumbInWholeSteps)
{
    Build();
    page->OnPointerDown({1, 15, 5});  // on the thumb at value 0
    EXPECT_TRUE(slider->WantsCapture());
    const struct
    {
        int16_t x;
        float value;
        int16_t thumb;
        // Total since the press, so the rows depend on their order.
        size_t activations;
    } moves[] = {{44, 3.4f, 37, 1}, {46, 3.6f, 46, 2}, {47, 3.7f, 46, 2}, {300, 10, 100, 3}, {-50, 0, 10, 4}};
    for (const auto& m : moves)
    {
        page->OnPointerMove({1, m.x, 50});  // far below the slider: the capture still sends it
        EXPECT_FLOAT_EQ(slider->m_fValue, m.value) << m.x;
        EXPECT_EQ(ThumbLeft(), m.thumb) << m.x;
        EXPECT_EQ(Count("field:activate"), m.activations) << m.x;
    }
    page->OnPointerUp({1, -50, 50});
    EXPECT_FALSE(slider->WantsCapture());
}

TEST_F(SliderTest, ButtonsThatCannotStepAreNotHitAndShowDisabled)
{
    Build();
    // Frame durations are in milliseconds and area times in seconds; a state's start time is its
    // frame number times this.
    const float frame = float(less->m_iFrameDuration) / 1000.0f;
    slider->OnPointerDown(instance, {1, 5, 5});
    EXPECT_EQ(slider->GetPressedPart(), MNU_CSlider::PART_NONE);
    slider->OnPointerUp(instance, {1, 5, 5});
    EXPECT_FLOAT_EQ(slider->m_fValue, 0);
    slider->Draw();
    EXPECT_FLOAT_EQ(less->m_fTime, float(less->m_Timings[MNU_E_DISABLED]) * frame);
    // x 115 lies in the increase button, which spans 110 to 120. The value is read only after the
    // release, so the test leaves open which of the two events makes the step.
    slider->OnPointerDown(instance, {1, 115, 5});  // increase
    EXPECT_EQ(slider->GetPressedPart(), MNU_CSlider::PART_INCREASE);
    slider->OnPointerUp(instance, {1, 115, 5});
    EXPECT_FLOAT_EQ(slider->m_fValue, 1);
    slider->Draw();
    EXPECT_FLOAT_EQ(less->m_fTime, 0);
    EXPECT_EQ(MNU_CDisplayStack::GetCount(), 0);
}

TEST_F(SliderTest, VerticalSlidersStepWithUpAndDown)
{
    Build();
    slider->m_eOrientation = MNU_CSlider::E_VERTICAL;
    Key(MNU_KEY_DOWN);
    EXPECT_FLOAT_EQ(slider->m_fValue, 1);
    Key(MNU_KEY_UP);
    EXPECT_FLOAT_EQ(slider->m_fValue, 0);
    Key(MNU_KEY_UP);  // at the minimum: the up neighbour (none) is asked
    EXPECT_TRUE(instance->IsFocused());
    Key(MNU_KEY_RIGHT);
    EXPECT_FLOAT_EQ(slider->m_fValue, 0);
    EXPECT_TRUE(next->IsFocused());
    // The orientation changed after Build, so the layout is computed afresh. The parts now stack
    // by height: decrease from 0, track from 10, increase from 20. Across the slider the thumb is
    // centred in the widest part: (100 - 10) / 2 = 45.
    slider->ComputeLayout();
    EXPECT_EQ(slider->GetPartRect(MNU_CSlider::PART_TRACK).top, 10);
    EXPECT_EQ(slider->GetPartRect(MNU_CSlider::PART_INCREASE).top, 20);  // the track is 10 high
    EXPECT_EQ(slider->GetPartRect(MNU_CSlider::PART_TRACK).left, 0);  // 100 wide: the widest part
    EXPECT_EQ(slider->GetPartRect(MNU_CSlider::PART_THUMB).left, 45);  // centred across
}

// A box at (0, 0) whose frame holds its text 50 units in, characters 10
// wide, limit 8; the caret area is a placeholder.
class EditBoxTest : public FieldTest
{
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        instance = Place(MNU_E_EDITBOX, 0, 0);
        box = static_cast<MNU_CEditBox*>(instance->GetWidget());
        Part("B_Field", 50, 200, 20);
        caret = AddArea(*package, MNU_E_AREA, "A_Caret");
        AddElement(*caret, MNU_E_PLACEHOLDER, "Bar");
        box->GetFieldLink().SetTags("B_Field", "P");
        box->GetCursorLink().SetTags("A_Caret", "P");
        Solve();
        box->m_wLimit = 8;
    }
    // Sends one key event per character through the page, so a test clicks the box first to start
    // editing.
    void Type(const std::u16string& text)
    {
        for (char16_t c : text) page->OnKeyDown({MNU_KEY_CHARACTER, c});
    }
    void Key(int32_t code) { page->OnKeyDown({code, 0}); }
    void Click(int16_t x, int16_t y)
    {
        page->OnPointerDown({1, x, y});
        page->OnPointerUp({1, x, y});
    }

    MNU_CFocusable* instance = nullptr;
    MNU_CEditBox* box = nullptr;
    MNU_CArea* caret = nullptr;
};

// At the limit of 8, SetText drops the rest and typing adds nothing; Backspace with the caret at 0
// changes nothing either. Delete takes the a after the caret, which makes room for z at index 0.
// Later, one step left from the end puts the caret at 7, so Backspace removes the g.
TEST_F(EditBoxTest, TheLimitAndTheCaretBoundTheEdits)
{
    box->SetText(u"abcdefghij");
    EXPECT_EQ(box->GetText(), u"abcdefgh");
    Click(100, 10);
    ASSERT_TRUE(box->IsEditing());
    EXPECT_EQ(caret->m_bVisible, 1);
    Type(u"x");
    EXPECT_EQ(box->GetText(), u"abcdefgh");
    Key(MNU_KEY_HOME);
    Key(MNU_KEY_BACKSPACE);
    EXPECT_EQ(box->GetText(), u"abcdefgh");
    Key(MNU_KEY_DELETE);
    Type(u"z");
    EXPECT_EQ(box->GetText(), u"zbcdefgh");
    EXPECT_EQ(box->GetCaret(), 1);
    Key(MNU_KEY_END);
    Key(MNU_KEY_LEFT);
    Key(MNU_KEY_BACKSPACE);
    EXPECT_EQ(box->GetText(), u"zbcdefh");
}

TEST_F(EditBoxTest, EscapeRestoresTheTextAndCancels)
{
    box->SetText(u"Ann");
    Click(100, 10);
    Type(u"ie");
    EXPECT_EQ(box->GetText(), u"Annie");
    log.clear();
    Key(MNU_KEY_ESCAPE);
    EXPECT_EQ(box->GetText(), u"Ann");
    EXPECT_FALSE(box->IsEditing());
    EXPECT_EQ(log, std::vector<std::string>{"field:cancel"});
    Click(10, 210);  // leaving after escape commits nothing
    EXPECT_EQ(log, (std::vector<std::string>{"field:cancel", "next:focus", "next:activate"}));
}

// Leaving the box commits its text, and the activation has to come before Next gets the focus, so
// that handlers of Next run after the commit.
TEST_F(EditBoxTest, ClickingAnotherFocusableCommitsFirst)
{
    Click(100, 10);
    Type(u"Bo");
    log.clear();
    Click(10, 210);
    EXPECT_EQ(log, (std::vector<std::string>{"field:activate", "next:focus", "next:activate"}));
    EXPECT_FALSE(box->IsEditing());
    EXPECT_EQ(caret->m_bVisible, 0);
    EXPECT_EQ(box->GetText(), u"Bo");
    // Return commits and moves on as well.
    Click(100, 10);
    log.clear();
    Key(MNU_KEY_RETURN);
    EXPECT_EQ(log, (std::vector<std::string>{"field:activate", "next:focus"}));
}

// Within the text the caret goes to the nearest gap between characters. The text covers x 50 to
// 80, so 54 is 0.4 characters in and gives 0, 56 gives 1, and 76, at 2.6, gives 3.
TEST_F(EditBoxTest, ClicksPlaceTheCaret)
{
    box->SetText(u"abc");
    const struct
    {
        int16_t x;
        int32_t caret;
    } cases[] = {
        {5, 3},    // far left of the text: the end
        {48, 0},   // just left of the first character
        {54, 0},   // on its left half
        {56, 1},   // past its middle
        {76, 3},   // on the right half of the last one
        {240, 3},  // right of the text
    };
    for (const auto& c : cases)
    {
        box->OnPointerDown(instance, {1, c.x, 10});
        EXPECT_EQ(box->GetCaret(), c.caret) << c.x;
    }
}

TEST_F(EditBoxTest, DrawShowsTheEditTextAndTheCaretAfterIt)
{
    box->SetText(u"abc");
    Click(100, 10);
    Key(MNU_KEY_LEFT);
    font.drawn.clear();
    // Notes where the caret's element stands at the moment it is drawn. The offsets around it are
    // on the display stack only during Draw, so they are applied then, to a copy that leaves the
    // element's own state alone.
    struct Where : MNU_CElementHandler
    {
        bool BeforeDraw(MNU_CElement* element) override
        {
            MNU_CRectState copy;
            MNU_CDisplayStack::Apply(copy, *element->GetWidget()->GetState());
            at = copy.GetPosition();
            return false;
        }
        MNU_tdst_Point at;
    } where;
    caret->GetElements()[0]->AddHandler(&where);
    caret->SetTime(0, false);
    // The field area's own text is empty, so the abc that gets drawn is supplied by the box; the
    // text override must be null again afterwards.
    box->Draw();
    ASSERT_EQ(font.drawn.size(), 1u);
    EXPECT_EQ(font.drawn[0].text, u"abc");
    EXPECT_EQ(where.at.x, 20);  // two characters of 10
    EXPECT_EQ(where.at.y, 10 + 20);  // the font's line height, then the bar's own top
    EXPECT_EQ(MNU_CDisplayStack::GetCount(), 0);
    EXPECT_EQ(MNU_CDrawContext::pTextOverride, nullptr);
}
}  // namespace
