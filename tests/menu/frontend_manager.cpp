// The PC front end's manager over the kit's packages: pages by index, the
// focus and pointer set-up, the cursor, message boxes, placeholders in box
// texts, missing packages and pages, and the frame's package unloading.

#include "support/FrontEndFixture.h"

#include "contentkit/menu/MenuPackageWriter.h"
#include "engine/ENGine/ENGmain.h"
#include "menu/MNU_State.h"
#include "menu/MNU_Text.h"
#include "menu/MNU_Widget.h"
#include "pc/menu/MNU_ImageQuil.h"

namespace
{
using namespace frontendtest;

// Drives the front end's menu manager on generated menu packages and checks what it leaves behind:
// the packages held, the top page, the focused item, the error code and the log. Pages and boxes
// are opened through the manager, while time, keys and presses go in through the page stack and
// the fixture's helpers. A closed box leaves its answer with the manager, to be taken once.
// Unloading is only requested by flags and happens in the manager's next update.
TEST_F(FrontEndTest, InitLoadsTheCommonAndMainMenuPackagesOnly)
{
    std::vector<std::string> names;
    for (MNU_CPackage* p : root.GetPackages()) names.push_back(p->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"KOO4Common", "KOO4MainMenu"}));
    EXPECT_EQ(PC_gul_ErrorCode, 0u) << Log();
    // The in-game package loads on first use.
    ASSERT_NE(menus.GetPage(PC_PAGE_GAME_OVER), nullptr);
    // Fetching one of its pages was enough to load the package; nothing had to be shown.
    EXPECT_EQ(root.GetPackages().size(), 3u);
}

TEST_F(FrontEndTest, ShownPagesGetThePointerOnTheirHighlightedFocusExceptTheMainMenu)
{
    menus.ShowPage(PC_PAGE_OPTIONS, 0, 1);
    ASSERT_EQ(TopName(), "P_Options");
    MNU_CFocusable* sounds = Item("Sounds");
    ASSERT_EQ(Top()->m_pFocused, sounds);
    EXPECT_TRUE(sounds->GetFlags() & MNU_CFocusable::FLAG_HIGHLIGHTED);
    MNU_tdst_Point expected;
    // The expected position is asked of the widget itself, so the check does not depend on the
    // numbers of the kit's layout.
    sounds->GetWidget()->GetCursorPosition(&expected);
    EXPECT_EQ(Stack().GetPointerPosition().x, expected.x);
    EXPECT_EQ(Stack().GetPointerPosition().y, expected.y);
    // The top page got the common package's cursor.
    MNU_CCursor* cursor = Top()->TakeLastCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_STREQ(cursor->GetName(), "C_Default");

    // The main menu's own handler places the focus: "NewGame" without saved games.
    menus.CloseAll();
    menus.ShowPage(PC_PAGE_MAIN_MENU, 0, 1);
    ASSERT_EQ(TopName(), "P_MainMenu");
    MNU_CFocusable* newGame = Item("NewGame");
    ASSERT_EQ(Top()->m_pFocused, newGame);
    EXPECT_TRUE(newGame->GetFlags() & MNU_CFocusable::FLAG_HIGHLIGHTED);
    newGame->GetWidget()->GetCursorPosition(&expected);
    EXPECT_EQ(Stack().GetPointerPosition().y, expected.y);
}

TEST_F(FrontEndTest, BoxTypesShowTheirPagesAndOthersNothing)
{
    const struct
    {
        int32_t type;
        const char* page;
    } cases[] = {{0, "P_MessageBoxOK"}, {1, "P_MessageBoxYN"}, {2, "P_MessageBoxYNC"}, {3, "P_MessageBoxYNTimed"},
                 {4, "P_MessageBoxInfo"}, {7, ""}};
    for (const auto& c : cases)
    {
        // Emptied first, so that the top page can only come from this case's box.
        menus.CloseAll();
        menus.ShowMessageBox(c.type, "ConfirmQuit", 0);
        EXPECT_EQ(TopName(), c.page) << c.type;
        // Type 7 has no page, yet the manager still counts a box as open and keeps its text name.
        EXPECT_TRUE(menus.m_bMessageBoxOpen) << c.type;
        EXPECT_EQ(menus.GetMessageBoxTextName(), "ConfirmQuit");
    }
}

