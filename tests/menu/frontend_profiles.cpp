// The profile pages and the main menu, driven by keys through the page
// stack over the kit's packages, with profiles in a temporary folder.

#include "support/FrontEndFixture.h"

#include "engine/ENGine/ENGmain.h"
#include "menu/MNU_EditBox.h"
#include "menu/MNU_List.h"

namespace
{
using namespace frontendtest;

class ProfilePagesTest : public FrontEndTest
{
protected:
    // A test that answers Yes to the quit question leaves this global set, so it is cleared here
    // before the next test runs.
    void TearDown() override
    {
        ENG_gb_Quit = 0;
        FrontEndTest::TearDown();
    }
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
        {
            MNU_tdst_KeyEvent e;
            e.l_Key = MNU_KEY_CHARACTER;
            e.c_Char = c;
            Stack().OnKeyDown(e);
        }
    }
    /// Types name on the creation page and presses Enter.
    void Create(const std::u16string& name)
    {
        // ASSERT_EQ returns from this helper only, so after a failure here the calling test still
        // goes on; the callers check the page they land on themselves.
        menus.ShowPage(PC_PAGE_CREATE_PROFILE, 1, 1);
        ASSERT_EQ(TopName(), "P_CreateProfile");
        Type(name);
        Key(MNU_KEY_RETURN);
    }
    MNU_CList* ProfileList()
    {
        // The lookup and the cast are unchecked: the page on top must own an item ProfileList
        // whose widget is a list, so call this only while the profile menu is shown.
        return static_cast<MNU_CList*>(MNU_CUtil::FindInstance(Top(), "ProfileList")->GetWidget());
    }
};

TEST_F(ProfilePagesTest, ANewProfileLeadsToTheMainMenuWithNewGameFocused)
{
    Create(u"Kae1");
    ASSERT_EQ(TopName(), "P_MainMenu") << menus.GetMessageBoxTextName();
    EXPECT_EQ(FocusedName(), "NewGame");
    EXPECT_FALSE(Item("LoadGame")->IsEnabled()) << "no saved games";
    EXPECT_EQ(Item("SpecialLoad")->m_bVisible, 0);
    EXPECT_EQ(menus.m_bProfileChosen, 1);
    ASSERT_NE(PCHD_GetCurrentProfile(), nullptr);
    EXPECT_EQ(std::u16string(PCHD_GetCurrentProfile()->wc_Name), u"Kae1");
}

TEST_F(ProfilePagesTest, BadNamesAreRefusedWithTheirBoxes)
{
    // Gives the last case a name to collide with: KAE1 equals Kae1 when case is ignored.
    // PCHD_CreateNewProfile returns 0 on success.
    ASSERT_EQ(PCHD_CreateNewProfile(u"Kae1"), 0u);
    PCHD_LoadProfileList();
    const struct
    {
        std::u16string name;
        const char* box;
    } cases[] = {{u"a_b", "ProfileInvalidName"}, {u"a b", "ProfileInvalidName"}, {u"", "ProfileEmptyName"},
                 {u"KAE1", "ProfileAlreadyExists"}};
    for (const auto& c : cases)
    {
        menus.CloseAll();
        Create(c.name);
        EXPECT_EQ(TopName(), "P_MessageBoxOK") << c.box;
        EXPECT_EQ(menus.GetMessageBoxTextName(), c.box);
        // OK returns to the page with the typed name kept.
        Activate("OK");
        EXPECT_EQ(TopName(), "P_CreateProfile");
        auto* field = MNU_CUtil::FindInstance(Top(), "ProfileName")->GetWidget();
        EXPECT_EQ(static_cast<MNU_CEditBox*>(field)->GetText(), c.name);
    }
    EXPECT_EQ(PCHD_GetProfileCount(), 1u);
}

TEST_F(ProfilePagesTest, WithoutProfilesBackAsksToQuitAndYesQuits)
{
    menus.ShowPage(PC_PAGE_CREATE_PROFILE, 1, 1);
    // With no profile to go back to, leaving this page means leaving the game, so Back asks first
    // and the box opens on No.
    Activate("Back");
    ASSERT_EQ(TopName(), "P_MessageBoxYN");
    EXPECT_EQ(menus.GetMessageBoxTextName(), "ConfirmQuit");
    EXPECT_EQ(FocusedName(), "No");
    Activate("Yes");
    EXPECT_EQ(ENG_gb_Quit, 1);
    EXPECT_TRUE(menus.IsStackEmpty());
}

