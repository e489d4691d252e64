// In-game menu functions through the interpreter and their C forms: pages
// open and close through their states and the page stack, the front end
// hears of every opened page, the text accumulator and list pages, and
// elements destroyed by owner.

#include <gtest/gtest.h>

#include <string>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmenu.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "pc/frontend/PCMenuBridge.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
constexpr uint16_t kDestroyAll = 0x3ee4, kIsPageOpen = 0x3ee5, kCreatePage = 0x3ee6, kCreateItem = 0x3ee7,
                   kCreateLabel = 0x3ee9, kTopState = 0x3eea, kOpenPage = 0x3f02, kClosePage = 0x3f03,
                   kPageAddItem = 0x3f04, kGetFocusItem = 0x3f29, kPageSetFocus = 0x3f34, kItemSetLabel = 0x3f0e,
                   kLabelAddTextBox = 0x3f20,
                   kListGetCount = 0x3f56, kListRefresh = 0x3f58, kFirstVisible = 0x3f59, kAppendText = 0x3f5a,
                   kCurrentIndex = 0x3f5b, kCreateListPage = 0x3f5d, kListAddEntry = 0x3f5f,
                   kCurrentEntry = 0x3f67, kCreateGridPage = 0x3f5c, kGridSetCell = 0x3f5e;

// Test fixture in which the running actor owns the elements that scripts create. The menu manager
// and the front-end bridge are global, so both are set up afresh around each test. Int expects a
// call to leave exactly one value, Call expects none, and the other helpers build on these two.
class AIMenu : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        m_pOwner = Actor();
        RunAs(m_pOwner);
        // The bridge remembers the last opened page on its own, apart from the manager, so
        // creating a new manager would not clear it.
        PC_ResetMenuBridge();
        ScriptMenu_Create();
    }
    void TearDown() override
    {
        ScriptMenu_Destroy();
        PC_ResetMenuBridge();
        AITest::TearDown();
    }
    // Looks the global up on each use, so it is valid only while the manager exists; the test that
    // destroys the manager must not call it.
    ScriptMenuMgr& Mgr() { return *ScriptMenu_gpst_Manager; }

    /// Runs the list; answers the one int it left (or none for a call).
    int32_t Int(AINodeAssembler& a)
    {
        RunToEnd(a.Finish());
        EXPECT_EQ(AI_gi_StackDepth, 1);
        // The large value stands for a wrong stack depth. It differs from -1, which the menu
        // functions themselves answer for a missing page.
        return AI_gi_StackDepth == 1 ? AI_TakeInt() : 0x7FFFFFFF;
    }
    void Call(AINodeAssembler& a)
    {
        RunToEnd(a.Finish());
        EXPECT_EQ(AI_gi_StackDepth, 0);
    }
    // Pages, items, labels and list pages are all created from a name alone. The answer is an
    // index into the pool of that kind, so a page and an item may both be 0.
    int32_t Create(uint16_t id, const char* name = "x")
    {
        AINodeAssembler a;
        a.String(name).Func(id);
        return Int(a);
    }
    int32_t OnPage(uint16_t id, int32_t page)
    {
        AINodeAssembler a;
        a.Const(page).Func(id);
        return Int(a);
    }
    /// A basic page with one focusable item, so that it can open.
    int32_t OpenablePage()
    {
        const int32_t page = Create(kCreatePage);
        AINodeAssembler a;
        // The inner Create runs its own node list to the end while this one is still being
        // assembled. That works because nothing of this list runs before Call finishes it.
        a.Const(page).Const(Create(kCreateItem)).Const(0).Const(0).Func(kPageAddItem);
        Call(a);
        return page;
    }
    void Open(int32_t page)
    {
        AINodeAssembler a;
        a.Const(page).Const(0).Const(0).Func(kOpenPage);
        Call(a);
    }
    // Passing -1 instead of an index closes the current page.
    void Close(int32_t page)
    {
        AINodeAssembler a;
        a.Const(page).Const(0).Func(kClosePage);
        Call(a);
    }
    int32_t TopState()
    {
        AINodeAssembler a;
        a.Func(kTopState);
        return Int(a);
    }
    void Append(const std::string& s)
    {
        AINodeAssembler a;
        a.String(s).Func(kAppendText);
        Call(a);
    }
    void AddEntry(int32_t page, const std::string& s)
    {
        AINodeAssembler a;
        a.Const(page).String(s).Func(kListAddEntry);
        Call(a);
    }

    OBJ_tdst_GameObject* m_pOwner = nullptr;
};

