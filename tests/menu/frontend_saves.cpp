// The saved-game pages over saves the profile module writes into the
// current profile's folder: the load list, the save list with its new slot,
// their questions and the save point's confirmation.

#include "support/MenuSounds.h"
#include "support/OptionsFixture.h"
#include "support/ScriptOwner.h"
#include "support/Skip.h"
#include "support/TestSupport.h"

#include "engine/ENGine/ENGmain.h"
#include "menu/MNU_List.h"
#include "pc/frontend/PCMenuBridge.h"
#include "pc/menu/MNU_Quil.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
using namespace frontendtest;

// The clock the saves are stamped with. It is global because the time source set in SetUp is a
// lambda without captures; Save fills it before each PCHD_SaveGame.
uint16_t g_aTime[8];

uint32_t NoQuad(float, float, float, float, float, float, float, float, uint32_t, uint32_t, uint32_t, uint32_t, float,
                uint32_t, PCNamedTexture*)
{
    return 0;
}

class SavePagesTest : public OptionsTest
{
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        PCHD_SetLocalTimeSource([](PCHD_tdst_SaveTime* t) { std::memcpy(t->auw_Fields, g_aTime, sizeof g_aTime); });
        // 4321 seconds of play are 1 h 12 min 1 s, which the load list shows as 1h12.
        PC_gst_ShellHooks.pfn_GetPlayTimeSeconds = [] { return 4321u; };
        m_pOldDraw = MNU_gpfn_DrawQuad;
        MNU_gpfn_DrawQuad = &NoQuad;
    }
    // Undoes the draw pointer, the pause flag and the clock, which are global and would outlast
    // the test, before the base class does its own teardown.
    void TearDown() override
    {
        MNU_gpfn_DrawQuad = m_pOldDraw;
        ENG_gb_Pause = 0;
        PCHD_SetLocalTimeSource(nullptr);
        OptionsTest::TearDown();
    }
    /// Writes a new save of value at the time (second, milliseconds) of one minute.
    void Save(uint32_t value, uint16_t second, uint16_t milliseconds)
    {
        const uint16_t time[8] = {2026, 12, 1, 14, 2, 30, second, milliseconds};
        std::memcpy(g_aTime, time, sizeof time);
        std::vector<uint8_t> data(PCHD_SAVE_DATA_SIZE, uint8_t(value));
        PCHD_LoadSaveList();
        ASSERT_TRUE(PCHD_SaveGame(-1, value, data.data(), uint32_t(data.size())));
        PCHD_FreeSaveList();
    }
    MNU_CList* List(const char* name)
    {
        return static_cast<MNU_CList*>(MNU_CUtil::FindInstance(Top(), name)->GetWidget());
    }
    /// The save value of each row (-1 for the new slot), its Time and Pct cells.
    std::vector<std::tuple<int64_t, std::u16string, std::u16string>> Rows(MNU_CList* list)
    {
        const int32_t time = list->GetColumnIndex("Time"), pct = list->GetColumnIndex("Pct");
        std::vector<std::tuple<int64_t, std::u16string, std::u16string>> rows;
        for (const auto& item : list->GetItems())
        {
            uint32_t value = 0;
            int64_t shown = -1;
            // m_iValue is the index in the profile's list of saves, not the row; the new slot has
            // a negative one and stays at -1. The lookup needs that list to be loaded, so call
            // Rows while the page is open.
            if (item.m_iValue >= 0 && PCHD_GetSaveInfo(uint32_t(item.m_iValue), &value, nullptr, nullptr)) shown = value;
            rows.emplace_back(shown, item.m_Columns.at(size_t(time)).m_Text, item.m_Columns.at(size_t(pct)).m_Text);
        }
        return rows;
    }
    void SelectRow(MNU_CList* list, int32_t row)
    {
        // Sets the selection without keys, then runs an update of no duration so the page can
        // react to the new row, such as by enabling Delete, without any time passing.
        list->m_iSelection = row;
        Stack().Update(0.0f);
    }

private:
    MNU_tdpfn_DrawQuad m_pOldDraw = nullptr;
};

