// Fades and actions: an item's open fade drives its label's alpha through
// the delay, the duration and the hold; an aborted fade leaves the last
// value; a focus colour fade mixes a label's colour without touching its
// focus flag; a page's message action fills its owner's message box and
// drops what passes five; a delayed action runs at most once per delay and
// counts it again from a triggered action.

#include "support/FlowFixture.h"

#include "HeroPad.h"
#include "ai/AIstruct.h"
#include "engine/OBJects/OBJgameobject.h"
#include "flow/ScriptMenuAction.h"
#include "flow/ScriptMenuFade.h"

namespace
{
using namespace flowtest;

TEST_F(FlowTest, AnOpenFadeWaitsForItsDelayRisesThenHoldsJustShortOfItsEnd)
{
    OBJ_tdst_GameObject* owner = NewOwner();
    const int32_t page = NewPage(owner);
    ScriptMenuItem* item = Page(page)->m_Focusable[0];
    ScriptMenuFade* fade = Mgr().Fades.Get(ScriptMenu_CreateFade(owner, 0, 0, 255, 1.0f, 0.5f, 2.0f));
    item->AddFade(fade, ScriptMenuItem::Open);
    Frame();  // the fade clock starts
    const uint64_t start = Ms();
    Page(page)->Open(1, 0, nullptr);
    ASSERT_TRUE(fade->IsActive());
    int rising = 0, last = 0;
    for (uint64_t t = 10; t <= 3000; t += 10)
    {
        AdvanceMs(10);
        Frame();
        const uint64_t e = Ms() - start;
        const int alpha = item->m_pMain->m_ucAlpha;
        if (e < 500)
        {
            ASSERT_EQ(alpha, 0) << e;
        }
        else if (e < 1500)
        {
            ASSERT_GE(alpha, last) << e;
            rising += alpha > last;
        }
        else if (e < 2500)
        {
            ASSERT_EQ(alpha, 254) << e;
        }
        else
        {
            ASSERT_EQ(alpha, 255) << e;
            ASSERT_FALSE(fade->IsActive()) << e;
        }
        if (e == 1000)
        {
            EXPECT_NEAR(alpha, 127, 1);
        }
        last = alpha;
    }
    EXPECT_GT(rising, 50);
    EXPECT_EQ(Page(page)->m_lState, 2) << "the page opened once its item's fade ended";
}

TEST_F(FlowTest, AnAbortedFadeKeepsItsLastValueAndAFocusFadeLeavesTheFocusFlag)
{
    OBJ_tdst_GameObject* owner = NewOwner();
    const int32_t page = NewPage(owner, 2);
    ScriptMenuPage& p = *Page(page);
    ScriptMenuItem* second = p.m_Focusable[1];
    ScriptMenuFade* focusIn = Mgr().Fades.Get(ScriptMenu_CreateFade(owner, 1, 0, 255, 1.0f, 0.0f, 0.0f));
    second->AddFade(focusIn, ScriptMenuItem::FocusIn);
    p.Open(1, 0, nullptr);
    Frame();
    p.SetFocus(second);
    EXPECT_EQ(second->m_pMain->m_lFocusShown, 1);
    EXPECT_EQ(second->m_pMain->m_ucColorMix, 0) << "the fade starts from its first value";
    AdvanceMs(10);
    Frame();
    AdvanceMs(400);
    Frame();
    const uint8_t midway = second->m_pMain->m_ucColorMix;
    EXPECT_NEAR(midway, 102, 2);
    focusIn->Abort();
    AdvanceMs(400);
    Frame();
    EXPECT_EQ(second->m_pMain->m_ucColorMix, midway);
    EXPECT_EQ(second->m_pMain->m_lFocusShown, 1) << "the fade never touches the focus flag";
    EXPECT_TRUE(Mgr().m_RunningFades.empty());
}

TEST_F(FlowTest, AMessageActionFillsItsOwnersBoxAndDropsTheSixth)
{
    OBJ_tdst_GameObject* owner = NewOwner();
    const int32_t page = NewPage(owner);
    AI_tdst_Message message{};
    message.l_Id = 77;
    message.l_Int1 = 5;
    Page(page)->AddAction(Mgr().Actions.Get(ScriptMenu_CreateMessageAction(owner, &message)));
    Page(page)->Open(1, 0, nullptr);
    const AI_tdst_MessageBox& box = *owner->pst_Extended->p_MessageBox;
    Frame();  // opens
    for (int frame = 1; frame <= 7; ++frame)
    {
        Frame();  // the page action runs once a frame
        EXPECT_EQ(box.i_Count, std::min(frame, 5));
    }
    for (const AI_tdst_Message& m : box.ast_Messages)
    {
        EXPECT_EQ(m.l_Id, 77);
        EXPECT_EQ(m.l_Int1, 5);
    }
}

TEST_F(FlowTest, ADelayedActionRunsOncePerDelayCountedFromTheLastTriggeredAction)
{
    herotest::HeroPad pad;
    OBJ_tdst_GameObject* owner = NewOwner();
    const int32_t page = NewPage(owner, 3);
    ScriptMenuPage& p = *Page(page);
    // Every 0.5 s the focus moves to the third item and back (two delayed
    // focus actions); a press of action 2 focuses the second item at once.
    ScriptMenuAction* toThird = Mgr().Actions.Get(ScriptMenu_CreateFocusAction(owner, Mgr().Items.IndexOf(p.m_Focusable[2])));
    toThird->m_ulDelay = 500 * m_ulPerMs;
    ScriptMenuAction* pressed = Mgr().Actions.Get(ScriptMenu_CreateFocusAction(owner, Mgr().Items.IndexOf(p.m_Focusable[1])));
    pressed->m_Triggers.push_back(Mgr().Triggers.Get(ScriptMenu_CreatePressTrigger(owner, 0, 2)));
    p.AddAction(toThird);
    p.AddAction(pressed);
    p.Open(1, 0, nullptr);
    pad.Update();
    Frame();
    std::vector<uint64_t> runs;
    const uint64_t start = Ms();
    for (int frame = 0; frame < 200; ++frame)
    {
        pad.Button(2, frame == 120);  // pressed at 1210 ms
        pad.Update();
        AdvanceMs(10);
        if (p.m_pFocused == p.m_Focusable[2]) p.SetFocus(p.m_Focusable[0]);
        Frame();
        if (p.m_pFocused == p.m_Focusable[2]) runs.push_back(Ms() - start);
    }
    // The first run waits a full delay from the stopwatch's last restart
    // (the page's opening); the press at 1210 ms restarts it again.
    EXPECT_EQ(runs, (std::vector<uint64_t>{500, 1000, 1710}));
}
}  // namespace
