// The front end's bridge to the scripts: the messages it sends to the owner
// of the in-game menu engine's current page, the kinds of the pages scripts
// create (by the texts of the menu banks) and the answers of the scripts'
// message boxes.

#include <gtest/gtest.h>

#include <memory>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmenu.h"
#include "ai/functions/AIFmessage.h"
#include "contentkit/TextWriter.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "engine/Text/TEXT.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "pc/frontend/PCMenuBridge.h"
#include "pc/frontend/PCMenuManager.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BigTestSupport.h"
#include "support/MenuTextBanks.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
// Checks both directions between the PC front end and the script menus. Senders such as
// PC_SendNewGame must append a message with id 50 to the message box of the page owner, and pages
// or boxes made by scripts are matched by text name against the loaded menu banks to get a kind or
// a way of answering. The fixture creates the script menu manager and registers its own
// PCMenuManager before a test runs. Tests that depend on text names call LoadMenuBanks first.
constexpr uint16_t kEnable = 0x1f75;
using kootest::kMainMenuBank;

class FrontEndBridge : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        ScriptMenu_Create();
        PC_gpst_MenuManager = &menus;
    }
    void TearDown() override
    {
        // The global pointer is cleared first, because it points at a member of this fixture.
        PC_gpst_MenuManager = nullptr;
        ScriptMenu_Destroy();
        // The banks exist only in tests that called LoadMenuBanks, and m_Open tells them apart.
        // Texts and address tables are released while the container is still open, and the world's
        // bank key is made invalid again.
        if (m_Open)
        {
            TEXT_FreeBanks(1);
            LOA_ClearAddressTables();
            m_Open.reset();
            WOR_gul_TextBankKey = BIG_C_InvalidKey;
        }
        AITest::TearDown();
    }
    /// An actor whose AI runs, with a message box.
    OBJ_tdst_GameObject* Receiver()
    {
        OBJ_tdst_GameObject* o = Actor();
        OBJ_SetControlFlags(o, o->ul_ControlFlags | OBJ_C_ControlFlag_Live);
        AINodeAssembler a;
        // The function is called on the actor itself, and afterwards the actor must have a message
        // box. Box dereferences that pointer without a check, so actors passed to it come from
        // here.
        a.Const(int32_t(AI_ObjectToValue(o)), ai::Object).Key(ai::CallOn).Func(kEnable);
        RunToEnd(a.Finish());
        EXPECT_NE(o->pst_Extended->p_MessageBox, nullptr);
        return o;
    }
    /// A page of owner with one item, so that it can open; opened when asked.
    static int32_t NewPage(OBJ_tdst_GameObject* owner, bool open)
    {
        const int32_t page = ScriptMenu_CreatePage(owner);
        // The item is added before Open because a page without items cannot open.
        AI_EvalFunc_MENUPageAddItem_C(page, ScriptMenu_CreateItem(owner), 0, 1);
        if (open) ScriptMenu_gpst_Manager->Pages.Get(page)->Open(0, 0, nullptr);
        return page;
    }
    static const AI_tdst_MessageBox& Box(OBJ_tdst_GameObject* o) { return *o->pst_Extended->p_MessageBox; }
    /// The menu banks: in-game texts 0 to 19 ("IG0" ...), main menu text 0.
    void LoadMenuBanks()
    {
        // The container is opened first, since the text bank loaded below comes from it. Keeping
        // it in m_Open also tells TearDown that there is something to free.
        m_Open = std::make_unique<bigtest::OpenContainer>(kootest::MenuTextBanksContainer());
        LOA_InitAddressTables();
        TEXT_Init();
        TEXT_LoadWorldBank(kootest::kMenuTextList);
    }

    PCMenuManager menus;

private:
    std::unique_ptr<bigtest::OpenContainer> m_Open;
};

TEST_F(FrontEndBridge, SendersPutMessage50IntoTheCurrentPagesOwner)
{
    OBJ_tdst_GameObject* owner = Receiver();
    NewPage(owner, true);
    const struct
    {
        // These are plain function pointers, so senders with an argument are wrapped in lambdas
        // without captures. A flag is sent as 0 or 1: 5 goes in and 1 is expected in the message.
        void (*send)();
        int32_t code, argument;
    } cases[] = {
        {PC_SendNewGame, 999, int32_t(0x0B0044C9)},
        {[] { PC_SendFreeLookInverted(5); }, 2000, 1},
        {[] { PC_SendNavigationInverted(0); }, 2001, 0},
        {[] { PC_SendLoadLevel(112); }, 1001, 112},
        {[] { PC_SendQuitToMenu(0); }, 0, int32_t(0x0E00016C)},
    };
    for (const auto& c : cases)
    {
        // The box is not emptied between cases, so the old count is the index of the new message.
        // In the third case the count goes from 2 to 3 and the message is read at index 2.
        const int32_t before = Box(owner).i_Count;
        c.send();
        ASSERT_EQ(Box(owner).i_Count, before + 1) << c.code;
        const AI_tdst_Message& m = Box(owner).ast_Messages[before];
        EXPECT_EQ(m.l_Id, 50);
        EXPECT_EQ(m.l_Int1, c.code);
        EXPECT_EQ(m.l_Int2, c.argument) << c.code;
        EXPECT_EQ(m.ul_Object2, AI_ObjectToValue(owner));
        EXPECT_EQ(m.f_Float1, 0.0f);
    }
}

