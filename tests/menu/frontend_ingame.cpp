// The pages around play: the scripts' pause request through the pre-in-game
// page, the pause menu, the game-over page and the level select page.

#include "support/FrontEndFixture.h"

#include "engine/ENGine/ENGmain.h"
#include "menu/MNU_Button.h"

namespace
{
using namespace frontendtest;

// Walks the pages shown around play by pressing their items and advancing the menu time by hand. A
// helper brings up the pause menu through the page that precedes it; the tests then follow what
// each way out does to the page stack, the engine's global pause flag and the manager's hold and
// unload flags.
class InGamePagesTest : public FrontEndTest
{
protected:
    void TearDown() override
    {
        // The flag is an engine global, so a test that ends paused would hand that state to the
        // next one.
        ENG_gb_Pause = 0;
        FrontEndTest::TearDown();
    }
    std::string ExtraTexts() const override
    {
        std::string names = "[MapNames]\n";
        // Adding 1000 and dropping the first digit pads to three places: 7 becomes 1007 and then
        // SL_007.
        for (int i = 0; i < 126; ++i) names += "SL_" + std::to_string(1000 + i).substr(1) + "=Level " + std::to_string(i) + "\n";
        return names;
    }
    std::u16string Label(const char* name)
    {
        return static_cast<MNU_CButtonInstance*>(Item(name)->GetWidget())->m_Label;
    }
    /// The pause menu as the scripts' pause request opens it.
    void OpenPauseMenu()
    {
        menus.ShowPage(PC_PAGE_PREINGAME_MENU, 1, 1);
        EXPECT_EQ(menus.m_bHoldPause, 1);
        // Two steps of 0.6 s fall on either side of the one-second wait: 0.6 is too early, 1.2 is
        // past it.
        Stack().Update(0.6f);
        EXPECT_EQ(TopName(), "P_PreInGameMenu") << "the menu waits a second";
        Stack().Update(0.6f);
        EXPECT_EQ(TopName(), "P_InGameMenu");
        EXPECT_EQ(ENG_gb_Pause, 1);
    }
};

TEST_F(InGamePagesTest, ContinueResumesTheGame)
{
    OpenPauseMenu();
    Activate("Continue");
    EXPECT_TRUE(menus.IsStackEmpty());
    EXPECT_EQ(menus.m_bHoldPause, 0);
    EXPECT_EQ(ENG_gb_Pause, 0);
    EXPECT_EQ(menus.m_bUnloadInGameMenu, 1);
}

TEST_F(InGamePagesTest, LeavingForTheMainMenuClosesTheMenuASecondAfterYes)
{
    OpenPauseMenu();
    Activate("MainMenu");
    ASSERT_EQ(menus.GetMessageBoxTextName(), "ConfirmInGameQuit");
    EXPECT_EQ(FocusedName(), "No");
    Activate("Yes");
    ASSERT_EQ(TopName(), "P_InGameMenu");
    EXPECT_EQ(Top()->TakeLastCursor(), nullptr) << "the pointer is hidden";
    Activate("Options");
    EXPECT_EQ(TopName(), "P_InGameMenu") << "items are ignored while closing";
    Stack().Update(0.5f);
    EXPECT_EQ(TopName(), "P_InGameMenu");
    Stack().Update(0.6f);
    EXPECT_TRUE(menus.IsStackEmpty());
    EXPECT_EQ(menus.m_bUnloadInGameMenu, 1);
    EXPECT_EQ(menus.m_bHoldPause, 0) << "the pre-in-game page resumed";
}

TEST_F(InGamePagesTest, NoKeepsThePauseMenu)
{
    OpenPauseMenu();
    Activate("MainMenu");
    Activate("No");
    // Longer than the one-second closing delay, so No cannot have started the countdown.
    Stack().Update(2.0f);
    EXPECT_EQ(TopName(), "P_InGameMenu");
    Activate("Options");
    EXPECT_EQ(TopName(), "P_Options");
    Key(27);  // Back on the hub
    EXPECT_EQ(TopName(), "P_InGameMenu");
}

TEST_F(InGamePagesTest, GameOverRetriesOrQuitsAfterYes)
{
    ENG_gb_Pause = 1;
    menus.ShowPage(PC_PAGE_GAME_OVER, 1, 1);
    Activate("Quit");
    Activate("No");
    EXPECT_EQ(TopName(), "P_GameOver");
    Activate("Quit");
    Activate("Yes");
    EXPECT_TRUE(menus.IsStackEmpty());
    EXPECT_EQ(ENG_gb_Pause, 0);
    ENG_gb_Pause = 1;
    menus.ShowPage(PC_PAGE_GAME_OVER, 1, 1);
    Activate("Retry");
    EXPECT_TRUE(menus.IsStackEmpty());
    EXPECT_EQ(ENG_gb_Pause, 0);
}

TEST_F(InGamePagesTest, TheLevelSelectPagesThroughFifteenLevelsAtATime)
{
    menus.ShowPage(PC_PAGE_SPECIAL_LOAD, 1, 1);
    EXPECT_EQ(Label("000"), u"Level 0");
    EXPECT_FALSE(Item("Prev15")->IsEnabled());
    // Seven steps of 15 reach level 105. An eighth would start at 120 and run past the last of the
    // 126 levels, so the start stops at 126 - 15 = 111; one step back from there gives 96, not
    // 105.
    for (int i = 0; i < 7; ++i) Activate("Next15");
    EXPECT_EQ(Label("000"), u"Level 105");
    Activate("Next15");
    EXPECT_EQ(Label("000"), u"Level 111");
    EXPECT_EQ(Label("014"), u"Level 125");
    EXPECT_FALSE(Item("Next15")->IsEnabled());
    EXPECT_TRUE(Item("Prev15")->IsEnabled());
    Activate("Prev15");
    EXPECT_EQ(Label("000"), u"Level 96");
    // Item names are places on the page, not level numbers: 000 holds Level 96 at this point.
    Activate("003");
    EXPECT_TRUE(menus.IsStackEmpty());
    EXPECT_EQ(menus.m_bUnloadMainMenu, 1);
}
}  // namespace