using Row = std::tuple<int64_t, std::u16string, std::u16string>;

TEST_F(SavePagesTest, TheLoadListShowsTheNewestFirstDownToMilliseconds)
{
    // The order written is not the order shown. By time the saves are 46.000 (50), 45.900 (2),
    // 45.100 (1) and 44.999 (5): 2 and 1 differ only in milliseconds, and 5 has the highest
    // milliseconds but the oldest second.
    Save(1, 45, 100);
    Save(2, 45, 900);
    Save(5, 44, 999);
    Save(50, 46, 0);
    menus.ShowPage(PC_PAGE_LOAD_GAME, 0, 1);
    ASSERT_EQ(TopName(), "P_LoadSavedGame");
    const std::vector<Row> expected = {
        {50, u"1h12", u"0%"}, {2, u"1h12", u"2%"}, {1, u"1h12", u"2%"}, {5, u"1h12", u"10%"}};
    EXPECT_EQ(Rows(List("SaveLoadList")), expected) << "value 50 is past the save point table";
    EXPECT_EQ(List("SaveLoadList")->GetItems()[0].m_Label, u" ") << "no caption bank loaded";
}

TEST_F(SavePagesTest, DeletingTheLastSaveClosesTheLoadPage)
{
    Save(3, 1, 0);
    menus.ShowPage(PC_PAGE_MAIN_MENU, 1, 1);
    Activate("LoadGame");
    ASSERT_EQ(TopName(), "P_LoadSavedGame");
    Activate("Delete");
    ASSERT_EQ(menus.GetMessageBoxTextName(), "SaveDeleteConfirm");
    Activate("No");
    EXPECT_EQ(List("SaveLoadList")->GetItems().size(), 1u);
    Activate("Delete");
    Activate("Yes");
    EXPECT_EQ(TopName(), "P_MainMenu");
    PCHD_FreeSaveList();
    PCHD_LoadSaveList();
    EXPECT_EQ(PCHD_GetSaveCount(), 0u) << "the file is gone";
}

TEST_F(SavePagesTest, LoadingARowHandsItToTheScriptsAndLeavesTheMenus)
{
    Save(3, 1, 0);
    Save(4, 2, 0);
    menus.ShowPage(PC_PAGE_LOAD_GAME, 0, 1);
    Activate("Load");
    EXPECT_TRUE(menus.IsStackEmpty());
    EXPECT_EQ(menus.m_bLoadPending, 1);
    EXPECT_EQ(menus.m_bUnloadMainMenu, 1);
    EXPECT_EQ(PCHD_GetSaveCount(), 2u) << "the list stays for the pending load";
}

TEST_F(SavePagesTest, WithoutSavesOnlyTheNewSlotShows)
{
    // The new slot takes its percentage from the current save point: 2 gives 2%, the same as a
    // save of value 2 in the load list. Its time is 0h00, not the 4321 seconds of the hook.
    PCHD_SetCurrentSavePoint(2);
    menus.ShowPage(PC_PAGE_SAVE_GAME, 1, 1);
    ASSERT_EQ(TopName(), "P_SaveGame");
    EXPECT_EQ(menus.m_bHoldPause, 1);
    const std::vector<Row> expected = {{-1, u"0h00", u"2%"}};
    EXPECT_EQ(Rows(List("SaveList")), expected);
    EXPECT_EQ(List("SaveList")->GetItems()[0].m_Label, u"New save");
    EXPECT_FALSE(Item("Delete")->IsEnabled());
    Activate("Save");
    EXPECT_TRUE(menus.IsStackEmpty());
    EXPECT_EQ(menus.m_bSavePending, 1);
}

