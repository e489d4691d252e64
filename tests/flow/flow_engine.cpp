// The in-game menu engine and its pages: pool slots reused after a removal
// by owner, the stack kept in order for the other owners, pages opening over
// each other (covering, then uncovering when the upper one closes; or
// closing as a chain that opens the new page at its end), focus moving off
// an item that can no longer take it, and the 32-page stack.

#include "support/FlowFixture.h"

#include <algorithm>

#include "flow/ScriptMenuFade.h"

namespace
{
using namespace flowtest;

// Values of m_lState as the tests compare them. A page passes 0, 1, 2 as it opens, then 3, 4, 5
// and back to 2 as another page covers and leaves it, and 6, 0 as it closes. Covering with no fade
// to wait for can finish inside the call that starts it, so a test that wants to see state 3 must
// add a fade.
constexpr int32_t kClosed = 0, kOpening = 1, kOpen = 2, kCovering = 3, kCovered = 4, kUncovering = 5, kClosing = 6;

TEST_F(FlowTest, ARemovedOwnersSlotsAreReusedAndOwnerZeroStartsAgainAtZero)
{
    OBJ_tdst_GameObject* a = NewOwner();
    OBJ_tdst_GameObject* b = NewOwner();
    // Indices are handed out in order whoever the owner is, so a holds slots 0 and 2 and b holds
    // slot 1.
    const int32_t pages[3] = {ScriptMenu_CreatePage(a), ScriptMenu_CreatePage(b), ScriptMenu_CreatePage(a)};
    EXPECT_EQ(pages[0], 0);
    EXPECT_EQ(pages[2], 2);
    const int32_t itemOfB = ScriptMenu_CreateItem(b);
    Mgr().RemoveOwnerItems(b);
    EXPECT_EQ(Page(pages[1]), nullptr);
    EXPECT_EQ(Item(itemOfB), nullptr);
    EXPECT_NE(Page(pages[0]), nullptr);
    // The hole at 1 is filled before the pool grows, which is why the page after it gets 3.
    EXPECT_EQ(ScriptMenu_CreatePage(a), pages[1]) << "the freed slot";
    EXPECT_EQ(ScriptMenu_CreatePage(a), 3);
    // A null owner stands for all owners: pages and items both go, and both pools hand out 0
    // again.
    Mgr().RemoveOwnerItems(nullptr);
    EXPECT_EQ(Page(pages[0]), nullptr);
    EXPECT_EQ(ScriptMenu_CreatePage(b), 0) << "everything went";
    EXPECT_EQ(ScriptMenu_CreateItem(b), 0);
}

TEST_F(FlowTest, RemovingOneOwnerKeepsTheOthersPagesInOrder)
{
    OBJ_tdst_GameObject* a = NewOwner();
    OBJ_tdst_GameObject* b = NewOwner();
    // Each opens over the last one, which stays open under it (how 2).
    const int32_t pages[5] = {NewPage(b), NewPage(a), NewPage(b), NewPage(a), NewPage(b)};
    for (int32_t page : pages)
    {
        Page(page)->Open(0, 2, nullptr);
        Frame();
    }
    ASSERT_EQ(Stack(), (std::vector<int32_t>{pages[0], pages[1], pages[2], pages[3], pages[4]}));
    // Takes pages[1] and pages[3] out of the middle of the stack, which are the parents of
    // pages[2] and pages[4].
    Mgr().RemoveOwnerItems(a);
    EXPECT_EQ(Stack(), (std::vector<int32_t>{pages[0], pages[2], pages[4]}));
    // The link has to be cleared with the removal, or the next frame would follow a pointer to a
    // page that is gone.
    EXPECT_EQ(Page(pages[2])->m_pParent, nullptr) << "its parent went with a";
    for (int i = 0; i < 3; ++i) Frame();  // the survivors run on without their parents
    EXPECT_EQ(Page(pages[4])->m_lState, kOpen);
}

TEST_F(FlowTest, BOverAWithHowZeroCoversAAndClosingBUncoversIt)
{
    OBJ_tdst_GameObject* owner = NewOwner();
    const int32_t a = NewPage(owner), b = NewPage(owner);
    // Without these two fades a would go from open to covered within b's Open call, and the
    // covering and uncovering states could not be checked.
    AddPageFade(a, ScriptMenuPage::EventCover, 0.1f);
    AddPageFade(a, ScriptMenuPage::EventUncover, 0.1f);
    Page(a)->Open(1, 0, nullptr);
    Frame();
    ASSERT_EQ(Page(a)->m_lState, kOpen);
    Page(b)->Open(1, 0, nullptr);
    EXPECT_EQ(Page(a)->m_lState, kCovering) << "its cover fade runs";
    EXPECT_EQ(Page(b)->m_pParent, Page(a));
    EXPECT_EQ(Stack(), (std::vector<int32_t>{a, b}));
    Frame();
    EXPECT_EQ(Page(b)->m_lState, kOpening) << "waits for its parent's cover";
    // 150 ms is past the end of the 0.1 s cover fade.
    AdvanceMs(150);
    // The fade ends; a is covered on the next frame; b, ready only once its
    // parent was covered when its step began, opens on the one after.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Page(a)->m_lState, kCovered);
    EXPECT_EQ(Page(b)->m_lState, kOpen);
    EXPECT_EQ(Page(b)->m_pFocused->m_pMain->m_lFocusShown, 1);

    // Close starts a's uncovering itself, before any frame runs; b stays in its closing state
    // until the frames below step it.
    Page(b)->Close(0, nullptr, 1);
    EXPECT_EQ(Page(a)->m_lState, kUncovering);
    EXPECT_EQ(Page(b)->m_lState, kClosing);
    AdvanceMs(150);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Page(a)->m_lState, kOpen);
    EXPECT_EQ(Page(b)->m_lState, kClosed);
    EXPECT_EQ(Stack(), (std::vector<int32_t>{a}));
    EXPECT_EQ(Page(a)->m_pFocused->m_pMain->m_lFocusShown, 1) << "a has the focus again";
}

