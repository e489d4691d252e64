/*
 * Checks how a menu page stack, its pages and their focusable items behave together. The page
 * tests push and remove pages and compare the event log, the pages that get updated and the first
 * visible index after each step. The focus tests build one page with four linked buttons, then
 * drive it through the stack with pointer and key events, or call the focus methods and page
 * helpers directly. Both fixtures build their package afresh in SetUp and drop it in TearDown
 * before the base fixture is torn down. A last test looks up tag names and values and needs no
 * page at all.
 */
#include "menu/MNU_PageStack.h"
#include "menu/MNU_Util.h"
#include "support/MenuTest.h"

namespace
{
using menutest::AssertFailure;
using menutest::MenuTest;

/// Logs every page event as "<page>:<event>[:<other>]".
class LogHandler : public MNU_CPageHandler
{
public:
    // The answer is what each callback returns: false lets the page go on to its other handlers,
    // true ends the round for that event.
    LogHandler(std::vector<std::string>* log, bool answer = false) : m_pLog(log), m_bAnswer(answer) {}
    bool OnShow(MNU_CPage* p) override { return Log(p, "show"); }
    bool OnHide(MNU_CPage* p) override { return Log(p, "hide"); }
    bool OnCovered(MNU_CPage* p, MNU_CPage* o) override { return Log(p, std::string("covered:") + o->GetName()); }
    bool OnUncovered(MNU_CPage* p, MNU_CPage* o) override
    {
        return Log(p, std::string("uncovered:") + o->GetName());
    }

private:
    bool Log(MNU_CPage* page, const std::string& what)
    {
        // Page B covered by C logs as "B:covered:C", so one string vector records both what
        // happened and in which order across pages.
        m_pLog->push_back(std::string(page->GetName()) + ":" + what);
        return m_bAnswer;
    }
    std::vector<std::string>* m_pLog;
    bool m_bAnswer;
};

class PageTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        package = std::make_unique<MNU_CPackage>("P");
        // The creation order fixes the indices used by the tests: pages[0] is A, pages[1] is B and
        // pages[2] is C. All three share one handler, so their events land in a single log.
        for (const char* name : {"A", "B", "C"})
        {
            MNU_CPage* page = AddArea<MNU_CPage>(*package, MNU_E_PAGE, name);
            page->AddHandler(&handler);
            pages.push_back(page);
        }
    }
    void TearDown() override
    {
        package.reset();
        MenuTest::TearDown();
    }
    /// The pages the stack updates: their time lines move.
    std::string Updated(MNU_CPageStack& stack)
    {
        // Zeroing the times first makes a positive time proof that this very update reached the
        // page. Names are joined in creation order, not stack order, so "AB" says nothing about
        // which page is on top.
        for (MNU_CPage* p : pages) p->m_fTime = 0;
        stack.Update(0.25f);
        std::string names;
        for (MNU_CPage* p : pages)
            if (p->m_fTime > 0) names += p->GetName();
        return names;
    }

    std::unique_ptr<MNU_CPackage> package;
    std::vector<MNU_CPage*> pages;
    std::vector<std::string> log;
    LogHandler handler{&log};
};

