// Message boxes: a box page registered for a mode takes its title and line
// elements from its items; a second box closes the first and takes the next
// id; a script-mode box (4) over a shown box closes it while it shows and
// brings it back, with the same id and texts, when it closes; answers go to
// the box their page shows.

#include "support/FlowFixture.h"

#include "flow/ScriptMenuAction.h"

namespace
{
using namespace flowtest;

constexpr int32_t kOpen = 2, kClosed = 0;

class FlowBoxes : public FlowTest
{
protected:
    /// A box page as the menu scripts build one: a title item of the other
    /// kind and three choice items, registered for mode.
    int32_t BoxPage(int32_t mode)
    {
        const int32_t page = ScriptMenu_CreatePage(m_pOwner);
        Page(page)->AddItem(Item(NewItem(m_pOwner)), 1, 0);
        for (int i = 0; i < 3; ++i) Page(page)->AddItem(Item(NewItem(m_pOwner)), 0, 0);
        Mgr().RegisterBoxPage(mode, Page(page));
        return page;
    }
    int32_t Open(const char* title, int32_t mode, int32_t choice = 0)
    {
        const char* const lines[3] = {"one", "two", ""};
        return Mgr().OpenMessageBox(title, mode, choice, lines);
    }
    std::string Title(int32_t mode) { return Mgr().GetBoxMode(mode).ap_Texts[0]->GetText(); }

    OBJ_tdst_GameObject* m_pOwner = nullptr;
};

TEST_F(FlowBoxes, ASecondBoxClosesTheFirstAndTakesTheNextId)
{
    m_pOwner = NewOwner();
    const int32_t menu = NewPage(m_pOwner);
    Page(menu)->Open(1, 0, nullptr);
    Frame();
    const int32_t boxes[2] = {BoxPage(0), BoxPage(2)};
    const int32_t first = Open("first", 0, 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(Page(boxes[0])->m_lState, kOpen) << "opened at once";
    EXPECT_EQ(Mgr().Top(), Page(boxes[0]));
    EXPECT_EQ(Page(boxes[0])->m_pFocused, Page(boxes[0])->m_Focusable[1]) << "default choice 1";
    EXPECT_EQ(Page(menu)->m_lState, 4) << "the menu is covered at once";
    EXPECT_EQ(Title(0), "first");
    EXPECT_EQ(Mgr().GetShownBoxMode(), 0);

    const int32_t second = Open("second", 2);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(Page(boxes[0])->m_lState, kClosed);
    EXPECT_EQ(Page(boxes[0])->m_uwBoxId, 0);
    EXPECT_EQ(Page(boxes[1])->m_lState, kOpen);
    EXPECT_EQ(Page(boxes[1])->m_uwBoxId, second);
    EXPECT_EQ(Mgr().GetShownBoxMode(), 2);
    EXPECT_EQ(Title(0), "") << "the first box's texts were emptied";
    EXPECT_EQ(Title(2), "second");

    Mgr().SetMessageBoxAnswer(2);  // the player answers through the front end
    EXPECT_EQ(Mgr().GetMessageBoxAnswer(), 2);
    EXPECT_EQ(Mgr().GetShownBoxMode(), 6);
    EXPECT_EQ(Page(boxes[1])->m_lState, kClosed);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Page(menu)->m_lState, kOpen) << "uncovered";
    EXPECT_EQ(Mgr().Top(), Page(menu));
}

TEST_F(FlowBoxes, AScriptModeBoxOverAShownBoxBringsItBackWithTheSameIdAndTexts)
{
    m_pOwner = NewOwner();
    const int32_t shown = BoxPage(1), script = BoxPage(4);
    const int32_t id = Open("question", 1);
    ASSERT_EQ(Mgr().Top(), Page(shown));
    const ScriptMenuBoxMode& mode1 = Mgr().GetBoxMode(1);
    const std::string lines[2] = {mode1.ap_Texts[1]->GetText(), mode1.ap_Texts[2]->GetText()};
    const MATH_tdst_Vector offset = *mode1.ap_Texts[1]->GetOffset();

    const int32_t stacked = Open("script", 4);
    EXPECT_EQ(stacked, id + 1);
    EXPECT_TRUE(ScriptMenu_IsBoxQueued());
    EXPECT_EQ(Page(shown)->m_lState, kClosed) << "closed while the script box shows";
    EXPECT_EQ(Mgr().Top(), Page(script));
    EXPECT_EQ(Mgr().GetShownBoxMode(), 1) << "the shown box stays current";

    // The script box answers through an answer action on its page: the
    // stacked answer, not the shown one.
    const int32_t answer = ScriptMenu_CreateAnswerAction(m_pOwner, 3);
    Mgr().Actions.Get(answer)->Run(Page(script));
    EXPECT_FALSE(ScriptMenu_IsBoxQueued());
    EXPECT_EQ(Mgr().GetMessageBoxAnswer(), 0) << "the shown box is not answered";
    EXPECT_EQ(Page(script)->m_lState, kClosed);
    EXPECT_EQ(Mgr().Top(), Page(shown));
    EXPECT_EQ(Page(shown)->m_lState, kOpen);
    EXPECT_EQ(Page(shown)->m_uwBoxId, id) << "the same id";
    EXPECT_EQ(Title(1), "question");
    EXPECT_EQ(mode1.ap_Texts[1]->GetText(), lines[0]);
    EXPECT_EQ(mode1.ap_Texts[2]->GetText(), lines[1]);
    EXPECT_EQ(mode1.ap_Texts[1]->GetOffset()->y, offset.y) << "the same layout";

    Mgr().RemoveOwnerItems(m_pOwner);
    EXPECT_EQ(Mgr().GetBoxMode(1).p_Page, nullptr) << "its owner's removal resets the box state";
    EXPECT_EQ(Open("after", 1), 1) << "the id counter too";
}
}  // namespace