// States seen here: -1 for no page, 1 opening, 2 open, 6 closing. Opening and closing calls only
// start a change; the next Update completes it, so each step needs its own Update.
TEST_F(AIMenu, PagesGoThroughTheirStatesOnTheStack)
{
    EXPECT_EQ(TopState(), -1) << "no page";
    Close(-1);  // an empty stack: nothing
    const int32_t page = OpenablePage();
    ASSERT_EQ(page, 0) << "pools count from 0";
    Open(page);
    EXPECT_EQ(TopState(), 1) << "opening";
    // A close during state 1 is dropped, not remembered: after the Update the page is open, and a
    // second close is needed.
    Close(-1);
    EXPECT_EQ(TopState(), 1) << "an opening page is not closed";
    Mgr().Update();
    EXPECT_EQ(TopState(), 2);
    AINodeAssembler isOpen;
    isOpen.Func(kIsPageOpen);
    EXPECT_EQ(Int(isOpen), 1);
    Close(-1);
    EXPECT_EQ(TopState(), 6) << "closing";
    Mgr().Update();
    EXPECT_EQ(TopState(), -1);
    // The C form is called directly and must agree with what the interpreter would answer.
    EXPECT_EQ(AI_EvalFunc_MENUIsPageOpen_C(), 0);
}

TEST_F(AIMenu, OpeningAnOpenPageOnlyTellsTheFrontEndAgain)
{
    const int32_t first = OpenablePage(), second = OpenablePage();
    Open(first);
    Mgr().Update();
    // Opening the second page puts it on top and moves the first into state 3, which the later
    // checks use to show that the first was not reopened.
    Open(second);
    EXPECT_EQ(PC_GetLastOpenedScriptPage(), second);
    Open(first);
    EXPECT_EQ(PC_GetLastOpenedScriptPage(), first) << "told again";
    EXPECT_EQ(Mgr().GetCurrentPage(), second) << "not opened again";
    EXPECT_EQ(Mgr().Pages.Get(first)->m_lState, 3) << "covering under the second, not opened again";
    // The front end receives the index as given, even when the pool has no such page, while the
    // page stack stays as it was.
    Open(999);  // no such page: only the front end hears
    EXPECT_EQ(PC_GetLastOpenedScriptPage(), 999);
    EXPECT_EQ(Mgr().GetCurrentPage(), second);
}

TEST_F(AIMenu, TheFirstFocusableItemBecomesTheDefaultFocus)
{
    const int32_t page = Create(kCreatePage);
    const int32_t items[3] = {Create(kCreateItem), Create(kCreateItem), Create(kCreateItem)};
    const struct
    {
        int32_t item, list, focus, expectedDefault;
    } adds[] = {{items[0], 1, 1, -1}, {items[1], 0, 0, items[1]}, {items[2], 0, 0, items[1]}, {items[0], 0, 1, items[0]}};
    for (const auto& c : adds)
    {
        AINodeAssembler a;
        a.Const(page).Const(c.item).Const(c.list).Const(c.focus).Func(kPageAddItem);
        Call(a);
        EXPECT_EQ(Mgr().Pages.Get(page)->m_pDefault, c.expectedDefault < 0 ? nullptr : Mgr().Items.Get(c.expectedDefault))
            << c.item << " list " << c.list;
    }
    EXPECT_EQ(OnPage(kGetFocusItem, page), 0) << "no focus yet";
    AINodeAssembler focus;
    // An item index of -1 asks for the page's default, which the last row above made items[0].
    focus.Const(page).Const(-1).Func(kPageSetFocus);
    Call(focus);
    EXPECT_EQ(OnPage(kGetFocusItem, page), items[0]);
    EXPECT_EQ(AI_EvalFunc_MENUPageAddItem_C(page, items[2], 5, 1), items[2]);
    // The three entries come from the rows that used list 0. The call still answers the item's
    // index for an unknown list, so its result does not tell whether anything was added.
    EXPECT_EQ(Mgr().Pages.Get(page)->m_Focusable.size(), 3u) << "list 5 adds nothing";
}