TEST_F(PageTest, PushAndRemoveTellThePagesBelow)
{
    using Log = std::vector<std::string>;
    // One step of a scripted run. The steps share one stack, so each expectation depends on those
    // before it and a step can't be moved or dropped alone.
    struct Step
    {
        const char* op;  // "push" page covering, "remove" through
        int page;
        // Its meaning depends on the operation. On a push, 1 hides the pages below, while 0 leaves
        // them visible and updating. On a removal, 0 takes one page, while 1 carries on downwards:
        // in the last step C and B don't cover, so A goes too and the stack ends up empty.
        int flag;
        // The order is part of the check. Pages below hear of a push before the new page is shown,
        // the nearest one first, and a removed page hears its hide before those below are
        // uncovered.
        Log events;
        std::string updated;
        // Stack index of the lowest page still showing: 1 once C covers A, back to 0 when C goes,
        // and also 0 for an empty stack.
        int firstVisible;
    } steps[] = {
        {"push", 0, 0, {"A:show"}, "A", 0},  // the first page always covers
        {"push", 1, 0, {"A:covered:B", "B:show"}, "AB", 0},
        {"remove", 0, 0, {"B:hide", "A:uncovered:B"}, "A", 0},
        {"push", 2, 1, {"A:hide", "C:show"}, "C", 1},
        {"remove", 0, 0, {"C:hide", "A:show"}, "A", 0},
        {"push", 1, 0, {"A:covered:B", "B:show"}, "AB", 0},
        {"push", 2, 0, {"B:covered:C", "A:covered:C", "C:show"}, "ABC", 0},
        {"remove", 0, 1,
         {"C:hide", "B:uncovered:C", "A:uncovered:C", "B:hide", "A:uncovered:B", "A:hide"}, "", 0},
    };
    MNU_CPageStack stack;
    for (const Step& s : steps)
    {
        // Cleared per step, so the comparison sees only the events of this one call.
        log.clear();
        if (std::string(s.op) == "push") stack.Push(pages[s.page], uint8_t(s.flag));
        else stack.RemoveTop(uint8_t(s.flag));
        EXPECT_EQ(log, s.events) << s.op << " " << s.page;
        EXPECT_EQ(Updated(stack), s.updated) << s.op << " " << s.page;
        EXPECT_EQ(stack.GetFirstVisible(), s.firstVisible) << s.op << " " << s.page;
    }
    EXPECT_EQ(stack.GetCount(), 0);
    EXPECT_EQ(stack.GetTopPage(0), nullptr);
    stack.RemoveTop(1);  // nothing to remove
}

TEST_F(PageTest, AShownPageRestartsAndAHandlerCanStopTheOthers)
{
    MNU_CPageStack stack;
    stack.Push(pages[0], 1);
    // Moves A away from its start, so the later check for 0 can tell a restart from a time line
    // that never ran.
    pages[0]->m_fTime = 3.0f;
    EXPECT_EQ(pages[0]->m_bPlaying, 1);
    stack.Push(pages[2], 1);
    EXPECT_EQ(pages[0]->m_bPlaying, 1);  // hidden, not stopped
    // Removing C shows A again, which rewinds A to 0, and stops C.
    stack.RemoveTop(0);
    EXPECT_FLOAT_EQ(pages[0]->m_fTime, 0.0f);
    EXPECT_EQ(pages[2]->m_bPlaying, 0);

    std::vector<std::string> late;
    // Added after the fixture's handler yet asked before it, so its true answer keeps B's show out
    // of the shared log.
    LogHandler stopper(&late, true);
    pages[1]->AddHandler(&stopper);
    log.clear();
    stack.Push(pages[1], 0);
    EXPECT_EQ(late, (std::vector<std::string>{"B:show"}));
    EXPECT_EQ(log, (std::vector<std::string>{"A:covered:B"}));  // B's first handler never heard
    // A disabled handler is skipped, so the hide of B leaves its list unchanged.
    stopper.m_bEnabled = 0;
    stack.RemoveTop(0);
    EXPECT_EQ(late, (std::vector<std::string>{"B:show"}));
    // A null page trips an assert, which surfaces here as an exception.
    EXPECT_THROW(stack.Push(nullptr, 0), AssertFailure);
}

class FocusTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        package = std::make_unique<MNU_CPackage>("P");
        MNU_CButton* look = AddArea<MNU_CButton>(*package, MNU_E_BUTTON, "Btn");
        // Gives the button look a box 20 wide and 10 high; the pointer coordinates in the tests
        // are picked against it.
        auto* rect = static_cast<MNU_CRectState*>(
            AddElement(*look, MNU_E_PLACEHOLDER, "Box")->GetKeyframes()[0]->GetState());
        rect->left = 0;
        rect->right = 20;
        rect->top = 0;
        rect->bottom = 10;
        page = AddArea<MNU_CPage>(*package, MNU_E_PAGE, "Page");
        for (int i = 0; i < 4; ++i)
        {
            auto* b = AddElement<MNU_CFocusable>(*page, MNU_E_BUTTONINST, std::string(1, char('A' + i)).c_str());
            // Places A to D at x = 0, 100, 200 and 300, leaving gaps between the boxes. B thus
            // spans x 100 to 120, and a pointer at (105, 5) is on it.
            b->GetKeyframes()[0]->GetState()->SetPosition(int16_t(100 * i), 0);
            static_cast<MNU_CButtonInstance*>(b->GetWidget())->GetLink().SetTags("Btn", "P");
            buttons.push_back(b);
        }
        // Has to come after the loop, as the solver works on the link tags set there.
        MNU_CLinkSolverVisitor solver({});
        package->Accept(solver);
        look->SetTime(0, false);
        page->SetTime(0, false);
        stack.Push(page, 1);
    }
    void TearDown() override
    {
        package.reset();
        MenuTest::TearDown();
    }
    static MNU_tdst_PointerEvent At(int16_t x, int16_t y, int32_t button = 1) { return {button, x, y}; }

    std::unique_ptr<MNU_CPackage> package;
    MNU_CPage* page = nullptr;
    std::vector<MNU_CFocusable*> buttons;
    MNU_CPageStack stack;
};

TEST_F(FocusTest, PointerPressesFocusAndClicksActivate)
{
    struct Counter : MNU_CFocusableHandler
    {
        // The comma expression records the name, then returns false.
        bool OnActivate(MNU_CFocusable* f) override { return activated.push_back(f->GetName()), false; }
        std::vector<std::string> activated;
    } counter;
    page->AddFocusableHandler(&counter);

    stack.OnPointerMove(At(105, 5, 0));
    EXPECT_EQ(page->m_pHovered, buttons[1]);
    EXPECT_EQ(buttons[1]->GetState(), MNU_E_OVER);
    stack.OnPointerDown(At(105, 5));
    EXPECT_EQ(page->m_pFocused, buttons[1]);
    EXPECT_EQ(buttons[1]->GetState(), MNU_E_PRESSED);
    stack.OnPointerUp(At(105, 5));
    EXPECT_EQ(counter.activated, (std::vector<std::string>{"B"}));
    EXPECT_EQ(page->m_pPressed, nullptr);

    // x = 50 lies in the gap between A and B, and y = 50 is below every box.
    stack.OnPointerDown(At(50, 50));  // an empty spot: only the press is cleared
    EXPECT_EQ(page->m_pPressed, nullptr);
    EXPECT_EQ(page->m_pFocused, buttons[1]);
    EXPECT_TRUE(buttons[1]->IsFocused());

    stack.OnKeyDown({39, 0});  // right
    EXPECT_EQ(page->m_pFocused, buttons[1]);  // no neighbour that way
    buttons[1]->m_Neighbors[MNU_E_RIGHT] = buttons[2];
    stack.OnKeyDown({39, 0});
    EXPECT_EQ(page->m_pFocused, buttons[2]);
    EXPECT_FALSE(buttons[1]->IsFocused());
    // Key 13 acts on release and activates the focused item, which is C after the move to the
    // right.
    stack.OnKeyUp({13, 0});
    EXPECT_EQ(counter.activated, (std::vector<std::string>{"B", "C"}));

    // A disabled button takes the page's focus record but shows none.
    buttons[3]->SetEnabled(0);
    stack.OnPointerDown(At(305, 5));
    EXPECT_EQ(page->m_pFocused, buttons[3]);
    EXPECT_FALSE(buttons[3]->IsFocused());
    EXPECT_FALSE(buttons[2]->IsFocused());
}