TEST_F(SavePagesTest, OverwriteAsksAndNoKeepsThePage)
{
    Save(7, 1, 0);
    menus.ShowPage(PC_PAGE_SAVE_GAME, 1, 1);
    MNU_CList* list = List("SaveList");
    ASSERT_EQ(list->GetItems().size(), 2u);
    // Row 0 is the new slot, so the save is in row 1. Choosing it enables Delete, which is
    // disabled on the new slot.
    SelectRow(list, 1);
    EXPECT_TRUE(Item("Delete")->IsEnabled());
    Activate("Save");
    ASSERT_EQ(menus.GetMessageBoxTextName(), "SaveOverwriteConfirm");
    Activate("No");
    EXPECT_EQ(TopName(), "P_SaveGame");
    EXPECT_EQ(List("SaveList")->m_iSelection, 1) << "the selection is kept";
    EXPECT_EQ(menus.m_bSavePending, 0);
    Activate("Save");
    Activate("Yes");
    EXPECT_TRUE(menus.IsStackEmpty());
    EXPECT_EQ(menus.m_bSavePending, 1);
}

TEST_F(SavePagesTest, RowsOfOneThumbnailLoadItOnce)
{
    Save(1, 1, 0);
    Save(2, 2, 0);
    Save(6, 3, 0);
    menus.ShowPage(PC_PAGE_LOAD_GAME, 0, 1);
    MNU_CList* list = List("SaveLoadList");
    // Counts texture loads through the log: the thumbnails cannot be loaded here, so each attempt
    // leaves a line with the file's name. The names looked for have nine characters, as sp_01.dds
    // does.
    const auto loads = [] {
        const std::string log = Log();
        std::vector<std::string> files;
        const std::string mark = "Unable to load 'Menu\\Texture\\SavePoints\\";
        for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
            files.push_back(log.substr(at + mark.size(), 9));
        return files;
    };
    // Newest first, the rows show 6, 2 and 1. Value 2 tries sp_01, value 1 shares it, value 6
    // tries sp_05 and drawing that row again tries nothing, so two attempts remain.
    for (int32_t row : {1, 2, 0, 0})  // values 2, 1, 6, 6
    {
        SelectRow(list, row);
        Stack().Draw();
    }
    ERR_CloseLog();
    EXPECT_EQ(loads(), (std::vector<std::string>{"sp_01.dds", "sp_05.dds"})) << "values 1 and 2 share index 1";
    ERR_InitLog();
}

/// A row chosen on a list page and what the scripts must be told.
struct Choice
{
    const char* name;
    int32_t page;
    const char* list;
    int32_t row;
    uint32_t shownValue;  ///< the save value the row shows; 0 for the new slot
    // The message code the scripts receive: 21 for loading, 20 for saving.
    int32_t code;
};

void PrintTo(const Choice& c, std::ostream* out)
{
    *out << c.name;
}

class SaveChoiceTest : public SavePagesTest, public testing::WithParamInterface<Choice>
{
};

// Saves of values 1, 2, 3 written in that order, at seconds 10, 30 and 20:
// the lists show them newest first (2, 3, 1), so a row is not the save's
// index in the profile's list; the scripts get that index (-1 for the save
// page's new slot).
const Choice kChoices[] = {
    {"LoadTheSecondRow", PC_PAGE_LOAD_GAME, "SaveLoadList", 1, 3, 21},
    {"LoadTheLastRow", PC_PAGE_LOAD_GAME, "SaveLoadList", 2, 1, 21},
    {"SaveIntoTheNewSlot", PC_PAGE_SAVE_GAME, "SaveList", 0, 0, 20},
    {"OverwriteTheLastRow", PC_PAGE_SAVE_GAME, "SaveList", 3, 1, 20},
};