TEST_F(AIMenu, AGridCellHoldsItsItemAsAFocusableOne)
{
    AINodeAssembler grid;
    grid.String("g").Const(2).Const(3).Func(kCreateGridPage);
    const int32_t page = Int(grid);
    const int32_t item = Create(kCreateItem);
    AINodeAssembler cell;
    // The last two numbers are column 2 and row 1.
    cell.Const(page).Const(item).Const(0).Const(2).Const(1).Func(kGridSetCell);
    Call(cell);
    // The cast is unchecked and relies on the page having been made by the grid function above.
    const auto& p = static_cast<const ScriptMenuGridPage&>(*Mgr().Pages.Get(page));
    // Cells are stored row by row with a width of 3, so column 2 of row 1 is index 2 + 1 * 3 = 5,
    // the last of the 6 cells.
    EXPECT_EQ(p.m_Cells[2 + 1 * 3], Mgr().Items.Get(item));
    EXPECT_EQ(p.m_Focusable, std::vector<ScriptMenuItem*>{Mgr().Items.Get(item)});
}

TEST_F(AIMenu, TheAccumulatorNeverPasses255Characters)
{
    Append(std::string(100, 'a'));
    // 100 + 200 would pass 255, so the whole text is refused rather than cut to fit. The later 155
    // characters bring the length to exactly 255, which is still allowed.
    Append(std::string(200, 'b'));
    EXPECT_EQ(Mgr().sz_Accumulated, std::string(100, 'a')) << "unchanged";
    Append(std::string(155, 'c'));
    EXPECT_EQ(Mgr().sz_Accumulated.size(), 255u);
    Append("d");
    EXPECT_EQ(Mgr().sz_Accumulated.size(), 255u);
}

TEST_F(AIMenu, AnEmptyEntryTakesTheAccumulatedTextAndCopiesAreKept)
{
    const int32_t list = Create(kCreateListPage);
    // The pieces are joined as they are; the blanks between the words come from the strings
    // themselves.
    for (const char* s : {"one ", "two ", "three"}) Append(s);
    AddEntry(list, "");
    Append("next");
    // The first empty entry also emptied the accumulator, so this one holds "next" alone.
    AI_EvalFunc_MENUListAddEntry_C(list, "");
    {
        std::string passing = "gone soon";
        AI_EvalFunc_MENUListAddEntry_C(list, passing.c_str());
    }  // the entry keeps its own copy
    AddEntry(list, "");  // nothing accumulated: nothing added
    const auto& p = static_cast<const ScriptMenuListPage&>(*Mgr().Pages.Get(list));
    EXPECT_EQ(p.m_Entries, (std::vector<std::string>{"one two three", "next", "gone soon"}));
    EXPECT_EQ(OnPage(kListGetCount, list), 3);
    AINodeAssembler entry;
    // Adding entries does not move the current one: it is still the first of the three.
    entry.Const(list).Func(kCurrentEntry);
    RunToEnd(entry.Finish());
    ASSERT_EQ(AI_gi_StackDepth, 1);
    EXPECT_EQ(TopRow(), AI_Cw_RowString);
    EXPECT_STREQ(AI_ValueToString(Top<uint32_t>()), "one two three");
}