// Hidden items (a page hides what it never offers) are passed over like
// disabled ones.
TEST_F(FocusTest, MoveFocusPassesDisabledAndHiddenNeighbours)
{
    MNU_CFocusable *a = buttons[0], *b = buttons[1], *c = buttons[2], *d = buttons[3];
    struct Case
    {
        const char* name;
        // Pairs of from and to, set as the down neighbour. Links run one way only, and items not
        // listed have no neighbour.
        std::vector<std::pair<MNU_CFocusable*, MNU_CFocusable*>> downLinks;
        std::vector<MNU_CFocusable*> disabled, hidden;
        MNU_CFocusable* expected;
    } cases[] = {
        {"over disabled B to C", {{a, b}, {b, c}}, {b}, {}, c},
        {"over hidden B to C", {{a, b}, {b, c}}, {}, {b}, c},
        {"chain ends in null", {{a, b}}, {b}, {}, a},
        {"hidden at the end", {{a, b}, {b, c}}, {b}, {c}, a},
        {"loop of disabled", {{a, b}, {b, c}, {c, b}}, {b, c}, {}, a},
        {"back to A", {{a, b}, {b, a}}, {b}, {}, a},
        {"straight to D", {{a, d}}, {}, {}, d},
    };
    for (const Case& k : cases)
    {
        // The buttons are shared by all cases, so links, flags and focus left by the previous case
        // are wiped first.
        for (MNU_CFocusable* f : buttons)
        {
            f->m_Neighbors = {};
            f->SetEnabled(1);
            f->m_bVisible = 1;
            f->Unfocus();
        }
        for (auto [from, to] : k.downLinks) from->m_Neighbors[MNU_E_DOWN] = to;
        for (MNU_CFocusable* f : k.disabled) f->SetEnabled(0);
        for (MNU_CFocusable* f : k.hidden) f->m_bVisible = 0;
        a->Focus();
        // MoveFocus returns the item that ends up focused. When no enabled and visible item is
        // found along the chain, that is the caller itself, which keeps its focus.
        EXPECT_EQ(a->MoveFocus(MNU_E_DOWN), k.expected) << k.name;
        EXPECT_EQ(a->IsFocused(), k.expected == a) << k.name;
        EXPECT_EQ(k.expected->IsFocused(), true) << k.name;
    }
}

TEST_F(FocusTest, DisablingKeepsOnlyTheFocusedBit)
{
    MNU_CFocusable* b = buttons[1];
    b->Focus();
    b->SetPressed(1);
    b->SetActive(1);
    // Disabling drops the pressed and active bits but leaves the focus bit, while the reported
    // state becomes disabled whatever the bits say.
    b->SetEnabled(0);
    EXPECT_EQ(b->GetFlags(), MNU_CFocusable::FLAG_FOCUSED);
    EXPECT_EQ(b->GetState(), MNU_E_DISABLED);
    b->Focus();  // ignored while disabled
    // Unlike Focus, Unfocus still works on a disabled item, so the remaining bit can be cleared.
    b->Unfocus();
    EXPECT_EQ(b->GetFlags(), 0);
}

TEST_F(FocusTest, InitialFocusPrefersTheEnabledDefault)
{
    buttons[0]->SetEnabled(0);
    buttons[0]->SetDefault(true);
    buttons[2]->SetDefault(true);
    buttons[3]->Focus();
    // A is a default too and comes first, but it is disabled, so C wins. D loses the focus it
    // held.
    EXPECT_EQ(MNU_CUtil::InitPageFocus(page), buttons[2]);
    EXPECT_EQ(page->m_pFocused, buttons[2]);
    EXPECT_FALSE(buttons[3]->IsFocused());
    buttons[2]->SetDefault(false);
    // With no usable default left, the first enabled button is taken: A is still disabled, so B.
    EXPECT_EQ(MNU_CUtil::InitPageFocus(page), buttons[1]);
    for (MNU_CFocusable* f : buttons) f->SetEnabled(0);
    // With nothing to focus the page's record is cleared as well, so it doesn't keep pointing at
    // B.
    EXPECT_EQ(MNU_CUtil::InitPageFocus(page), nullptr);
    EXPECT_EQ(page->m_pFocused, nullptr);
}

