/*
 * Exercises a list widget on a small page: keys and pointer events are handed straight to it, and
 * the tests read back selection, scroll position, rectangles, drawn texts and handler calls. The
 * fixture builds three template areas for header, row and footer, links the list to them by name,
 * solves the links and applies time 0 before a test starts. The rows are all drawn from the one
 * row area, with its text replaced and its time set to the frame of the row's state. Tests that
 * read the metrics call ComputeMetrics after changing the selection.
 */
#include "menu/MNU_DisplayStack.h"
#include "menu/MNU_List.h"
#include "support/MenuTest.h"

namespace
{
using menutest::MenuTest;
using menutest::RecordingFont;

/// Counts what the list tells its instance's handlers.
struct Counter : MNU_CFocusableHandler
{
    bool OnFocus(MNU_CFocusable*) override { return ++focus, false; }
    bool OnActivate(MNU_CFocusable*) override { return ++activate, false; }
    int focus = 0, activate = 0;
};

// A list at (10, 30) on a page: a header zone 100 x 10, rows of 100 x 20
// (a BUTTON area with one text "Name"), five visible, a footer zone 50 x 10
// centred under the rows, and a button below it as the down neighbour.
class ListTest : public MenuTest
{
protected:
    // The order matters: the areas exist before the solver looks their names up, and time 0 is
    // applied once the list's position is in its keyframe. A failed ASSERT here keeps the test
    // body from running on a half-built list.
    void SetUp() override
    {
        MenuTest::SetUp();
        package = std::make_unique<MNU_CPackage>("P");
        header = Zone("B_Up", u"Up", 100, 10);
        row = Zone("B_Row", u"Row", 100, 20);
        nameText = static_cast<MNU_CText*>(row->GetElements()[0]->GetWidget());
        Zone("B_Down", u"Down", 50, 10);
        page = AddArea<MNU_CPage>(*package, MNU_E_PAGE, "Page");
        instance = AddElement<MNU_CFocusable>(*page, MNU_E_LIST, "L");
        instance->GetKeyframes()[0]->GetState()->SetPosition(10, 30);
        below = AddElement<MNU_CFocusable>(*page, MNU_E_BUTTONINST, "Below");
        instance->m_Neighbors[MNU_E_DOWN] = below;
        list = static_cast<MNU_CList*>(instance->GetWidget());
        list->GetItemLink().SetTags("B_Row", "P");
        list->GetHeaderLink().SetTags("B_Up", "P");
        list->GetFooterLink().SetTags("B_Down", "P");
        MNU_CLinkSolverVisitor solver({});
        package->Accept(solver);
        ASSERT_EQ(solver.GetUnresolvedCount(), 0);
        page->SetTime(0, false);
        list->m_iVisibleRows = 5;
        instance->AddHandler(&counter);
    }
    // Destroys the package while the base fixture's set-up still stands; font and counter, which
    // it points to, are members and go later still.
    void TearDown() override
    {
        package.reset();
        MenuTest::TearDown();
    }

    /// A BUTTON area holding one text "Name" of w x h at (0, 0).
    MNU_CButton* Zone(const char* name, const char16_t* text, int16_t w, int16_t h)
    {
        auto* area = AddArea<MNU_CButton>(*package, MNU_E_BUTTON, name);
        MNU_CElement* element = AddElement(*area, MNU_E_TEXT, "Name");
        auto* state = static_cast<MNU_CTextState*>(element->GetKeyframes()[0]->GetState());
        state->left = 0, state->top = 0, state->right = w, state->bottom = h;
        auto* widget = static_cast<MNU_CText*>(element->GetWidget());
        widget->m_pFont = &font;
        widget->m_Text = text;
        area->SetTime(0, false);
        return area;
    }
    void Fill(int count)
    {
        // Labels run ItemA, ItemB and so on, so a drawn text tells the item's index; ItemD is 3.
        for (int i = 0; i < count; ++i) list->AddItem(u"Item" + std::u16string(1, char16_t('A' + i)), i);
    }
    void Key(int32_t code) { list->OnKeyDown(instance, {code, 0}); }
    void Press(int16_t x, int16_t y) { list->OnPointerDown(instance, {1, x, y}); }
    void Release(int16_t x, int16_t y) { list->OnPointerUp(instance, {1, x, y}); }
    // Empties the record first, so the result holds the texts of this one draw only, top to
    // bottom.
    std::vector<std::u16string> Drawn()
    {
        font.drawn.clear();
        list->Draw();
        std::vector<std::u16string> texts;
        for (const auto& line : font.drawn) texts.push_back(line.text);
        return texts;
    }
    /// Row i's middle: rows start at y 40.
    static int16_t RowY(int i) { return int16_t(50 + 20 * i); }