TEST_F(FrontEndTest, PlaceholdersTakeTheArgumentsAndOthersVanish)
{
    menus.SetMessageArg(0, "Kae");
    menus.SetMessageArg(1, "Ada");
    menus.SetMessageArg(3, "ignored");
    const struct
    {
        const char* source;
        const char* expected;
    } cases[] = {{"{1}{0}", "AdaKae"}, {"a{9}b{x}c", "abc"}, {"{0}{0}", "KaeKae"}, {"end{", "end{"}, {"end{0", "end{0"},
                 {"{2}!", "!"}, {"", ""}};
    for (const auto& c : cases)
    {
        char out[512];
        // A closed placeholder without a matching argument is replaced by nothing, so a{9}b{x}c
        // becomes abc; one that lacks its closing brace is copied as written.
        menus.FormatMessageText(c.source, out, sizeof out);
        EXPECT_STREQ(out, c.expected) << c.source;
    }
    // The destination's capacity bounds the copy, arguments included.
    std::string longArg(600, 'x');
    menus.SetMessageArg(2, longArg.c_str());
    char small[16];
    menus.FormatMessageText("ab{2}cd", small, sizeof small);
    // One of the 16 bytes is the terminator, so ab and 13 of the 600 x fit, and the trailing cd is
    // lost.
    EXPECT_EQ(std::string(small), "ab" + std::string(13, 'x'));
}

TEST_F(FrontEndTest, AMissingPackageOrPageSetsError302AndLogs)
{
    // A well-formed package without pages replaces the kit's file before the in-game package is
    // first used, so the package loads and only the page lookup fails.
    const std::string empty = contentkit::WriteMenuMarkup(
        contentkit::MenuPackage("KOO4InGameMenu", "4.1", 640, 480, {contentkit::MenuNode{"CHILDREN", "", {}}}));
    kootest::WriteFile("Menu/KOO4InGameMenu.MGM", empty);
    EXPECT_EQ(menus.GetPage(PC_PAGE_GAME_OVER), nullptr);
    EXPECT_EQ(PC_gul_ErrorCode, 302u);
    EXPECT_NE(Log().find("[Error] PCMenuManager::GetPage() - Unable to find page 'P_GameOver'"), std::string::npos)
        << Log();
    menus.ShowPage(PC_PAGE_GAME_OVER, 0, 1);
    EXPECT_TRUE(menus.IsStackEmpty());

    // Cleared so that the 302 checked below has to come from the second failure.
    PC_gul_ErrorCode = 0;
    // The empty package is loaded by now. Update has to unload it before the file is removed, or
    // GetPackage could answer from memory and not notice the missing file.
    menus.m_bUnloadInGameMenu = 1;
    menus.Update();
    std::filesystem::remove("Menu/KOO4InGameMenu.MGM");
    EXPECT_EQ(menus.GetPackage(PC_MENU_PACKAGE_INGAME), nullptr);
    EXPECT_EQ(PC_gul_ErrorCode, 302u);
    EXPECT_NE(Log().find("[Error] PCMenuManager::GetPackage() - Unable to load package 'KOO4InGameMenu.MGM'"),
              std::string::npos);
}

TEST_F(FrontEndTest, UpdateUnloadsTheAskedPackagesAndPagesLoadThemAgain)
{
    menus.ShowPage(PC_PAGE_INGAME_MENU, 0, 1);
    // The page comes off the stack before its package is unloaded, so nothing shown belongs to a
    // package that goes away.
    menus.CloseAll();
    ASSERT_EQ(root.GetPackages().size(), 3u);
    // The flags are requests: Update carries them out and resets them. The common package is not
    // asked for and stays loaded.
    menus.m_bUnloadMainMenu = 1;
    menus.m_bUnloadInGameMenu = 1;
    menus.Update();
    EXPECT_EQ(menus.m_bUnloadMainMenu, 0);
    EXPECT_EQ(menus.m_bUnloadInGameMenu, 0);
    ASSERT_EQ(root.GetPackages().size(), 1u);
    EXPECT_STREQ(root.GetPackages()[0]->GetName(), "KOO4Common");
    // Shown again: loaded anew with fresh handlers (Escape reaches "Continue").
    menus.ShowPage(PC_PAGE_INGAME_MENU, 0, 1);
    ASSERT_EQ(TopName(), "P_InGameMenu");
    Key(27);
    EXPECT_TRUE(menus.IsStackEmpty());
    EXPECT_EQ(menus.m_bResumeGame, 1);
    EXPECT_EQ(menus.m_bUnloadInGameMenu, 1);
}