TEST_F(AIMenu, RefreshWritesTheEntriesIntoTheRowsAndPadsTheRest)
{
    const int32_t list = Create(kCreateListPage);
    // Four rows, each an item with a label and a text box that starts as "row", so that a row the
    // refresh skipped would be noticed.
    for (int row = 0; row < 4; ++row)
    {
        const int32_t item = Create(kCreateItem), label = Create(kCreateLabel);
        AINodeAssembler add;
        add.Const(list).Const(item).Const(0).Const(0).Func(kPageAddItem);
        Call(add);
        AINodeAssembler set;
        set.Const(item).Const(label).Func(kItemSetLabel);
        Call(set);
        AINodeAssembler box;
        box.Const(label).String("row").Const(0).Const(-1).Const(0).Const(-1).Const(-1);
        // Each three floats become one vector on the stack before the next node runs, so the text
        // box call receives two vectors after its integers.
        box.ConstF(0).ConstF(0).ConstF(0).Func(0x1770);  // MATHMakeVector
        box.ConstF(0).ConstF(0).ConstF(0).Func(0x1770);
        box.Func(kLabelAddTextBox);
        Call(box);
    }
    AddEntry(list, "alpha");
    AddEntry(list, "beta");
    AINodeAssembler refresh;
    refresh.Const(list).Func(kListRefresh);
    Call(refresh);
    const ScriptMenuPage& p = *Mgr().Pages.Get(list);
    std::vector<std::string> rows;
    for (const ScriptMenuItem* row : p.m_Focusable) rows.push_back(row->m_pMain->m_Texts.back()->GetText());
    // Two entries fill the first two of four rows. The others become a single blank, so text from
    // an earlier refresh cannot stay visible.
    EXPECT_EQ(rows, (std::vector<std::string>{"alpha", "beta", " ", " "}));
    EXPECT_EQ(OnPage(kFirstVisible, list), 0);
    EXPECT_EQ(OnPage(kCurrentIndex, list), 0);
}

TEST_F(AIMenu, IndicesThatNameNoPageAnswerMinusOne)
{
    const int32_t basic = Create(kCreatePage);
    // 1, 77 and -3 name no page at all, while basic names a page that has no list. The functions
    // must tell the two kinds of page apart before they touch list fields.
    for (int32_t page : {1, 77, -3, basic})
    {
        EXPECT_EQ(OnPage(kListGetCount, page), -1) << page;
        EXPECT_EQ(OnPage(kFirstVisible, page), -1) << page;
        EXPECT_EQ(OnPage(kCurrentIndex, page), -1) << page;
        AddEntry(page, "ignored");
    }
    EXPECT_EQ(Mgr().Pages.Get(basic)->GetKind(), 0);
}

TEST_F(AIMenu, DestroyAllRemovesWhatItsOwnerMade)
{
    const int32_t mine = OpenablePage(), item = Create(kCreateItem);
    OBJ_tdst_GameObject* other = Actor();
    // The C form takes the owner as an argument, which lets the test create elements for an actor
    // that is not the running one.
    const int32_t theirs = AI_EvalFunc_MENUCreatePage_C(other, "theirs");
    // The item belongs to the other actor too, so it outlives the first destroy along with its
    // page. A page needs a focusable item to open.
    AI_EvalFunc_MENUPageAddItem_C(theirs, ScriptMenu_CreateItem(other), 0, 1);
    Open(mine);
    Open(theirs);
    AINodeAssembler destroy;
    destroy.Func(kDestroyAll);
    Call(destroy);
    EXPECT_EQ(Mgr().Pages.Get(mine), nullptr);
    EXPECT_EQ(Mgr().Items.Get(item), nullptr);
    ASSERT_NE(Mgr().Pages.Get(theirs), nullptr);
    // The destroyed page lay beneath this one, so it has to leave the stack without disturbing the
    // page on top.
    EXPECT_EQ(Mgr().GetCurrentPage(), theirs);
    EXPECT_EQ(Create(kCreatePage), mine) << "a freed slot is reused";
    // With a null owner the call no longer filters by owner and removes the other actor's page as
    // well.
    AI_EvalFunc_MENUDestroyAll_C(nullptr);
    EXPECT_EQ(Mgr().Pages.Get(theirs), nullptr);
    EXPECT_EQ(Mgr().GetCurrentPage(), -1);
}

TEST_F(AIMenu, WithoutTheEngineCreatesAnswerMinusOne)
{
    // The fixture destroys the manager again in TearDown, so ScriptMenu_Destroy must accept a
    // second call.
    ScriptMenu_Destroy();
    EXPECT_EQ(Create(kCreatePage), -1);
    EXPECT_EQ(TopState(), -1);
    // These two have no answer to compare; the check is that they return without a manager and
    // leave the stack empty.
    Append("x");
    AddEntry(0, "");
}
}  // namespace