    RecordingFont font;
    std::unique_ptr<MNU_CPackage> package;
    // This and the pointers down to list are borrowed from package and dangle once TearDown has
    // run.
    MNU_CButton* header = nullptr;
    MNU_CButton* row = nullptr;
    MNU_CText* nameText = nullptr;
    MNU_CPage* page = nullptr;
    MNU_CFocusable* instance = nullptr;
    MNU_CFocusable* below = nullptr;
    MNU_CList* list = nullptr;
    Counter counter;
};

TEST_F(ListTest, RowsFollowTheSelectionWithTheLeastScrolling)
{
    Fill(20);
    EXPECT_EQ(list->m_iSelection, 0);
    // Five rows are visible, so the window has to start at 7 - 4 = 3 for item 7 to show; going
    // back up to 2 moves it just one step, from 3 to 2.
    for (int i = 0; i < 7; ++i) Key(MNU_KEY_DOWN);
    list->ComputeMetrics();
    EXPECT_EQ(list->m_iSelection, 7);
    EXPECT_EQ(list->GetMetrics().m_iFirstItem, 3);
    EXPECT_EQ(counter.focus, 7);  // Focus again on every change
    EXPECT_EQ(Drawn(), (std::vector<std::u16string>{u"Up", u"ItemD", u"ItemE", u"ItemF", u"ItemG", u"ItemH", u"Down"}));
    for (int i = 0; i < 5; ++i) Key(MNU_KEY_UP);
    list->ComputeMetrics();
    EXPECT_EQ(list->m_iSelection, 2);
    EXPECT_EQ(list->GetMetrics().m_iFirstItem, 2);
    Key(MNU_KEY_END);
    list->ComputeMetrics();
    EXPECT_EQ(list->GetMetrics().m_iFirstItem, 15);
    Key(MNU_KEY_HOME);
    list->ComputeMetrics();
    EXPECT_EQ(list->GetMetrics().m_iFirstItem, 0);
    // A draw has to leave the shared static state as it found it, or whatever is drawn next would
    // be shifted or show an item's text.
    EXPECT_EQ(MNU_CDisplayStack::GetCount(), 0);
    EXPECT_EQ(MNU_CDrawContext::pTextOverride, nullptr);
}

TEST_F(ListTest, KeepCentredPutsTheSelectionInTheMiddleRow)
{
    Fill(20);
    list->m_ucFlags |= MNU_CList::FLAG_KEEP_CENTERED;
    const struct
    {
        // The middle of five rows is two below the first: 10 - 2 = 8. The result is held within 0
        // and 20 - 5 = 15, so 1 gives 0 and 19 gives 15; no selection, -1, starts at 0.
        int32_t selection, first;
    } cases[] = {{0, 0}, {1, 0}, {10, 8}, {17, 15}, {19, 15}, {-1, 0}};
    for (const auto& c : cases)
    {
        list->m_iSelection = c.selection;
        list->ComputeMetrics();
        EXPECT_EQ(list->GetMetrics().m_iFirstItem, c.first) << c.selection;
    }
}

TEST_F(ListTest, RectanglesKeepRoomForEveryVisibleRow)
{
    Fill(2);
    list->ComputeMetrics();
    EXPECT_EQ(list->GetMetrics().m_iDrawCount, 2);
    const MNU_tdst_Rect rows = list->GetRowsRect();
    EXPECT_EQ(rows.top, 40);
    EXPECT_EQ(rows.bottom, 140);  // five rows of 20, whatever the item count
    EXPECT_EQ(list->GetHeaderRect().top, 30);
    // The footer, half as wide as the rows, is centred under them.
    const MNU_tdst_Rect footer = list->GetFooterRect();
    // (100 - 50) / 2 = 25, added to the list's left edge 10.
    EXPECT_EQ(footer.left, 35);
    EXPECT_EQ(footer.top, 140);
    MNU_tdst_Rect box;
    list->GetBox(&box);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 110);
    EXPECT_EQ(box.top, 30);
    EXPECT_EQ(box.bottom, 150);
    EXPECT_EQ(Drawn(), (std::vector<std::u16string>{u"Up", u"ItemA", u"ItemB", u"Down"}));
    // The cursor: the selected row's middle, a quarter of its height above its bottom.
    list->m_iSelection = 1;
    MNU_tdst_Point cursor;
    list->GetCursorPosition(&cursor);
    // Row 1 spans y 60 to 80 and x 10 to 110, hence 10 + 50 = 60 and 80 - 20 / 4 = 75.
    EXPECT_EQ(cursor.x, 60);
    EXPECT_EQ(cursor.y, 75);
}