/// The y of an element's first keyframe.
int16_t KeyY(MNU_CPage* page, const char* name)
{
    // The name must be that of an element of the page with at least one keyframe.
    return MNU_CUtil::FindInstance(page, name)->GetKeyframes()[0]->GetState()->GetPosition().y;
}

// The kit's box: an autosized text (of no height here: no font is loaded)
// and two 96-unit buttons 22 high from x 208 to 412. The buttons' band
// (22 + 30) is below 100, so the text grows by 24 and the box is 100 high
// from y 190; the buttons sit at 190 + 24 + 30; the background spans 1.34
// times the 204 units from 208 - 0.17 x 204 and 1.5 times the height.
TEST_F(FrontEndTest, AYesNoBoxIsLaidOutAroundItsTextAndButtons)
{
    menus.ShowMessageBox(PC_BOX_YES_NO, "ConfirmQuit", PC_BOX_DEFAULT_NO);
    MNU_CPage* box = Top();
    ASSERT_EQ(TopName(), "P_MessageBoxYN");
    EXPECT_EQ(KeyY(box, "Text"), 190);
    EXPECT_EQ(KeyY(box, "Yes"), 244);
    EXPECT_EQ(KeyY(box, "No"), 244);
    // Halfway between the outer edges of the buttons: (208 + 412) / 2 = 310.
    EXPECT_EQ(MNU_CUtil::FindInstance(box, "Text")->GetKeyframes()[0]->GetState()->GetPosition().x, 310);
    auto* background = dynamic_cast<MNU_CImageQuil*>(MNU_CUtil::FindInstance(box, "BlackRectangle")->GetWidget());
    ASSERT_NE(background, nullptr);
    MNU_tdst_Rect rect{};
    background->GetBox(&rect);
    // 208 - 34.68 = 173.32 and 1.34 x 204 = 273.36 lose their fractions. The 150 units of height
    // are centred on the box of 100, so the top lies 25 above 190.
    EXPECT_EQ(rect.left, 173);
    EXPECT_EQ(rect.top, 165);
    EXPECT_EQ(rect.right - rect.left, 273);
    EXPECT_EQ(rect.bottom - rect.top, 150);
    // Value 3 makes "No" the default and so the focus; the texts are the section's.
    EXPECT_EQ(FocusedName(), "No");
    EXPECT_EQ(static_cast<MNU_CText*>(MNU_CUtil::FindInstance(box, "Text")->GetWidget())->m_Text, u"Quit the game?");
}

TEST_F(FrontEndTest, BoxTextsTakeArgumentsAndBreakLinesAtBars)
{
    menus.SetMessageArg(0, "Kae1");
    menus.ShowMessageBox(PC_BOX_YES_NO, "ConfirmProfileDelete", PC_BOX_DEFAULT_NO);
    EXPECT_EQ(static_cast<MNU_CText*>(MNU_CUtil::FindInstance(Top(), "Text")->GetWidget())->m_Text,
              u"Delete the profile Kae1?\nIt cannot be undone.");
}

/// A box text longer than a box holds.
class LongBoxTextTest : public FrontEndTest
{
protected:
    std::string ExtraTexts() const override { return "[Long]\nText=" + std::string(700, 'w') + "\nOK=OK\n"; }
};

TEST_F(LongBoxTextTest, BoxTextsStopAt511Bytes)
{
    menus.ShowMessageBox(PC_BOX_OK, "Long", PC_BOX_DEFAULT_OK);
    ASSERT_EQ(TopName(), "P_MessageBoxOK");
    // A w is one byte in the text file and one UTF-16 unit in the widget, so the 511 bytes kept
    // show as 511 units.
    EXPECT_EQ(static_cast<MNU_CText*>(MNU_CUtil::FindInstance(Top(), "Text")->GetWidget())->m_Text,
              std::u16string(511, u'w'));
}

TEST_F(FrontEndTest, ButtonsCloseTheBoxWithTheirAnswer)
{
    const struct
    {
        int32_t type;
        const char* button;
        int32_t answer;
    } cases[] = {{PC_BOX_YES_NO, "Yes", PC_ANSWER_YES},
                 {PC_BOX_YES_NO, "No", PC_ANSWER_NO},
                 {PC_BOX_OK, "OK", PC_ANSWER_OK},
                 {PC_BOX_YES_NO_CANCEL, "Cancel", PC_ANSWER_CANCEL}};
    for (const auto& c : cases)
    {
        // The options page lies beneath, so that closing the box has a page to uncover.
        menus.ShowPage(PC_PAGE_OPTIONS, 0, 1);
        menus.ShowMessageBox(c.type, "ConfirmQuit", 0);
        Activate(c.button);
        EXPECT_FALSE(menus.m_bMessageBoxOpen);
        EXPECT_EQ(TopName(), "P_Options") << c.button;
        EXPECT_EQ(menus.TakeMessageBoxAnswer(), c.answer) << c.button;
        EXPECT_EQ(menus.TakeMessageBoxAnswer(), PC_ANSWER_NONE) << "taken once";
        menus.CloseAll();
    }
}