TEST_F(FocusTest, AHiddenItemIsNeitherTheFirstFocusNorUnderThePointer)
{
    buttons[0]->SetDefault(true);
    buttons[0]->m_bVisible = 0;
    EXPECT_EQ(MNU_CUtil::InitPageFocus(page), buttons[1]) << "the hidden default is passed over";
    MNU_tdst_Rect box{};
    buttons[0]->GetWidget()->GetBox(&box);
    // The top left corner is used as the probe and counts as inside the box, as the second lookup
    // shows once A is visible again.
    EXPECT_EQ(page->FindInstanceAt({box.left, box.top}), nullptr);
    buttons[0]->m_bVisible = 1;
    EXPECT_EQ(page->FindInstanceAt({box.left, box.top}), buttons[0]);
}

TEST_F(FocusTest, NeighboursResolveByName)
{
    // The slots follow the direction values: the second is down, the fourth right. The lower case
    // "b" still finds button B, and "Nobody", which no button is called, gives null instead of an
    // assert.
    buttons[0]->m_NeighborTags = std::make_unique<std::array<std::string, 4>>(
        std::array<std::string, 4>{"", "b", "Nobody", "D"});
    // Every button needs a name array, even one without names, because resolving asserts when it
    // is missing.
    for (size_t i = 1; i < buttons.size(); ++i)
        buttons[i]->m_NeighborTags = std::make_unique<std::array<std::string, 4>>();
    MNU_CUtil::ResolveNeighbors(page);
    EXPECT_EQ(buttons[0]->m_Neighbors[MNU_E_UP], nullptr);
    EXPECT_EQ(buttons[0]->m_Neighbors[MNU_E_DOWN], buttons[1]);
    EXPECT_EQ(buttons[0]->m_Neighbors[MNU_E_LEFT], nullptr);
    EXPECT_EQ(buttons[0]->m_Neighbors[MNU_E_RIGHT], buttons[3]);
    // Resolving frees the names, so it can run only once per page.
    EXPECT_EQ(buttons[0]->m_NeighborTags, nullptr);
    EXPECT_THROW(MNU_CUtil::ResolveNeighbors(page), AssertFailure);  // names already dropped
}

TEST_F(MenuTest, TagValuesAndNames)
{
    EXPECT_EQ(MNU_CUtil::GetTagValue(2, "slider"), MNU_E_SLIDER);
    EXPECT_EQ(MNU_CUtil::GetTagValue(9, "left and right"), 1);
    EXPECT_STREQ(MNU_CUtil::GetTagName(6, 9), "CHKOVER");
    EXPECT_STREQ(MNU_CUtil::GetTagName(1, 6), "CircleDecel");
    // A name has to match in full; one letter too many is an assert, not a near match.
    EXPECT_THROW(MNU_CUtil::GetTagValue(2, "sliders"), AssertFailure);
    EXPECT_THROW(MNU_CUtil::GetTagValue(11, "PAGE"), AssertFailure);
    EXPECT_THROW(MNU_CUtil::GetTagName(0, 5), AssertFailure);
    // Going from value to name and back must give the same value for each entry, which fails if
    // two values of one type share a name.
    for (int32_t type = 0; type < MNU_CUtil::NB_TAG_TYPES; ++type)
        for (int32_t value = 0; value < MNU_CUtil::GetTagCount(type); ++value)
            EXPECT_EQ(MNU_CUtil::GetTagValue(type, MNU_CUtil::GetTagName(type, value)), value) << type;
}
}  // namespace