TEST_P(SaveChoiceTest, TheScriptsGetTheSavesIndexNotItsRow)
{
    const Choice& c = GetParam();
    Save(1, 10, 0);
    Save(2, 30, 0);
    Save(3, 20, 0);
    ScriptOwner scripts;
    menus.ShowPage(c.page, 1, 1);
    SelectRow(List(c.list), c.row);
    // Looks the index up by value in the list the open page works with, instead of assuming an
    // order; Save has freed its own. For the new slot shownValue is 0, which no save here has, so
    // the index stays -1.
    int32_t index = -1;
    for (uint32_t i = 0; i < PCHD_GetSaveCount(); ++i)
    {
        uint32_t value = 0;
        if (PCHD_GetSaveInfo(i, &value, nullptr, nullptr) && value == c.shownValue) index = int32_t(i);
    }
    ASSERT_EQ(index < 0, c.shownValue == 0);
    ASSERT_NE(index, c.row) << "the case must tell the row from the index";
    Activate(c.code == 21 ? "Load" : "Save");
    // Row 0 of the save list is the new slot and is saved without a question; a later row holds a
    // save and needs the answer first.
    if (c.row > 0 && c.code == 20) Activate("Yes");  // the overwrite question
    EXPECT_EQ(FrontEndMessages(scripts.object), (std::vector<std::pair<int32_t, int32_t>>{{c.code, index}}));
    EXPECT_TRUE(menus.IsStackEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveChoiceTest, testing::ValuesIn(kChoices),
                         [](const testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

/// The path of the one save file in the profile's folder.
std::filesystem::path OnlySaveFile(const std::string& root)
{
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.path().extension() == ".SAV") found.push_back(e.path());
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? std::filesystem::path() : found[0];
}

// The results the scripts poll name what went wrong: a save without a
// profile cannot be written, a save marked read-only is refused and left
// as it was, a save whose data no longer
// matches its checksum is invalid data and a row that is gone cannot be read.
TEST_F(SavePagesTest, FailedSavesAndLoadsNameTheirCause)
{
    Save(3, 1, 0);
    const std::filesystem::path file = OnlySaveFile(dir.Path());
    std::vector<uint8_t> data(PCHD_SAVE_DATA_SIZE, 3);
    // The save itself runs as the argument, before this body, and must have opened its box by
    // then. The polled result is 0 while the box waits and 1 once it is closed with OK, so the
    // box's name is read in between.
    const auto saveBox = [&](bool saved) {
        EXPECT_FALSE(saved);
        EXPECT_EQ(PC_GetSaveResult(0), 0);
        const std::string box = menus.GetMessageBoxTextName();
        menus.CloseMessageBox(PC_ANSWER_OK);
        EXPECT_EQ(PC_GetSaveResult(0), 1);
        return box;
    };
    // Loading is polled in the same way. The list is read again first, so it reflects the file as
    // it now is on disk, and CloseAll leaves an empty stack for the next call.
    const auto loadBox = [&](uint32_t row) {
        PCHD_LoadSaveList();
        EXPECT_FALSE(PCHD_LoadGame(row, data.data(), uint32_t(data.size())));
        EXPECT_EQ(PC_GetLoadResult(), 0);
        const std::string box = menus.GetMessageBoxTextName();
        menus.CloseMessageBox(PC_ANSWER_OK);
        EXPECT_EQ(PC_GetLoadResult(), 1);
        menus.CloseAll();
        return box;
    };

    PCHD_SetCurrentProfile(nullptr);  // nothing to save into
    ASSERT_EQ(PCHD_GetCurrentProfile(), nullptr);
    EXPECT_EQ(saveBox(PCHD_SaveGame(-1, 3, data.data(), uint32_t(data.size()))), "SaveFailed_WriteFailed");
    EXPECT_EQ(PCHD_GetLastError(), uint32_t(PCHD_SAVE_FAILED));
    ASSERT_TRUE(PCHD_SetCurrentProfile(u"Kae1"));
    {
        std::filesystem::permissions(file, std::filesystem::perms::owner_read);
        const auto before = kootest::ReadFile(file);
        PCHD_LoadSaveList();
        EXPECT_EQ(saveBox(PCHD_SaveGame(0, 3, data.data(), uint32_t(data.size()))), "SaveFailed_ReadOnly");
        EXPECT_EQ(PCHD_GetLastError(), uint32_t(PCHD_SAVE_READONLY));
        EXPECT_EQ(kootest::ReadFile(file), before);  // left as it was, also for a user who could write through the mark
        // Write access comes back, or the block below could not open the file to change its data.
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        // The save was filled with the byte 3, so a 4 at offset 100 past the header is a real
        // change. The block ends before the load so that the stream is closed and the byte has
        // reached the file.
        f.seekp(PCHD_SAVE_HEADER_SIZE + 100);
        f.put(char(4));  // the data no longer matches its checksum
    }
    EXPECT_EQ(loadBox(0), "LoadFailed_InvalidData");
    EXPECT_EQ(PCHD_GetLastError(), uint32_t(PCHD_LOAD_INVALID));
    EXPECT_EQ(loadBox(5), "LoadFailed_ReadFailed");
    EXPECT_EQ(PCHD_GetLastError(), uint32_t(PCHD_LOAD_READ_FAILED));
}

/// Save lists whose play-time format is not one of two integers.
class SaveTimeFormatTest : public SavePagesTest
{
protected:
    // Given two integers, a printf call would take one as a string address for %s and write
    // through another for %n, so the page must show this text as it is and never format with it.
    std::string ExtraTexts() const override { return "[P_LoadSavedGame]\nSaveTime=%s took %n\n"; }
};

TEST_F(SaveTimeFormatTest, AFormatOtherThanTwoIntegersIsShownAsWritten)
{
    Save(1, 1, 0);
    menus.ShowPage(PC_PAGE_LOAD_GAME, 0, 1);
    ASSERT_EQ(TopName(), "P_LoadSavedGame");
    const std::vector<Row> rows = Rows(List("SaveLoadList"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<1>(rows[0]), u"%s took %n");
    EXPECT_NE(Log().find("[P_LoadSavedGame] SaveTime is not a format"), std::string::npos) << Log();
}

class SaveConfirmTest : public SavePagesTest
{
protected:
    void Open(bool timed)
    {
        // Set before ShowPage, since it decides the form in which the page opens: the timed one
        // enables ReplayVision, the untimed one disables it.
        menus.m_bTimedSaveConfirm = timed;
        menus.ShowPage(PC_PAGE_SAVE_CONFIRMATION, 1, 1);
        ASSERT_EQ(TopName(), "P_SaveConfirmation");
    }
};

TEST_F(SaveConfirmTest, TimedNoAnswersAtOnceUntimedAsksFirst)
{
    Open(true);
    EXPECT_TRUE(Item("ReplayVision")->IsEnabled());
    Activate("No");
    EXPECT_TRUE(menus.IsStackEmpty());
    // The answer left for the scripts is 2 for No and 1 for Yes; 0 means none yet.
    EXPECT_EQ(menus.GetBoxHookAnswer(), 2);
    EXPECT_EQ(menus.m_bUnloadInGameMenu, 1);

    // Clears what the timed half left: a stale 2 would fail the check that nothing is answered yet
    // and could hide a missing answer at the end.
    menus.m_bUnloadInGameMenu = 0;
    menus.SetBoxHookAnswer(0);
    Open(false);
    EXPECT_FALSE(Item("ReplayVision")->IsEnabled());
    Activate("No");
    ASSERT_EQ(menus.GetMessageBoxTextName(), "SaveAbortConfirm");
    EXPECT_EQ(menus.GetBoxHookAnswer(), 0) << "nothing answered yet";
    // This No answers the box and returns to the page; the next one is the page's own item again,
    // which asks once more and is then answered with Yes.
    Activate("No");
    EXPECT_EQ(TopName(), "P_SaveConfirmation");
    Activate("No");
    Activate("Yes");
    EXPECT_TRUE(menus.IsStackEmpty());
    EXPECT_EQ(menus.GetBoxHookAnswer(), 2);
    EXPECT_EQ(menus.m_bHoldPause, 0);
}

// Every item of the save question sounds as it is activated.
TEST_F(SaveConfirmTest, ItsItemsPlayTheActivateSound)
{
    MenuSounds sounds;
    if (!sounds.Start()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    Open(true);
    const double silence = sounds.Level();
    Activate("ReplayVision");
    EXPECT_GT(sounds.Level(), silence + 30.0) << "the activate sound is heard";
}

TEST_F(SaveConfirmTest, YesLetsTheScriptOpenItsSavePage)
{
    // Set to 1 so that the 0 checked at the end is the work of the Yes answer.
    ENG_gb_Pause = 1;
    Open(false);
    Activate("Yes");
    EXPECT_TRUE(menus.IsStackEmpty());
    EXPECT_EQ(menus.GetBoxHookAnswer(), 1);
    EXPECT_EQ(ENG_gb_Pause, 0);
}
}  // namespace