TEST_F(FlowTest, HowThreeClosesTheChainAndThenOpensThePage)
{
    OBJ_tdst_GameObject* owner = NewOwner();
    const int32_t a = NewPage(owner), a2 = NewPage(owner), b = NewPage(owner);
    Page(a)->Open(1, 0, nullptr);
    Frame();
    Page(a2)->Open(1, 0, nullptr);  // a2 over a, a covered
    Frame();
    Frame();
    ASSERT_EQ(Page(a2)->m_lState, kOpen);
    // With how 3 the call closes the top page and leaves b pending; a follows after a2, and b
    // opens when the chain is gone.
    Page(b)->Open(1, 3, nullptr);
    EXPECT_EQ(Page(b)->m_lState, kClosed) << "b waits for the chain";
    EXPECT_EQ(Page(a2)->m_lState, kClosing);
    std::vector<int32_t> states;
    // Records a's state after each frame because closing is brief and would be missed at the end.
    // The limit of 6 turns a chain that never finishes into a failed check instead of an endless
    // loop.
    for (int i = 0; i < 6 && Page(b)->m_lState != kOpen; ++i)
    {
        Frame();
        states.push_back(Page(a)->m_lState);
    }
    EXPECT_EQ(Page(a)->m_lState, kClosed);
    EXPECT_EQ(Page(a2)->m_lState, kClosed);
    EXPECT_EQ(Page(b)->m_lState, kOpen);
    EXPECT_EQ(Page(b)->m_pParent, nullptr);
    EXPECT_EQ(Stack(), (std::vector<int32_t>{b}));
    // Shows that a went through its own closing step and did not drop straight from covered to
    // closed.
    EXPECT_NE(std::find(states.begin(), states.end(), kClosing), states.end()) << "a closed in turn";
}