TEST_F(ListTest, ArrowsPastTheEndsMoveTheFocus)
{
    Fill(2);
    instance->Focus();
    Key(MNU_KEY_DOWN);
    EXPECT_EQ(list->m_iSelection, 1);
    EXPECT_TRUE(instance->IsFocused());
    Key(MNU_KEY_DOWN);  // on the last item
    EXPECT_EQ(list->m_iSelection, 1);
    EXPECT_FALSE(instance->IsFocused());
    EXPECT_TRUE(below->IsFocused());

    // A cleared list has no selection: up does nothing, down selects the first.
    list->Clear();
    EXPECT_EQ(list->m_iSelection, -1);
    EXPECT_FALSE(list->SelectPrevious());
    // The first item added to an empty list becomes the selection.
    list->AddItem(u"Only", 0);
    EXPECT_EQ(list->m_iSelection, 0);
}

TEST_F(ListTest, ReleaseSelectsOnlyThePressedRowButAlwaysActivates)
{
    Fill(5);
    Press(50, RowY(1));
    Release(50, RowY(2));
    // The release landed on another row than the press, so neither the selection nor the focus
    // count changes, yet activation is reported.
    EXPECT_EQ(list->m_iSelection, 0);
    EXPECT_EQ(counter.activate, 1);
    EXPECT_EQ(counter.focus, 0);
    Press(50, RowY(3));
    EXPECT_EQ(list->GetPressedPart(), 3);
    Release(50, RowY(3));
    EXPECT_EQ(list->m_iSelection, 3);
    EXPECT_EQ(counter.activate, 2);
    EXPECT_EQ(counter.focus, 1);
    // Moving off the pressed row forgets the press.
    Press(50, RowY(4));
    list->OnPointerMove(instance, {1, 50, RowY(2)});
    EXPECT_EQ(list->GetPressedPart(), MNU_CList::PART_NONE);
    EXPECT_EQ(list->GetHoveredPart(), 2);
}