/// The timed box's texts.
class TimedBoxTest : public FrontEndTest
{
protected:
    std::string ExtraTexts() const override
    {
        // Line4S is the form for a single second left. The formats of the second section must not
        // reach a printf-style call with one integer: %s and %n would treat it as a pointer, and
        // the second %d would have no argument.
        return "[Timed]\nText=Hurry\nYes=Yes\nNo=No\nLine4=%d seconds\nLine4S=%d second\n"
               "[BadFormat]\nText=x\nLine4=%s seconds %n\nLine4S=%d of %d\n";
    }
    std::u16string Line4() { return static_cast<MNU_CText*>(MNU_CUtil::FindInstance(Top(), "Line4")->GetWidget())->m_Text; }
};

TEST_F(TimedBoxTest, CountsDownFromFifteenAndAnswersNoWhenTheTimeRunsOut)
{
    menus.ShowPage(PC_PAGE_OPTIONS, 0, 1);
    menus.ShowMessageBox(PC_BOX_TIMED, "Timed", PC_BOX_DEFAULT_YES);
    EXPECT_EQ(FocusedName(), "Yes");
    // The extra 0.1 s keeps the samples off whole seconds. The time left is rounded up: 14.9 shows
    // 15, 13 steps later 1.9 shows 2, and then 0.9 shows 1 in the singular form.
    Stack().Update(0.1f);
    EXPECT_EQ(Line4(), u"15 seconds");
    for (int i = 0; i < 13; ++i) Stack().Update(1.0f);
    EXPECT_EQ(Line4(), u"2 seconds");
    Stack().Update(1.0f);
    EXPECT_EQ(Line4(), u"1 second");
    EXPECT_TRUE(menus.m_bMessageBoxOpen);
    // At 15.1 s the time is over. The answer is No although Yes has the focus, so running out of
    // time differs from pressing the focused button.
    Stack().Update(1.0f);
    EXPECT_FALSE(menus.m_bMessageBoxOpen);
    EXPECT_EQ(TopName(), "P_Options");
    EXPECT_EQ(menus.TakeMessageBoxAnswer(), PC_ANSWER_NO);
}

TEST_F(TimedBoxTest, FormatsOtherThanOneIntegerAreShownAsWritten)
{
    menus.ShowMessageBox(PC_BOX_TIMED, "BadFormat", 0);
    Stack().Update(0.5f);
    EXPECT_EQ(Line4(), u"%s seconds %n");
    EXPECT_NE(Log().find("[BadFormat] Line4"), std::string::npos) << Log();
    // After 14.5 s half a second is left, which brings up the singular form and its own entry in
    // the log.
    for (int i = 0; i < 14; ++i) Stack().Update(1.0f);
    EXPECT_EQ(Line4(), u"%d of %d");
    EXPECT_NE(Log().find("[BadFormat] Line4S"), std::string::npos);
}

TEST_F(FrontEndTest, TheSavedInfoBoxWaitsForThePauseToEnd)
{
    menus.m_fInfoBoxTime = 1.0f;
    menus.ShowPage(PC_PAGE_INGAME_MENU, 0, 1);
    menus.ShowMessageBox(PC_BOX_INFO, "SaveSucceded", 1);
    ENG_gb_Pause = 1;
    // Five seconds are well past the display time of one second, but paused time does not count:
    // after the pause the box is still there at 0.6 s and closes by 1.2 s.
    for (int i = 0; i < 5; ++i) Stack().Update(1.0f);
    EXPECT_TRUE(menus.m_bMessageBoxOpen) << "stays while paused";
    ENG_gb_Pause = 0;
    Stack().Update(0.6f);
    EXPECT_TRUE(menus.m_bMessageBoxOpen);
    Stack().Update(0.6f);
    EXPECT_FALSE(menus.m_bMessageBoxOpen);
    // The box closes by itself, yet leaves OK as its answer, as if the player had pressed a
    // button.
    EXPECT_EQ(menus.TakeMessageBoxAnswer(), PC_ANSWER_OK);
}
}  // namespace