TEST_F(FlowTest, TheFocusMovesOffAnItemThatCannotTakeItAndThePageClosesWithoutOne)
{
    OBJ_tdst_GameObject* owner = NewOwner();
    const int32_t page = NewPage(owner, 3);
    ScriptMenuPage& p = *Page(page);
    p.Open(1, 0, nullptr);
    Frame();
    ASSERT_EQ(p.m_pFocused, p.m_Focusable[0]);
    // Clearing the flag moves nothing by itself; the page notices on its next frame and then picks
    // another item.
    p.m_Focusable[0]->m_lFocusable = 0;
    Frame();
    EXPECT_EQ(p.m_pFocused, p.m_Focusable[1]) << "the next one";
    EXPECT_EQ(p.m_Focusable[1]->m_pMain->m_lFocusShown, 1);
    EXPECT_EQ(p.m_Focusable[0]->m_pMain->m_lFocusShown, 0);
    p.m_Focusable[1]->m_lFocusable = 0;
    p.m_Focusable[2]->m_lFocusable = 0;
    Frame();
    // With no item left to focus the page starts closing in the same frame, and having no close
    // fade it is closed one frame later.
    EXPECT_EQ(p.m_lState, kClosing);
    Frame();
    EXPECT_EQ(p.m_lState, kClosed);
    EXPECT_TRUE(Stack().empty());
}

TEST_F(FlowTest, APageWithNothingFocusableStaysOpeningAndTheThirtyThirdPageIsRefused)
{
    OBJ_tdst_GameObject* owner = NewOwner();
    const int32_t bare = NewPage(owner, 0);
    Page(bare)->Open(1, 0, nullptr);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Page(bare)->m_lState, kOpening);
    // Empties the stack, so that the bare page does not take one of the 32 places counted below.
    Mgr().RemoveOwnerItems(nullptr);
    std::vector<int32_t> pages;
    for (int i = 0; i < 33; ++i)
    {
        pages.push_back(NewPage(owner));
        // How 2 leaves the lower pages open, so each opened page adds one to the stack.
        Page(pages.back())->Open(1, 2, nullptr);
        Frame();
    }
    EXPECT_EQ(Mgr().GetStackCount(), 32);
    // The last place holds the 32nd page; pages[32] was created in the pool but did not get onto
    // the stack.
    EXPECT_EQ(Mgr().GetStackEntry(31), Page(pages[31]));
    EXPECT_TRUE(Mgr().Update()) << "a page is on the stack";
}

TEST_F(FlowTest, UpdateWithAnEmptyStackStillRunsTheFades)
{
    OBJ_tdst_GameObject* owner = NewOwner();
    const int32_t label = ScriptMenu_CreateLabel(owner);
    // Runs from 0 to 200 over one second with neither delay nor hold, so the alpha at time t in ms
    // is 200 * t / 1000.
    ScriptMenuFade* fade = Mgr().Fades.Get(ScriptMenu_CreateFade(owner, 0, 0, 200, 1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(Mgr().Update());
    fade->SetTarget(Label(label));
    fade->Start();
    AdvanceMs(500);
    EXPECT_FALSE(Mgr().Update());
    // No time passes between these two updates, so the alpha stays at the half-way value: 200 *
    // 500 / 1000 = 100.
    EXPECT_FALSE(Mgr().Update());
    EXPECT_EQ(Label(label)->m_ucAlpha, 100);
    // Brings the total to 1100 ms, past the end: the alpha stops at 200 instead of going on to
    // 220, and the fade leaves the running list.
    AdvanceMs(600);
    Frame();
    EXPECT_EQ(Label(label)->m_ucAlpha, 200);
    EXPECT_FALSE(fade->IsActive());
    EXPECT_TRUE(Mgr().m_RunningFades.empty());
}
}  // namespace