TEST_F(ListTest, HeaderZoneIsDisabledOnTheFirstItem)
{
    Fill(5);
    // Timings count frames while m_fTime counts seconds; a timing of 20 at 100 ms a frame would be
    // 2.0 s.
    const float frame = float(header->m_iFrameDuration) / 1000.0f;
    Drawn();
    EXPECT_FLOAT_EQ(header->m_fTime, float(header->m_Timings[MNU_E_DISABLED]) * frame);
    // y 35 lies in the header, which spans 30 to 40. With item 0 selected there is nothing above,
    // so the press is not taken.
    Press(50, 35);
    EXPECT_EQ(list->GetPressedPart(), MNU_CList::PART_NONE);
    Release(50, 35);
    EXPECT_EQ(list->m_iSelection, 0);
    const int activations = counter.activate;  // a release outside the zones confirms

    list->m_iSelection = 3;
    Press(50, 35);
    EXPECT_EQ(list->GetPressedPart(), MNU_CList::PART_HEADER);
    Drawn();
    EXPECT_FLOAT_EQ(header->m_fTime, float(header->m_Timings[MNU_E_PRESSED]) * frame);
    Release(50, 35);
    EXPECT_EQ(list->m_iSelection, 2);
    EXPECT_EQ(counter.activate, activations);  // scrolling is no confirmation
    // The footer is only 50 wide, from x 35 to 85, so the x used here has to fall inside that.
    Press(50, 145);  // the footer
    Release(50, 145);
    EXPECT_EQ(list->m_iSelection, 3);
}

TEST_F(ListTest, RowStatesShowSelectionAndPointer)
{
    Fill(3);
    const float frame = float(row->m_iFrameDuration) / 1000.0f;
    // The row area's time as each row is drawn.
    struct Probe : MNU_CElementHandler
    {
        // Read during the draw because the rows share one area: afterwards their separate times
        // could no longer be told apart.
        bool BeforeDraw(MNU_CElement*) override { return times.push_back(area->m_fTime), false; }
        MNU_CArea* area = nullptr;
        std::vector<float> times;
    } probe;
    probe.area = row;
    row->GetElements()[0]->AddHandler(&probe);
    const float selected = float(row->m_Timings[MNU_E_SELECTED]) * frame;
    const float over = float(row->m_Timings[MNU_E_OVER]) * frame;
    const float enabled = 0;
    list->Draw();  // not focused, no highlight without focus
    EXPECT_EQ(probe.times, (std::vector<float>{enabled, enabled, enabled}));
    instance->Focus();
    list->OnPointerMove(instance, {0, 50, RowY(2)});
    probe.times.clear();
    list->Draw();
    // Row 0 is selected and now highlighted, row 2 is under the pointer.
    EXPECT_EQ(probe.times, (std::vector<float>{selected, enabled, over}));
}

TEST_F(ListTest, ColumnsFeedTheInstancesOfTheirName)
{
    MNU_CElement* second = AddElement(*row, MNU_E_TEXT, "Date");
    static_cast<MNU_CText*>(second->GetWidget())->m_pFont = &font;
    row->SetTime(0, false);
    Fill(2);
    // Without columns every text shows the row's label.
    EXPECT_EQ(Drawn(), (std::vector<std::u16string>{u"Up", u"ItemA", u"ItemA", u"ItemB", u"ItemB", u"Down"}));

    // Asking for an unknown name creates the column, so Date gets 0 and the differently spelt date
    // gets 1.
    const int32_t date = list->GetColumnIndex("Date");
    EXPECT_EQ(date, 0);
    EXPECT_EQ(list->GetColumnIndex("Date"), 0);
    EXPECT_EQ(list->GetColumnIndex("date"), 1);  // names are case-sensitive
    for (int i = 0; i < 2; ++i) list->SetCellText(i, date, i ? u"Tue" : u"Mon");
    // The Name text has no column of its own and keeps showing the row's label.
    EXPECT_EQ(Drawn(), (std::vector<std::u16string>{u"Up", u"ItemA", u"Mon", u"ItemB", u"Tue", u"Down"}));
    // Two items and two columns exist, so index 2 is the first one out of range for either; a null
    // text is refused too.
    EXPECT_THROW(list->SetCellText(2, date, u"x"), menutest::AssertFailure);
    EXPECT_THROW(list->SetCellText(0, 2, u"x"), menutest::AssertFailure);
    EXPECT_THROW(list->SetCellText(0, date, nullptr), menutest::AssertFailure);
}
}  // namespace