TEST_F(ProfilePagesTest, DeletingTheLastProfileShowsTheCreationPage)
{
    ASSERT_EQ(PCHD_CreateNewProfile(u"Kae1"), 0u);
    PCHD_LoadProfileList();
    menus.ShowPage(PC_PAGE_PROFILE_MENU, 1, 1);
    ASSERT_EQ(ProfileList()->GetItems().size(), 1u);
    Activate("Delete");
    ASSERT_EQ(menus.GetMessageBoxTextName(), "ConfirmProfileDelete");
    Activate("Yes");
    // No profile is left to list, so the creation page takes the place of the profile menu; with
    // one left the menu stays, as the next test shows.
    EXPECT_EQ(TopName(), "P_CreateProfile");
    EXPECT_EQ(PCHD_GetProfileCount(), 0u);
}

// The row's own name is deleted: a ten-character name shares its first
// nine with another profile, and a narrow copy of nine characters and its end
// would name that one.
TEST_F(ProfilePagesTest, DeletingARowRemovesThatProfileOnly)
{
    for (const char16_t* name : {u"ABCDEFGHI", u"ABCDEFGHI1"}) ASSERT_EQ(PCHD_CreateNewProfile(name), 0u);
    PCHD_LoadProfileList();
    menus.ShowPage(PC_PAGE_PROFILE_MENU, 1, 1);
    MNU_CList* list = ProfileList();
    const auto& rows = list->GetItems();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(FocusedName(), "ProfileList");
    // The test does not assume which profile is listed first; it moves down only when the
    // ten-character name is not already in row 0.
    if (rows[0].m_Label != u"ABCDEFGHI1") Key(MNU_KEY_DOWN);
    ASSERT_EQ(rows[size_t(list->m_iSelection)].m_Label, u"ABCDEFGHI1");
    Activate("Delete");
    ASSERT_EQ(menus.GetMessageBoxTextName(), "ConfirmProfileDelete");
    Activate("Yes");
    EXPECT_EQ(TopName(), "P_ProfileMenu");
    // Reads the list anew, so the count and the name come from the profiles still stored and not
    // from the list the page had in memory.
    PCHD_FreeProfileList();
    PCHD_LoadProfileList();
    ASSERT_EQ(PCHD_GetProfileCount(), 1u);
    EXPECT_EQ(std::u16string(PCHD_GetProfile(0)->wc_Name), u"ABCDEFGHI");
}

TEST_F(ProfilePagesTest, AHeldArrowRepeatsAfterAPauseThenFaster)
{
    for (const char16_t* name : {u"A1", u"B2", u"C3", u"D4", u"E5", u"F6"}) ASSERT_EQ(PCHD_CreateNewProfile(name), 0u);
    PCHD_LoadProfileList();
    menus.ShowPage(PC_PAGE_PROFILE_MENU, 1, 1);
    ASSERT_EQ(FocusedName(), "ProfileList");
    MNU_CList* list = ProfileList();
    ASSERT_EQ(list->m_iSelection, 0);
    MNU_tdst_KeyEvent down;
    down.l_Key = MNU_KEY_DOWN;
    Stack().OnKeyDown(down);
    EXPECT_EQ(list->m_iSelection, 1) << "at once";
    const struct
    {
        // Added up, the key has been held for 0.39 s without a repeat and for 0.41 s with one, so
        // the pause ends between the two. After that 0.1 s is too short for the next step and 0.16
        // s is enough; the last frame of 0.15 s gives one more.
        float step;
        int32_t selection;
    } frames[] = {{0.3f, 1}, {0.09f, 1}, {0.02f, 2}, {0.1f, 2}, {0.06f, 3}, {0.15f, 4}};
    for (const auto& f : frames)
    {
        Stack().Update(f.step);
        EXPECT_EQ(list->m_iSelection, f.selection) << f.step;
    }
    Stack().OnKeyUp(down);
    // Six rows are listed, so row 5 is still free below the selection: staying on 4 shows that the
    // release ended the repeat, not the end of the list.
    Stack().Update(1.0f);
    EXPECT_EQ(list->m_iSelection, 4) << "released";
}

TEST_F(ProfilePagesTest, TheMainMenuQuitQuestionAndItsAnswers)
{
    Create(u"Kae1");
    ASSERT_EQ(TopName(), "P_MainMenu");
    Activate("Quit");
    Activate("No");
    EXPECT_EQ(TopName(), "P_MainMenu");
    EXPECT_EQ(ENG_gb_Quit, 0);
    Activate("NewGame");
    EXPECT_TRUE(menus.IsStackEmpty());
    EXPECT_EQ(menus.m_bUnloadMainMenu, 1);
}
}  // namespace