TEST_F(FrontEndBridge, WithoutACurrentPageTheLastOwnerStillHears)
{
    OBJ_tdst_GameObject* first = Receiver();
    OBJ_tdst_GameObject* second = Receiver();
    PC_SendCredits();  // nobody owned a page yet: dropped
    EXPECT_EQ(Box(first).i_Count, 0);
    const int32_t page = NewPage(first, true);
    // This page is created but not opened, so its owner never becomes the current one and must
    // receive nothing.
    NewPage(second, false);
    PC_OnScriptPageOpened(page);
    PC_SendRetry();  // seen while its page is current
    ScriptMenu_gpst_Manager->Update();  // open
    AI_EvalFunc_MENUClosePage_C(page, 0);
    // The close takes effect in this update. Only then does the manager report -1, the state in
    // which the next message has to fall back on the remembered owner.
    ScriptMenu_gpst_Manager->Update();  // closed, off the stack
    ASSERT_EQ(ScriptMenu_gpst_Manager->GetCurrentPage(), -1);
    PC_SendCloseSave();
    ASSERT_EQ(Box(first).i_Count, 2);
    EXPECT_EQ(Box(first).ast_Messages[0].l_Int1, 6);
    EXPECT_EQ(Box(first).ast_Messages[1].l_Int1, 7);
    EXPECT_EQ(Box(first).ast_Messages[1].l_Int2, page) << "the last page a script opened";
    EXPECT_EQ(Box(second).i_Count, 0);
}

TEST_F(FrontEndBridge, ScriptPagesTakeTheirKindFromTheMenuBanks)
{
    LoadMenuBanks();
    // Kind 4 is the answer for names without a kind of their own. It covers a null name, a name in
    // the wrong case such as ig0, and IG5, which is in the bank but has no special kind.
    const struct
    {
        const char* name;
        int32_t kind;
    } cases[] = {{"IG10", 3}, {"IG4", 2}, {"MainPage", 0}, {"IG0", 1}, {"IG5", 4}, {"ig0", 4}, {nullptr, 4}};
    // Every name is recorded under its own page index, so one case cannot overwrite another.
    int32_t index = 1;
    for (const auto& c : cases)
    {
        PC_OnScriptPageCreated(c.name, index);
        EXPECT_EQ(menus.GetPageKind(index), c.kind) << (c.name ? c.name : "null");
        ++index;
    }
    EXPECT_EQ(menus.GetPageKind(99), 4) << "never recorded";
}

TEST_F(FrontEndBridge, ScriptBoxesAreAnsweredByTheirHooks)
{
    LoadMenuBanks();
    PC_OnScriptMessageBox("IG17", 0);  // the pulse box
    // The elements of a braced list are evaluated from left to right, so these four polls happen
    // in the order written. That matters because the pulse box alternates 0 and 1 from poll to
    // poll.
    const int32_t pulses[] = {PC_GetScriptMessageBoxResult(), PC_GetScriptMessageBoxResult(),
                              PC_GetScriptMessageBoxResult(), PC_GetScriptMessageBoxResult()};
    EXPECT_EQ(std::vector<int32_t>(pulses, pulses + 4), (std::vector<int32_t>{0, 1, 0, 1}));
    PC_OnScriptMessageBox("IG19", 0);
    EXPECT_EQ(PC_GetScriptMessageBoxResult(), 1) << "answered at once";
    PC_OnScriptMessageBox("Other", 0);
    EXPECT_EQ(PC_GetScriptMessageBoxResult(), 0);

    OBJ_tdst_GameObject* owner = Receiver();
    NewPage(owner, true);
    PC_OnScriptMessageBox("IG8", 3);  // the save confirmation, timed
    EXPECT_EQ(menus.m_bTimedSaveConfirm, 1);
    // Unlike the boxes above, this one answers 0 until an answer is set. The answer 2 must then be
    // readable both here and from the script menu manager.
    EXPECT_EQ(PC_GetScriptMessageBoxResult(), 0);
    PC_SetScriptMessageBoxAnswer(2);
    EXPECT_EQ(PC_GetScriptMessageBoxResult(), 2);
    EXPECT_EQ(ScriptMenu_gpst_Manager->GetMessageBoxAnswer(), 2);
}
}  // namespace
