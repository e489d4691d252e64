// Pages the scripts open: the front end shows its own page for the kind of
// a script page (named by the texts of the menu banks) when no front-end
// page shows yet.

#include "support/FrontEndFixture.h"

#include "contentkit/TextWriter.h"
#include "engine/Text/TEXT.h"
#include "engine/WORld/WORworld.h"
#include "pc/frontend/PCMenuBridge.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BigTestSupport.h"
#include "support/MenuTextBanks.h"

namespace
{
using namespace frontendtest;

using kootest::kMainMenuBank;

class ScriptPagesTest : public FrontEndTest
{
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        // The container is opened before the address tables and the texts are set up, because the
        // bank load reads from it. TearDown undoes this in reverse, so the container closes last.
        m_Open = std::make_unique<bigtest::OpenContainer>(kootest::MenuTextBanksContainer());
        LOA_InitAddressTables();
        TEXT_Init();
        TEXT_LoadWorldBank(kootest::kMenuTextList);
        const char* names[] = {"MainPage", "IG0", "IG4", "IG10", "Other"};
        // Numbers follow the order of the array: MainPage is 10, IG0 is 11, IG4 is 12, IG10 is 13
        // and Other is 14. The tests use these numbers directly, so a name added in the middle
        // shifts them.
        for (int32_t i = 0; i < 5; ++i) PC_OnScriptPageCreated(names[i], 10 + i);
    }
    void TearDown() override
    {
        TEXT_FreeBanks(1);
        LOA_ClearAddressTables();
        m_Open.reset();
        WOR_gul_TextBankKey = BIG_C_InvalidKey;
        FrontEndTest::TearDown();
    }
    // Closes what shows first, since a script page brings up nothing over an open page. The result
    // is empty when no page came up.
    std::string Opened(int32_t page)
    {
        menus.CloseAll();
        PC_OnScriptPageOpened(page);
        return TopName();
    }

private:
    std::unique_ptr<bigtest::OpenContainer> m_Open;
};

TEST_F(ScriptPagesTest, EachKindShowsItsPage)
{
    EXPECT_EQ(Opened(10), "P_CreateProfile") << "no profile yet";
    EXPECT_EQ(Opened(11), "P_PreInGameMenu");
    EXPECT_EQ(Opened(12), "P_GameOver");
    EXPECT_EQ(Opened(13), "P_SaveGame");
    EXPECT_EQ(Opened(14), "");
    EXPECT_EQ(Opened(99), "") << "never created";
    // The number is recorded even for a page that was never created and showed nothing.
    EXPECT_EQ(PC_GetLastOpenedScriptPage(), 99);
}

TEST_F(ScriptPagesTest, TheMainPageFollowsTheProfiles)
{
    ASSERT_EQ(PCHD_CreateNewProfile(u"Kae1"), 0u);
    PCHD_LoadProfileList();
    ASSERT_EQ(Opened(10), "P_ProfileMenu");
    Activate("Select");
    ASSERT_EQ(TopName(), "P_MainMenu");
    EXPECT_EQ(Opened(10), "P_MainMenu") << "a profile was chosen in this run";
}

TEST_F(ScriptPagesTest, APageOpenedWhileOneShowsShowsNothing)
{
    menus.ShowPage(PC_PAGE_OPTIONS, 0, 1);
    PC_OnScriptPageOpened(12);
    EXPECT_EQ(TopName(), "P_Options");
    // The count shows that no second page was pushed beneath or above the options.
    EXPECT_EQ(Stack().GetCount(), 1);
}

TEST_F(ScriptPagesTest, TheSaveQuestionShowsTheConfirmationPage)
{
    PC_OnScriptMessageBox("IG8", 3);
    EXPECT_EQ(TopName(), "P_SaveConfirmation");
    EXPECT_EQ(menus.m_bTimedSaveConfirm, 1);
}
}  // namespace
